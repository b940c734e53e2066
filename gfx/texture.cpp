// gfx/texture.cpp
#include "gfx/texture.h"
#include "gfx/image.h"
#include "gfx/png_file.h"
#include "gfx/texture_hooks.h"
#include "core/console.h"
#include "core/mem.h"
#include "core/stream.h"
#include "core/game_state.h"
#include <GL/gl.h>
#include <cctype>
#include <cstdlib>
#include <cstring>

// Turns picture files and painted text into mipmapped GL textures and keeps the file ones in a
// cache by name. texture_get looks in the cache, then tries the readers chosen by the file's first
// word, then PNG; still pictures pass through texture_create_scaled to texture_upload, while
// animations go to texture_anim_read. Cached entries carry a generation: a track load raises
// texture_generation, requests renew the entries still wanted, and texture_purge then deletes the
// rest, so it has to run after those requests.
growable_array texture_cache;
growable_array texture_anims;
int texture_cache_ready = 0;
int texture_generation = 0;
unsigned long texture_memory = 0;
int texture_bind_count = 0;

void texture_bind(unsigned id)
{
    glBindTexture(GL_TEXTURE_2D, id);
    texture_bind_count++;
}
// Border for RGBA textures; RGB ones get theirs from texture_edge_colour.
float texture_border_colour[4] = {0, 0, 0, 0};
int model_texture_skip = 0;

// The most frequent colour of level 0's edge, in 8 levels per channel, for clamped RGB
// textures: filtering at the border then blends with what the edge shows.
static void texture_edge_colour(const unsigned char *pixels, int width, int height, float *colour)
{
    // Each channel is cut to 0..7, so 255 gives 7 and 128 gives 3. Pure red lands in bin 7 * 8 =
    // 56, which decodes below to red 7 / 7, green 0 and blue 0. Corner pixels are counted twice.
    int bins[512] = {0};
    auto count = [&](int x, int y) {
        const unsigned char *p = pixels + ((size_t)y * width + x) * 3;
        bins[(p[2] * 7 / 255) * 64 + (p[0] * 7 / 255) * 8 + p[1] * 7 / 255]++;
    };
    for (int x = 0; x < width; x++) {
        count(x, 0);
        count(x, height - 1);
    }
    for (int y = 0; y < height; y++) {
        count(0, y);
        count(width - 1, y);
    }
    // Bins run by blue, then red, then green level, so on equal counts the lowest wins.
    int best = 0;
    for (int i = 1; i < 512; i++)
        if (bins[i] > bins[best])
            best = i;
    colour[0] = (float)((best / 8) % 8) / 7.0f;
    colour[1] = (float)(best % 8) / 7.0f;
    colour[2] = (float)(best / 64) / 7.0f;
    colour[3] = 0.0f;
}

// The pixels must hold the whole chain without gaps, as every level's address follows from the
// sizes before it. Sides come without the TEXTURE_REPEAT bit, and texture 0 is bound on return.
int texture_upload(const unsigned char *pixels, int width, int height, int depth, int horizontal_repeat,
                   int vertical_repeat)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    texture_bind(id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, horizontal_repeat ? GL_REPEAT : GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, vertical_repeat ? GL_REPEAT : GL_CLAMP);

    // Only the clamp-to-edge answer matters below, so older errors are cleared first.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; i++) {
    }
    // GL_CLAMP was set first as the fallback: a driver that rejects GL_CLAMP_TO_EDGE raises an
    // error and leaves the earlier wrap mode in place. That error then selects the nearest filter
    // below, so no GL call that could raise another may come between.
    if (!horizontal_repeat)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    if (!vertical_repeat)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    glGetError() != GL_NO_ERROR ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    float border[4];
    if (depth == 4)
        memcpy(border, texture_border_colour, sizeof border);
    else
        texture_edge_colour(pixels, width, height, border);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);

    GLenum format = depth == 4 ? GL_RGBA : GL_RGB;
    const unsigned char *data = pixels;
    int w = width, h = height;
    // Halving goes on until both sides are down to 1, with a side that reaches 0 counted as 1. An
    // 8 x 2 picture gives 8 x 2, 4 x 1, 2 x 1 and 1 x 1, which is 23 pixels or 69 bytes in RGB.
    for (int level = 0;; level++) {
        int lw = w > 1 ? w : 1, lh = h > 1 ? h : 1;
        glTexImage2D(GL_TEXTURE_2D, level, depth, lw, lh, 0, format, GL_UNSIGNED_BYTE, data);
        size_t bytes = (size_t)lw * lh * depth;
        data += bytes;
        // texture_get takes the growth of this sum as the size of the texture it loaded.
        texture_memory += bytes;
        if (w <= 1 && h <= 1)
            break;
        w /= 2;
        h /= 2;
    }
    texture_bind(0);
    return (int)id;
}

// Splits the wrap flags from the sizes; a width of 0x10100 means 256 pixels, repeating
// horizontally.
int texture_create(const unsigned char *pixels, int width, int height, int depth)
{
    return texture_upload(pixels, width & ~TEXTURE_REPEAT, height & ~TEXTURE_REPEAT, depth,
                          width & TEXTURE_REPEAT, height & TEXTURE_REPEAT);
}

static int is_power_of_two(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// When both sides are powers of two the caller's chain is uploaded directly, less the skipped
// levels. Otherwise a resampled copy is made and the function calls itself once more with sides
// that now pass the test.
int texture_create_scaled(const unsigned char *pixels, int width, int height, int depth, int detail)
{
    int w = width & ~TEXTURE_REPEAT, h = height & ~TEXTURE_REPEAT;
    int repeat_w = width & TEXTURE_REPEAT, repeat_h = height & TEXTURE_REPEAT;
    if (is_power_of_two(w) && is_power_of_two(h)) {
        // Lower detail drops whole top levels, never a side below 128 through this.
        while (detail > 0 && w > 128 && h > 128) {
            pixels += (size_t)w * h * depth;
            w /= 2;
            h /= 2;
            detail--;
        }
        return texture_upload(pixels, w, h, depth, repeat_w, repeat_h);
    }
    int big_w = 1, big_h = 1;
    while (big_w < w)
        big_w *= 2;
    while (big_h < h)
        big_h *= 2;
    unsigned char *scaled = (unsigned char *)mem_alloc(image_chain_pixels(big_w, big_h) * depth);
    // Nearest source row and column: for 60 rows stretched to 64, row 63 reads 63 * 60 / 64 = 59,
    // so the index stays below the source height. Only level 0 is filled here, and the chain is
    // built from it afterwards.
    for (int y = 0; y < big_h; y++) {
        const unsigned char *row = pixels + (size_t)((long)y * h / big_h) * w * depth;
        unsigned char *dest = scaled + (size_t)y * big_w * depth;
        for (int x = 0; x < big_w; x++)
            memcpy(dest + (size_t)x * depth, row + (size_t)((long)x * w / big_w) * depth, depth);
    }
    image_build_mips(scaled, big_w, big_h, depth, 0);
    int id = texture_create_scaled(scaled, big_w | repeat_w, big_h | repeat_h, depth, detail);
    free(scaled);
    return id;
}

// The frame is white with zero alpha, like the background, so filtering between it and the text
// changes the alpha but not the colour. Levels one or two texels wide or high become wholly clear.
static void texture_frame_level(unsigned char *level, int w, int h)
{
    static const unsigned char CLEAR[4] = {255, 255, 255, 0};
    for (int x = 0; x < w; x++) {
        memcpy(level + (size_t)x * 4, CLEAR, 4);
        memcpy(level + ((size_t)(h - 1) * w + x) * 4, CLEAR, 4);
    }
    for (int y = 0; y < h; y++) {
        memcpy(level + (size_t)y * w * 4, CLEAR, 4);
        memcpy(level + ((size_t)y * w + w - 1) * 4, CLEAR, 4);
    }
}

int texture_from_text(const char *text, int width, int height)
{
    int w = width & ~TEXTURE_REPEAT, h = height & ~TEXTURE_REPEAT;
    if (!image_check_size(w, h))
        return 0;
    size_t pixels = image_chain_pixels(w, h);
    unsigned char *buffer = (unsigned char *)mem_alloc(pixels * 4);
    for (size_t i = 0; i < (size_t)w * h; i++) {
        buffer[i * 4] = buffer[i * 4 + 1] = buffer[i * 4 + 2] = 255;
        buffer[i * 4 + 3] = 0;
    }
    // Painting comes before any GL object exists, so a failure has only the buffer to release.
    if (!texture_text_paint(buffer, w, h, text)) {
        free(buffer);
        return 0;
    }
    image_build_mips(buffer, w, h, 4, 0);
    // A clear frame on every level keeps the clamped edge from smearing the text outwards.
    unsigned char *level = buffer;
    for (int lw = w, lh = h; lw > 0 && lh > 0; lw /= 2, lh /= 2) {
        texture_frame_level(level, lw, lh);
        level += (size_t)lw * lh * 4;
    }
    int id = texture_upload(buffer, w, h, 4, width & TEXTURE_REPEAT, height & TEXTURE_REPEAT);
    free(buffer);
    return id;
}

// The loop ends when either name does, and the last comparison holds only if both ended together,
// so a prefix is no match.
static int names_equal_ignoring_case(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b))
            return 0;
    return *a == *b;
}

static texture_entry *texture_cache_entry(int i)
{
    return *(texture_entry **)growable_array_at(&texture_cache, i);
}

// A name differing only in case counts as a hit after a warning, so texture_get does not load the
// same name twice under two spellings.
static texture_entry *texture_cache_find(const char *name)
{
    for (int i = 0; i < texture_cache.count; i++) {
        texture_entry *entry = texture_cache_entry(i);
        if (strcmp(entry->name, name) == 0)
            return entry;
        if (names_equal_ignoring_case(entry->name, name)) {
            console_printf("Warning: case mismatch on '%.900s'", name);
            return entry;
        }
    }
    return nullptr;
}

// Reads and uploads a texture file other than PNG; 0 when no reader takes it.
static int texture_load_file(const char *name, int detail, int *width, int *height, int *animated)
{
    // Returning -1, for a file that can't be opened or holds no word, makes texture_get give up,
    // whereas 0 lets it try the PNG reader.
    stream *s = stream_open(name, "rb");
    if (!s) {
        if (debug_level)
            console_printf("Can't open texture \"%.900s\"", name);
        return -1;
    }
    char word[16];
    if (stream_scanf(s, "%15s", word) != 1) {
        stream_close(s);
        return -1;
    }
    // The wrap comes from the file name: "-repeat." sets both axes, "-hrepeat." and "-vrepeat."
    // one each.
    int repeat_w = strstr(name, "-hrepeat.") || strstr(name, "-repeat.") ? TEXTURE_REPEAT : 0;
    int repeat_h = strstr(name, "-vrepeat.") || strstr(name, "-repeat.") ? TEXTURE_REPEAT : 0;
    unsigned char *pixels = nullptr;
    int id = 0, depth = 0;
    if (strcmp(word, "W7") == 0 || strcmp(word, "W6") == 0) {
        depth = word[1] == '7' ? 4 : 3;
        if (!pred_image_read(word, s, &pixels, width, height, depth))
            depth = 0;
    } else if (strcmp(word, "P3") == 0 || strcmp(word, "P6") == 0) {
        depth = ppm_read(word, s, &pixels, width, height) ? 3 : 0;
    } else if (strcmp(word, "ANIM1") == 0) {
        // Animations upload their own pixels, so depth stays 0 to skip the common upload, and
        // width and height are left unset.
        id = texture_anim_read(s, repeat_w != 0, repeat_h != 0);
        *animated = id != 0;
    }
    if (depth) {
        id = texture_create_scaled(pixels, *width | repeat_w, *height | repeat_h, depth, detail);
        free(pixels);
    }
    stream_close(s);
    return id;
}

// The first request decides the detail: the cache stores the name without "!", so a later request
// with or without it gets the same texture.
int texture_get(const char *name)
{
    if (!texture_cache_ready) {
        growable_array_create(&texture_cache, sizeof(texture_entry *));
        growable_array_create(&texture_anims, sizeof(void *));
        texture_cache_ready = 1;
    }
    unsigned long memory_before = texture_memory;
    int detail = model_texture_skip;
    if (name[0] == '!') {
        detail = 0;
        name++;
    }
    texture_entry *hit = texture_cache_find(name);
    if (hit) {
        // An entry from an earlier track is used again, so its bytes are added to the new track's
        // total once and it survives the next texture_purge. Generation 0 entries are permanent
        // and need no renewal.
        if (hit->generation != 0 && hit->generation != texture_generation) {
            texture_memory += hit->bytes;
            hit->generation = texture_generation;
        }
        return hit->id;
    }

    int width = 0, height = 0, animated = 0;
    int id = texture_load_file(name, detail, &width, &height, &animated);
    if (id < 0)
        return 0;
    if (id == 0) {
        unsigned char *pixels;
        int depth;
        if (!png_read(name, &pixels, &width, &height, &depth))
            return 0;
        id = texture_create_scaled(pixels, width, height, depth, detail);
        free(pixels);
    }
    // This is only a warning, as texture_create_scaled has already resampled the picture.
    // Animations are exempt because their width and height are still 0 here.
    if (!animated && (!is_power_of_two(width) || !is_power_of_two(height)))
        console_printf("Warning: Non power of 2 texture '%.950s'", name);

    size_t length = strlen(name);
    // The record's own name[1] already has room for the terminator, so adding the bare length is
    // enough.
    texture_entry *entry = (texture_entry *)mem_alloc(sizeof(texture_entry) + length);
    entry->id = id;
    entry->generation = texture_generation;
    entry->bytes = (int)(texture_memory - memory_before);
    memcpy(entry->name, name, length + 1);
    if (!growable_array_append(&texture_cache, &entry))
        free(entry);
    return id;
}

// texture_anims_purge also relies on the null result, to tell that an animation's texture is gone.
const char *texture_name(int id)
{
    if (!texture_cache_ready)
        return nullptr;
    for (int i = 0; i < texture_cache.count; i++)
        if (texture_cache_entry(i)->id == id)
            return texture_cache_entry(i)->name;
    return nullptr;
}

void texture_purge(void)
{
    if (!texture_cache_ready)
        return;
    // Walking down from the end keeps the indexes still to be visited valid when an entry is
    // removed.
    for (int i = texture_cache.count - 1; i >= 0; i--) {
        texture_entry *entry = texture_cache_entry(i);
        if (entry->generation == 0 || entry->generation == texture_generation)
            continue;
        if (debug_level)
            console_printf("deleting tid %d (%.900s)", entry->id, entry->name);
        GLuint id = (GLuint)entry->id;
        glDeleteTextures(1, &id);
        free(entry);
        growable_array_remove(&texture_cache, i);
    }
    // This must follow the loop, since animations are dropped when their id is no longer in the
    // cache.
    texture_anims_purge();
}
