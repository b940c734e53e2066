// bike/bike_draw.cpp: the bike's parts on their bodies, the skinned rider, the head and the
// plates, then the additive pass of their reflective objects.
#include "bike/bike_draw.h"
#include "gfx/texture.h"
#include "track/racing_lines.h"
#include "bike/rider_pose.h"
#include "core/game_state.h"
#include "gfx/gl_ext.h"
#include "gfx/model_draw.h"
#include "gfx/shader.h"
#include "terrain/lighting.h"

// Draws one bike in two passes over a single list of parts. bike_draw chooses the parts for the
// view mode and poses the skeleton and head once into a bike_scene, which both passes then read.
// Each pass sends its parts through part_draw, where the kind decides how they are placed, and
// binds textures only when the group changes, so parts of one group stand together in the list.
// The ordinary pass must come first: it turns on the blending that the reflective pass adds with.
enum part_kind { PART_RIGID, PART_SKINNED, PART_HEAD };
// The order matches the rows of the table in group_textures, and GROUPS, the count, sizes it.
enum part_group { GROUP_BIKE, GROUP_WHEELS, GROUP_RIDER, GROUP_HEAD, GROUP_PLATES, GROUPS };

struct drawn_part {
    model *m;
    // Null for the head and the skinned parts, which take their place from the scene instead.
    dBodyID body;  // rigid parts
    int kind;
    int group;
};

// What one draw poses once and both passes share.
struct bike_scene {
    // parts_choose adds at most 11 and part_add does not check the limit, so a longer list needs a
    // larger array.
    drawn_part parts[12];
    int count;
    // This and bone_origins are borrowed, not copied; they need to last only for the one draw.
    const float *eye;
    const float *bone_origins;
    float bone_positions[RIDER_BONES][3];
    float bone_rotations[RIDER_BONES][9];
    float rider_position[3];
    float rider_rotation[9];
    float head_position[3];
    float head_rotation[9];
};

static void part_add(bike_scene *s, model *m, dBodyID body, int kind, int group)
{
    if (m)
        s->parts[s->count++] = {m, body, kind, group};
}

// The parts of this mode in drawing order; missing models are left out.
static void parts_choose(bike_scene *s, bike *b, int mode)
{
    // In the first-person view of a rider on his bike only the frame and the fork show.
    int chassis_hidden = mode != BIKE_DRAW_OUTSIDE && b->crash_timer == 0;
    // Without rest joint points the skin cannot be bent to the skeleton, so the rider and his
    // plate are left out.
    int skinned = b->info.rest_joint_points != nullptr;
    s->count = 0;
    part_add(s, b->frame_model, b->bodies[BODY_FRAME], PART_RIGID, GROUP_BIKE);
    part_add(s, b->steering_model, b->bodies[BODY_STEERING], PART_RIGID, GROUP_BIKE);
    if (!chassis_hidden) {
        part_add(s, b->lower_fork_model, b->bodies[BODY_LOWER_FORK], PART_RIGID, GROUP_BIKE);
        part_add(s, b->swingarm_model, b->bodies[BODY_SWINGARM], PART_RIGID, GROUP_BIKE);
        part_add(s, b->front_wheel_model, b->bodies[BODY_FRONT_WHEEL], PART_RIGID, GROUP_WHEELS);
        part_add(s, b->rear_wheel_model, b->bodies[BODY_REAR_WHEEL], PART_RIGID, GROUP_WHEELS);
    }
    // First person prefers its own body model and falls back to the full one. The crash timer
    // plays no part here: only the chassis comes back in a crash.
    if (mode != BIKE_DRAW_FIRST_PERSON_HIDDEN && b->rider_model && skinned) {
        model *body = mode == BIKE_DRAW_FIRST_PERSON && b->first_person_model ? b->first_person_model
                                                                              : b->rider_model;
        part_add(s, body, nullptr, PART_SKINNED, GROUP_RIDER);
    }
    if (mode == BIKE_DRAW_OUTSIDE)
        part_add(s, b->head_model, nullptr, PART_HEAD, GROUP_HEAD);
    part_add(s, b->front_plate_model, b->bodies[BODY_STEERING], PART_RIGID, GROUP_PLATES);
    part_add(s, b->side_plates_model, b->bodies[BODY_FRAME], PART_RIGID, GROUP_PLATES);
    if (mode == BIKE_DRAW_OUTSIDE && skinned)
        part_add(s, b->rider_plate_model, nullptr, PART_SKINNED, GROUP_PLATES);
}

static void scene_pose(bike_scene *s, const bike *b)
{
    body_pose r;
    rider_body_pose(b, &r);
    v3_store(s->rider_position, r.position);
    for (int i = 0; i < 9; i++)
        s->rider_rotation[i] = r.rotation[i];
    rider_pose_skeleton(b, s->bone_positions, s->bone_rotations);
    // Null here is harmless, because parts_choose has then added no skinned part that would read
    // it.
    s->bone_origins = b->info.rest_joint_points ? &b->info.rest_joint_points[0][0] : nullptr;
    vec3 head;
    rider_aim_head(b, &head, s->head_rotation);
    v3_store(s->head_position, head);
}

// OpenGL reads matrices by columns while the rotation is stored by rows, so r[0], r[3], r[6] form
// the first column. The pushed matrix is left for part_draw to pop.
static void head_transform_push(const bike_scene *s)
{
    const float *r = s->head_rotation;
    GLfloat m[16] = {r[0], r[3], r[6], 0.0f, r[1], r[4], r[7], 0.0f,
                     r[2], r[5], r[8], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    glPushMatrix();
    glTranslatef(s->head_position[0], s->head_position[1], s->head_position[2]);
    glMultMatrixf(m);
}

static void part_draw(bike_scene *s, const drawn_part *p, int reflection)
{
    const float *origins = s->bone_origins;
    const float *positions = &s->bone_positions[0][0], *rotations = &s->bone_rotations[0][0];
    if (p->kind == PART_SKINNED) {
        // Skinned vertices come out in world coordinates: no body transform.
        if (reflection)
            model_draw_reflection_skinned(p->m, s->eye, s->rider_position, s->rider_rotation, origins,
                                          positions, rotations, RIDER_BONES);
        else
            model_draw_skinned(p->m, s->eye, s->rider_position, s->rider_rotation, origins, positions,
                               rotations, RIDER_BONES);
        // Leaves before the glPopMatrix below, as this path pushed nothing.
        return;
    }
    float position[3], rotation[9];
    // These point at the local arrays for a rigid part and are moved to the scene's own values for
    // the head, so the calls below serve both.
    const float *at = position, *turn = rotation;
    if (p->kind == PART_HEAD) {
        head_transform_push(s);
        at = s->head_position;
        turn = s->head_rotation;
    } else {
        // Fills position and rotation as well as the OpenGL matrix. It has to leave one matrix
        // pushed, as the head's branch does, for the shared pop.
        gl_apply_body_transform(p->body, position, rotation);
    }
    if (reflection)
        model_draw_reflection(p->m, s->eye, at, turn);
    else
        model_draw(p->m, s->eye, at, turn);
    glPopMatrix();
}

static void group_textures(const bike *b, int group, unsigned out[3])
{
    const unsigned maps[GROUPS][3] = {
        {b->bike_texture, b->bike_normal_map, b->bike_specular_map},
        {b->wheel_texture, b->wheel_normal_map, b->wheel_specular_map},
        {b->rider_texture, b->rider_normal_map, b->rider_specular_map},
        {b->head_texture, b->head_normal_map, b->head_specular_map},
        {b->plate_texture, 0, 0},
    };
    for (int i = 0; i < 3; i++)
        out[i] = maps[group][i];
}

static void ordinary_pass(bike_scene *s, const bike *b)
{
    glEnable(GL_LIGHTING);
    // The alpha of the material carries draw_alpha into the blend, so the whole bike can fade at
    // once.
    GLfloat material[4] = {1.0f, 1.0f, 1.0f, draw_alpha};
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, material);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // No group has this number, so the first part always binds its textures.
    int group = -1;
    for (int i = 0; i < s->count; i++) {
        const drawn_part *p = &s->parts[i];
        if (p->group != group) {
            group = p->group;
            unsigned maps[3];
            group_textures(b, group, maps);
            bind_model_textures(maps[0], maps[1], maps[2]);
        }
        part_draw(s, p, 0);
    }
}

// Additive; the skinned models reuse the working pose that the ordinary pass left.
static void reflective_pass(bike_scene *s, const bike *b)
{
    glDisable(GL_LIGHTING);
    // Adds the reflection to the colour already drawn, so black changes nothing and the order of
    // parts does not matter to the sum.
    glBlendFunc(GL_ONE, GL_ONE);
    if (gl_has_fragment_shader && p_glActiveTextureARB) {
        // Clears the third texture unit and goes back to the first, where the sky texture is bound
        // next.
        p_glActiveTextureARB(GL_TEXTURE2_ARB);
        texture_bind(0);
        glDisable(GL_TEXTURE_2D);
        p_glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    texture_bind(sky_env_texture);
    int group = -1;
    for (int i = 0; i < s->count; i++) {
        const drawn_part *p = &s->parts[i];
        // Skipped before the group is compared, so a group with nothing reflective costs no
        // texture change.
        if (!model_has_reflection(p->m))
            continue;
        if (p->group != group) {
            group = p->group;
            unsigned maps[3];
            group_textures(b, group, maps);
            bind_detail_texture(group == GROUP_PLATES ? 0 : maps[1]);
        }
        part_draw(s, p, 1);
    }
    if (gl_has_fragment_shader && p_glActiveTextureARB) {
        // Empties the second unit and returns to the fixed shader with the first unit active, so
        // later drawing does not pick up this pass's detail texture.
        p_glActiveTextureARB(GL_TEXTURE1_ARB);
        texture_bind(0);
        glDisable(GL_TEXTURE_2D);
        p_glActiveTextureARB(GL_TEXTURE0_ARB);
        shader_program_use(SHADER_FIXED);
    }
}

// The auto pilot's path: the point being followed in white, the others grey, or light blue
// where both wheels were off the ground.
static void followed_path_draw(const bike *b)
{
    const line_point *points = (const line_point *)b->followed_path.data;
    if (!points)
        return;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // The markers are drawn between glBegin and glEnd, so debug_marker_draw may only issue
    // vertices and their attributes, four to a quad.
    glBegin(GL_QUADS);
    for (int i = 0; i < b->followed_path.count; i++) {
        const line_point *p = &points[i];
        float at[3] = {p->x, p->y, p->z};
        static const float WHITE[3] = {1.0f, 1.0f, 1.0f}, GREY[3] = {0.5f, 0.5f, 0.5f},
                           BLUE[3] = {0.5f, 0.5f, 1.0f};
        // The followed point is also drawn at twice the size of the others. For those, the sign of
        // speed is the flag: -12 gives blue, 12 or 0 grey.
        if (i == b->followed_point)
            debug_marker_draw(at, WHITE, 0.25f);
        else
            debug_marker_draw(at, p->speed >= 0.0f ? GREY : BLUE, 0.125f);
    }
    glEnd();
}

void bike_draw(bike *b, int mode, const float eye[3])
{
    // Posed and drawn with the rider leaned back when he sits close to the bars; the
    // simulated body is left as it is.
    rider_lean_back_begin(b);
    // Lives on the stack for this one draw, so no pose is carried into the next.
    bike_scene s;
    s.eye = eye;
    parts_choose(&s, b, mode);
    scene_pose(&s, b);
    ordinary_pass(&s, b);
    reflective_pass(&s, b);
    // Ends the lean only after both passes, and before the path, which does not depend on the
    // rider.
    rider_lean_back_end();
    if (debug_level == 2)
        followed_path_draw(b);
}
