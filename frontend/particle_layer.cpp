// frontend/particle_layer.cpp: the dust's half-resolution layer. The layer starts as the
// scene's depth (a blit, nearest sample) and a colour of (0, 0, 0, 1); each particle, farthest
// first, adds its premultiplied colour and multiplies the alpha by the light it lets through,
// so that laying the layer over the scene (one, source alpha) gives what blending every
// particle into the scene itself gives, at a quarter of the pixels. The nearest particles,
// whose texels span several screen pixels, may go into a second layer at a quarter of the
// resolution, begun the same way and laid into the first over what was drawn there before.
#include "frontend/particle_layer.h"
#include "gfx/gl_ext.h"
#include "gfx/texture.h"
#include "terrain/ground_program.h"
#include "platform/vorn_log.h"
#include "platform/vorn_window.h"
#include <algorithm>
#include <cstddef>
#include <vector>

static PFNGLBLITFRAMEBUFFEREXTPROC blit_framebuffer;
static PFNGLBLENDFUNCSEPARATEEXTPROC blend_func_separate;
static int screen_w, screen_h;

struct layer {
    unsigned framebuffer, colour, depth;
    int width, height;
    int refused;  // the driver lacks what the layer needs, or refused it once
};
static layer fine, coarse;
static int coarse_ready;   // the coarse layer holds the scene's depth and its clear colour
static int coarse_active;  // the particles now go into it

static int entry_points(void)
{
    if (blit_framebuffer && blend_func_separate)
        return 1;
    if (!gl_extension_listed(gl_extensions, "GL_EXT_framebuffer_blit") ||
        !gl_extension_listed(gl_extensions, "GL_EXT_blend_func_separate"))
        return 0;
    blit_framebuffer = (PFNGLBLITFRAMEBUFFEREXTPROC)vorn_gl_get_proc_address("glBlitFramebufferEXT");
    blend_func_separate = (PFNGLBLENDFUNCSEPARATEEXTPROC)vorn_gl_get_proc_address("glBlendFuncSeparateEXT");
    return blit_framebuffer && blend_func_separate;
}

// The depth blit needs the window's depth format in the layer.
static GLenum window_depth_format(int *with_stencil)
{
    GLint bits = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    *with_stencil = stencil > 0;
    if (stencil > 0)
        return GL_DEPTH24_STENCIL8_EXT;
    return bits >= 32 ? GL_DEPTH_COMPONENT32 : bits >= 24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16;
}

static void layer_free(layer *l)
{
    if (l->framebuffer)
        p_glDeleteFramebuffersEXT(1, &l->framebuffer);
    if (l->depth)
        p_glDeleteRenderbuffersEXT(1, &l->depth);
    if (l->colour)
        glDeleteTextures(1, &l->colour);
    l->framebuffer = l->depth = l->colour = 0;
    l->width = l->height = 0;
}

void particle_layer_forget(void)
{
    fine = layer{};
    coarse = layer{};
    coarse_ready = coarse_active = 0;
    blit_framebuffer = nullptr;
    blend_func_separate = nullptr;
}

static int layer_make(layer *l, int w, int h)
{
    layer_free(l);
    unsigned framebuffer = 0, colour = 0, depth = 0;
    int stencil = 0;
    GLenum format = window_depth_format(&stencil);
    glGenTextures(1, &colour);
    texture_bind(colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    p_glGenRenderbuffersEXT(1, &depth);
    p_glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
    p_glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, w, h);
    p_glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    p_glGenFramebuffersEXT(1, &framebuffer);
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    p_glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colour, 0);
    p_glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    if (stencil)
        p_glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    GLenum status = p_glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    l->framebuffer = framebuffer;
    l->colour = colour;
    l->depth = depth;
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        vorn_log("Particle layer: framebuffer status %x, drawing particles at %s\n", (unsigned)status,
                 l == &fine ? "full size" : "half size");
        layer_free(l);
        return 0;
    }
    l->width = w;
    l->height = h;
    vorn_log("Particle layer: %dx%d\n", w, h);
    return 1;
}

int particle_layer_ready(int width, int height)
{
    if (fine.refused || !gl_has_framebuffer_object || width < 2 || height < 2)
        return 0;
    if (!entry_points()) {
        vorn_log("Particle layer: no frame buffer blit or separate blending, drawing particles at full size\n");
        fine.refused = 1;
        return 0;
    }
    int w = (width + 1) / 2, h = (height + 1) / 2;
    if ((w != fine.width || h != fine.height) && !layer_make(&fine, w, h)) {
        fine.refused = 1;
        return 0;
    }
    screen_w = width;
    screen_h = height;
    return 1;
}

// The layer's work stays within the particles' rectangle: the layer pixels under it with a
// margin of two, so that the filtering at its edge reads cleared pixels, and the screen
// pixels under it; the coarse layer's within its own particles' rectangle, inside the first.
static int inner[4], coarse_inner[4];

// The lay-over is narrowed further to the cells of the screen that some particle's own
// rectangle touches: elsewhere the layer holds its cleared colour, which changes nothing.
// Cells of 16 leave more of the cleared layer out than their extra rectangles cost (32 laid
// 3 % of the frame more; 8 saved nothing further).
static const int CELL = 16;   // screen pixels, a multiple of the rasteriser's blocks
static const int REACH = 4;   // screen pixels a layer pixel's filtering reaches beyond its own
static const int COARSE_REACH = 12;  // the same through the coarse layer, then the first
struct cover {
    std::vector<unsigned char> cells;
    int columns, rows, covered;
};
static cover all_cells, coarse_cells;  // the lay-over's; the coarse layer's lay-in

static void cover_mark(cover *c, const int rect[4], int reach)
{
    int columns = (screen_w + CELL - 1) / CELL, rows = (screen_h + CELL - 1) / CELL;
    if (columns != c->columns || rows != c->rows) {
        c->cells.assign((size_t)columns * rows, 0);
        c->columns = columns;
        c->rows = rows;
        c->covered = 0;
    }
    int x0 = (rect[0] - reach) / CELL, y0 = (rect[1] - reach) / CELL;
    int x1 = (rect[2] + reach) / CELL, y1 = (rect[3] + reach) / CELL;
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 >= columns ? columns - 1 : x1;
    y1 = y1 >= rows ? rows - 1 : y1;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            c->cells[(size_t)y * columns + x] = 1;
    c->covered = 1;
}

void particle_layer_cover(const int rect[4]) { cover_mark(&all_cells, rect, REACH); }

void particle_layer_cover_coarse(const int rect[4])
{
    cover_mark(&all_cells, rect, COARSE_REACH);
    cover_mark(&coarse_cells, rect, COARSE_REACH);
}

static void cover_clear_one(cover *c)
{
    if (c->covered)
        c->cells.assign(c->cells.size(), 0);
    c->covered = 0;
}

static void cover_clear(void)
{
    cover_clear_one(&all_cells);
    cover_clear_one(&coarse_cells);
}

// The covered cells as rectangles of screen pixels (x0, y0, x1, y1 each): each row's runs of
// covered cells, rows with the same runs as the one below in the same rectangles.
static void cover_rects(const cover *c, std::vector<int> *rects)
{
    rects->clear();
    std::vector<int> runs, below;  // x0, x1 pairs, in cells
    int start = 0;
    for (int y = 0; y <= c->rows; y++) {
        runs.clear();
        for (int x = 0; y < c->rows && x < c->columns; x++) {
            if (!c->cells[(size_t)y * c->columns + x])
                continue;
            int e = x;
            while (e + 1 < c->columns && c->cells[(size_t)y * c->columns + e + 1])
                e++;
            runs.push_back(x);
            runs.push_back(e + 1);
            x = e;
        }
        if (y > 0 && runs == below)
            continue;
        for (size_t k = 0; k < below.size(); k += 2)
            rects->insert(rects->end(), {below[k] * CELL, start * CELL, below[k + 1] * CELL, y * CELL});
        below.swap(runs);
        start = y;
    }
}

// r (x0, y0, x1, y1) cut to within bound; 0 when nothing of it is left.
static int rect_within(int r[4], const int bound[4])
{
    for (int a = 0; a < 2; a++) {
        r[a] = std::max(r[a], bound[a]);
        r[a + 2] = std::min(r[a + 2], bound[a + 2]);
    }
    return r[2] > r[0] && r[3] > r[1];
}

// bounds within the screen, into out; 0 when nothing of them is left.
static int bounds_clip(const int bounds[4], int out[4])
{
    const int screen[4] = {0, 0, screen_w, screen_h};
    std::copy(bounds, bounds + 4, out);
    return rect_within(out, screen);
}

// The layer pixels of l (scale screen pixels each) under the screen rectangle r, with a margin.
static void layer_rect(const layer *l, int scale, const int r[4], int margin, int out[4])
{
    out[0] = r[0] / scale - margin;
    out[1] = r[1] / scale - margin;
    out[2] = (r[2] + scale - 1) / scale + margin;
    out[3] = (r[3] + scale - 1) / scale + margin;
    const int whole[4] = {0, 0, l->width, l->height};
    rect_within(out, whole);
}

// The scene's depth into l under the screen rectangle r, its colour cleared there; l bound.
static int layer_start(layer *l, int scale, const int r[4])
{
    while (glGetError() != GL_NO_ERROR) {
    }
    int p[4];
    layer_rect(l, scale, r, 2, p);
    glEnable(GL_SCISSOR_TEST);
    glScissor(p[0], p[1], p[2] - p[0], p[3] - p[1]);
    p_glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
    p_glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, l->framebuffer);
    blit_framebuffer(0, 0, screen_w, screen_h, 0, 0, l->width, l->height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, l->framebuffer);
    if (glGetError() != GL_NO_ERROR)
        return 0;
    glViewport(0, 0, l->width, l->height);
    float clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    return 1;
}

// The coarse layer started for the particles within bounds, inside the first layer's; 0 when
// it cannot be.
static int coarse_start(const int bounds[4])
{
    // The coarse layer is laid into the first within its own pixels.
    if (coarse.refused || !bounds_clip(bounds, coarse_inner) || !rect_within(coarse_inner, inner))
        return 0;
    int w = (screen_w + 3) / 4, h = (screen_h + 3) / 4;
    if ((w != coarse.width || h != coarse.height) && !layer_make(&coarse, w, h)) {
        coarse.refused = 1;
        return 0;
    }
    if (!layer_start(&coarse, 4, coarse_inner)) {
        vorn_log("Particle layer: the depth copy failed, drawing particles at half size\n");
        layer_free(&coarse);
        coarse.refused = 1;
        return 0;
    }
    return 1;
}

// Each particle has one colour: flat, it is not interpolated across the quad's pixels. The
// scene's shading comes back at the end, however many runs of particles set it flat.
static GLint shade_model = GL_SMOOTH;

int particle_layer_begin(const int bounds[4], const int coarse_bounds[4])
{
    coarse_ready = coarse_active = 0;
    if (!bounds_clip(bounds, inner)) {
        cover_clear();
        return 0;
    }
    // Both depth copies before any particle: a copy after the first layer's particles would
    // wait for the driver to draw them.
    coarse_ready = coarse_bounds && coarse_start(coarse_bounds);
    if (!layer_start(&fine, 2, inner)) {
        vorn_log("Particle layer: the depth copy failed, drawing particles at full size\n");
        p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDisable(GL_SCISSOR_TEST);
        layer_free(&fine);
        layer_free(&coarse);
        coarse_ready = 0;
        fine.refused = 1;
        cover_clear();
        return 0;
    }
    glGetIntegerv(GL_SHADE_MODEL, &shade_model);
    return 1;
}

int particle_layer_to_coarse(void)
{
    if (!coarse_ready || coarse_active)
        return 0;
    int p[4];
    layer_rect(&coarse, 4, coarse_inner, 2, p);
    glScissor(p[0], p[1], p[2] - p[0], p[3] - p[1]);
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, coarse.framebuffer);
    glViewport(0, 0, coarse.width, coarse.height);
    coarse_active = 1;
    return 1;
}

void particle_layer_blend(void)
{
    blend_func_separate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_FLAT);
}

// A quad over the whole viewport within the scissor rectangle (x0, y0, x1, y1), its texture
// coordinates from (0, 0) to (s, t).
static void viewport_quad(const int r[4], float s, float t)
{
    glScissor(r[0], r[1], r[2] - r[0], r[3] - r[1]);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(s, 0);
    glVertex2f(1, -1);
    glTexCoord2f(s, t);
    glVertex2f(1, 1);
    glTexCoord2f(0, t);
    glVertex2f(-1, 1);
    glEnd();
}

// The whole-screen quad that lays the layer over the scene, within the scissor rectangle.
static void lay_over(const int rect[4])
{
    int r[4] = {rect[0], rect[1], rect[2], rect[3]};
    if (rect_within(r, inner))
        viewport_quad(r, 1, 1);
}

// The coarse layer into the first, over what its farther particles left there: the colour
// the coarse one adds, then what it lets through of the first's colour and light; within the
// cells its particles touch, in the first layer's pixels that it reaches.
static void coarse_lay_in(void)
{
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fine.framebuffer);
    glViewport(0, 0, fine.width, fine.height);
    texture_bind(coarse.colour);
    blend_func_separate(GL_ONE, GL_SRC_ALPHA, GL_ZERO, GL_SRC_ALPHA);
    int reach[4], cleared[4];
    layer_rect(&fine, 2, coarse_inner, 2, reach);
    layer_rect(&fine, 2, inner, 2, cleared);
    std::vector<int> rects;
    if (coarse_cells.covered)
        cover_rects(&coarse_cells, &rects);
    else
        rects.assign(coarse_inner, coarse_inner + 4);
    float s = (float)fine.width / (2.0f * (float)coarse.width), t = (float)fine.height / (2.0f * (float)coarse.height);
    for (size_t k = 0; k < rects.size(); k += 4) {
        int r[4];
        layer_rect(&fine, 2, &rects[k], 0, r);
        if (rect_within(r, reach) && rect_within(r, cleared))
            viewport_quad(r, s, t);
    }
    coarse_active = 0;
}

void particle_layer_end(void)
{
    glShadeModel((GLenum)shade_model);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    GLboolean fog = glIsEnabled(GL_FOG);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_BLEND);
    int program = ground_program_begin();  // the texture alone, fog being off
    if (coarse_active)
        coarse_lay_in();
    coarse_ready = 0;
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, screen_w, screen_h);
    texture_bind(fine.colour);
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    if (all_cells.covered) {
        std::vector<int> rects;
        cover_rects(&all_cells, &rects);
        for (size_t k = 0; k < rects.size(); k += 4)
            lay_over(&rects[k]);
    } else {
        lay_over(inner);
    }
    cover_clear();
    if (program)
        ground_program_end();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    if (fog)
        glEnable(GL_FOG);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
