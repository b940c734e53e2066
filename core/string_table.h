// core/string_table.h: one shared copy of each text, kept for the whole run.
#pragma once

const char *string_intern(const char *text);  // equal texts give the same pointer
