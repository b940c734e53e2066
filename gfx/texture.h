// gfx/texture.h: OpenGL textures from pictures with their mip chains, and the cache of
// textures by file name with generations for track changes.
#pragma once
#include "core/growable_array.h"

// Bit 16 of a width or height asks for a repeating wrap on that axis.
constexpr int TEXTURE_REPEAT = 0x10000;

// One allocation: the record, then its name.
struct texture_entry {
    int id;          // GL texture name
    int generation;  // texture_generation of the last request; 0 is never deleted
    int bytes;       // growth of texture_memory while it was made
    char name[1];    // without a leading "!", terminated
};

extern growable_array texture_cache;  // texture_entry pointers, in order of first request
extern growable_array texture_anims;  // animated textures, created with the cache
extern int texture_cache_ready;
extern int texture_generation;        // raised at every track load
extern unsigned long texture_memory;  // bytes uploaded since the last track change
extern int texture_bind_count;        // texture binds of the frame, for the render statistics
extern float texture_border_colour[4];
// Every 2-D texture bind of the game goes through here, so that the statistics see them all.
void texture_bind(unsigned id);
extern int model_texture_skip;        // top levels to drop for the texture detail setting

// pixels are level 0 followed by its chain.
int texture_upload(const unsigned char *pixels, int width, int height, int depth, int horizontal_repeat,
                   int vertical_repeat);
int texture_create(const unsigned char *pixels, int width, int height, int depth);
// A transparent RGBA texture with the text painted in white; not cached. 0 while no font
// can paint it.
int texture_from_text(const char *text, int width, int height);
int texture_get(const char *name);  // 0 on failure; a leading "!" means full detail
const char *texture_name(int id);   // null when no cached texture has the id
void texture_purge(void);           // deletes the textures of older generations

// Only the tests call these:
// Power-of-two sides (nearest resampling) and detail top levels dropped; the caller keeps its pixels.
int texture_create_scaled(const unsigned char *pixels, int width, int height, int depth, int detail);
