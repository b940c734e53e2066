// track/statue_draw.cpp
#include "track/statue_draw.h"
#include "gfx/texture.h"
#include <cmath>
#include "gfx/view_state.h"
#include "gfx/gl_ext.h"
#include "gfx/model_draw.h"
#include "gfx/shader.h"
#include "terrain/lighting.h"
#include "track/statues.h"


// The maps bound on texture units 1 and 2 during one statues_draw.
struct unit_maps {
    unsigned int normal;
    unsigned int specular;
};

// The view that statues outside it are left out of; none outside the scene's frame (the
// editor draws from above with its own projection).
static const float *cull_orientation;

// pass 0 ordinary, 1 reflection; turns a statue with a turn distance to face a far viewer.
static void statue_draw(statue *s, const float viewer[3], int pass)
{
    if (!s->model)
        return;
    float dx = viewer[0] - s->x, dy = viewer[1] - s->y, dz = viewer[2] - s->z;
    float dist_sq = dx * dx + dy * dy + dz * dz;
    double detail = cfg_model_detail.value;
    if (detail <= 10.0) {
        double reach = 20.0 * detail * detail;
        if (!((double)dist_sq <= reach * reach))
            return;
    }
    float turn = s->turn_distance - lod_bias;
    float flat = std::sqrt(dx * dx + dz * dz);
    if (s->turn_distance != 0.0f && turn * turn < dist_sq * lod_scale * lod_scale && flat > 0.0f) {
        // Upright, its z axis towards the viewer, like a sprite.
        float *m = s->orientation;
        m[0] = dz / flat, m[1] = 0.0f, m[2] = dx / flat;
        m[3] = 0.0f, m[4] = 1.0f, m[5] = 0.0f;
        m[6] = -dx / flat, m[7] = 0.0f, m[8] = dz / flat;
    }
    const float position[3] = {s->x, s->y, s->z};
    // Turned or not, a statue that the view cannot show would only be clipped away.
    if (cull_orientation && !view_sphere_visible(position, model_reach(s->model), viewer, cull_orientation))
        return;
    glPushMatrix();
    glTranslatef(s->x, s->y, s->z);
    const float *m = s->orientation;
    const GLfloat columns[16] = {m[0], m[3], m[6], 0, m[1], m[4], m[7], 0, m[2], m[5], m[8], 0, 0, 0, 0, 1};
    glMultMatrixf(columns);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (pass)
        model_draw_reflection(s->model, viewer, position, s->orientation);
    else
        model_draw(s->model, viewer, position, s->orientation);
    glPopMatrix();
}

// Puts map on texture unit `unit` when it differs from what is there, enabling or disabling
// texturing on that unit as a map comes or goes.
static void unit_bind(int unit, unsigned int *current, unsigned int map)
{
    if (map == *current)
        return;
    p_glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    if (map && !*current)
        glEnable(GL_TEXTURE_2D);
    else if (!map)
        glDisable(GL_TEXTURE_2D);
    texture_bind(map);
    *current = map;
    p_glActiveTextureARB(GL_TEXTURE0_ARB);
}

static void ordinary_pass(const float viewer[3], int shaders, unit_maps *maps)
{
    if (shaders)
        shader_program_use(SHADER_LIT);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat material[4] = {1.0f, 1.0f, 1.0f, draw_alpha};
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, material);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    unsigned int bound = 0;
    int any_bound = 0;
    for (int i = 0; i < statues.count; i++) {
        statue *s = statue_at(i);
        if (!s->model)
            continue;
        if (!any_bound || s->texture != bound) {
            texture_bind(s->texture);
            bound = s->texture;
            any_bound = 1;
        }
        if (shaders) {
            unit_bind(1, &maps->normal, s->normal_map);
            unit_bind(2, &maps->specular, s->specular_map);
            shader_program_use(maps->specular ? SHADER_NORM_SPEC_LIT : maps->normal ? SHADER_NORM_LIT : SHADER_LIT);
        }
        statue_draw(s, viewer, 0);
    }
}

void statues_draw(const float viewer[3])
{
    int shaders = gl_has_fragment_shader && p_glActiveTextureARB;
    unit_maps maps = {0, 0};
    ordinary_pass(viewer, shaders, &maps);
    if (shaders) {
        // A specular map may be bound without a normal map; neither may leak into the next pass.
        unit_bind(2, &maps.specular, 0);
        unit_bind(1, &maps.normal, 0);
        shader_program_use(SHADER_ENV);
    }
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_ONE, GL_ONE);
    texture_bind(sky_env_texture);
    for (int i = 0; i < statues.count; i++) {
        statue *s = statue_at(i);
        if (!s->model || !model_has_reflection(s->model))
            continue;
        if (shaders) {
            unit_bind(1, &maps.normal, s->normal_map);
            shader_program_use(maps.normal ? SHADER_NORM_ENV : SHADER_ENV);
        }
        statue_draw(s, viewer, 1);
    }
    if (shaders)
        unit_bind(1, &maps.normal, 0);
    glDisable(GL_BLEND);
    if (shaders)
        shader_program_use(SHADER_FIXED);
}

void statues_draw_in_view(const float viewer[3], const float orientation[9])
{
    cull_orientation = orientation;
    statues_draw(viewer);
    cull_orientation = nullptr;
}
