// gfx/texture_outline.cpp: the boxes, one per mip level reach, kept by texture name.
#include "gfx/texture_outline.h"
#include "core/growable_array.h"
#include <cmath>
#include <cstring>

static growable_array outlines;  // of texture_outline, indexed by GL texture name

static texture_outline *outline_slot(unsigned id, int grow)
{
    if (outlines.elem_size != (int)sizeof(texture_outline)) {
        if (!grow)
            return nullptr;
        growable_array_create(&outlines, sizeof(texture_outline));
    }
    if (id > 1u << 20)
        return nullptr;  // names are small; past this the whole quad is drawn
    while (grow && outlines.count <= (int)id)
        if (!growable_array_append(&outlines, nullptr))
            return nullptr;
    return (texture_outline *)growable_array_at(&outlines, (int)id);
}

// A bilinear sample reads texel i of a side of n only for u in ((i - 0.5) / n, (i + 1.5) / n);
// a quarter texel more on each side stays clear of the rasterizer's rounding.
static void box_add_level(texture_outline_box *b, const unsigned char *pixels, int w, int h)
{
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            if (!pixels[((size_t)j * w + i) * 4 + 3])
                continue;
            float u0 = fmaxf((i - 0.75f) / w, 0.0f), u1 = fminf((i + 1.75f) / w, 1.0f);
            float v0 = fmaxf((j - 0.75f) / h, 0.0f), v1 = fminf((j + 1.75f) / h, 1.0f);
            if (b->empty) {
                *b = {0, u0, v0, u1, v1};
                continue;
            }
            b->u0 = fminf(b->u0, u0);
            b->v0 = fminf(b->v0, v0);
            b->u1 = fmaxf(b->u1, u1);
            b->v1 = fmaxf(b->v1, v1);
        }
}

void texture_outline_note(unsigned id, const unsigned char *pixels, int width, int height)
{
    texture_outline *o = outline_slot(id, 1);
    if (!o)
        return;
    memset(o, 0, sizeof *o);
    o->width = width;
    o->height = height;
    texture_outline_box b = {1, 0, 0, 0, 0};
    int w = width, h = height;
    for (int level = 0;; level++) {
        int lw = w > 1 ? w : 1, lh = h > 1 ? h : 1;
        if (level < TEXTURE_OUTLINE_LEVELS) {
            box_add_level(&b, pixels, lw, lh);
            o->at[level] = b;
            o->levels = level + 1;
        }
        pixels += (size_t)lw * lh * 4;
        if (w <= 1 && h <= 1)
            break;
        w /= 2;
        h /= 2;
    }
    o->known = o->levels > 0 && width > 0 && height > 0;
}

void texture_outline_forget(unsigned id)
{
    texture_outline *o = outline_slot(id, 0);
    if (o)
        o->known = 0;
}

const texture_outline *texture_outline_of(unsigned id)
{
    const texture_outline *o = outline_slot(id, 0);
    return o && o->known ? o : nullptr;
}

// With nearest mip levels the level sampled is the rounded log2 of the texels a pixel spans,
// never more than its ceiling.
const texture_outline_box *texture_outline_box_for(const texture_outline *o, float texels_per_pixel)
{
    if (!(texels_per_pixel < 65536.0f))
        return nullptr;
    int level = texels_per_pixel <= 1.0f ? 0 : (int)ceilf(log2f(texels_per_pixel));
    if (level >= o->levels)
        level = o->levels - 1;
    return &o->at[level];
}
