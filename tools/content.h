// tools/content.h: the kinds of content the data tool makes, one module each.
#pragma once
#include "tools/data_set.h"
#include <string>
#include <vector>

struct content_module {
    const char *name;
    void (*write)(data_set *set);
};

extern const content_module content_modules[];  // ended by a null name
void content_make_all(data_set *set);          // every module in table order, then sorted

void content_base_write(data_set *set);
void content_ground_write(data_set *set);
void content_sky_write(data_set *set);
// Towards the sun that the sky pictures show (not unit length); rabbithill is lit from it.
extern const float SKY_SUN[3];
// The "lighting" lines of the sun's lens flares, ending with its "flare_vector".
std::string content_sky_sun_flares(void);
void content_startgate_write(data_set *set);
void content_roost_write(data_set *set);
void content_objects_write(data_set *set);
void content_billboards_write(data_set *set);
void content_track_testfield_write(data_set *set);
void content_track_rabbithill_write(data_set *set);
void content_bike_models_write(data_set *set);
void content_wheels_write(data_set *set);
void content_rider_write(data_set *set);
void content_bike_shapes_write(data_set *set);
void content_pipeinfo_write(data_set *set);
void content_lines_write(data_set *set);
void content_fonts_write(data_set *set);
void content_title_write(data_set *set);
// The desktop icon, size x size pixels, as RGBA PNG bytes (not part of the data folder).
std::vector<uint8_t> content_icon_png(int size);
void content_series_write(data_set *set);
void content_instruments_write(data_set *set);
