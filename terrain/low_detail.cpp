// terrain/low_detail.cpp
#include "terrain/low_detail.h"
#include "gfx/texture.h"
#include "core/helpers.h"
#include <cstddef>
#include "gfx/gl_ext.h"
#include "terrain/clipmap.h"
#include "terrain/terrain_textures.h"


// Keeps the low-detail shading textures in step with edits to the ground. low_detail_mark_dirty
// sets one bit per touched texture, and low_detail_update later clears bits as it rebuilds the
// images, a few per call if asked, so the cost of an edit can be spread out. Bit i sits in byte i
// / 8, lowest bit first: index 10 is bit 2 of byte 1.
static inline int bit_get(const uint8_t *bits, int i) { return (bits[i >> 3] >> (i & 7)) & 1; }
static inline void bit_set(uint8_t *bits, int i) { bits[i >> 3] |= (uint8_t)(1 << (i & 7)); }
static inline void bit_clear(uint8_t *bits, int i) { bits[i >> 3] &= (uint8_t) ~(1 << (i & 7)); }

// Corners may come in either order and may lie outside the field. Vertices 400 to 900 along x give
// columns 0 to 2, as far as the grid has them.
void low_detail_mark_dirty(terrain *t, int x0, int z0, int x1, int z1)
{
    if (!t->low_detail_dirty)
        return;
    int last = t->low_detail_count - 1;
    int c0 = clamp_int((x0 < x1 ? x0 : x1) / LOW_DETAIL_BLOCK, 0, last);
    int c1 = clamp_int((x0 < x1 ? x1 : x0) / LOW_DETAIL_BLOCK, 0, last);
    int r0 = clamp_int((z0 < z1 ? z0 : z1) / LOW_DETAIL_BLOCK, 0, last);
    int r1 = clamp_int((z0 < z1 ? z1 : z0) / LOW_DETAIL_BLOCK, 0, last);
    for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++)
            bit_set(t->low_detail_dirty, r * t->low_detail_count + c);
}

// Expects the whole mip chain packed in pixels, largest level first, and a texture that already
// has storage of these sizes.
static void texture_replace(unsigned int id, const uint8_t *pixels, int w, int h)
{
    texture_bind(id);
    for (int level = 0;; level++) {
        // The shorter side reaches 0 first in a non-square image: 8 x 2 goes 4 x 1, then 2 x 1,
        // then 1 x 1.
        int lw = w > 1 ? w : 1, lh = h > 1 ? h : 1;
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, lw, lh, GL_RGB, GL_UNSIGNED_BYTE, pixels);
        pixels += (size_t)lw * lh * 3;
        if (w <= 1 && h <= 1)
            break;
        w /= 2;
        h /= 2;
    }
}

void low_detail_update(terrain *t, int count)
{
    if (!t->low_detail_textures || !t->low_detail_dirty)
        return;
    int l = t->low_detail_count, total = l * l, done = 0;
    // Rows of the small mip levels are not 4-byte aligned.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Clean textures don't count towards count; visit ends the loop after one full round.
    for (int visit = 0; visit < total && (count == 0 || done < count); visit++) {
        int index = t->low_detail_cursor % total;
        t->low_detail_cursor = (index + 1) % total;
        if (!bit_get(t->low_detail_dirty, index))
            continue;
        bit_clear(t->low_detail_dirty, index);
        int row = index / l, col = index % l;
        // The ground textures over the block show its old shading until re-rendered.
        int x0 = LOW_DETAIL_BLOCK * col, z0 = LOW_DETAIL_BLOCK * row, cells = t->side - 1;
        ground_textures_mark_cells(t, x0, z0, x0 + LOW_DETAIL_BLOCK < cells ? x0 + LOW_DETAIL_BLOCK : cells,
                                   z0 + LOW_DETAIL_BLOCK < cells ? z0 + LOW_DETAIL_BLOCK : cells);
        int w, h;
        low_detail_image_build(t, row, col, &w, &h);
        // Must directly follow the build, since scratch is one buffer reused for each image.
        texture_replace(t->low_detail_textures[index], t->scratch, w, h);
        done++;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    texture_bind(0);
}
