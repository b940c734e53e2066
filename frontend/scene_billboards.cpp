// frontend/scene_billboards.cpp: the billboards in front of the camera, farthest first, with
// runs of one texture gathered where that changes nothing visible; the racing-line view.
#include "frontend/scene.h"
#include "core/helpers.h"
#include "frontend/billboard_outline.h"
#include "frontend/particle_fog.h"
#include "terrain/ground_program.h"
#include "frontend/particle_layer.h"
#include "frontend/settings.h"
#include "gfx/view_state.h"
#include "track/racing_lines.h"
#include "gfx/gl_ext.h"
#include "gfx/texture.h"
#include "track/roost.h"
#include "track/billboards.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Depth in 1/1024 ft, offset so that keys in front of any camera on a track stay positive.
static uint32_t depth_key(float depth) { return (uint32_t)(int64_t)floorf(depth * 1024.0f + 16777216.0f); }

// Least significant byte first, four passes of 256 buckets, from a into b and back.
static void radix_sort(int *a, int *b, int n, const uint32_t *keys)
{
    for (int shift = 0; shift < 32; shift += 8) {
        int offsets[256] = {};
        for (int i = 0; i < n; i++)
            offsets[(keys[a[i]] >> shift) & 255]++;
        int total = 0;
        for (int &o : offsets) {
            int c = o;
            o = total;
            total += c;
        }
        for (int i = 0; i < n; i++)
            b[offsets[(keys[a[i]] >> shift) & 255]++] = a[i];
        int *t = a;
        a = b;
        b = t;
    }
}

struct span {
    float left[2], right[2];  // x, z relative to the camera
};

static span billboard_span(const billboard *bb, const float position[3], const float r[3])
{
    float half = bb->width * bb->height * 0.5f;
    float cx = bb->x - position[0], cz = bb->z - position[2];
    return {{cx - r[0] * half, cz - r[2] * half}, {cx + r[0] * half, cz + r[2] * half}};
}

static float cross2(const float u[2], const float v[2]) { return u[0] * v[1] - v[0] * u[1]; }

static int spans_overlap(const span &a, const span &b)
{
    return cross2(b.right, a.left) < 0.0f && cross2(a.right, b.left) < 0.0f;
}

// Brings the next billboard of the same texture forward when nothing between hides it.
static void group_by_texture(int *list, int n, int lookahead, const float position[3], const float r[3])
{
    billboard *all = (billboard *)billboards.data;
    for (int l = 0; l < n; l++) {
        unsigned tex = all[list[l]].texture;
        int m = 1;
        while (m < lookahead && l + m < n && all[list[l + m]].texture != tex)
            m++;
        if (m < 2 || m >= lookahead || l + m >= n)
            continue;
        span a = billboard_span(&all[list[l + m]], position, r);
        int clear = 1;
        for (int k = l + 1; k < l + m && clear; k++)
            clear = !spans_overlap(a, billboard_span(&all[list[k]], position, r));
        if (!clear)
            continue;
        int moved = list[l + m];
        memmove(&list[l + 2], &list[l + 1], (size_t)(m - 1) * sizeof(int));
        list[l + 1] = moved;
    }
}

// A particle whose every texel spans two pixels or more samples only its texture's first
// level, bilinearly, whatever the mipmap filter: drawn with that filter alone it gives the
// same pixels, and the rasteriser skips choosing a level for each pixel.
static unsigned char first_level_only[ROOST_PARTICLE_COUNT];
static unsigned char first_level_magnified[ROOST_PARTICLE_COUNT];  // first_level_is_magnified of its texture
static float texel_pixels[ROOST_PARTICLE_COUNT];  // the fewest screen pixels one of its texels spans
static int particle_rects[ROOST_PARTICLE_COUNT][4];  // billboard_rect's
static const float FIRST_LEVEL_PIXELS = 2.0f;  // pixels per texel, with room for shear

// A texture's first-level size and filters, asked of GL once per texture per frame.
struct sprite_texture {
    unsigned id;
    int width, height, min_filter, mag_filter;
};

static void sprite_texture_get(sprite_texture *t, unsigned id)
{
    if (t->id == id)
        return;
    t->id = id;
    texture_bind(id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t->width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t->height);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &t->min_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &t->mag_filter);
}

// Its first level alone is the same as its mipmaps where texels are magnified.
static int first_level_is_magnified(const sprite_texture *t)
{
    return t->mag_filter == GL_LINEAR && (t->min_filter == GL_LINEAR_MIPMAP_NEAREST || t->min_filter == GL_LINEAR_MIPMAP_LINEAR);
}

// A fan of the outline's triangles in the quad's plane, each corner at its place in the quad.
static void outline_emit(const billboard_outline *o, float x0, float z0, float x1, float z1, float y0, float y1)
{
    auto corner = [&](int c) {
        float s = o->st[c][0], t = o->st[c][1];
        glTexCoord2f(s, t);
        glVertex3f(x0 + s * (x1 - x0), y1 + t * (y0 - y1), z0 + s * (z1 - z0));
    };
    for (int c = 1; c + 1 < o->count; c++) {
        corner(0);
        corner(c);
        corner(c + 1);
    }
}

// outline: for each listed billboard, the outline it is drawn with (count 0: its quad); or null.
static void billboards_emit(const int *list, int n, const float r[3], int layered, int by_level,
                            const billboard_outline *outline = nullptr)
{
    billboard *all = (billboard *)billboards.data;
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    if (layered)
        particle_layer_blend();
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDepthMask(GL_FALSE);
    int fogged = layered && particle_fog_begin();  // the fallback keeps GL's fog
    int program = fogged ? ground_program_begin_dust() : ground_program_begin_tinted();
    sprite_texture bound = {};
    int open = 0, first_level = 0;  // first_level: the bound texture filters its first level alone
    GLenum primitive = GL_QUADS;
    for (int i = 0; i < n; i++) {
        const billboard *bb = &all[list[i]];
        int level = by_level && first_level_only[list[i]];
        const billboard_outline *shape = outline && outline[i].count ? &outline[i] : nullptr;
        GLenum wanted = shape ? GL_TRIANGLES : GL_QUADS;
        if (!open || bb->texture != bound.id || level != first_level || wanted != primitive) {
            if (open)
                glEnd();
            if (!open || bb->texture != bound.id) {
                if (first_level)
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, bound.min_filter);
                first_level = 0;
                if (by_level) {
                    sprite_texture_get(&bound, bb->texture);  // a new id: bound here
                } else {
                    texture_bind(bb->texture);
                    bound.id = bb->texture;
                }
            }
            if (level != first_level)
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, level ? GL_LINEAR : bound.min_filter);
            first_level = level;
            primitive = wanted;
            glBegin(primitive);
            open = 1;
        }
        float half = bb->width * bb->height * 0.5f;
        float x0 = bb->x - r[0] * half, z0 = bb->z - r[2] * half;
        float x1 = bb->x + r[0] * half, z1 = bb->z + r[2] * half;
        float y0 = bb->y, y1 = bb->y + bb->width;
        if (fogged)
            particle_fog_colour(bb->tint, bb->x, bb->y + 0.5f * bb->width, bb->z);
        else
            glColor4ub(bb->tint[0], bb->tint[1], bb->tint[2], bb->tint[3]);
        if (shape) {
            outline_emit(shape, x0, z0, x1, z1, y0, y1);
            continue;
        }
        glTexCoord2f(0, 1);
        glVertex3f(x0, y0, z0);
        glTexCoord2f(1, 1);
        glVertex3f(x1, y0, z1);
        glTexCoord2f(1, 0);
        glVertex3f(x1, y1, z1);
        glTexCoord2f(0, 0);
        glVertex3f(x0, y1, z0);
    }
    if (open)
        glEnd();
    if (first_level)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, bound.min_filter);
    if (fogged)
        particle_fog_end();
    if (program)
        ground_program_end();
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
}

static const float NEAR_DEPTH = 0.25f;  // the projection's near plane

// The fewest screen pixels that the quad's width and its height span anywhere on it (the
// projection of a line drawn out in 1 / depth squared; across, the quad keeps its depth).
static void quad_spans(const float corner[4][3], float span[2])
{
    float far = 0.0f;
    for (int c = 0; c < 4; c++)
        far = corner[c][2] > far ? corner[c][2] : far;
    float k = (float)screen_height / (2.0f * view_half_height), up[3];
    for (int a = 0; a < 3; a++)
        up[a] = corner[3][a] - corner[0][a];
    float across = hypotf(corner[1][0] - corner[0][0], corner[1][1] - corner[0][1]);
    // Along each upright line from the bottom edge: (up.x z - x up.z, up.y z - y up.z) / z^2.
    float n[2][2];
    for (int e = 0; e < 2; e++)
        for (int a = 0; a < 2; a++)
            n[e][a] = up[a] * corner[e][2] - corner[e][a] * up[2];
    float d[2] = {n[1][0] - n[0][0], n[1][1] - n[0][1]}, dd = d[0] * d[0] + d[1] * d[1];
    float t = dd > 0.0f ? clampf(-(n[0][0] * d[0] + n[0][1] * d[1]) / dd, 0.0f, 1.0f) : 0.0f;
    float least = hypotf(n[0][0] + t * d[0], n[0][1] + t * d[1]);
    span[0] = far > 0.0f ? k * across / far : 0.0f;
    span[1] = far > 0.0f ? k * least / (far * far) : 0.0f;
}

// The screen rectangle (x0, y0, x1, y1 in pixels, bottom up) that a billboard can touch: its
// quad cut at the near plane, projected; 0 when nothing of it reaches the screen. span: as
// quad_spans gives.
static int billboard_rect(const billboard *bb, const float position[3], const float o[9], const float r[3],
                          int rect[4], float span[2])
{
    float half = bb->width * bb->height * 0.5f;
    float corner[4][3];  // x, y, depth, around the quad
    for (int c = 0; c < 4; c++) {
        float side = (c == 0 || c == 3) ? -half : half, up = c >= 2 ? bb->width : 0.0f;
        float p[3] = {bb->x + r[0] * side - position[0], bb->y + up - position[1], bb->z + r[2] * side - position[2]};
        corner[c][0] = p[0] * o[0] + p[1] * o[3] + p[2] * o[6];
        corner[c][1] = p[0] * o[1] + p[1] * o[4] + p[2] * o[7];
        corner[c][2] = -(p[0] * o[2] + p[1] * o[5] + p[2] * o[8]);
    }
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    int any = 0;
    for (int c = 0; c < 4; c++) {
        const float *a = corner[c], *b = corner[(c + 1) & 3];
        float at[2][3];
        int points = 0;
        if (a[2] >= NEAR_DEPTH)
            for (int k = 0; k < 3; k++)
                at[points][k] = a[k];
        points += a[2] >= NEAR_DEPTH;
        if ((a[2] >= NEAR_DEPTH) != (b[2] >= NEAR_DEPTH)) {  // the edge crosses the near plane
            float t = (NEAR_DEPTH - a[2]) / (b[2] - a[2]);
            for (int k = 0; k < 2; k++)
                at[points][k] = a[k] + t * (b[k] - a[k]);
            at[points++][2] = NEAR_DEPTH;
        }
        for (int q = 0; q < points; q++) {
            float sx = at[q][0] / (at[q][2] * view_half_width), sy = at[q][1] / (at[q][2] * view_half_height);
            lo[0] = sx < lo[0] ? sx : lo[0];
            hi[0] = sx > hi[0] ? sx : hi[0];
            lo[1] = sy < lo[1] ? sy : lo[1];
            hi[1] = sy > hi[1] ? sy : hi[1];
            any = 1;
        }
    }
    if (!any || lo[0] > 1.0f || lo[1] > 1.0f || hi[0] < -1.0f || hi[1] < -1.0f)
        return 0;
    quad_spans(corner, span);
    float size[2] = {(float)screen_width, (float)screen_height};
    for (int a = 0; a < 2; a++) {
        float l = clampf(lo[a], -1.0f, 1.0f), h = clampf(hi[a], -1.0f, 1.0f);
        rect[a] = (int)floorf((l + 1.0f) * 0.5f * size[a]);
        rect[a + 2] = (int)ceilf((h + 1.0f) * 0.5f * size[a]);
    }
    return 1;
}

static void first_level_set(const int *list, int n, float layer_pixel)
{
    for (int i = 0; i < n; i++)
        first_level_only[list[i]] =
            first_level_magnified[list[i]] && texel_pixels[list[i]] >= FIRST_LEVEL_PIXELS * layer_pixel;
}

// The screen rectangle that the listed particles from start on can touch.
static void rects_bounds(const int *list, int start, int n, int bounds[4])
{
    bounds[0] = screen_width;
    bounds[1] = screen_height;
    bounds[2] = bounds[3] = 0;
    for (int i = start; i < n; i++) {
        const int *rect = particle_rects[list[i]];
        for (int a = 0; a < 2; a++) {
            bounds[a] = rect[a] < bounds[a] ? rect[a] : bounds[a];
            bounds[a + 2] = rect[a + 2] > bounds[a + 2] ? rect[a + 2] : bounds[a + 2];
        }
    }
}

// The screen rectangle that the particles can touch; those that reach no pixel leave the
// list, which keeps its order. The count left. Each particle's own rectangle and texel size
// are kept, and its first_level_only set for pixels of layer_pixel screen pixels.
static int dust_bounds(int *list, int n, const float position[3], const float o[9], const float r[3],
                       float layer_pixel, int bounds[4])
{
    billboard *all = (billboard *)billboards.data;
    sprite_texture texture = {};
    int kept = 0;
    for (int i = 0; i < n; i++) {
        int rect[4];
        float span[2];
        const billboard *bb = &all[list[i]];
        if (!billboard_rect(bb, position, o, r, rect, span))
            continue;
        sprite_texture_get(&texture, bb->texture);
        float across = span[0] / (float)texture.width, up = span[1] / (float)texture.height;
        texel_pixels[list[i]] = across < up ? across : up;
        first_level_magnified[list[i]] = (unsigned char)first_level_is_magnified(&texture);
        memcpy(particle_rects[list[i]], rect, sizeof rect);
        list[kept++] = list[i];
    }
    rects_bounds(list, 0, kept, bounds);
    first_level_set(list, kept, layer_pixel);
    return kept;
}

// Where the list's nearest particles that go into the coarse layer begin: the longest run at
// its end in which those whose texels span COARSE_TEXEL_PIXELS screen pixels or more hold all
// but COARSE_OTHERS of its screen area (the others lose a little sharpness there); n when the
// run would not pay. The order, farthest first, stays whole across the two layers.
static const float LAYER_PIXELS = 2.0f, COARSE_LAYER_PIXELS = 4.0f;  // screen pixels a layer pixel spans
static const float COARSE_TEXEL_PIXELS = COARSE_LAYER_PIXELS;
static const float COARSE_OTHERS = 0.25f;
static const float COARSE_LEAST_AREA = 0.05f;  // of the screen: below it the layer costs more than it saves

static int coarse_start(const int *list, int n)
{
    double big = 0, other = 0, best = 0;
    int start = n;
    for (int i = n - 1; i >= 0; i--) {
        const int *rect = particle_rects[list[i]];
        double area = (double)(rect[2] - rect[0]) * (double)(rect[3] - rect[1]);
        (texel_pixels[list[i]] >= COARSE_TEXEL_PIXELS ? big : other) += area;
        if (other <= COARSE_OTHERS * (big + other) && big > best)
            best = big, start = i;
    }
    return best >= COARSE_LEAST_AREA * screen_width * screen_height ? start : n;
}

// The outline each of the trees', spectators' and flaggers' billboards is drawn with (count 0:
// its whole quad), in the list's order.
static const billboard_outline *outlines_choose(const int *list, int n, const float position[3], const float o[9],
                                                const float r[3])
{
    static std::vector<billboard_outline> chosen;
    chosen.assign((size_t)n + 1, billboard_outline{});
    billboard *all = (billboard *)billboards.data;
    for (int i = 0; i < n; i++) {
        const billboard *bb = &all[list[i]];
        int rect[4];
        float span[2];
        billboard_outline shape;
        if (list[i] >= ROOST_PARTICLE_COUNT && billboard_rect(bb, position, o, r, rect, span) &&
            billboard_outline_get(bb->texture, span, &shape))
            chosen[i] = shape;
    }
    return chosen.data();
}

void scene_draw_billboards(const float position[3], const float orientation[9])
{
    int count = billboards.count;
    if (count <= 0 || !billboards.data)
        return;
    // Room for both lists and the end mark, whatever the loaded buffer holds.
    int zero = 0;
    if (billboard_sort_buffer.elem_size != (int)sizeof(int))
        growable_array_create(&billboard_sort_buffer, sizeof(int));
    while (billboard_sort_buffer.count < 2 * count + 2)
        if (!growable_array_append(&billboard_sort_buffer, &zero))
            return;
    int *kept = (int *)billboard_sort_buffer.data, *scratch = kept + count + 1;
    static uint32_t *keys = nullptr;
    static int key_room = 0;
    if (key_room < count) {
        delete[] keys;
        keys = new uint32_t[count];
        key_room = count;
    }
    float f[3] = {orientation[2], orientation[5], orientation[8]};
    uint32_t camera_key = depth_key(f[0] * position[0] + f[1] * position[1] + f[2] * position[2]);
    billboard *all = (billboard *)billboards.data;
    int n = 0;
    for (int i = 0; i < count; i++) {
        billboard *bb = &all[i];
        if (!bb->texture || !bb->tint[3])
            continue;
        float extra = i < ROOST_PARTICLE_COUNT ? bb->width * bb->height : 0.0f;
        keys[i] = depth_key(f[0] * bb->x + f[1] * bb->y + f[2] * bb->z + extra);
        bb->sort_key = (float)keys[i];
        if (keys[i] < camera_key)
            kept[n++] = i;
    }
    radix_sort(kept, scratch, n, keys);  // four passes: the result is back in kept
    kept[n] = -1;
    float r[3] = {f[2], 0.0f, -f[0]};
    float len = sqrtf(r[0] * r[0] + r[2] * r[2]);
    if (!(len > 0.0f))
        return;  // looking straight up or down
    r[0] /= len;
    r[2] /= len;
    if (cfg_billboard_optimize_lookahead > 1)
        group_by_texture(kept, n, cfg_billboard_optimize_lookahead, position, r);
    billboard_draw_count = n;
    // The roost particles go into the half-resolution layer, after the other billboards,
    // which keep their full resolution and their order among themselves.
    int others = 0;
    for (int i = 0; i < n; i++)
        if (kept[i] >= ROOST_PARTICLE_COUNT)
            scratch[others++] = kept[i];
    if (others == n || !particle_layer_ready(screen_width, screen_height)) {
        billboards_emit(kept, n, r, 0, 0, outlines_choose(kept, n, position, orientation, r));
        return;
    }
    billboards_emit(scratch, others, r, 0, 0, outlines_choose(scratch, others, position, orientation, r));
    int dust = 0;
    for (int i = 0; i < n; i++)
        if (kept[i] < ROOST_PARTICLE_COUNT)
            scratch[dust++] = kept[i];
    int bounds[4];
    dust = dust_bounds(scratch, dust, position, orientation, r, LAYER_PIXELS, bounds);
    int coarse = coarse_start(scratch, dust);
    for (int i = 0; i < dust; i++) {
        if (i < coarse)
            particle_layer_cover(particle_rects[scratch[i]]);
        else
            particle_layer_cover_coarse(particle_rects[scratch[i]]);
    }
    int near[4];
    rects_bounds(scratch, coarse, dust, near);
    int layered = particle_layer_begin(bounds, coarse < dust ? near : nullptr);
    if (!layered) {
        billboards_emit(scratch, dust, r, 0, 0);
        return;
    }
    billboards_emit(scratch, coarse, r, 1, 1);
    if (coarse < dust) {
        if (particle_layer_to_coarse())  // else they stay in the first layer
            first_level_set(scratch + coarse, dust - coarse, COARSE_LAYER_PIXELS);
        billboards_emit(scratch + coarse, dust - coarse, r, 1, 1);
    }
    particle_layer_end();
}


void scene_draw_racing_lines(const float position[3])
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (int v = 0; v < line_table_segments; v++) {
        line_slot *slots = line_segment_slots(v);
        for (int s = 0; slots && s < LINE_SLOTS; s++) {
            if (!slots[s].points || slots[s].point_count <= 0)
                continue;
            glBegin(GL_LINE_STRIP);
            for (int i = 0; i < slots[s].point_count; i++) {
                const line_point &p = slots[s].points[i];
                float dx = p.x - position[0], dy = p.y - position[1], dz = p.z - position[2];
                glColor4f(1, 1, 1, clampf(1.0f - 0.001f * (dx * dx + dy * dy + dz * dz), 0.0625f, 1.0f));
                glVertex3f(p.x, p.y, p.z);
            }
            glEnd();
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}
