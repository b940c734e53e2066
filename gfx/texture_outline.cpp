// gfx/texture_outline.cpp: the outlines, an octagon per mip level reach, kept by texture name.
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

// Bounds of u, v, u + v and u - v, low then high.
struct reach {
    float lo[4], hi[4];
};

// A bilinear sample reads texel i of a side of n only for u in ((i - 0.5) / n, (i + 1.5) / n);
// a quarter texel more on each side stays clear of the rasterizer's rounding.
static void reach_add_level(reach *r, const unsigned char *pixels, int w, int h)
{
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            if (!pixels[((size_t)j * w + i) * 4 + 3])
                continue;
            float u0 = (i - 0.75f) / w, u1 = (i + 1.75f) / w;
            float v0 = (j - 0.75f) / h, v1 = (j + 1.75f) / h;
            float lo[4] = {u0, v0, u0 + v0, u0 - v1}, hi[4] = {u1, v1, u1 + v1, u1 - v0};
            for (int a = 0; a < 4; a++) {
                r->lo[a] = lo[a] < r->lo[a] ? lo[a] : r->lo[a];
                r->hi[a] = hi[a] > r->hi[a] ? hi[a] : r->hi[a];
            }
        }
}

// Keeps the part of the polygon where a u + b v <= c.
static int clip(float (*in)[2], int n, float (*out)[2], float a, float b, float c)
{
    int m = 0;
    for (int k = 0; k < n; k++) {
        const float *p = in[k], *q = in[(k + 1) % n];
        float dp = a * p[0] + b * p[1] - c, dq = a * q[0] + b * q[1] - c;
        if (dp <= 0.0f) {
            out[m][0] = p[0];
            out[m][1] = p[1];
            m++;
        }
        if ((dp < 0.0f && dq > 0.0f) || (dp > 0.0f && dq < 0.0f)) {
            float t = dp / (dp - dq);
            out[m][0] = p[0] + t * (q[0] - p[0]);
            out[m][1] = p[1] + t * (q[1] - p[1]);
            m++;
        }
    }
    return m;
}

static void level_from_reach(const reach *r, texture_outline_level *l)
{
    texture_outline_shape *s = &l->octagon;
    s->count = l->box.count = 0;
    if (r->lo[0] > r->hi[0])
        return;  // nothing shows
    float u0 = r->lo[0] < 0.0f ? 0.0f : r->lo[0], u1 = r->hi[0] > 1.0f ? 1.0f : r->hi[0];
    float v0 = r->lo[1] < 0.0f ? 0.0f : r->lo[1], v1 = r->hi[1] > 1.0f ? 1.0f : r->hi[1];
    const float box[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    l->box.count = 4;
    memcpy(l->box.uv, box, sizeof box);
    // Eight corners at most: the box cut by four diagonals.
    float a[TEXTURE_OUTLINE_CORNERS][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    float b[TEXTURE_OUTLINE_CORNERS][2];
    int n = 4;
    n = clip(a, n, b, 1.0f, 1.0f, r->hi[2]);
    n = clip(b, n, a, -1.0f, -1.0f, -r->lo[2]);
    n = clip(a, n, b, 1.0f, -1.0f, r->hi[3]);
    n = clip(b, n, a, -1.0f, 1.0f, -r->lo[3]);
    s->count = n;
    memcpy(s->uv, a, sizeof a);
}

void texture_outline_note(unsigned id, const unsigned char *pixels, int width, int height)
{
    texture_outline *o = outline_slot(id, 1);
    if (!o)
        return;
    memset(o, 0, sizeof *o);
    o->width = width;
    o->height = height;
    reach r;
    for (int a = 0; a < 4; a++) {
        r.lo[a] = INFINITY;
        r.hi[a] = -INFINITY;
    }
    int w = width, h = height;
    for (int level = 0;; level++) {
        int lw = w > 1 ? w : 1, lh = h > 1 ? h : 1;
        if (level < TEXTURE_OUTLINE_LEVELS) {
            reach_add_level(&r, pixels, lw, lh);
            level_from_reach(&r, &o->at[level]);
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
const texture_outline_level *texture_outline_level_for(const texture_outline *o, float texels_per_pixel)
{
    if (!(texels_per_pixel < 65536.0f))
        return nullptr;
    int level = texels_per_pixel <= 1.0f ? 0 : (int)ceilf(log2f(texels_per_pixel));
    if (level >= o->levels)
        level = o->levels - 1;
    return &o->at[level];
}
