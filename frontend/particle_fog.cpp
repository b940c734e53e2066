// frontend/particle_fog.cpp: GL's exponential fog gives each pixel f = e^(-density z), z its
// eye depth, and the colour f c + (1 - f) fog. Here f is taken at the particle's centre: the
// primary colour carries f times the tint, the secondary colour (added after the texture) the
// fog's (1 - f) share, so the texture's colour comes out as GL's fog would leave it.
#include "frontend/particle_fog.h"
#include "gfx/gl_ext.h"
#include "platform/vorn_window.h"
#include <cmath>

static PFNGLSECONDARYCOLOR3FEXTPROC secondary_colour;
static int missing;  // the driver has no secondary colour
static float depth_row[4], density, fog[3];

void particle_fog_forget(void)
{
    secondary_colour = nullptr;
    missing = 0;
}

static int entry_point(void)
{
    if (!secondary_colour && !missing) {
        if (gl_extension_listed(gl_extensions, "GL_EXT_secondary_color"))
            secondary_colour = (PFNGLSECONDARYCOLOR3FEXTPROC)vorn_gl_get_proc_address("glSecondaryColor3fEXT");
        missing = !secondary_colour;
    }
    return secondary_colour != nullptr;
}

int particle_fog_begin(void)
{
    GLint mode = 0;
    if (!glIsEnabled(GL_FOG) || !entry_point())
        return 0;
    glGetIntegerv(GL_FOG_MODE, &mode);
    if (mode != GL_EXP)
        return 0;
    float m[16], c[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetFloatv(GL_FOG_DENSITY, &density);
    glGetFloatv(GL_FOG_COLOR, c);
    for (int i = 0; i < 4; i++)
        depth_row[i] = m[i * 4 + 2];
    for (int i = 0; i < 3; i++)
        fog[i] = c[i];
    glDisable(GL_FOG);
    glEnable(GL_COLOR_SUM_EXT);
    return 1;
}

void particle_fog_colour(const unsigned char tint[4], float x, float y, float z)
{
    float depth = fabsf(depth_row[0] * x + depth_row[1] * y + depth_row[2] * z + depth_row[3]);
    float f = expf(-density * depth);
    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    float own = f / 255.0f;
    glColor4f(tint[0] * own, tint[1] * own, tint[2] * own, tint[3] / 255.0f);
    secondary_colour((1.0f - f) * fog[0], (1.0f - f) * fog[1], (1.0f - f) * fog[2]);
}

void particle_fog_end(void)
{
    secondary_colour(0.0f, 0.0f, 0.0f);
    glDisable(GL_COLOR_SUM_EXT);
    glEnable(GL_FOG);
}
