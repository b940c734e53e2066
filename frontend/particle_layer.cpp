// frontend/particle_layer.cpp: the dust's half-resolution layer. The layer starts as the
// scene's depth (a blit, nearest sample) and a colour of (0, 0, 0, 1); each particle, farthest
// first, adds its premultiplied colour and multiplies the alpha by the light it lets through,
// so that laying the layer over the scene (one, source alpha) gives what blending every
// particle into the scene itself gives, at a quarter of the pixels.
#include "frontend/particle_layer.h"
#include "gfx/gl_ext.h"
#include "gfx/texture.h"
#include "platform/vorn_log.h"
#include "platform/vorn_window.h"
#include <cstddef>
#include <vector>

static PFNGLBLITFRAMEBUFFEREXTPROC blit_framebuffer;
static PFNGLBLENDFUNCSEPARATEEXTPROC blend_func_separate;
static int refused;  // the driver lacks what the layer needs, or refused it once
static unsigned framebuffer, colour, depth;
static int layer_width, layer_height, screen_w, screen_h;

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

static void layer_free(void)
{
    if (framebuffer)
        p_glDeleteFramebuffersEXT(1, &framebuffer);
    if (depth)
        p_glDeleteRenderbuffersEXT(1, &depth);
    if (colour)
        glDeleteTextures(1, &colour);
    framebuffer = depth = colour = 0;
    layer_width = layer_height = 0;
}

void particle_layer_forget(void)
{
    framebuffer = depth = colour = 0;
    layer_width = layer_height = 0;
    refused = 0;
    blit_framebuffer = nullptr;
    blend_func_separate = nullptr;
}

static int layer_make(int w, int h)
{
    layer_free();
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
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        vorn_log("Particle layer: framebuffer status %x, drawing particles at full size\n", (unsigned)status);
        layer_free();
        return 0;
    }
    layer_width = w;
    layer_height = h;
    vorn_log("Particle layer: %dx%d\n", w, h);
    return 1;
}

int particle_layer_ready(int width, int height)
{
    if (refused || !gl_has_framebuffer_object || width < 2 || height < 2)
        return 0;
    if (!entry_points()) {
        vorn_log("Particle layer: no frame buffer blit or separate blending, drawing particles at full size\n");
        refused = 1;
        return 0;
    }
    int w = (width + 1) / 2, h = (height + 1) / 2;
    if ((w != layer_width || h != layer_height) && !layer_make(w, h)) {
        refused = 1;
        return 0;
    }
    screen_w = width;
    screen_h = height;
    return 1;
}

// The layer's work stays within the particles' rectangle: the layer pixels under it with a
// margin of two, so that the filtering at its edge reads cleared pixels, and the screen
// pixels under it.
static int inner[4];

// The lay-over is narrowed further to the cells of the screen that some particle's own
// rectangle touches: elsewhere the layer holds its cleared colour, which changes nothing.
static const int CELL = 32;   // screen pixels, a multiple of the rasteriser's blocks
static const int REACH = 4;   // screen pixels a layer pixel's filtering reaches beyond its own
static std::vector<unsigned char> cells;
static int cell_columns, cell_rows, covered;

void particle_layer_cover(const int rect[4])
{
    int columns = (screen_w + CELL - 1) / CELL, rows = (screen_h + CELL - 1) / CELL;
    if (columns != cell_columns || rows != cell_rows) {
        cells.assign((size_t)columns * rows, 0);
        cell_columns = columns;
        cell_rows = rows;
        covered = 0;
    }
    int x0 = (rect[0] - REACH) / CELL, y0 = (rect[1] - REACH) / CELL;
    int x1 = (rect[2] + REACH) / CELL, y1 = (rect[3] + REACH) / CELL;
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 >= columns ? columns - 1 : x1;
    y1 = y1 >= rows ? rows - 1 : y1;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            cells[(size_t)y * columns + x] = 1;
    covered = 1;
}

static void cover_clear(void)
{
    if (covered)
        cells.assign(cells.size(), 0);
    covered = 0;
}

int particle_layer_begin(const int bounds[4])
{
    int width = screen_w, height = screen_h, w = layer_width, h = layer_height;
    for (int a = 0; a < 2; a++) {
        int side = a ? height : width;
        inner[a] = bounds[a] < 0 ? 0 : bounds[a];
        inner[a + 2] = bounds[a + 2] > side ? side : bounds[a + 2];
    }
    if (inner[2] <= inner[0] || inner[3] <= inner[1]) {
        cover_clear();
        return 0;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    int x0 = inner[0] / 2 - 2, y0 = inner[1] / 2 - 2, x1 = (inner[2] + 1) / 2 + 2, y1 = (inner[3] + 1) / 2 + 2;
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > w ? w : x1;
    y1 = y1 > h ? h : y1;
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    p_glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
    p_glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, framebuffer);
    blit_framebuffer(0, 0, width, height, 0, 0, w, h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    if (glGetError() != GL_NO_ERROR) {
        vorn_log("Particle layer: the depth copy failed, drawing particles at full size\n");
        p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDisable(GL_SCISSOR_TEST);
        layer_free();
        refused = 1;
        cover_clear();
        return 0;
    }
    glViewport(0, 0, w, h);
    float clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    return 1;
}

// Each particle has one colour: flat, it is not interpolated across the quad's pixels.
static GLint shade_model = GL_SMOOTH;

void particle_layer_blend(void)
{
    blend_func_separate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_SHADE_MODEL, &shade_model);
    glShadeModel(GL_FLAT);
}

// The whole-screen quad that lays the layer over the scene, within the scissor rectangle.
static void lay_over(int x0, int y0, int x1, int y1)
{
    x0 = x0 > inner[0] ? x0 : inner[0];
    y0 = y0 > inner[1] ? y0 : inner[1];
    x1 = x1 < inner[2] ? x1 : inner[2];
    y1 = y1 < inner[3] ? y1 : inner[3];
    if (x1 <= x0 || y1 <= y0)
        return;
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
}

// Each row of cells as its runs of covered cells; rows with the same runs as the one below
// go into the same rectangles.
static void lay_over_cells(void)
{
    int columns = cell_columns;
    std::vector<int> runs, below;  // x0, x1 pairs, in cells
    int start = 0;
    for (int y = 0; y <= cell_rows; y++) {
        runs.clear();
        for (int x = 0; y < cell_rows && x < columns; x++) {
            if (!cells[(size_t)y * columns + x])
                continue;
            int e = x;
            while (e + 1 < columns && cells[(size_t)y * columns + e + 1])
                e++;
            runs.push_back(x);
            runs.push_back(e + 1);
            x = e;
        }
        if (y > 0 && runs == below)
            continue;
        for (size_t k = 0; k < below.size(); k += 2)
            lay_over(below[k] * CELL, start * CELL, below[k + 1] * CELL, y * CELL);
        below.swap(runs);
        start = y;
    }
}

void particle_layer_end(void)
{
    glShadeModel((GLenum)shade_model);
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, screen_w, screen_h);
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
    texture_bind(colour);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    if (covered)
        lay_over_cells();
    else
        lay_over(inner[0], inner[1], inner[2], inner[3]);
    cover_clear();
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
