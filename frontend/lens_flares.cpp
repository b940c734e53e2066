// frontend/lens_flares.cpp: the track's lights seen through the finished picture: a flare
// shows only where its light's pixel is bright and nothing nearer covers it.
#include "frontend/cameras.h"
#include "core/helpers.h"
#include "gfx/view_state.h"
#include "frontend/settings.h"
#include "gfx/gl_ext.h"
#include "gfx/texture.h"
#include "terrain/lighting.h"
#include <cmath>


// 0 at the near plane 0.25, 1 at the far plane 5000.
static float linear_depth(float z_buffer) { return (1250.0f / (5000.0f - 4999.75f * z_buffer) - 0.25f) * 0.00020001f; }

// Rises from 0 at either edge of the view to 1 at k inside it. With half 1 and k 1/32, s = -1
// gives 0, s = -1 + 1/64 gives 0.5 and s = 0 gives 1.
static float edge_fade(float s, float half, float k)
{
    if (s + half < k)
        return clampf((s + half) / k, 0.0f, 1.0f);
    if (half - s < k)
        return clampf((half - s) / k, 0.0f, 1.0f);
    return 1.0f;
}

// Where the light lies on the view plane, its distance along the view and the window pixel
// its flare reads; 0 when the light is outside the view.
static int flare_pixel(const lens_flare *f, const float position[3], const float o[9], float screen[2],
                       float *depth, int *px, int *py)
{
    float v[3];
    // For a light at infinity the position serves as a direction, so moving the viewer does not
    // shift its flare.
    for (int i = 0; i < 3; i++)
        v[i] = f->at_infinity ? f->position[i] : f->position[i] - position[i];
    float c[3];
    for (int i = 0; i < 3; i++)
        c[i] = v[0] * o[i] + v[1] * o[3 + i] + v[2] * o[6 + i];
    float hw = view_half_width, hh = view_half_height;
    // The view looks down negative z. Rejecting c[2] >= 0 first also keeps the divisor below from
    // being zero.
    if (!(c[2] < 0.0f) || fabsf(c[0]) > -c[2] * hw || fabsf(c[1]) > -c[2] * hh)
        return 0;
    float sx = c[0] * (-1.0f / c[2]), sy = c[1] * (-1.0f / c[2]);
    screen[0] = sx;
    screen[1] = sy;
    *depth = -c[2];
    *px = (int)(clampf((sx + hw) / (2 * hw), 0, 1) * (float)screen_width);
    *py = (int)(clampf((sy + hh) / (2 * hh), 0, 1) * (float)screen_height);
    // A light exactly on the right or top edge clamps to 1 and lands on pixel screen_width or
    // screen_height, one past the last, so it counts as outside.
    return *px >= 0 && *py >= 0 && *px < screen_width && *py < screen_height;
}

static int flares_shown(void) { return cfg_lens_flare.current == 1 && lens_flares.count > 0 && lens_flares.data; }

static void flare_evaluate(lens_flare *f, const float position[3], const float o[9])
{
    // Cleared first, so that each early return below leaves the flare hidden.
    f->visibility = 0.0f;
    int px, py;
    float depth;
    if (!flare_pixel(f, position, o, f->screen_position, &depth, &px, &py))
        return;
    float sx = f->screen_position[0], sy = f->screen_position[1];
    float hw = view_half_width, hh = view_half_height;
    unsigned char rgb[3] = {0, 0, 0};
    glReadPixels(px, py, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    if (rgb[0] <= 223 || rgb[1] <= 223 || rgb[2] <= 223)
        return;
    float z_buffer = 1.0f;
    glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z_buffer);
    float l = linear_depth(z_buffer);
    // On the same scale as linear_depth. The fixed 0.4 for a light at infinity is a distance of
    // about 2000, so only drawn surfaces nearer than that hide it.
    float own = f->at_infinity ? 0.4f : clampf((depth - 0.25f) * 0.00020001f, 0.0f, 1.0f);
    if (l < own)
        return;
    float k = fminf(hw, hh) / 32.0f;
    f->visibility = fminf(edge_fade(sx, hw, k), edge_fade(sy, hh, k));
}

static void flare_draw(const lens_flare *f)
{
    float sx = f->screen_position[0], sy = f->screen_position[1];
    for (int e = 0; e < f->element_count && e < FLARE_ELEMENTS; e++) {
        float a = f->offsets[e][0], b = f->offsets[e][1], s = f->sizes[e];
        // b moves the element along the line from the view's centre through the light, a moves it
        // at right angles. With a = 0, b = 1 sits on the light, b = 0 on the centre and b = -1
        // opposite.
        float cx = sy * a + sx * b, cy = -sx * a + sy * b;
        texture_bind(f->textures[e]);
        // Alpha stays 1 because the additive blend takes the fade from the colour itself.
        glColor4f(f->visibility * f->colours[e][0], f->visibility * f->colours[e][1],
                  f->visibility * f->colours[e][2], 1.0f);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1);
        glVertex3f(cx - s, cy + s, -1);
        glTexCoord2f(0, 0);
        glVertex3f(cx - s, cy - s, -1);
        glTexCoord2f(1, 0);
        glVertex3f(cx + s, cy - s, -1);
        glTexCoord2f(1, 1);
        glVertex3f(cx + s, cy + s, -1);
        glEnd();
    }
}

// Uses the same pixel computation as flare_evaluate, so a caller that overwrites depth in the
// rectangle learns beforehand whether a flare would read it.
int lens_flares_read_within(const float position[3], const float orientation[9], int x0, int y0, int x1, int y1)
{
    if (!flares_shown())
        return 0;
    const lens_flare *flares = (const lens_flare *)lens_flares.data;
    for (int i = 0; i < lens_flares.count; i++) {
        float screen[2], depth;
        int px, py;
        if (flare_pixel(&flares[i], position, orientation, screen, &depth, &px, &py) && px >= x0 && px < x1 &&
            py >= y0 && py < y1)
            return 1;
    }
    return 0;
}

void scene_draw_lens_flares(const float position[3], const float orientation[9])
{
    if (!flares_shown())
        return;
    lens_flare *flares = (lens_flare *)lens_flares.data;
    // Every flare is evaluated before the first is drawn, because a drawn flare brightens the
    // picture and could push another light's pixel over the threshold.
    for (int i = 0; i < lens_flares.count; i++)
        flare_evaluate(&flares[i], position, orientation);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDepthMask(GL_FALSE);
    for (int i = 0; i < lens_flares.count; i++)
        if (flares[i].visibility != 0.0f)
            flare_draw(&flares[i]);
    // Depth writes and blending are put back; lighting stays off and texturing on for whatever
    // draws next.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}
