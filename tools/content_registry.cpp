// tools/content_registry.cpp: the content modules, in the order they are made.
#include "tools/content.h"

// Fills one data set by running a table of content writers from top to bottom, then sorts it. The
// row of null pointers ends the table, so new modules go above it.
const content_module content_modules[] = {
    {"base", content_base_write},
    {"ground", content_ground_write},
    {"sky", content_sky_write},
    {"startgate", content_startgate_write},
    {"roost", content_roost_write},
    {"objects", content_objects_write},
    {"billboards", content_billboards_write},
    {"testfield", content_track_testfield_write},
    {"rabbithill", content_track_rabbithill_write},
    {"bike_models", content_bike_models_write},
    {"wheels", content_wheels_write},
    {"rider", content_rider_write},
    {"bike_shapes", content_bike_shapes_write},
    {"pipeinfo", content_pipeinfo_write},
    {"lines", content_lines_write},
    {"fonts", content_fonts_write},
    {"title", content_title_write},
    {"series", content_series_write},
    {"instruments", content_instruments_write},
    {nullptr, nullptr},
};

void content_make_all(data_set *set)
{
    for (int i = 0; content_modules[i].name; i++)
        content_modules[i].write(set);
    // Sorting waits until the last module has run, because entries added later would miss it.
    data_set_sort(set);
}
