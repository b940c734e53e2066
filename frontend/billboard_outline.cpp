// frontend/billboard_outline.cpp: the convex outline round what a billboard's texture can
// show, from its alpha, cut to a few corners. Drawn in the quad's plane with the quad's own
// texture coordinates, it gives the pixels that the quad gives, without the empty ones.
#include "frontend/billboard_outline.h"
#include "gfx/gl_ext.h"
#include "gfx/texture.h"
#include "gfx/texture_anim.h"
#include <algorithm>
#include <cmath>
#include <vector>

struct point {
    float s, t;
};

static float cross(point o, point a, point b) { return (a.s - o.s) * (b.t - o.t) - (a.t - o.t) * (b.s - o.s); }

static float clamp_unit(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// Onto the quad's edge when within a hair of it: outwards, so the outline only grows.
static float snap_unit(float v) { return v < 1e-5f ? 0.0f : v > 1.0f - 1e-5f ? 1.0f : v; }

// Monotone chain; collinear points are dropped. Counter-clockwise in (s, t).
static std::vector<point> convex_hull(std::vector<point> p)
{
    std::sort(p.begin(), p.end(), [](point a, point b) { return a.s < b.s || (a.s == b.s && a.t < b.t); });
    if (p.size() < 3)
        return p;
    std::vector<point> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); i++) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0.0f)
            k--;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, low = k + 1; i-- > 0;) {
        while (k >= low && cross(h[k - 2], h[k - 1], p[i]) <= 0.0f)
            k--;
        h[k++] = p[i];
    }
    h.resize(k - 1);
    return h;
}

// Where the edges before and after edge i (from h[i] to h[i + 1]) meet when drawn on past
// their ends, for dropping edge i; 0 when they do not meet ahead of both or the point leaves
// the quad. The area the polygon gains goes to added.
static int edge_drop(const std::vector<point> &h, size_t i, point *at, float *added)
{
    size_t n = h.size();
    point a = h[(i + n - 1) % n], b = h[i], c = h[(i + 1) % n], d = h[(i + 2) % n];
    float ux = b.s - a.s, uy = b.t - a.t, vx = c.s - d.s, vy = c.t - d.t;
    float den = ux * vy - uy * vx;
    if (std::fabs(den) < 1e-12f)
        return 0;
    float wx = c.s - b.s, wy = c.t - b.t;
    float ta = (wx * vy - wy * vx) / den, tb = (wx * uy - wy * ux) / den;
    if (ta < 0.0f || tb < 0.0f)
        return 0;
    point p = {b.s + ta * ux, b.t + ta * uy};
    const float SLACK = 1e-6f;
    if (p.s < -SLACK || p.s > 1.0f + SLACK || p.t < -SLACK || p.t > 1.0f + SLACK)
        return 0;
    *at = {snap_unit(p.s), snap_unit(p.t)};
    *added = 0.5f * std::fabs(cross(b, c, p));
    return 1;
}

float billboard_outline_area(const billboard_outline *o)
{
    float a = 0.0f;
    for (int i = 0; i < o->count; i++) {
        const float *p = o->st[i], *q = o->st[(i + 1) % o->count];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return 0.5f * std::fabs(a);
}

// An outline that covers most of the quad saves less than its extra corners cost.
static const float WORTH_AREA = 0.9f;

int billboard_outline_of(const unsigned char *levels, int width, int height, int coarsest, int corners,
                         billboard_outline *out)
{
    out->count = 0;
    std::vector<point> p;
    const unsigned char *level = levels;
    for (int l = 0; l <= coarsest; l++) {
        int w = std::max(width >> l, 1), h = std::max(height >> l, 1);
        // A bilinear sample at s takes texels floor(s w - 0.5) and the next: texel i reaches
        // s in ((i - 0.5) / w, (i + 1.5) / w); a hair more for the rasteriser's rounding.
        float ew = 0.01f / (float)w + 1e-5f, eh = 0.01f / (float)h + 1e-5f;
        for (int j = 0; j < h; j++) {
            int first = -1, last = -1;
            for (int i = 0; i < w; i++)
                if (level[((size_t)j * w + i) * 4 + 3]) {
                    first = first < 0 ? i : first;
                    last = i;
                }
            if (first < 0)
                continue;
            float t0 = clamp_unit(((float)j - 0.5f) / (float)h - eh), t1 = clamp_unit(((float)j + 1.5f) / (float)h + eh);
            float s0 = clamp_unit(((float)first - 0.5f) / (float)w - ew);
            float s1 = clamp_unit(((float)last + 1.5f) / (float)w + ew);
            p.push_back({s0, t0});
            p.push_back({s0, t1});
            p.push_back({s1, t0});
            p.push_back({s1, t1});
        }
        level += (size_t)w * h * 4;
        if (w == 1 && h == 1)
            break;
    }
    std::vector<point> hull = convex_hull(p);
    if (hull.size() < 3)
        return 0;  // nothing shows, or too little to bother: the quad as before
    corners = corners < OUTLINE_LEAST_CORNERS ? OUTLINE_LEAST_CORNERS : corners > OUTLINE_CORNERS ? OUTLINE_CORNERS : corners;
    while (hull.size() > (size_t)corners) {
        size_t best = hull.size();
        point best_at = {};
        float least = 2.0f;
        for (size_t i = 0; i < hull.size(); i++) {
            point at;
            float added;
            if (edge_drop(hull, i, &at, &added) && added < least)
                best = i, best_at = at, least = added;
        }
        if (best == hull.size())
            return 0;
        hull[best] = best_at;
        hull.erase(hull.begin() + (long)((best + 1) % hull.size()));
    }
    out->count = (int)hull.size();
    for (int i = 0; i < out->count; i++) {
        out->st[i][0] = hull[i].s;
        out->st[i][1] = hull[i].t;
    }
    if (billboard_outline_area(out) >= WORTH_AREA)
        out->count = 0;
    return out->count > 0;
}

float billboard_outline_saving(const billboard_outline *o, const float span[2])
{
    // Each corner past the quad's four puts one more inner edge through the sprite, whose 4 x 4
    // blocks the rasteriser shades once for each triangle: about six pixels per pixel of edge.
    float saved = (1.0f - billboard_outline_area(o)) * span[0] * span[1];
    float extra = o->count > 4 ? (float)(o->count - 4) : 0.0f;
    return saved - 6.0f * extra * (span[0] > span[1] ? span[0] : span[1]);
}

int billboard_outline_level(int width, int height, const float span[2])
{
    if (!(span[0] > 0.0f) || !(span[1] > 0.0f))
        return 64;
    float rho = std::max((float)width / span[0], (float)height / span[1]);
    // The nearest level, round(log2 rho), and half a level more for a skewed or turned view
    // and the driver's approximations.
    float level = std::floor(std::log2(std::max(rho, 1e-6f)) + 1.0f + 0.5f);
    return level < 0.0f ? 0 : level > 64.0f ? 64 : (int)level;
}

// What the outlines go by, asked of the driver once per texture: its first level's size, and
// whether its alpha is fixed and its edges clamped (usable).
struct outline_texture {
    unsigned texture;
    int width, height, usable;
};

struct outline_entry {
    unsigned texture;
    int coarsest;
    billboard_outline outline[OUTLINE_CORNERS - OUTLINE_LEAST_CORNERS + 1];  // by corners, fewest first
};

static std::vector<outline_texture> textures;
static std::vector<outline_entry> outlines;
static int outlines_generation = -1;

static const outline_texture *outline_texture_get(unsigned texture)
{
    if (outlines_generation != texture_generation) {  // a track load: the ids may name other pictures now
        textures.clear();
        outlines.clear();
        outlines_generation = texture_generation;
    }
    for (const outline_texture &t : textures)
        if (t.texture == texture)
            return &t;
    outline_texture t = {texture, 0, 0, 0};
    texture_bind(texture);
    int alpha = 0, wrap_s = 0, wrap_t = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alpha);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
    // Animated pixels change with the race; repeating or bordered edges sample across the
    // quad's edge.
    t.usable = !texture_anim_find((int)texture) && t.width > 0 && t.height > 0 && alpha > 0 &&
               wrap_s == GL_CLAMP_TO_EDGE && wrap_t == GL_CLAMP_TO_EDGE;
    textures.push_back(t);
    return &textures.back();
}

static void outline_read(const outline_texture *t, int coarsest, outline_entry *e)
{
    texture_bind(t->texture);
    std::vector<unsigned char> levels;
    for (int l = 0; l <= coarsest; l++) {
        int w = std::max(t->width >> l, 1), h = std::max(t->height >> l, 1), lw = 0, lh = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, l, GL_TEXTURE_WIDTH, &lw);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, l, GL_TEXTURE_HEIGHT, &lh);
        if (lw != w || lh != h)
            return;  // not a whole chain: nothing to go by
        size_t at = levels.size();
        levels.resize(at + (size_t)w * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, l, GL_RGBA, GL_UNSIGNED_BYTE, levels.data() + at);
        if (w == 1 && h == 1) {
            coarsest = l;
            break;
        }
    }
    for (int c = OUTLINE_LEAST_CORNERS; c <= OUTLINE_CORNERS; c++)
        billboard_outline_of(levels.data(), t->width, t->height, coarsest, c, &e->outline[c - OUTLINE_LEAST_CORNERS]);
}

int billboard_outline_get(unsigned texture, const float span[2], billboard_outline *out)
{
    out->count = 0;
    const outline_texture *t = outline_texture_get(texture);
    if (!t->usable)
        return 0;
    int coarsest = billboard_outline_level(t->width, t->height, span);
    const outline_entry *e = nullptr;
    for (const outline_entry &k : outlines)
        if (k.texture == texture && k.coarsest == coarsest)
            e = &k;
    if (!e) {
        outline_entry read = {texture, coarsest, {}};
        outline_read(t, coarsest, &read);
        outlines.push_back(read);
        e = &outlines.back();
    }
    float best = 0.0f;
    for (const billboard_outline &o : e->outline) {
        float saving = o.count ? billboard_outline_saving(&o, span) : 0.0f;
        if (saving > best) {
            best = saving;
            *out = o;
        }
    }
    return out->count > 0;
}
