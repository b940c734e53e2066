// frontend/scene.cpp: projection, the world frame in its fixed order, the loading screen.
#include "frontend/scene.h"
#include "core/helpers.h"
#include "frontend/cameras.h"
#include "frontend/cmdline.h"
#include "frontend/instruments_mask.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "bike/bike_bound.h"
#include "bike/bike_draw.h"
#include "bike/physics_world.h"
#include "gfx/font.h"
#include "gfx/gl_ext.h"
#include "gfx/model_draw.h"
#include "gfx/shader.h"
#include "gfx/texture.h"
#include "gfx/texture_anim.h"
#include "gfx/ui.h"
#include "platform/vorn_log.h"
#include "platform/vorn_window.h"
#include "race/race.h"
#include "race/race.h"
#include "race/rider_history.h"
#include "terrain/clipmap.h"
#include "terrain/terrain_draw.h"
#include "terrain/ground_program.h"
#include "terrain/lighting.h"
#include "track/statue_draw.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include <cmath>

int billboard_draw_count = 0;

static const float SKY_HALF_SIZE = 2886.0f;
static const char *const BUILD_TEXT = "2011-01-23 snapshot";
static const float EYE_CLEARANCE = 0.5f;  // feet around the first-person eye kept clear

void scene_set_projection(float width, float height)
{
    float a = (float)cfg_fov.value * PI / 360.0f;
    if (height > 0 && width / height > 4.0f / 3.0f) {
        view_half_height = 0.75f * tanf(a);
        view_half_width = view_half_height * width / height;
    } else {
        view_half_width = tanf(a);
        view_half_height = width > 0 ? view_half_width * height / width : view_half_width * 0.75f;
    }
    glViewport(0, 0, (int)width, (int)height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.25 * view_half_width, 0.25 * view_half_width, -0.25 * view_half_height,
              0.25 * view_half_height, 0.25, 5000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

float scene_ghost_fade(float distance, float fade_distance)
{
    if (!(fade_distance > 0.0f))
        return 1.0f;  // no fade distance: ghosts stay opaque
    float f = (distance - fade_distance * 0.5f) / (fade_distance * 0.5f);
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

const float sky_face_uv[4][2] = {{1.0f / 128, 127.0f / 128}, {127.0f / 128, 127.0f / 128},
                                  {127.0f / 128, 1.0f / 128}, {1.0f / 128, 1.0f / 128}};

// Each face seen from inside, its texture upright, counter-clockwise as the eye sees it:
// bottom left, bottom right, top right, top left. The data tool renders the pictures with
// the same corners.
static_assert(SKY_SIDES == 5, "five sky faces");
const float sky_face_corners[5][4][3] = {
    {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}},  // north
    {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}},      // east
    {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}},      // south
    {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}},  // west
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},      // up
};

static void sky_face(unsigned texture, const float corners[4][3])
{
    texture_bind(texture);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; i++) {
        glTexCoord2fv(sky_face_uv[i]);
        glVertex3f(corners[i][0] * SKY_HALF_SIZE, corners[i][1] * SKY_HALF_SIZE, corners[i][2] * SKY_HALF_SIZE);
    }
    glEnd();
}

static void view_rotation_load(const float o[9]);

// Around the eye, unfogged, at the far end of the depth range where nothing was drawn yet.
static void sky_draw_behind(const float orientation[9])
{
    glPushMatrix();
    view_rotation_load(orientation);
    GLboolean fog = glIsEnabled(GL_FOG);
    glDisable(GL_FOG);
    glDepthRange(1.0, 1.0);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glColor4f(1, 1, 1, 1);
    int program = ground_program_begin_sky();
    for (int i = 0; i < SKY_SIDES; i++)
        sky_face(sky_textures[i], sky_face_corners[i]);
    if (program)
        ground_program_end();
    glDepthMask(GL_TRUE);
    glDepthRange(0.0, 1.0);
    if (fog)
        glEnable(GL_FOG);
    glPopMatrix();
}

// A software driver (llvmpipe) starts shading only what was flushed: handing each layer over
// as it is drawn (the ground and sky, then the riders and statues) lets its raster threads
// shade it while the next is still being set up, instead of after the swap handed over all.
static void scene_hand_over(void) { glFlush(); }

static void lights_set(void)
{
    float sun[4] = {lighting.sun_vector[0], lighting.sun_vector[1], lighting.sun_vector[2], 0.0f};
    float ambient[4] = {lighting.ambient[0], lighting.ambient[1], lighting.ambient[2], 1.0f};
    float colour[4] = {lighting.sun_colour[0], lighting.sun_colour[1], lighting.sun_colour[2], 1.0f};
    float global[4] = {lighting.global_ambient[0], lighting.global_ambient[1], lighting.global_ambient[2], 1.0f};
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
    glLightfv(GL_LIGHT0, GL_SPECULAR, colour);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
}

static int local_rider_slot(void)
{
    for (int i = 0; i < MAX_RIDERS; i++)
        if (slot_control[i] == CONTROL_LOCAL && bike_slots[i])
            return i;
    return -1;
}

static float frame_distance(const bike *a, const bike *b)
{
    const dReal *p = dBodyGetPosition(bike_get_frame_body(a));
    const dReal *q = dBodyGetPosition(bike_get_frame_body(b));
    float dx = (float)(p[0] - q[0]), dy = (float)(p[1] - q[1]), dz = (float)(p[2] - q[2]);
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

// Ghosts fade in with distance from the local rider; stale remote riders are not shown.
static void rider_fades(float fade[MAX_RIDERS])
{
    int local = local_rider_slot();
    int online = race_online();
    for (int i = 0; i < MAX_RIDERS; i++) {
        fade[i] = 1.0f;
        if (!bike_slots[i] || slot_control[i] != CONTROL_EXTERNAL)
            continue;
        if (online) {
            if (i != race_local_slot() && rider_history_newest_tick(i) <= race_tick - 128)
                fade[i] = 0.0f;
        } else if (local >= 0) {
            fade[i] = scene_ghost_fade(frame_distance(bike_slots[i], bike_slots[local]),
                                       (float)cfg_ghost_fade_distance.value);
        }
    }
}

// A bike and rider fit in a sphere of this radius around the frame body, with room for its
// shadow on the ground.
static const float BIKE_VIEW_RADIUS = 12.0f;

// Seen from inside a rider, another whose parts reach the eye (finished riders parked on one
// spot, a replay's riders passing through each other) would cover the whole view.
static int rider_holds_eye(int slot, const float eye[3], int first_person_slot)
{
    if (first_person_slot < 0 || slot == first_person_slot)
        return 0;
    bike_bound bound = bike_bound_of(bike_slots[slot]);
    return !bike_bound_misses(&bound, {eye[0], eye[1], eye[2]}, EYE_CLEARANCE);
}

static void riders_draw(const float position[3], const float orientation[9], int first_person_slot,
                        const float fade[MAX_RIDERS], int faded)
{
    for (int i = 0; i < MAX_RIDERS; i++) {
        if (!bike_slots[i] || (fade[i] < 1.0f) != (faded != 0) || fade[i] <= 0.0f)
            continue;
        const dReal *at = dBodyGetPosition(bike_get_frame_body(bike_slots[i]));
        float centre[3] = {(float)at[0], (float)at[1], (float)at[2]};
        if (i != first_person_slot && !view_sphere_visible(centre, BIKE_VIEW_RADIUS, position, orientation))
            continue;  // nothing of it would reach the screen
        if (rider_holds_eye(i, position, first_person_slot))
            continue;
        int mode = BIKE_DRAW_OUTSIDE;
        if (i == first_person_slot)
            mode = cfg_hide_rider.current == 1 ? BIKE_DRAW_FIRST_PERSON_HIDDEN : BIKE_DRAW_FIRST_PERSON;
        draw_alpha = fade[i];
        bike_draw(bike_slots[i], mode, position);
        draw_alpha = 1.0f;
    }
}

// The view rotation: the transpose of the camera's orientation.
static void view_rotation_load(const float o[9])
{
    float m[16] = {};
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            m[c * 4 + r] = o[c * 3 + r];
    m[15] = 1.0f;
    glLoadMatrixf(m);
}

void scene_draw(const float position[3], const float orientation[9], int first_person_slot)
{
    model_vertex_count = model_triangle_count = 0;
    billboard_draw_count = texture_bind_count = shader_switch_count = 0;
    if (first_lap_gates + lap_gates > 0)
        scene_animate_flaggers();
    texture_anims_update(race_tick);
    for (int i = 0; i < 3; i++)
        camera.position[i] = position[i];
    for (int i = 0; i < 9; i++)
        camera.orientation[i] = orientation[i];
    terrain *t = track_terrain;
    int ground = current_track && t->heights;
    if (ground) {
        for (int i = 0; i < 3; i++) {
            t->viewer_position[i] = position[i];
            t->view_direction[i] = -orientation[i * 3 + 2];
        }
        ground_clipmap_update(t);
    }
    scene_set_projection((float)screen_width, (float)screen_height);
    view_rotation_load(orientation);
    int shaders = gl_has_fragment_shader && shader_programs[SHADER_ENV];
    if (shaders)
        shader_envmat_set(orientation);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);  // the whole frame's (frame_view_draw)
    glDepthFunc(GL_LEQUAL);
    hud_mask_scene(position, orientation);
    if (fog_density > 0.0f)
        glEnable(GL_FOG);
    glTranslatef(-position[0], -position[1], -position[2]);
    // The ground nearest first and the sky after it, where the ground left the far depth:
    // the pixels the ground hides are never shaded, twice or for the sky.
    if (ground)
        terrain_draw_nearest_first(t);
    if (!low_quality)
        sky_draw_behind(orientation);
    scene_hand_over();
    lights_set();
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.75f);
    float fade[MAX_RIDERS];
    rider_fades(fade);
    riders_draw(position, orientation, first_person_slot, fade, 0);
    statues_draw_in_view(position, orientation);
    glDisable(GL_ALPHA_TEST);
    scene_hand_over();
    scene_draw_billboards(position, orientation);
    riders_draw(position, orientation, first_person_slot, fade, 1);
    if (shaders)
        shader_program_use(SHADER_FIXED);
    if (debug_level == 2)
        scene_draw_racing_lines(position);
    glDisable(GL_FOG);
    glLoadIdentity();
    glDepthFunc(GL_ALWAYS);
    scene_draw_lens_flares(position, orientation);
}

void loading_screen_draw(const char *message)
{
    float hw = view_half_width, hh = view_half_height;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glPushMatrix();
    glTranslatef(0, 0, -1);
    ui_fill_rect(0, 0, 0, 1, -hw, hh, hw, -hh);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glColor4f(1, 1, 1, 1);
    texture_bind(title_texture);
    float s = hh * 0.5f;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-s, s);
    glTexCoord2f(0, 1);
    glVertex2f(-s, -s);
    glTexCoord2f(1, 1);
    glVertex2f(s, -s);
    glTexCoord2f(1, 0);
    glVertex2f(s, s);
    glEnd();
    glPopMatrix();
    if (message && message[0]) {
        vorn_log("%s\n", message);
        ui_begin_lines(25);
        text_draw_white(message);
        ui_end();
    }
    // Lines of hh / 16: 32 to the screen height; the text sits on the last one.
    ui_begin_lines(32);
    glTranslatef(2 * hw / (2 * hh / 32), -31, 0);
    text_draw_right_shadowed(0.75f, 0.75f, 0.75f, 1, 0, BUILD_TEXT);
    ui_end();
}

void loading_frame_present(const char *message)
{
    if (!game_window)
        return;
    frame_info *frame = vorn_gl_begin_frame(game_window);
    if (!frame)
        return;
    scene_set_projection((float)frame->width, (float)frame->height);
    loading_screen_draw(message);
    vorn_gl_end_frame(game_window);
}

