// fuzz/fuzz_track_env.cpp
#include "fuzz/fuzz_track_env.h"
#include "bike/physics_world.h"
#include "core/stream.h"
#include "gfx/gl_ext.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "track/object_grid.h"
#include <cctype>
#include <filesystem>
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

void fuzz_track_load_only(void)
{
    terrain_build_derived = 0;
    // The ground's frame buffer and mipmaps off, as the settings offer: the GL mipmapped each
    // of the hundred checker tiles of a load, a third of the time of an input.
    gl_has_framebuffer_object = 0;
    gl_has_generate_mipmap = 0;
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

// A name the input may have made: one a file of the user folder answers.
static int from_user_folder(const char *name)
{
    if (name[0] == '!')
        name++;
    if (name[0] != '@')
        return 0;
    std::error_code ec;
    std::string path = fuzz_user_folder() + (name + 1);
    return std::filesystem::exists(path, ec) || std::filesystem::exists(path + ".gz", ec);
}

void fuzz_load_end(void)
{
    // What the game data gave stays for the whole run (generation 0), the rest goes now:
    // so an input frees what it made, and libFuzzer runs it again only when it leaks.
    for (int i = 0; i < texture_cache.count; i++) {
        texture_entry *entry = *(texture_entry **)growable_array_at(&texture_cache, i);
        if (!from_user_folder(entry->name))
            entry->generation = 0;
    }
    for (int i = 0; i < model_cache.count; i++) {
        model *m = ((model **)model_cache.data)[i];
        if (!from_user_folder(m->name))
            m->generation = 0;
    }
    texture_generation++;
    model_generation++;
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
