// terrain/tile_types.h: ground tile types from "tileinfo" or "texturelist".
#pragma once
#include "terrain/terrain.h"

struct stream;

// Names kept for the tile codes: the texture's file name without folders or "@".
constexpr int TILE_NAME_LENGTH = 256;
extern char tile_type_names[MAX_TILE_TYPES][TILE_NAME_LENGTH];

// Code of a transition whose second part names no type: neither a plain code nor -1.
constexpr int TILE_CODE_UNMATCHED = -256;

int tileinfo_read(terrain *t, stream *s);     // always 1; problems are console warnings
int texturelist_read(terrain *t, stream *s);  // 1

// Only the tests call these:
void roost_kind_default(roost_kind *kind, int mode);
// (A << 16) | (B << 8) | corners, or -1 when the first part matches no type.
int tile_name_decode(const char *name, const char names[][TILE_NAME_LENGTH], int count);
