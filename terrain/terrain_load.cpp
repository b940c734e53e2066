// terrain/terrain_load.cpp: reading a track folder's ground files, and freeing them.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "core/console.h"
#include "core/mem.h"
#include "core/ripemd160.h"
#include "core/stream.h"
#include "core/game_state.h"
#include "gfx/gl_ext.h"
#include "gfx/image.h"
#include "gfx/png_file.h"
#include "gfx/texture.h"
#include "platform/vorn_log.h"
#include "terrain/decal.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_textures.h"
#include "terrain/tile_types.h"
#include <GL/gl.h>

// The reciprocal of 65535, so sample 0 gives min_height and the largest 16-bit sample gives
// max_height.
static const double INV_65535 = 1.5259021896696422e-05;

// The caller owns the stream and must close it. Optional files are asked for with report 0, so
// their absence stays quiet.
stream *track_file_open(const char *folder, const char *file, const char *mode, int report)
{
    std::string path = std::string(folder) + "/" + file;
    stream *s = stream_open(path.c_str(), mode);
    if (!s && report)
        console_printf("Can't open '%.950s'\n", path.c_str());
    return s;
}

// Asks for at least one byte, so a size of zero still yields a block that can be cleared and
// freed.
static void *zeroed(size_t bytes)
{
    void *p = mem_alloc(bytes ? bytes : 1);
    std::memset(p, 0, bytes ? bytes : 1);
    return p;
}

// Everything null, as at start-up; the tables of the tile types are left to the next read.
static void terrain_reset(terrain *t)
{
    // Forgets pointers without freeing them, so whatever they own must have been released first,
    // as terrain_free does.
    t->heights = t->node_split_dist_sq = t->node_split_dist_sq_next = nullptr;
    t->low_detail_textures = t->coarse_tiles = nullptr;
    t->shading = t->shadows = t->tile_map = nullptr;
    t->node_enabled = t->low_detail_dirty = t->coarse_tile_dirty = nullptr;
    t->decals = {};
    for (growable_array &a : t->decal_cells)
        a = {};
    for (growable_array &a : t->decal_scratch)
        a = {};
    std::memset(t->clipmap_tiles, 0, sizeof t->clipmap_tiles);
    std::memset(t->clipmap_ready, 0, sizeof t->clipmap_ready);
    std::memset(t->clipmap_dirty_stamp, 0, sizeof t->clipmap_dirty_stamp);
    std::memset(t->tile_texture, 0, sizeof t->tile_texture);
    t->tile_type_count = 0;
    t->viewer_cell_x = t->viewer_cell_z = VIEWER_CELL_NONE;
    t->frame_stamp = t->changed = t->locked = 0;
    t->framebuffer = 0;
    t->ground_tiles_drawn = t->ground_tiles_context = 0;
    t->clipmap_tile_size = 128;
    t->level_count = 0;
    t->side = 0;
    t->low_detail_count = 0;
}

// Works on a partly loaded record too, since free accepts null; the pointers must therefore be
// null or valid, never uninitialised. GL objects go first, while the arrays holding their names
// and level_count still exist; the reset at the end makes a second call harmless.
void terrain_free(terrain *t)
{
    if (t->framebuffer && p_glDeleteFramebuffersEXT) {
        GLuint fb = t->framebuffer;
        p_glDeleteFramebuffersEXT(1, &fb);
    }
    decal_storage_free(t);
    ground_textures_release(t);
    if (t->low_detail_textures) {
        // The grid's size is derived from level_count, which the reset below sets to 0.
        int l = terrain_low_detail_count(t->level_count);
        ground_textures_delete(t->low_detail_textures, l * l);
    }
    free(t->coarse_tiles);
    free(t->shadows);
    free(t->tile_map);
    free(t->node_enabled);
    free(t->low_detail_textures);
    free(t->low_detail_dirty);
    free(t->shading);
    free(t->heights);
    free(t->coarse_tile_dirty);
    free(t->node_split_dist_sq);
    free(t->node_split_dist_sq_next);
    terrain_reset(t);
}

// Ends a failed load: the record is empty again.
static int load_failed(terrain *t, stream *s)
{
    if (s)
        stream_close(s);
    terrain_free(t);
    return 0;
}

static void put_height(terrain *t, int index, unsigned v)
{
    // Computed in double and rounded to float once. With a range of 0 to 100, sample 32768 becomes
    // about 50.0008.
    t->heights[index] = (float)(t->min_height + v * ((double)t->max_height - t->min_height) * INV_65535);
}

// count little-endian pairs from index on.
static void put_heights(terrain *t, int index, const uint8_t *pairs, int count)
{
    // Pairs are put together byte by byte, so the result does not depend on the machine's byte
    // order.
    for (int k = 0; k < count; k++)
        put_height(t, index + k, pairs[2 * k] | (pairs[2 * k + 1] << 8));
}

// The inline samples after ":"; every byte must be there. digest, when not null, gets them.
static int read_binary_heights(terrain *t, stream *s, ripemd160_state *digest)
{
    // The buffer size is even, so no sample is split between two reads. A side of 65 has 4225
    // samples, 8450 bytes: one read of 8192 and one of 258.
    int count = t->side * t->side;
    uint8_t buffer[8192];
    int index = 0;
    while (index < count) {
        int want = (count - index) * 2;
        if (want > (int)sizeof buffer)
            want = (int)sizeof buffer;
        if (stream_read(s, buffer, want) != want)
            return 0;
        if (digest)
            ripemd160_update(digest, buffer, want);  // the samples as stored: little-endian pairs
        put_heights(t, index, buffer, want / 2);
        index += want / 2;
    }
    return 1;
}

// Heights from "terrain.png"; a picture that cannot be read gives a flat field at min.
// digest, when not null, gets the samples as "terrain.hf" would hold them.
static void read_png_heights(terrain *t, const char *folder, ripemd160_state *digest)
{
    std::string path = std::string(folder) + "/terrain.png";
    unsigned short *read = nullptr;
    int w = 0, h = 0;
    int ok = png_read_grey16(path.c_str(), &read, &w, &h) && w > 0 && h > 0;
    const unsigned char *samples = (const unsigned char *)read;
    std::vector<uint8_t> row((size_t)t->side * 2);  // hashed a row at a time, as stored
    for (int z = 0; z < t->side; z++) {
        for (int x = 0; x < t->side; x++) {
            unsigned v = 0;
            if (ok) {
                // A picture of another size is not rejected: beyond its right or bottom edge the
                // last column or row repeats, and whatever exceeds the field is ignored.
                const unsigned char *p = samples + ((size_t)(z < h ? z : h - 1) * w + (x < w ? x : w - 1)) * 2;
                v = p[0] | (p[1] << 8);
            }
            row[2 * x] = (uint8_t)(v & 0xff);
            row[2 * x + 1] = (uint8_t)(v >> 8);
            put_height(t, z * t->side + x, v);
        }
        if (digest)
            ripemd160_update(digest, row.data(), (int)row.size());
    }
    free(read);
}

// Reads the header, derives the field's sizes from it and fills the heights. On failure it may
// leave arrays allocated in the record; terrain_load frees them through load_failed.
static int read_heights(terrain *t, const char *folder)
{
    stream *s = track_file_open(folder, "terrain.hf", "rb", 1);
    if (!s)
        return 0;
    int n = 0;
    float cell = 0.0f, lo = 0.0f, hi = 0.0f;
    // The trailing space skips white space, so the next character read is the ":" that announces
    // inline samples, if there is one.
    int fields = stream_scanf(s, "%d %f %f %f ", &n, &cell, &lo, &hi);
    char larger[600];
    int fits = terrain_levels_fit(n, folder[0] == '@' ? folder + 1 : folder, larger, sizeof larger);
    // Needs a level count that was really parsed; the message then replaces the general error
    // below.
    if (fields >= 1 && larger[0]) {  // a sound file, of a ground larger than the game loads
        console_print(larger);
        stream_close(s);
        return 0;
    }
    // The negated test refuses a NaN cell size along with zero and negative ones.
    if (fields != 4 || !fits || !(cell > 0.0f) || !std::isfinite(cell) || !std::isfinite(lo) || !std::isfinite(hi)) {
        console_print("Bad height field parameters\n");
        console_print("Error reading heights\n");
        stream_close(s);
        return 0;
    }
    int tiles = 1 << n;
    t->cell_size = cell;
    t->level_count = n;
    // A tile is two cells wide and samples sit on cell corners, hence the extra one: n = 5 gives
    // 32 tiles, 64 cells and 65 samples a side.
    t->side = 2 * tiles + 1;
    t->tile_size = 2.0f * cell;
    t->field_size = (float)(2 * tiles) * cell;
    t->detail = terrain_detail;
    t->max_height = hi;
    t->min_height = lo;
    // Differs from the counter 0 that the reset below stores, so the first error pass sees the new
    // heights as changed. The reset reads level_count and must come after it is set.
    t->change_counter = 1;
    terrain_error_pass_reset(t);
    int nodes = terrain_node_count(n);
    // One bit per node, rounded up to whole bytes.
    t->node_enabled = (uint8_t *)zeroed((nodes + 7) / 8);
    t->heights = (float *)zeroed(sizeof(float) * t->side * t->side);
    // The heights' digest is only ever logged.
    ripemd160_state digest;
    ripemd160_init(&digest);
    ripemd160_state *logged = debug_level == 2 ? &digest : nullptr;
    // Anything other than ":" here, the end of the file included, means the samples are in the
    // picture.
    if (stream_getc(s) == ':') {
        if (!read_binary_heights(t, s, logged)) {
            console_print("Error reading heights\n");
            stream_close(s);
            return 0;
        }
    } else {
        read_png_heights(t, folder, logged);
    }
    if (logged) {
        ripemd160_final(&digest);
        char hex[41];
        digest_to_hex(digest.digest, hex);
        vorn_log("%s\n", hex);
    }
    // Two tables: the drawing reads one while an error pass fills the other, and they swap when
    // the pass is done.
    t->node_split_dist_sq = (float *)zeroed(sizeof(float) * nodes);
    t->node_split_dist_sq_next = (float *)zeroed(sizeof(float) * nodes);
    if (terrain_build_derived)
        terrain_error_pass(t, INT_MAX);
    stream_close(s);
    return 1;
}

static void halve_samples(uint8_t *samples, size_t count)
{
    for (size_t k = 0; k < count; k++)
        samples[k] >>= 1;
}

// Prefers "shadingx2.ppm", whose samples are kept as they are. The older-scale "shading.ppm" is
// halved to match, 200 becoming 100, and only its absence is reported, since one of the two is
// enough.
static int read_shading(terrain *t, const char *folder)
{
    int halve = 0;
    stream *s = track_file_open(folder, "shadingx2.ppm", "rb", 0);
    if (!s) {
        s = track_file_open(folder, "shading.ppm", "rb", 1);
        if (!s)
            return 0;
        halve = 1;
    }
    unsigned char *pixels = nullptr;
    int w = 0, h = 0;
    int ok = image_read_rgb_top(s, &pixels, &w, &h);
    stream_close(s);
    if (!ok) {
        // A reader that fails may already have allocated the pixels; if not, this frees null.
        free(pixels);
        console_print("Error reading shading\n");
        return 0;
    }
    // Checked before the halving, which runs over side * side * 3 bytes whatever the picture's
    // size.
    if (w != t->side || h != t->side) {
        free(pixels);
        console_printf("Bad shading dimensions (%dx%d)\n", w, h);
        return 0;
    }
    if (halve)
        halve_samples(pixels, (size_t)t->side * t->side * 3);
    // The record takes over the pixels, and terrain_free releases them.
    t->shading = pixels;
    return 1;
}

// "tileinfo" wins when it is there; "texturelist" is the fallback, and only its absence is an
// error.
static int read_tile_types(terrain *t, const char *folder)
{
    stream *s = track_file_open(folder, "tileinfo", "rb", 0);
    if (s) {
        tileinfo_read(t, s);
    } else {
        s = track_file_open(folder, "texturelist", "rb", 1);
        if (!s)
            return 0;
        texturelist_read(t, s);
    }
    stream_close(s);
    // Clamping the tile map to "count - 1" needs at least one type.
    if (t->tile_type_count < 1) {
        console_printf("No ground tile types in '%.900s'\n", folder);
        return 0;
    }
    return 1;
}

static int read_tile_map(terrain *t, const char *folder)
{
    stream *s = track_file_open(folder, "tilemap", "rb", 1);
    if (!s)
        return 0;
    int tiles = 1 << t->level_count;
    t->tile_map = (uint8_t *)zeroed((size_t)tiles * tiles);
    int got = stream_read(s, t->tile_map, tiles * tiles);
    stream_close(s);
    if (got != tiles * tiles) {
        console_print("Error reading tilemap\n");
        return 0;
    }
    // Replaces numbers beyond the list by the last type, so later lookups stay within it: with 3
    // types, 7 becomes 2. This is why the types are read before the map.
    for (int k = 0; k < tiles * tiles; k++)
        if (t->tile_map[k] >= t->tile_type_count)
            t->tile_map[k] = (uint8_t)(t->tile_type_count - 1);
    return 1;
}

static int read_shadows(terrain *t, const char *folder)
{
    size_t bytes = (size_t)t->side * t->side;
    stream *s = track_file_open(folder, "shadows.pgm", "rb", 0);
    if (!s) {
        // The file is optional; a track without one gets zeros, the same value a white picture
        // gives below.
        t->shadows = (uint8_t *)zeroed(bytes);
        return 1;
    }
    unsigned char *pixels = nullptr;
    int w = 0, h = 0;
    int ok = pgm_read(s, &pixels, &w, &h);
    stream_close(s);
    if (!ok) {
        free(pixels);
        console_print("Error reading shadows\n");
        return 0;
    }
    if (w != t->side || h != t->side) {
        free(pixels);
        vorn_log("Bad shadow dimensions (%dx%d)\n", w, h);
        return 0;
    }
    t->shadows = (uint8_t *)mem_alloc(bytes);
    // Stored inverted: white, 255, becomes 0 and black becomes 255.
    for (size_t k = 0; k < bytes; k++)
        t->shadows[k] = (uint8_t)(255 - pixels[k]);
    free(pixels);
    return 1;
}

static void read_decals(terrain *t, const char *folder)
{
    stream *s = track_file_open(folder, "decals", "rb", 0);
    if (!s)
        return;
    decal_storage_create(t);
    float x, z, angle, size, factor;
    char name[1024];
    // Stops at the first entry that does not give all six fields, keeping those before it. The
    // width 1023 leaves room for the terminating null in name.
    while (stream_scanf(s, "[ %f %f ] %f %f %f %1023s ", &x, &z, &angle, &size, &factor, name) == 6) {
        unsigned int texture = texture_get(name);
        // A decal whose texture is not available is dropped alone; the rest are still read.
        if (!texture)
            continue;
        decal d;
        decal_set(&d, texture, x, z, angle, size, factor);
        growable_array_append(&t->decals, &d);
    }
    stream_close(s);
    // Decals are entered by index, once the list is complete and its array no longer moves.
    for (int i = 0; i < t->decals.count; i++)
        decal_insert(t, i);
}

// The order matters: the heights set side and level_count, against which the shading, tile map and
// shadows are sized, and the tile types come before the map that is clamped to them. Each required
// part that fails empties the record; decals cannot fail the load.
int terrain_load(terrain *t, const char *folder)
{
    terrain_free(t);
    terrain_save_finish(folder);  // a save cut short is completed before its files are read
    if (!read_heights(t, folder))
        return load_failed(t, nullptr);
    if (!read_shading(t, folder))
        return load_failed(t, nullptr);
    if (debug_level >= 1)
        vorn_log("%lu bytes texture memory used before ground tiles loaded\n", (unsigned long)texture_memory);
    if (!read_tile_types(t, folder))
        return load_failed(t, nullptr);
    if (debug_level >= 1)
        vorn_log("%lu bytes texture memory used after ground tiles loaded\n", (unsigned long)texture_memory);
    if (!read_tile_map(t, folder))
        return load_failed(t, nullptr);
    if (terrain_build_derived)
        low_detail_textures_build(t);
    if (!read_shadows(t, folder))
        return load_failed(t, nullptr);
    ground_textures_prepare(t);
    read_decals(t, folder);
    return 1;
}
