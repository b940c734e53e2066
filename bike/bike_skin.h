// bike/bike_skin.h: finding a part's model and maps for a chosen skin.
#pragma once

struct model;

// A new string (free it) or null; see the .cpp for the naming rules.
char *skin_variant_model_path(const char *path, const char *skin, const char *extension);
model *model_load_for_skin(const char *model_path, const char *skin, int warn);
unsigned normal_map_for_skin(const char *skin, const char *alternative);
unsigned specular_map_for_skin(const char *skin, const char *alternative);

// Only the tests call these:
char *string_replace_suffix(const char *text, const char *suffix, const char *replacement);
