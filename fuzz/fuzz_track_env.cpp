// fuzz/fuzz_track_env.cpp
#include "fuzz/fuzz_track_env.h"
#include "bike/physics_world.h"
#include "core/stream.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "track/object_grid.h"
#include <cctype>
#include <string>

void fuzz_track_setup(void)
{
    fuzz_setup(FUZZ_GAME_DATA | FUZZ_GL);
    // The smallest ground textures the settings offer: the checker tiles every load paints
    // cost the reader nothing to find and most of the time of a load.
    ground_texture_size = 32;
    physics_world_open();
    object_grid_create();
}

void fuzz_copy_data(const char *from, const char *name)
{
    std::string bytes;
    stream *s = stream_open(from, "rb");
    if (s) {
        char buffer[65536];
        for (int n; (n = stream_read(s, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, n);
        stream_close(s);
    }
    fuzz_put(name, (const uint8_t *)bytes.data(), bytes.size());
}

void fuzz_put_parts(const char *folder, const char *const *names, const fuzz_part *parts, int count)
{
    for (int i = 0; i < count; i++) {
        std::string name = std::string(folder) + "/" + names[i];
        if (parts[i].present)
            fuzz_put(name.c_str(), parts[i].data, parts[i].size);
        else
            fuzz_remove(name.c_str());
    }
}

const char *const FUZZ_FOLDERS[2] = {"fz", "fy"};

const char *fuzz_load_begin(void)
{
    static int turn;
    texture_generation++;
    model_generation++;
    return FUZZ_FOLDERS[turn++ & 1];
}

void fuzz_load_end(void)
{
    texture_purge();
    model_purge();
}

int fuzz_field_is_smallest(const fuzz_part &heights)
{
    size_t k = 0;
    while (k < heights.size && std::isspace(heights.data[k]))
        k++;
    if (k < heights.size && heights.data[k] == '+')
        k++;
    long levels = 0;
    int digits = 0;
    for (; k < heights.size && std::isdigit(heights.data[k]) && levels <= TERRAIN_MAX_LEVELS; k++, digits++)
        levels = levels * 10 + (heights.data[k] - '0');
    return !heights.present || !digits || levels <= TERRAIN_MIN_LEVELS || levels > TERRAIN_MAX_LEVELS;
}
