// terrain/terrain_save.cpp: writing the edited ground back to a track folder.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "core/console.h"
#include "core/mem.h"
#include "core/search_path.h"
#include "core/stream.h"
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

static void remove_temporary(const char *folder, const char *file)
{
    std::string real = real_path(folder_file(folder, file));
    if (!real.empty())
        std::remove(real.c_str());
}

static void remove_temporary_file(const char *folder, const char *file)
{
    remove_temporary(folder, (std::string(file) + ".tmp").c_str());
}

// A temporary copy whose write failed: the stream has said why on the console.
static int write_failed(const char *folder, const char *file)
{
    remove_temporary_file(folder, file);
    return 0;
}

// Replaces folder/file by the temporary copy; the old file stays when this fails.
static int replace_file(const char *folder, const char *file)
{
    std::string at = folder_file(folder, file);
    if (file_replace((at + ".tmp").c_str(), at.c_str()))
        return 1;
    stream_save_failed(at.c_str(), errno);
    remove_temporary_file(folder, file);
    return 0;
}

// Closes the temporary copy of folder/file and puts it in the file's place; the old file stays
// when either fails (a failed close is a write that never reached the disk).
static int close_and_replace(stream *s, const char *folder, const char *file)
{
    if (!stream_close(s))
        return write_failed(folder, file);  // the stream has said why on the console
    return replace_file(folder, file);      // and so has a failed rename
}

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
    std::string temporary = folder_file(folder, "terrain.hf.tmp");
    stream *s = stream_open(temporary.c_str(), "wb");
    if (!s)
        return 0;
    int ok = stream_printf(s, "%d %f %f %f\n", t->level_count, t->cell_size, t->min_height, t->max_height) > 0;
    return stream_close(s) && ok;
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
    return close_and_replace(s, folder, file);
}

static int write_tilemap(const terrain *t, const char *folder)
{
    stream *s = stream_open(folder_file(folder, "tilemap.tmp").c_str(), "wb");
    if (!s)
        return 0;
    int tiles = 1 << t->level_count;
    stream_write(s, t->tile_map, tiles * tiles);
    return close_and_replace(s, folder, "tilemap");
}

static int write_decals(const terrain *t, const char *folder)
{
    stream *s = stream_open(folder_file(folder, "decals.tmp").c_str(), "wb");
    if (!s)
        return 0;
    for (int i = 0; i < t->decals.count; i++) {
        const decal *d = (const decal *)growable_array_at(&t->decals, i);
        const char *name = texture_name(d->texture);
        if (name)
            stream_printf(s, "[%f %f] %f %f %f %s\n", d->x, d->z, d->angle, d->size, d->factor, name);
    }
    return close_and_replace(s, folder, "decals");
}

int terrain_save_to(terrain *t, const char *where)
{
    if (!t->heights)
        return 0;
    // One real folder for every file, so the renames meet the files just written.
    std::string real = real_path(where);
    if (real.empty())
        return cant_open("terrain.png");
    const char *folder = real.c_str();
    float lo = t->heights[0], hi = t->heights[0];
    for (int k = 1; k < t->side * t->side; k++) {
        if (t->heights[k] < lo)
            lo = t->heights[k];
        if (t->heights[k] > hi)
            hi = t->heights[k];
    }
    t->min_height = lo;
    t->max_height = hi;
    // The header's range must never meet an older picture: both are written whole under
    // temporary names first, then the picture replaces the old one before the header does.
    // Each failed write or rename has said why on the console.
    if (!write_height_png(t, folder))
        return write_failed(folder, "terrain.png");
    if (!write_header(t, folder)) {
        remove_temporary(folder, "terrain.png.tmp");
        return write_failed(folder, "terrain.hf");
    }
    if (!replace_file(folder, "terrain.png")) {
        remove_temporary(folder, "terrain.hf.tmp");
        return 0;
    }
    if (!replace_file(folder, "terrain.hf"))
        return 0;
    if (!write_shading(t, folder, "shading.ppm", 1) || !write_shading(t, folder, "shadingx2.ppm", 0))
        return 0;
    if (!write_tilemap(t, folder))
        return 0;
    if (t->decals.data && !write_decals(t, folder))
        return 0;
    return 1;
}
