// platform/vorn_key_names.h: key and button names to event codes and back, with aliases.
#pragma once
#include <cstdint>

struct window;

int vorn_key_from_name(window *w, uint32_t *code, const char *name);  // 1 and the code, else 0
const char *vorn_key_to_name(window *w, uint32_t code);  // interned name, or null

// Inside the platform library.
int vorn_input_add_alias(const char *name, const char *value);  // 0 when refused
const char *vorn_input_find_alias(const char *name);  // the value, or the name itself
const char *vorn_input_intern(const char *text);  // one lasting copy per text; null when out of memory

// Only the tests call these: how many aliases there are, and the newest dropped down to a count.
int vorn_input_alias_count(void);
void vorn_input_aliases_drop_to(int count);
