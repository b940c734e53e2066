// terrain/terrain_save.cpp: writing the edited ground back to a track folder.
#include <cstdio>
#include <cstdlib>
#include <string>
#include "core/console.h"
#include "core/mem.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "core/stream_group.h"
#include "gfx/png_file.h"
#include "gfx/texture.h"
#include "terrain/decal.h"
#include "terrain/terrain_files.h"

static std::string folder_file(const char *folder, const char *file) { return std::string(folder) + "/" + file; }

// The file system path of a plain or "@" path (the user folder's, where the game writes).
static std::string real_path(const std::string &path)
{
    if (path.empty() || path[0] != '@')
        return path;
    const char *user = search_path_user_folder();
    return user ? std::string(user) + path.substr(1) : std::string();
}

static int cant_open(const char *file)
{
    console_printf("Can't open '%s'\n", file);
    return 0;
}

// The files a reader pairs with each other: the header's range with the picture's samples,
// the heights with their lighting. They are saved together or not at all; the marker is there
// while a save puts them in place.
static const char *const GROUND_FILES[] = {"terrain.png", "terrain.hf", "shading.ppm", "shadingx2.ppm"};
static const int GROUND_FILE_COUNT = 4;
static const char GROUND_MARKER[] = "terrain.saving";

// The heights as 16-bit samples between min and max.
static int write_height_png(const terrain *t, const char *folder)
{
    int side = t->side;
    unsigned short *words = (unsigned short *)mem_alloc((size_t)side * side * 2);
    unsigned char *samples = (unsigned char *)words;
    double range = (double)t->max_height - t->min_height;
    double scale = range > 0.0 ? 1.0 / range : 0.0;
    for (int k = 0; k < side * side; k++) {
        unsigned v = 0;
        if (range > 0.0)
            v = (unsigned)(long long)(((double)t->heights[k] - t->min_height) * scale * 65535.0 + 0.5) & 0xffff;
        samples[2 * k] = (unsigned char)(v & 0xff);
        samples[2 * k + 1] = (unsigned char)(v >> 8);
    }
    std::string temporary = folder_file(folder, "terrain.png.tmp");
    int ok = png_write_grey16(temporary.c_str(), words, side, side);
    free(words);
    return ok;
}

static int write_header(const terrain *t, const char *folder)
{
    stream *s = stream_open(folder_file(folder, "terrain.hf.tmp").c_str(), "wb");
    if (!s)
        return 0;
    int ok = stream_printf(s, "%d %f %f %f\n", t->level_count, t->cell_size, t->min_height, t->max_height) > 0;
    return stream_close(s) && ok;  // a failed write has said why on the console
}

static int write_shading(const terrain *t, const char *folder, const char *file, int doubled)
{
    stream *s = stream_open((folder_file(folder, file) + ".tmp").c_str(), "wb");
    if (!s)
        return 0;
    stream_printf(s, "P6\n%d %d\n255\n", t->side, t->side);
    size_t bytes = (size_t)t->side * t->side * 3;
    if (doubled) {
        unsigned char *full = (unsigned char *)mem_alloc(bytes);
        for (size_t k = 0; k < bytes; k++)
            full[k] = (unsigned char)(t->shading[k] >= 128 ? 255 : t->shading[k] * 2);
        stream_write(s, full, (int)bytes);
        free(full);
    } else {
        stream_write(s, t->shading, (int)bytes);
    }
    return stream_close(s);
}

static int write_tilemap(const terrain *t, const char *folder)
{
    stream *s = stream_open_replace(folder_file(folder, "tilemap").c_str());
    if (!s)
        return 0;
    int tiles = 1 << t->level_count;
    stream_write(s, t->tile_map, tiles * tiles);
    return stream_commit(s);
}

static int write_decals(const terrain *t, const char *folder)
{
    stream *s = stream_open_replace(folder_file(folder, "decals").c_str());
    if (!s)
        return 0;
    for (int i = 0; i < t->decals.count; i++) {
        const decal *d = (const decal *)growable_array_at(&t->decals, i);
        const char *name = texture_name(d->texture);
        if (name)
            stream_printf(s, "[%f %f] %f %f %f %s\n", d->x, d->z, d->angle, d->size, d->factor, name);
    }
    return stream_commit(s);
}

// The heights, their range and their lighting, all new or (after a console line) all old.
static int write_ground(terrain *t, const char *folder)
{
    if (!stream_group_finish(folder, GROUND_FILES, GROUND_FILE_COUNT, GROUND_MARKER))
        return 0;
    float lo = t->heights[0], hi = t->heights[0];
    for (int k = 1; k < t->side * t->side; k++) {
        if (t->heights[k] < lo)
            lo = t->heights[k];
        if (t->heights[k] > hi)
            hi = t->heights[k];
    }
    t->min_height = lo;
    t->max_height = hi;
    if (!write_height_png(t, folder) || !write_header(t, folder) || !write_shading(t, folder, "shading.ppm", 1) ||
        !write_shading(t, folder, "shadingx2.ppm", 0)) {
        stream_group_discard(folder, GROUND_FILES, GROUND_FILE_COUNT);
        return 0;
    }
    return stream_group_commit(folder, GROUND_FILES, GROUND_FILE_COUNT, GROUND_MARKER);
}

// Files written whole under "<file>.tmp" one by one: the picture's own temporary (the group's
// "terrain.png.tmp" is written through one), the tile map and the decals.
static const char *const SINGLE_FILES[] = {"terrain.png.tmp", "tilemap", "decals"};

int terrain_save_finish(const char *where)
{
    std::string real = real_path(where);
    if (real.empty())
        return 1;
    int done = stream_group_finish(real.c_str(), GROUND_FILES, GROUND_FILE_COUNT, GROUND_MARKER);
    // What a kill left half written is never read: it goes, but not what a pending commit needs.
    stream_group_tidy(real.c_str(), GROUND_FILES, GROUND_FILE_COUNT, GROUND_MARKER);
    stream_group_tidy(real.c_str(), SINGLE_FILES, 3, nullptr);
    return done;
}

int terrain_save_part_to(terrain *t, const char *where, int part)
{
    if (!t->heights)
        return 0;
    // One real folder for every file, so the renames meet the files just written.
    std::string real = real_path(where);
    if (real.empty())
        return cant_open(part == TERRAIN_PART_TILES ? "tilemap" : part == TERRAIN_PART_DECALS ? "decals" : "terrain.png");
    const char *folder = real.c_str();
    switch (part) {
    case TERRAIN_PART_GROUND: return write_ground(t, folder);
    case TERRAIN_PART_TILES: return write_tilemap(t, folder);
    case TERRAIN_PART_DECALS: return !t->decals.data || write_decals(t, folder);
    default: return 0;
    }
}

int terrain_save_to(terrain *t, const char *where)
{
    // Every part is tried: one that fails does not cost the others.
    int saved = 1;
    for (int part = 0; part < TERRAIN_PART_COUNT; part++)
        saved &= terrain_save_part_to(t, where, part);
    return saved;
}
