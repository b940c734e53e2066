// bike/bike_draw_gl.cpp: texture units, shader programs and transforms for drawing bikes.
#include "bike/bike_draw.h"
#include "gfx/texture.h"
#include "gfx/gl_ext.h"
#include "gfx/shader.h"

// Weak while the statue drawing defines it too: one definition wins, whichever is linked.

static int units_usable(void) { return gl_has_fragment_shader && p_glActiveTextureARB; }

// Bound and enabled, or disabled when the texture is 0.
static void unit_bind(GLenum unit, unsigned texture)
{
    p_glActiveTextureARB(unit);
    if (texture) {
        texture_bind(texture);
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

void gl_apply_body_transform(dBodyID body, float position[3], float rotation[9])
{
    const dReal *p = dBodyGetPosition(body), *r = dBodyGetRotation(body);
    GLfloat m[16] = {(float)r[0], (float)r[4], (float)r[8],  0.0f,
                     (float)r[1], (float)r[5], (float)r[9],  0.0f,
                     (float)r[2], (float)r[6], (float)r[10], 0.0f,
                     (float)p[0], (float)p[1], (float)p[2],  1.0f};
    glPushMatrix();
    glMultMatrixf(m);
    for (int i = 0; i < 3; i++) {
        position[i] = (float)p[i];
        for (int j = 0; j < 3; j++)
            rotation[i * 3 + j] = (float)r[i * 4 + j];
    }
}

void bind_model_textures(unsigned texture, unsigned normal_map, unsigned specular_map)
{
    if (units_usable()) {
        // A specular map counts only together with a normal map.
        unsigned specular = normal_map ? specular_map : 0;
        unit_bind(GL_TEXTURE2_ARB, specular);
        unit_bind(GL_TEXTURE1_ARB, normal_map);
        p_glActiveTextureARB(GL_TEXTURE0_ARB);
        shader_program_use(specular ? SHADER_NORM_SPEC_LIT : normal_map ? SHADER_NORM_LIT : SHADER_LIT);
    }
    texture_bind(texture);
}

void bind_detail_texture(unsigned normal_map)
{
    if (!units_usable())
        return;
    unit_bind(GL_TEXTURE1_ARB, normal_map);
    p_glActiveTextureARB(GL_TEXTURE0_ARB);
    shader_program_use(normal_map ? SHADER_NORM_ENV : SHADER_ENV);
}

// A level square at height y, in both windings so that it shows from above and below.
static void marker_square(const float *p, float y, float half)
{
    float x0 = p[0] - half, x1 = p[0] + half, z0 = p[2] - half, z1 = p[2] + half;
    glVertex3f(x0, y, z0);
    glVertex3f(x0, y, z1);
    glVertex3f(x1, y, z1);
    glVertex3f(x1, y, z0);
    glVertex3f(x0, y, z0);
    glVertex3f(x1, y, z0);
    glVertex3f(x1, y, z1);
    glVertex3f(x0, y, z1);
}

void debug_marker_draw(const float point[3], const float colour[3], float size)
{
    glColor3f(0.0f, 0.0f, 0.0f);
    marker_square(point, point[1], 1.5f);
    glColor3fv(colour);
    marker_square(point, point[1] + size, 1.0f);
    marker_square(point, point[1] - size, 1.0f);
}
