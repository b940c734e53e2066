// tests/bike/bike_draw_test.cpp: which parts each draw mode shows, where they land on screen,
// the texture units and programs of both passes, and the auto pilot's path markers.
#include "track/racing_lines.h"
#include "bike/bike_build.h"
#include "bike/bike_draw.h"
#include "bike/rider_pose.h"
#include "bike_fixture.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "gfx/gl_ext.h"
#include "gfx/model_draw.h"
#include "gfx/shader.h"
#include "tests/gfx/square_model.h"
#include "terrain/lighting.h"
#include <cmath>
#include <string>
#include <vector>

static const float PI_F = 3.1415927f;

struct bike_drawing : ride_world {
    bike *b = nullptr;
    void SetUp() override
    {
        ride_world::SetUp();
        if (IsSkipped())
            return;
        static int extensions = 0;
        if (!extensions++)
            gl_extensions_init();
        // Turned to run along -x, its right side towards a viewer on +z.
        b = ride_bike();
        bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, PI_F / 2, 0.0f, 0.0f);
        v3_store(camera.position, body_position(b->bodies[BODY_FRAME]));
        lod_scale = 1.0f;
        lod_bias = 0.0f;
        debug_level = 0;
        draw_alpha = 1.0f;
    }
    void TearDown() override
    {
        if (b)
            bike_destroy(b);
        ride_world::TearDown();
    }
};

// Triangles that one pass draws of a model at a position.
static int pass_triangles(const model *m, vec3 at, int reflective)
{
    float p[3] = {at.x, at.y, at.z};
    int n = 0;
    for (const model *o = model_level(m, p); o; o = o->next_object) {
        int shiny = o->shininess == -1.0f;
        if (!reflective && shiny)
            break;
        if (reflective == shiny)
            n += o->triangle_count;
    }
    return n;
}

struct expected_part {
    const char *name;
    model *m;
    vec3 at;
};

static int both_passes(const std::vector<expected_part> &parts)
{
    int n = 0;
    for (const expected_part &p : parts)
        if (p.m)
            n += pass_triangles(p.m, p.at, 0) + (model_has_reflection(p.m) ? pass_triangles(p.m, p.at, 1) : 0);
    return n;
}

static int drawn_triangles(bike *b, int mode)
{
    float eye[3] = {camera.position[0], camera.position[1], camera.position[2]};
    model_triangle_count = 0;
    bike_draw(b, mode, eye);
    return model_triangle_count;
}

// A square of two triangles, then a reflective copy: the bike's own data has no reflective
// objects, so these stand in for the reflective pass.
struct shiny_square : square_model {
    shiny_square() : square_model(1) { shine.triangle_count = 1; }  // the count tells the passes apart
};

TEST_F(bike_drawing, each_mode_draws_its_parts)
{
    shiny_square shiny_plates, shiny_head, shiny_wheel;
    b->side_plates_model = &shiny_plates.body;
    b->head_model = &shiny_head.body;
    b->rear_wheel_model = &shiny_wheel.body;
    auto at = [this](int body) { return body_position(b->bodies[body]); };
    vec3 head;
    float turn[9];
    rider_aim_head(b, &head, turn);
    model *fp = b->first_person_model;
    ASSERT_NE(b->frame_model, nullptr);
    ASSERT_NE(b->rider_model, nullptr);
    ASSERT_NE(b->head_model, nullptr);
    expected_part frame = {"frame", b->frame_model, at(BODY_FRAME)},
                  steering = {"steering", b->steering_model, at(BODY_STEERING)},
                  fork = {"lower fork", b->lower_fork_model, at(BODY_LOWER_FORK)},
                  swingarm = {"swingarm", b->swingarm_model, at(BODY_SWINGARM)},
                  front = {"front wheel", b->front_wheel_model, at(BODY_FRONT_WHEEL)},
                  rear = {"rear wheel", b->rear_wheel_model, at(BODY_REAR_WHEEL)},
                  rider = {"rider", b->rider_model, at(BODY_RIDER)},
                  first_person = {"first person", fp ? fp : b->rider_model, at(BODY_RIDER)},
                  helmet = {"head", b->head_model, head},
                  front_plate = {"front plate", b->front_plate_model, at(BODY_STEERING)},
                  side_plates = {"side plates", b->side_plates_model, at(BODY_FRAME)},
                  rider_plate = {"rider plate", b->rider_plate_model, at(BODY_RIDER)};
    struct {
        const char *what;
        int mode, crash_timer, without_first_person;
        std::vector<expected_part> parts;
    } cases[] = {
        {"outside", 0, 0, 0,
         {frame, steering, fork, swingarm, front, rear, rider, helmet, front_plate, side_plates, rider_plate}},
        {"first person, rider hidden", 1, 0, 0, {frame, steering, front_plate, side_plates}},
        {"first person, rider hidden, thrown", 1, 100, 0,
         {frame, steering, fork, swingarm, front, rear, front_plate, side_plates}},
        {"first person", 2, 0, 0, {frame, steering, first_person, front_plate, side_plates}},
        {"first person without its model", 2, 0, 1, {frame, steering, rider, front_plate, side_plates}},
    };
    int shiny = 0;
    for (const expected_part &p : cases[0].parts)
        shiny += p.m && model_has_reflection(p.m);
    EXPECT_GT(shiny, 0);  // the reflective pass has something to draw
    if (fp) {
        EXPECT_NE(pass_triangles(fp, first_person.at, 0), pass_triangles(b->rider_model, rider.at, 0));
    }
    for (auto &c : cases) {
        b->crash_timer = c.crash_timer;
        b->first_person_model = c.without_first_person ? nullptr : fp;
        EXPECT_EQ(drawn_triangles(b, c.mode), both_passes(c.parts)) << c.what;
    }
    b->first_person_model = fp;
    b->crash_timer = 0;
    // Without fragment shaders the reflective pass still runs, on the environment texture.
    int shaders = gl_has_fragment_shader;
    gl_has_fragment_shader = 0;
    unsigned environment = 0;
    glGenTextures(1, &environment);
    sky_env_texture = environment;
    EXPECT_EQ(drawn_triangles(b, 0), both_passes(cases[0].parts));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, (GLint)environment);
    gl_has_fragment_shader = shaders;
    sky_env_texture = 0;
    glDeleteTextures(1, &environment);
}

struct screen_view {
    float cx, cy, half;  // world x and y at the centre; half the side in feet
};

// Orthographic, looking along -z (side view) or down -y (top view), on magenta.
static void view_set(screen_view v, int from_above)
{
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(v.cx - v.half, v.cx + v.half, v.cy - v.half, v.cy + v.half, -2000.0, 2000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (from_above)
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);  // world (x, y, z) to view (x, -z, y)
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
}

static std::vector<unsigned char> frame_pixels(void)
{
    std::vector<unsigned char> px(64 * 64 * 4);
    glFinish();
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// The colour at a point of the view plane.
static const unsigned char *pixel_at(const std::vector<unsigned char> &px, screen_view v, float x, float y)
{
    int i = (int)((x - (v.cx - v.half)) / (2.0f * v.half) * 64.0f);
    int j = (int)((y - (v.cy - v.half)) / (2.0f * v.half) * 64.0f);
    i = i < 0 ? 0 : i > 63 ? 63 : i;
    j = j < 0 ? 0 : j > 63 ? 63 : j;
    return &px[(size_t)(j * 64 + i) * 4];
}

static int is_background(const unsigned char *p) { return p[0] == 255 && p[1] == 0 && p[2] == 255; }

// The skinned rider comes out at his own place in the world, once transformed, and the wheels
// and head where their bodies are; the first-person view leaves them out.
TEST_F(bike_drawing, the_parts_land_where_their_bodies_are)
{
    vec3 centre = body_position(b->bodies[BODY_FRAME]);
    screen_view v = {centre.x, centre.y + 1.0f, 4.0f};
    rider_lean_back_begin(b);
    float bones[RIDER_BONES][3], turns[RIDER_BONES][9];
    rider_pose_skeleton(b, bones, turns);
    rider_lean_back_end();
    vec3 head;
    float turn[9];
    rider_aim_head(b, &head, turn);
    // Halfway up the torso, the middle of the helmet, and each tyre's tread below its axle.
    vec3 torso = v3(bones[8]) + v3(turns[8] + 3) * 0.8f;
    vec3 front = body_position(b->bodies[BODY_FRONT_WHEEL]);
    vec3 rear = body_position(b->bodies[BODY_REAR_WHEEL]);
    front.y -= b->info.front_ring_radius + 0.5f * b->info.front_tyre_radius;
    rear.y -= b->info.rear_ring_radius + 0.5f * b->info.rear_tyre_radius;
    struct { const char *what; vec3 at; int in_first_person; } points[] = {
        {"torso", torso, 0}, {"head", head, 0}, {"front tyre", front, 0}, {"rear tyre", rear, 0}};
    float eye[3] = {centre.x, centre.y, centre.z + 20.0f};
    for (int mode : {0, 1}) {
        view_set(v, 0);
        bike_draw(b, mode, eye);
        std::vector<unsigned char> px = frame_pixels();
        for (auto &p : points)
            EXPECT_EQ(!is_background(pixel_at(px, v, p.at.x, p.at.y)), mode == 0 || p.in_first_person)
                << p.what << " in mode " << mode;
    }
    glDisable(GL_DEPTH_TEST);
}

// A rider leaned back at the bars for the draw keeps his simulated place bit for bit.
TEST_F(bike_drawing, drawing_leaves_the_simulated_rider_as_it_was)
{
    const bike_info *in = &b->info;
    dBodyID rider = b->bodies[BODY_RIDER], steering = b->bodies[BODY_STEERING];
    vec3 shoulder = body_point(rider, {0.0f, in->left_shoulder[1], in->left_shoulder[2]});
    vec3 to = shoulder - body_to_world(steering, {0.0f, in->left_grip[1], in->left_grip[2]});
    dBodySetPosition(steering, to.x, to.y, to.z);  // the grips at the shoulders
    ASSERT_EQ(rider_lean_back_begin(b), 1);
    rider_lean_back_end();
    dReal before[16], after[16];
    memcpy(before, dBodyGetPosition(rider), 3 * sizeof(dReal));
    memcpy(before + 4, dBodyGetRotation(rider), 12 * sizeof(dReal));
    float eye[3] = {0, 0, 0};
    bike_draw(b, 0, eye);
    memcpy(after, dBodyGetPosition(rider), 3 * sizeof(dReal));
    memcpy(after + 4, dBodyGetRotation(rider), 12 * sizeof(dReal));
    EXPECT_EQ(memcmp(before, after, 3 * sizeof(dReal)), 0);
    EXPECT_EQ(memcmp(before + 4, after + 4, 12 * sizeof(dReal)), 0);
    // The draw leaves lighting off and additive blending on.
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLint source = 0, dest = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &dest);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(dest, GL_ONE);
}

struct unit_state {
    GLint texture;
    GLboolean enabled;
};

static unit_state unit_read(int unit)
{
    unit_state s;
    p_glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
    s.enabled = glIsEnabled(GL_TEXTURE_2D);
    p_glActiveTextureARB(GL_TEXTURE0_ARB);
    return s;
}

static void units_clear(void)
{
    for (int unit = 2; unit >= 0; unit--) {
        p_glActiveTextureARB(GL_TEXTURE0_ARB + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
}

TEST_F(bike_drawing, textures_and_programs_follow_the_maps_given)
{
    ASSERT_NE(p_glActiveTextureARB, nullptr);
    unsigned ids[3];
    glGenTextures(3, ids);
    for (unsigned id : ids) {
        glBindTexture(GL_TEXTURE_2D, id);
        unsigned char white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }
    unsigned t = ids[0], n = ids[1], s = ids[2];
    // Without fragment shaders only unit 0 is touched and no program is chosen.
    int shaders = gl_has_fragment_shader;
    gl_has_fragment_shader = 0;
    units_clear();
    shader_program_use(SHADER_FIXED);
    bind_model_textures(t, n, s);
    bind_detail_texture(n);
    EXPECT_EQ(unit_read(0).texture, (GLint)t);
    EXPECT_EQ(unit_read(1).texture, 0);
    EXPECT_EQ(unit_read(2).texture, 0);
    EXPECT_EQ(shader_current, SHADER_FIXED);
    gl_has_fragment_shader = shaders;
    if (!gl_has_fragment_shader || gl_texture_units < 3 || !shader_programs_build())
        GTEST_SKIP() << "no fragment shaders with three texture units";
    struct {
        unsigned normal, specular;
        int program;
        int unit1_on, unit2_on;
    } cases[] = {{n, s, SHADER_NORM_SPEC_LIT, 1, 1}, {n, 0, SHADER_NORM_LIT, 1, 0},
                 {0, s, SHADER_LIT, 0, 0},  // a specular map counts only with a normal map
                 {0, 0, SHADER_LIT, 0, 0}};
    for (auto &c : cases) {
        units_clear();
        bind_model_textures(t, c.normal, c.specular);
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
        EXPECT_EQ(active, GL_TEXTURE0_ARB);
        EXPECT_EQ(unit_read(0).texture, (GLint)t);
        EXPECT_EQ(shader_current, c.program) << c.normal << " " << c.specular;
        unit_state u1 = unit_read(1), u2 = unit_read(2);
        EXPECT_EQ(u1.enabled, c.unit1_on);
        EXPECT_EQ(u2.enabled, c.unit2_on);
        if (c.unit1_on) {
            EXPECT_EQ(u1.texture, (GLint)n);
        }
        if (c.unit2_on) {
            EXPECT_EQ(u2.texture, (GLint)s);
        }
    }
    for (auto [normal, program] : {std::pair{n, SHADER_NORM_ENV}, std::pair{0u, SHADER_ENV}}) {
        units_clear();
        bind_detail_texture(normal);
        EXPECT_EQ(shader_current, program);
        EXPECT_EQ(unit_read(1).enabled, normal != 0);
    }
    // A whole draw ends with units 1 and 2 empty and fixed function.
    float eye[3] = {0, 0, 0};
    bike_draw(b, 0, eye);
    EXPECT_EQ(shader_current, SHADER_FIXED);
    EXPECT_FALSE(unit_read(1).enabled);
    EXPECT_FALSE(unit_read(2).enabled);
    shader_program_use(SHADER_FIXED);
    glDeleteTextures(3, ids);
}

// Seen from above: the followed point in white, the others grey, or light blue where both
// wheels were off the ground; each on a black square.
TEST_F(bike_drawing, the_debug_view_marks_the_followed_path)
{
    vec3 centre = body_position(b->bodies[BODY_FRAME]);
    line_point path[3] = {{centre.x + 20.0f, 0.0f, centre.z, 30.0f, 0.0f},
                          {centre.x + 25.0f, 0.0f, centre.z, 30.0f, 0.0f},
                          {centre.x + 30.0f, 0.0f, centre.z, -1.0f, 0.0f}};
    b->followed_path.count = 0;
    for (const line_point &p : path)
        growable_array_append(&b->followed_path, &p);
    b->followed_point = 1;
    screen_view v = {centre.x + 25.0f, -centre.z, 8.0f};  // view y is -z from above
    float eye[3] = {centre.x, 100.0f, centre.z};
    struct { int level; unsigned char colour[3][3]; } cases[] = {
        {2, {{127, 127, 127}, {255, 255, 255}, {127, 127, 255}}},
        {1, {{255, 0, 255}, {255, 0, 255}, {255, 0, 255}}}};
    for (auto &c : cases) {
        debug_level = c.level;
        view_set(v, 1);
        glDisable(GL_DEPTH_TEST);  // later squares over earlier ones, as drawn
        bike_draw(b, 0, eye);
        std::vector<unsigned char> px = frame_pixels();
        for (int i = 0; i < 3; i++) {
            const unsigned char *mid = pixel_at(px, v, path[i].x, -path[i].z);
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(mid[k], c.colour[i][k], 2) << "level " << c.level << " point " << i;
            // Between the coloured square's edge and the black one's.
            const unsigned char *rim = pixel_at(px, v, path[i].x + 1.3f, -path[i].z);
            if (c.level == 2) {
                EXPECT_TRUE(rim[0] == 0 && rim[1] == 0 && rim[2] == 0) << "point " << i;
            }
        }
        if (c.level == 2) {  // the debug view leaves blending and texturing off
            EXPECT_FALSE(glIsEnabled(GL_BLEND));
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        }
    }
    debug_level = 0;
}
