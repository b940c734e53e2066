// tests/track/statue_draw_test.cpp
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "gfx/view_state.h"
#include "frontend/settings.h"
#include "gfx/model_draw.h"
#include "gfx/shader.h"
#include "gfx/texture.h"
#include "gfx/image.h"
#include "tests/gfx/square_model.h"
#include "tests/track/track_fixture.h"
#include "track/statue_draw.h"
#include "track/statues.h"

// A macro rather than a function, because a GoogleTest skip returns only from the function it
// stands in and has to leave the test itself. The do-while makes it a single statement.
#define NEED_GL()               \
    do {                        \
        SKIP_WITHOUT_DISPLAY(); \
        fixture_open_gl();      \
        no_statues();           \
    } while (0)

// Tests share one process when the program runs by itself.
static void no_statues(void)
{
    // The array is created only once; later calls keep its storage and just set the count to 0.
    if (!statues.data)
        growable_array_create(&statues, sizeof(statue));
    statues.count = 0;
}

// Fills in a statue directly instead of going through statue_add, so no files are read and
// turn_distance is the distance itself, not a heading number. The entry only points to the
// caller's model, which must live as long as it may be drawn; that is why NEED_GL empties the list
// before each test.
static void place(model *m, float x, float z, float turn_distance)
{
    if (!statues.data)
        growable_array_create(&statues, sizeof(statue));
    statue s{};
    s.model = m;
    s.x = x;
    s.z = z;
    s.turn_distance = turn_distance;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(s.orientation, identity, sizeof identity);
    growable_array_append(&statues, &s);
}

// The counter runs on over draws, so it is cleared first to give the count of this draw alone. One
// plain square adds 2.
static int triangles_drawn(const float viewer[3])
{
    model_triangle_count = 0;
    statues_draw(viewer);
    return model_triangle_count;
}

TEST(statue_draw, far_statues_drop_out_below_detail_eleven)
{
    NEED_GL();
    square_model square(0);
    place(&square.body, 0.0f, 0.0f, 0.0f);
    // At detail 5 the limit lies between 499 and 600 feet, and at 10 a statue 2001 feet away is
    // gone. At 0 only a viewer standing at the statue still sees it. From 11 up there is no limit.
    static const struct {
        double detail;
        float distance;
        int drawn;
    } cases[] = {{5, 600, 0}, {5, 499, 2}, {0, 1, 0}, {0, 0, 2}, {10, 2001, 0}, {11, 100000, 2}, {50, 1e6f, 2}};
    for (const auto &c : cases) {
        // The setting is global and keeps its last value, so the tests that are not about it set
        // 50 themselves.
        cfg_model_detail.value = c.detail;
        const float viewer[3] = {c.distance, 0.0f, 0.0f};
        EXPECT_EQ(triangles_drawn(viewer), c.drawn) << c.detail << " " << c.distance;
    }
}

TEST(statue_draw, a_statue_turns_to_a_far_viewer_and_keeps_its_facing_close_up)
{
    NEED_GL();
    cfg_model_detail.value = 50;
    lod_scale = 1.0f;
    lod_bias = 0.0f;
    square_model square(0);
    place(&square.body, 10.0f, 20.0f, 32.0f);
    statue *s = statue_at(0);
    // 31 feet away, just inside the turn distance of 32, so the orientation given by place has to
    // survive the draw.
    const float close[3] = {10.0f + 31.0f, 0.0f, 20.0f};
    statues_draw(close);
    EXPECT_FLOAT_EQ(s->orientation[2], 0.0f) << "within 32 feet: not turned";
    // The viewer is 40 feet away along +x, so z becomes (1, 0, 0) and x becomes (0, 0, -1). The 5
    // feet of height difference must not tilt the statue, which is why y stays (0, 1, 0).
    const float far[3] = {10.0f + 40.0f, 5.0f, 20.0f};
    statues_draw(far);
    // Columns: x (0, 3, 6), y (1, 4, 7), z (2, 5, 8); z points at the viewer, upright.
    EXPECT_NEAR(s->orientation[2], 1.0f, 1e-6);
    EXPECT_NEAR(s->orientation[8], 0.0f, 1e-6);
    EXPECT_NEAR(s->orientation[4], 1.0f, 1e-6);
    EXPECT_NEAR(s->orientation[6], -1.0f, 1e-6) << "x = (dz, 0, -dx)";
    const float nearby[3] = {10.0f, 0.0f, 20.0f + 10.0f};
    statues_draw(nearby);
    EXPECT_NEAR(s->orientation[2], 1.0f, 1e-6) << "the last facing stays";
    lod_bias = 25.0f;  // the bias brings the turning closer
    // The same viewer left the statue alone a moment ago, so only the bias can make it turn now.
    // The viewer is along +z, which gives the z axis (0, 0, 1).
    statues_draw(nearby);
    EXPECT_NEAR(s->orientation[8], 1.0f, 1e-6);
}

// Looking along -z from the origin, 90 degrees across and 73.7 up and down.
TEST(statue_draw, the_scene_leaves_out_statues_its_view_cannot_show)
{
    NEED_GL();
    cfg_model_detail.value = 50;
    lod_scale = 1.0f;
    lod_bias = 0.0f;
    // The half sizes are measured at distance 1: a half width of 1 is 45 degrees to each side, and
    // 0.75 is 36.87 degrees up and down.
    view_half_width = 1.0f;
    view_half_height = 0.75f;
    square_model square(0);
    square.body.reach = std::sqrt(5.0f);  // the corners at (+-1, 2, 0)
    // A statue is left out only when its whole reach, 2.24, is outside. At (-11.5, -10) it is 1.5
    // / 1.414 = 1.06 beyond the left edge and still drawn; at (-14, -10) it is 2.83 beyond and
    // dropped. At z = 2 it is behind the viewer but still reaches past them.
    static const struct {
        float x, z;
        int drawn;
    } cases[] = {
        {0, -10, 1}, {0, 10, 0}, {-9, -10, 1}, {-11.5f, -10, 1}, {-14, -10, 0}, {0, 2, 1}, {0, 3.5f, 0},
    };
    const float viewer[3] = {0.0f, 0.0f, 0.0f}, looking[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (const auto &c : cases) {
        no_statues();
        place(&square.body, c.x, c.z, 0.0f);
        model_triangle_count = 0;
        statues_draw_in_view(viewer, looking);
        EXPECT_EQ(model_triangle_count, 2 * c.drawn) << c.x << " " << c.z;
        EXPECT_EQ(triangles_drawn(viewer), 2) << "without the view every statue is drawn";
    }
    // Out of view, a turning statue still takes up the facing that it would have been drawn with.
    no_statues();
    place(&square.body, 0.0f, 100.0f, 32.0f);
    // The statue is directly behind the viewer, so nothing is drawn, yet the turn has to be worked
    // out before the view test drops it. Otherwise the later facing would depend on where the
    // camera had looked.
    statues_draw_in_view(viewer, looking);
    EXPECT_NEAR(statue_at(0)->orientation[8], -1.0f, 1e-6) << "its z axis towards the viewer";
    // Puts the shared view size back for tests that run later in the same process.
    view_half_width = 0.5f;
    view_half_height = 0.375f;
}

// Draws the statues into a 64 by 64 viewport on black and returns the share of pixels, from 0 to
// 1, whose red is above 100.
static float lit_pixels(const float viewer[3], float look_x, float look_z)
{
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Left and right are as far out as the near plane is away, which makes a view 90 degrees wide
    // and high.
    glFrustum(-0.1, 0.1, -0.1, 0.1, 0.1, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Looking horizontally along (look_x, 0, look_z).
    float yaw = std::atan2(-look_x, -look_z) * 180.0f / 3.14159265f;
    // OpenGL looks along -z, so the world is turned the opposite way to the viewer. Looking along
    // -x gives a yaw of 90, and turning by -90 brings -x onto -z. The translation comes after this
    // call so that it acts on the vertices first.
    glRotatef(-yaw, 0, 1, 0);
    glTranslatef(-viewer[0], -viewer[1], -viewer[2]);
    statues_draw(viewer);
    std::vector<unsigned char> p(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    int lit = 0;
    for (size_t k = 0; k < p.size(); k += 4)
        lit += p[k] > 100;
    return (float)lit / (64.0f * 64.0f);
}

TEST(statue_draw, a_turned_statue_shows_its_face_where_an_unturned_one_shows_its_edge)
{
    NEED_GL();
    cfg_model_detail.value = 50;
    lod_scale = 1.0f;
    lod_bias = 0.0f;
    std::vector<unsigned char> white(image_chain_pixels(4, 4) * 3, 255);
    square_model fixed(0), sprite(0);
    place(&fixed.body, 0.0f, 0.0f, 0.0f);
    // 100 feet from the first square, so neither shows up in the other's picture. The turn
    // distance of 2 is less than the 5 feet to the viewer, so this one turns.
    place(&sprite.body, 0.0f, 100.0f, 2.0f);
    statue_at(0)->texture = statue_at(1)->texture = (unsigned int)texture_upload(white.data(), 4, 4, 3, 0, 0);
    glEnable(GL_DEPTH_TEST);
    // From the side along -x, 5 feet away: the fixed square is edge-on, the sprite faces us.
    const float side_of_fixed[3] = {5.0f, 1.0f, 0.0f};
    EXPECT_LT(lit_pixels(side_of_fixed, -1.0f, 0.0f), 0.005f);
    const float side_of_sprite[3] = {5.0f, 1.0f, 100.0f};
    EXPECT_GT(lit_pixels(side_of_sprite, -1.0f, 0.0f), 0.02f);
    glDisable(GL_DEPTH_TEST);
}

TEST(statue_draw, only_reflective_models_get_the_second_pass)
{
    NEED_GL();
    cfg_model_detail.value = 50;
    square_model plain(0), shiny(1);
    place(&plain.body, 0.0f, 0.0f, 0.0f);
    place(&plain.body, 5.0f, 0.0f, 0.0f);
    const float viewer[3] = {0.0f, 0.0f, 10.0f};
    // Cleared just before the first draw, so the count covers only the two plain statues. They
    // share a model and a texture, and the second must not bind it again.
    texture_bind_count = 0;
    EXPECT_EQ(triangles_drawn(viewer), 4);
    EXPECT_EQ(texture_bind_count, 2) << "one bind for both statues, one for the environment";
    place(&shiny.body, 10.0f, 0.0f, 0.0f);
    EXPECT_EQ(triangles_drawn(viewer), 4 + 2 + 2) << "its plain object, then its reflective one";
    GLboolean blend = GL_TRUE;
    // The second pass must leave blending off and no shader selected, or whatever is drawn next
    // would inherit them.
    glGetBooleanv(GL_BLEND, &blend);
    EXPECT_EQ(blend, GL_FALSE);
    EXPECT_EQ(shader_current, 0);
}

TEST(statue_draw, maps_on_units_one_and_two_are_put_away_after_both_passes)
{
    NEED_GL();
    // The order matters: the programs are built only once shaders and enough texture units are
    // known to be there.
    if (!gl_has_fragment_shader || gl_texture_units < 3 || !shader_programs_build())
        GTEST_SKIP() << "no shader programs";
    cfg_model_detail.value = 50;
    std::vector<unsigned char> grey(image_chain_pixels(4, 4) * 3, 128);
    unsigned int map = (unsigned int)texture_upload(grey.data(), 4, 4, 3, 0, 0);
    // One reflective model with a normal map and one plain model with only a specular map, so both
    // passes and both extra units come into play.
    square_model a(1), b(0);
    place(&a.body, 0.0f, 0.0f, 0.0f);
    place(&b.body, 3.0f, 0.0f, 0.0f);
    statue_at(0)->normal_map = map;
    statue_at(1)->specular_map = map;  // a specular map without a normal map
    const float viewer[3] = {0.0f, 1.0f, 10.0f};
    statues_draw(viewer);
    EXPECT_EQ(shader_current, 0);
    for (int unit = 1; unit <= 2; unit++) {
        // Binding and enabling are kept separately for each texture unit, so the unit must be
        // selected before it is asked. Starting bound at -1 keeps a failed query from looking like
        // an unbound texture.
        p_glActiveTextureARB(GL_TEXTURE0_ARB + unit);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << "unit " << unit;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "unit " << unit;
    }
    // Back to unit 0, since later texture calls act on whichever unit is selected.
    p_glActiveTextureARB(GL_TEXTURE0_ARB);
}
