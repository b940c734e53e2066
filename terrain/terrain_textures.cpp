// terrain/terrain_textures.cpp
#include "terrain/terrain_textures.h"
#include "core/helpers.h"
#include <cstdlib>
#include <cstring>
#include "core/console.h"
#include "core/mem.h"
#include "core/game_state.h"
#include "gfx/gl_ext.h"
#include "gfx/image.h"
#include "gfx/texture.h"
#include "platform/vorn_log.h"
#include "platform/vorn_window.h"
#include "terrain/terrain_files.h"
#include <GL/gl.h>

// Makes the ground's GL textures: low-detail images cut from t->shading, and checker placeholders
// for the clipmap rings and coarse tiles. ground_textures_release moves checkers that were never
// drawn into to one static spare set, and the next ground_textures_prepare takes them back if tile
// size, GL features and context still match. An id belongs either to the terrain or to the spare
// set, so whichever hands it over zeroes its own copy. Low-detail images and smaller checkers
// share t->scratch, so its pixels last only until the next build.
static int power_of_two_cover(int v)
{
    int p = 1;
    // Stops at 512 even when v is larger: 300 gives 512, and so does 600.
    while (p < v && p < 512)
        p <<= 1;
    return p;
}


// Row i runs along z and column j along x. The image starts 32 vertices before its block, and
// clamping repeats the border: with side 257 and j = 0 the width is cover(256 + 64) = 512, texels
// 0 to 31 repeat column 0 and those after 288 repeat column 256.
void low_detail_image_build(terrain *t, int i, int j, int *width, int *height)
{
    int cells = t->side - 1;
    int w = power_of_two_cover(cells - LOW_DETAIL_BLOCK * j + 64);
    int h = power_of_two_cover(cells - LOW_DETAIL_BLOCK * i + 64);
    uint8_t *out = t->scratch;
    for (int k = 0; k < h; k++) {
        int z = clamp_int(LOW_DETAIL_BLOCK * i - 32 + k, 0, cells);
        for (int c = 0; c < w; c++) {
            int x = clamp_int(LOW_DETAIL_BLOCK * j - 32 + c, 0, cells);
            std::memcpy(out, &t->shading[(z * t->side + x) * 3], 3);
            out += 3;
        }
    }
    image_build_mips_rgb(t->scratch, w, h);
    *width = w;
    *height = h;
}

void low_detail_textures_build(terrain *t)
{
    int l = terrain_low_detail_count(t->level_count);
    t->low_detail_count = l;
    t->low_detail_textures = (unsigned int *)mem_alloc(sizeof(unsigned int) * l * l);
    // One bit per texture, rounded up to whole bytes: l = 3 needs 9 bits, so 2 bytes.
    t->low_detail_dirty = (uint8_t *)mem_alloc((l * l + 7) / 8);
    std::memset(t->low_detail_dirty, 0, (l * l + 7) / 8);
    // The same sum low_detail_image_build uses for the last row and column, so the scale is one
    // over that texture's side.
    int last = power_of_two_cover((t->side - 1) - (l - 1) * LOW_DETAIL_BLOCK + 64);
    t->low_detail_texcoord_scale = 1.0f / (float)last;
    if (debug_level >= 1)
        vorn_log("%dx%d low detail textures needed for %dx%d field\n", l, l, t->side, t->side);
    for (int i = 0; i < l; i++)
        for (int j = 0; j < l; j++) {
            int w, h;
            low_detail_image_build(t, i, j, &w, &h);
            // Must be uploaded before the next pass, which builds its image over the same scratch.
            t->low_detail_textures[i * l + j] = texture_upload(t->scratch, w, h, 3, 0, 0);
        }
    t->low_detail_cursor = 0;
    if (debug_level >= 1)
        vorn_log("%lu bytes texture memory used after low detail ground textures\n", (unsigned long)texture_memory);
}

// A checker tile's chain, in the record's scratch up to a 512 x 512 chain, else in a buffer
// of its own (checker_pixels_free).
static uint8_t *checker_pixels_build(terrain *t, int block, int grey)
{
    int size = t->clipmap_tile_size;
    size_t bytes = image_chain_pixels(size, size) * 3;
    uint8_t *pixels = bytes <= sizeof t->scratch ? t->scratch : (uint8_t *)mem_alloc(bytes);
    uint8_t lit = (uint8_t)(255 * grey / 255);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // Lit where the two block numbers differ in parity: with block 16, pixel (20, 3) gives
            // 1 ^ 0 and is lit, while (20, 20) gives 1 ^ 1 and stays black.
            uint8_t v = (((x / block) ^ (y / block)) & 1) ? lit : 0;
            uint8_t *p = &pixels[((size_t)y * size + x) * 3];
            p[0] = p[1] = p[2] = v;
        }
    image_build_mips_rgb(pixels, size, size);
    return pixels;
}

static void checker_pixels_free(terrain *t, uint8_t *pixels)
{
    // The pointer itself tells who owns the pixels, so t must be the record they were built with.
    if (pixels != t->scratch)
        free(pixels);
}

// A GL id, 0 on failure.
static unsigned int checker_texture_create(terrain *t, const uint8_t *pixels)
{
    int size = t->clipmap_tile_size;
    unsigned int id = texture_upload(pixels, size, size, 3, 0, 0);
    if (!id)
        return 0;
    texture_bind(id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    if (t->framebuffer && p_glGenerateMipmapEXT) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        p_glGenerateMipmapEXT(GL_TEXTURE_2D);
    } else if (gl_has_generate_mipmap) {
        // With this parameter GL rebuilds the smaller levels whenever level 0 changes. If neither
        // way of making mipmaps exists, the filter stays GL_NEAREST and reads level 0 alone.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
    }
    texture_bind(0);
    return id;
}

// Checker tiles an unload kept because nothing was drawn into them; uploading them again was
// most of a quick load and unload. They are the same whenever these match.
struct checker_key {
    // What a kept tile depends on besides its place in the set. framebuffer is only 0 or 1, since
    // the name itself may differ from load to load.
    int size, framebuffer, mipmap_ext, generate_mipmap, context;
};

static checker_key checker_spare_key;
static unsigned int checker_spare_rings[CLIPMAP_RINGS][CLIPMAP_RING_TILES];
static unsigned int *checker_spare_coarse;
static int checker_spare_coarse_count, checker_spare_coarse_capacity, checker_spare_ready;

static checker_key checker_key_of(const terrain *t, int context)
{
    return {t->clipmap_tile_size, t->framebuffer != 0, p_glGenerateMipmapEXT != nullptr, gl_has_generate_mipmap,
            context};
}

static int checker_key_same(const checker_key &a, const checker_key &b)
{
    return a.size == b.size && a.framebuffer == b.framebuffer && a.mipmap_ext == b.mipmap_ext &&
           a.generate_mipmap == b.generate_mipmap && a.context == b.context;
}

void ground_textures_delete(unsigned int *ids, int count)
{
    for (int i = 0; i < count; i++)
        if (ids[i]) {
            GLuint id = ids[i];
            glDeleteTextures(1, &id);
            ids[i] = 0;
        }
}

// Empties the spare set; its names are deleted only while their context lives.
static void checker_spare_drop(void)
{
    if (checker_spare_ready && checker_spare_key.context == vorn_gl_context_serial) {
        ground_textures_delete(&checker_spare_rings[0][0], CLIPMAP_RINGS * CLIPMAP_RING_TILES);
        ground_textures_delete(checker_spare_coarse, checker_spare_coarse_count);
    }
    // Names from a lost context are forgotten without deleting, as the same numbers may belong to
    // other textures in the current one.
    std::memset(checker_spare_rings, 0, sizeof checker_spare_rings);
    checker_spare_coarse_count = 0;
    checker_spare_ready = 0;
}

// Takes the kept tiles among spare's first spare_count (each left 0), makes the rest.
static void checker_textures_create(terrain *t, int block, int grey, unsigned int *ids, unsigned int *spare,
                                    int spare_count, int count)
{
    int missing = 0;
    for (int k = 0; k < count; k++) {
        ids[k] = k < spare_count ? spare[k] : 0;
        if (ids[k]) {
            spare[k] = 0;
            // A kept tile doesn't pass through texture_upload again, so its bytes are counted
            // here.
            texture_memory += image_chain_pixels(t->clipmap_tile_size, t->clipmap_tile_size) * 3;
        }
        missing += !ids[k];
    }
    // When the spare set covers the whole request, no pixels are built at all.
    if (!missing)
        return;
    uint8_t *pixels = checker_pixels_build(t, block, grey);
    for (int k = 0; k < count; k++)
        if (!ids[k])
            ids[k] = checker_texture_create(t, pixels);
    checker_pixels_free(t, pixels);
}

void ground_textures_release(terrain *t)
{
    int m = t->coarse_tiles ? terrain_coarse_count(t->level_count) : 0;
    if (t->ground_tiles_drawn || !t->coarse_tiles || t->ground_tiles_context != vorn_gl_context_serial) {
        ground_textures_delete(&t->clipmap_tiles[0][0], CLIPMAP_RINGS * CLIPMAP_RING_TILES);
        ground_textures_delete(t->coarse_tiles, m * m);
        return;
    }
    // Any older spare set has to go before the copies below overwrite its ids. The key reads t's
    // tile size and framebuffer, so both must still be set when this is called.
    checker_spare_drop();
    checker_spare_key = checker_key_of(t, t->ground_tiles_context);
    std::memcpy(checker_spare_rings, t->clipmap_tiles, sizeof checker_spare_rings);
    std::memset(t->clipmap_tiles, 0, sizeof t->clipmap_tiles);
    if (m * m > checker_spare_coarse_capacity) {
        free(checker_spare_coarse);
        checker_spare_coarse = (unsigned int *)mem_alloc(sizeof(unsigned int) * m * m);
        checker_spare_coarse_capacity = m * m;
    }
    std::memcpy(checker_spare_coarse, t->coarse_tiles, sizeof(unsigned int) * m * m);
    std::memset(t->coarse_tiles, 0, sizeof(unsigned int) * m * m);
    checker_spare_coarse_count = m * m;
    checker_spare_ready = 1;
}

void ground_textures_prepare(terrain *t)
{
    if (gl_has_framebuffer_object && p_glGenFramebuffersEXT) {
        GLuint fb = 0;
        p_glGenFramebuffersEXT(1, &fb);
        t->framebuffer = fb;
        t->clipmap_tile_size = ground_texture_size;
        console_print("Using frame buffer objects\n");
    } else {
        t->clipmap_tile_size = ground_texture_size < 256 ? ground_texture_size : 256;
    }
    t->ground_tiles_context = vorn_gl_context_serial;
    t->ground_tiles_drawn = 0;
    // Compared only after framebuffer and tile size are set, as both are in the key. A drop zeroes
    // the spare ids and the coarse count, so the calls below then make every tile.
    if (checker_spare_ready && !checker_key_same(checker_spare_key, checker_key_of(t, vorn_gl_context_serial)))
        checker_spare_drop();
    // Finer and darker squares from ring to ring: ring 0 has blocks of 64 at grey 255, ring 1
    // blocks of 32 at grey 212.
    for (int r = 0; r < CLIPMAP_RINGS; r++)
        checker_textures_create(t, 64 >> r, (1530 - 255 * r) / 6, t->clipmap_tiles[r], checker_spare_rings[r],
                                CLIPMAP_RING_TILES, CLIPMAP_RING_TILES);
    int m = terrain_coarse_count(t->level_count);
    t->coarse_tiles = (unsigned int *)mem_alloc(sizeof(unsigned int) * m * m);
    // Grey 0 makes these tiles plain black. Their number isn't in the key, so a larger field takes
    // the spares there are and makes the rest.
    checker_textures_create(t, 16, 0, t->coarse_tiles, checker_spare_coarse, checker_spare_coarse_count, m * m);
    checker_spare_drop();  // the coarse tiles this load did not need
    t->coarse_tile_dirty = (uint8_t *)mem_alloc((m * m + 7) / 8);
    // Every tile starts dirty, as it holds only a placeholder.
    std::memset(t->coarse_tile_dirty, 0xff, (m * m + 7) / 8);
}
