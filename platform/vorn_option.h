// platform/vorn_option.h: the platform options, groups "[key:value]" in VORN_OPTIONS.
#pragma once

int vorn_option_get_bool(const char *name, int default_value);  // yes/on 1, no/off 0
int vorn_option_get_int(const char *name, int default_value);

// Only the tests call these:
void vorn_option_reset(void);  // VORN_OPTIONS is read again at the next look-up
