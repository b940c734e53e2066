// tools/content_registry.cpp: the content modules, in the order they are made.
#include "tools/content.h"

const content_module content_modules[] = {
    {"base", content_base_write},
    {nullptr, nullptr},
};

void content_make_all(data_set *set)
{
    for (int i = 0; content_modules[i].name; i++)
        content_modules[i].write(set);
    data_set_sort(set);
}
