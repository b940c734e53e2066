// tools/content.h: the kinds of content the data tool makes, one module each.
#pragma once
#include "tools/data_set.h"

struct content_module {
    const char *name;
    void (*write)(data_set *set);
};

extern const content_module content_modules[];  // ended by a null name
void content_make_all(data_set *set);          // every module in table order, then sorted

void content_base_write(data_set *set);
