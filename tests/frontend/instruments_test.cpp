// tests/frontend/instruments_test.cpp: the pitboard, lapping band and start text from riders
// made of their crossings, and the tachometer, gear and track map read back from a window.
#include <cmath>
#include "../race/race_fixture.h"
#include "../gfx/gl_fixture.h"
#include "frontend/instruments.h"
#include "frontend/cameras.h"
#include "frontend/instruments_mask.h"
#include "frontend/scene.h"
#include "frontend/settings.h"
#include "gfx/image.h"
#include "gfx/shader.h"
#include "gfx/texture.h"
#include "terrain/lighting.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/riding_aids.h"
#include "frontend/startup.h"
#include "bike/physics_world.h"
#include "race/series.h"
#include "terrain/terrain.h"
#include "track/track.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>

// Feeds made-up gate crossing times through fixture_rider and race_update_standings, then checks
// the strings and lists the hud functions make of them. The later tests draw the instruments into
// a small GL window and read back pixels, zoomed onto one part of the view so that a tiny mark
// covers many pixels. Standings must be updated after the riders are made and before the hud is
// asked, or it would work from an older order. The race, track and texture globals are shared
// between tests, so those that could mislead a later one are put back at the end.
static hud_pitboard board;

TEST(pitboard, a_lone_rider_sees_a_zero_gap_and_no_lap_times_after_the_first_lap)
{
    // With four gates to the lap, the crossings at 10, 20, 30 and 40 s complete lap one, hence L2
    // on the plate. The lap time lines stay empty because lap one is not timed.
    fixture_four_gate_lap();
    fixture_rider(0, fixture_even(4, 10, 10), "42");
    race_update_standings();
    hud_pitboard_fill(0, &board);
    EXPECT_STREQ(board.number, "42");
    EXPECT_STREQ(board.plate, "L2 P1");
    EXPECT_STREQ(board.gap, "+0.0 ");
    EXPECT_STREQ(board.last, "");
    EXPECT_STREQ(board.best, "");
}

TEST(pitboard, the_leader_sees_a_positive_gap_and_the_chaser_a_negative_one)
{
    fixture_four_gate_lap();
    fixture_rider(0, fixture_even(5, 10, 10), "1");
    fixture_rider(1, fixture_even(5, 12, 10), "2");
    fixture_rider(2, fixture_even(3, 14, 10), "3");  // one crossing fewer: compared at crossing 2
    race_update_standings();
    ASSERT_EQ(hud_position(0), 0);
    // The leader is measured against the rider behind it: at their fifth crossing the times are 50
    // and 52 s, so +2.0, and the chaser sees the same gap with a minus.
    hud_pitboard_fill(0, &board);
    EXPECT_STREQ(board.gap, "+2.0 ");
    hud_pitboard_fill(1, &board);
    EXPECT_STREQ(board.gap, "-2.0 ");
    EXPECT_STREQ(board.plate, "L2 P2");
    // The gap is to the rider directly ahead, at the last crossing this one has made: 34 s against
    // 32 s gives -2.0, where the leader's 30 s would have given -4.0.
    hud_pitboard_fill(2, &board);
    EXPECT_STREQ(board.gap, "-2.0 ");
    EXPECT_EQ(hud_position(7), 3);  // not in the standings: the count
}

TEST(pitboard, lap_one_never_counts_and_the_earlier_of_equal_laps_stays_best)
{
    // A lap runs between every fourth crossing. The first case times lap two as 80 - 4 = 76 s,
    // although lap one took far less. The second has two laps of 40 s and keeps lap two. In the
    // third, lap three takes 100.125 - 80 = 20.125 s and beats lap two's 40 s.
    struct { std::vector<double> crossings; int best; const char *last, *shown; } cases[] = {
        {{1, 2, 3, 4, 50, 60, 70, 80}, 2, "Last - 1:16.0 ", "Best - 1:16.0"},
        {fixture_even(12, 10, 10), 2, "Last - 0:40.0 ", "Best - 0:40.0"},
        {{10, 20, 30, 40, 50, 60, 70, 80, 85, 90, 95, 100.125}, 3, "Last - 0:20.1 ", "Best - 0:20.1"},
    };
    for (auto &c : cases) {
        fixture_four_gate_lap();
        bike *b = fixture_rider(0, c.crossings);
        race_update_standings();
        EXPECT_EQ(hud_best_lap(b), c.best);
        hud_pitboard_fill(0, &board);
        EXPECT_STREQ(board.last, c.last);
        EXPECT_STREQ(board.best, c.shown);
    }
}

TEST(pitboard, a_time_trial_shows_the_position_only_and_its_own_lap_counters)
{
    fixture_four_gate_lap();
    fixture_rider(0, fixture_even(4, 10, 10));
    race_update_standings();
    time_trial = 1;
    // The rider has finished only lap one, which gives no times, so the strings can come only from
    // these counters. The quarter second in 61.25 is shown as .2, not .3.
    last_lap_ticks = secs(61.25);
    best_lap_ticks = secs(60.5);
    hud_pitboard_fill(0, &board);
    // Put back before the expectations, so that the flag does not reach the next test whatever
    // they find.
    time_trial = 0;
    EXPECT_STREQ(board.plate, "P1");
    EXPECT_STREQ(board.last, "Last - 1:01.2 ");
    EXPECT_STREQ(board.best, "Best - 1:00.5");
}

TEST(lapping_band, names_a_rider_a_lap_ahead_passing_the_same_gate_within_three_seconds)
{
    // Crossings 4 and 8 are the same gate a lap apart. The leader is there at 90 s; rider 2 passes
    // it at 90 s too and is warned, rider 1 at 128 s is 38 s away and is not. The leader has
    // nobody a lap ahead.
    fixture_four_gate_lap();
    race_laps = 10;
    fixture_rider(0, fixture_even(9, 10, 10), "11");   // crossing 8 at 90 s
    fixture_rider(1, fixture_even(5, 88, 10), "22");   // crossing 4 at 128 s: far behind
    fixture_rider(2, fixture_even(5, 89, 0.25), "33");  // crossing 4 at 90 s, just after the leader
    race_update_standings();
    char list[HUD_LAPPING_LENGTH];
    ASSERT_EQ(hud_position(2), 1);
    EXPECT_EQ(hud_lapping_list(2, list), 1);
    EXPECT_STREQ(list, " 11 ");
    EXPECT_EQ(hud_lapping_list(1, list), 0);  // it is more than 3 s behind at that gate
    EXPECT_EQ(hud_lapping_list(0, list), 0);
}

TEST(start_text, names_the_track_and_the_race_length_for_three_seconds)
{
    current_track_name = "Rabbit Hill";
    series_active = -1;
    // Limits are in ticks of 1/128 s and are shown in whole minutes: 150 s is two and a half and
    // reads 3. Zero for the limit or the laps leaves that part out, and one of either takes the
    // singular.
    struct { int limit, laps; const char *length; } cases[] = {
        {10 * 60 * 128, 2, "10 minutes + 2 laps"}, {150 * 128, 0, "3 minutes"}, {0, 5, "5 laps"},
        {0, 1, "1 lap"}, {60 * 128, 1, "1 minute + 1 lap"}, {60 * 128, 0, "1 minute"}};
    char lines[2][HUD_TEXT_LENGTH];
    for (auto &c : cases) {
        race_tick = 0;
        race_time_limit = c.limit;
        race_laps = c.laps;
        ASSERT_EQ(hud_start_lines(lines), 2);
        EXPECT_STREQ(lines[0], "Rabbit Hill");
        EXPECT_STREQ(lines[1], c.length);
    }
    // Tick 384 is exactly three seconds, and the text is already gone there: the limit itself is
    // outside.
    race_tick = 3 * 128;
    EXPECT_EQ(hud_start_lines(lines), 0);
}

TEST(start_text, a_series_race_shows_the_event_name_alone)
{
    static series_event event = {};
    static series s = {};
    event.name = "Round 3";
    s.event_count = 1;
    s.events = &event;
    // The game's list comes back after: a later start frees it, and the menus draw its titles.
    series *kept_list = series_list;
    int kept_count = series_count, kept_event = series_event_active;
    series_list = &s;
    series_count = 1;
    series_active = 0;
    series_event_active = 0;
    // One second in, so the text is still due. The time limit is set as well, to show that a
    // series race adds no length line even when it has one.
    race_tick = 128;
    race_time_limit = 1280;
    char lines[2][HUD_TEXT_LENGTH];
    ASSERT_EQ(hud_start_lines(lines), 1);
    EXPECT_STREQ(lines[0], "Round 3");
    series_active = -1;
    series_list = kept_list;
    series_count = kept_count;
    series_event_active = kept_event;
}

// ---- drawing, read back through a frustum zoomed onto one region of the view

static unsigned make_texture(int width, int height, const std::vector<unsigned char> &rgba)
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The default minifying filter wants mipmaps, and a texture with only level 0 would then be
    // incomplete and not sampled. Nearest sampling also keeps each texel's colour exact for the
    // probes.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return t;
}

// Gives each gear cell its own colour: neighbours differ by 28 in red and green, far more than the
// tolerance of 4, and 8 * 28 = 224 still fits a byte. Gear 2 is (56, 199, 128).
static std::vector<int> cell_colour(int g) { return {g * 28, 255 - g * 28, 128, 255}; }

// The window shows the view plane (z = -1) from x0 to x1 and y0 to y1.
static void look_at(float x0, float x1, float y0, float y1)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The near plane is at half the distance of the view plane, so the bounds are halved too: -1
    // to 1 at z = -1 is -0.5 to 0.5 at the near plane.
    glFrustum(0.5 * x0, 0.5 * x1, 0.5 * y0, 0.5 * y1, 0.5, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Alpha is cleared to 0, so a pixel nobody drew reads differently from one drawn in opaque
    // black.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Needs the physics world open, so prepare has to come first. x and z are the place on the map,
// and the height plays no part in it. The body goes when the world is closed.
static bike *rider_at(int slot, const std::vector<double> &crossings, float x, float z)
{
    bike *b = fixture_rider(slot, crossings, "9");
    b->bodies[BODY_FRAME] = dBodyCreate(physics_world);
    dBodySetPosition(b->bodies[BODY_FRAME], x, 3.0, z);
    return b;
}

// The setup is a method each test calls itself, after GL_TEST_WINDOW, because it makes textures
// and those need a GL context. Closing the world is left to TearDown, which runs even when an
// assertion ends the test early.
struct instruments_window : ::testing::Test {
    // The world with its contact group, as a race has it, and gone with the test.
    void TearDown() override { physics_world_close(); }
    void prepare()
    {
        physics_world_open();
        fixture_four_gate_lap();
        race_tick = 10 * 128;  // past the start text
        // With both halves at 1 the view plane runs from -1 to 1, the units in which the tests
        // give their windows to look_at.
        view_half_width = view_half_height = 1.0f;
        cfg_lean_indicator.current = 0;
        std::vector<unsigned char> cells;
        for (int i = 0; i < 9; i++)
            for (int c : cell_colour(i))
                cells.push_back((unsigned char)c);
        // One-texel textures make the dial plain black and the board plain white, so a probe there
        // has one right answer. The shifter gets the nine gear colours, row by row.
        tach_texture = make_texture(1, 1, {0, 0, 0, 255});
        pitboard_texture = make_texture(1, 1, {255, 255, 255, 255});
        shifter_texture = make_texture(3, 3, cells);
    }
    // A blue map of a 100 ft field.
    void prepare_map(void)
    {
        // Static because track_terrain keeps pointing at it after this method returns; the tests
        // that use it set the pointer back to null.
        static terrain field = {};
        field.field_size = 100.0f;
        track_terrain = &field;
        track_map_texture = make_texture(1, 1, {0, 0, 255, 255});
    }
    // The pixel at map point (u, v), which lies at (1 - s + s u, 1 - s v) of the view plane,
    // through a window zoom times narrower than the map.
    static std::vector<int> map_probe(float u, float v, float zoom, int slot)
    {
        // The window is 2 * s / zoom wide and the map s, so at zoom 32 its 64 pixels cover a
        // sixteenth of the map's side and the centre pixel a 1024th. That is fine enough to tell a
        // rider's dot from its rim.
        const float s = 0.46680502547313985f, half = s / zoom;
        float x = 1 - s + s * u, y = 1 - s * v;
        look_at(x - half, x + half, y - half, y + half);
        hud_draw(slot);
        return gl_pixel(32, 32);
    }
};

TEST_F(instruments_window, the_needle_turns_with_rpm_and_the_centre_shows_the_gear)
{
    GL_TEST_WINDOW();
    prepare();
    bike *b = rider_at(0, {10}, 0, 0);
    race_update_standings();
    const float s = 0.23340251273656992f;
    // Needle points at radius 0.5 of the dial: clockwise from up, -135 deg at 0 rpm.
    auto needle_at = [](float degrees) {
        // The dial fills the 64-pixel window, so radius 0.5 is 16 pixels from the centre. Sine
        // goes to x and cosine to y because the angle counts from the top: 0 degrees gives pixel
        // (32, 48).
        float a = degrees * 3.14159265f / 180.0f;
        return gl_pixel((int)((0.5f * sinf(a) + 1.0f) * 32.0f), (int)((0.5f * cosf(a) + 1.0f) * 32.0f));
    };
    struct { float rpm; int gear; } cases[] = {{0, 0}, {8000, 2}, {16000, 4}};
    for (auto &c : cases) {
        // The engine speed is in radians a second; 9.5493 is 60 / (2 * pi), which turns it into
        // revolutions a minute.
        b->engine_speed = c.rpm / 9.549296585513721;
        b->gear = c.gear;
        look_at(1 - 2 * s, 1, -1, -1 + 2 * s);
        hud_draw(0);
        // The three speeds give -135, 0 and 135 degrees, as 16000 * 4.6875e-05 is 0.75 of a turn
        // and the start lies 0.375 before the top. The point 90 degrees further on must be bare
        // dial, which catches a needle drawn too wide or in the wrong place.
        float degrees = (c.rpm * 4.6875e-05f - 0.375f) * 360.0f;
        EXPECT_TRUE(pixel_near(needle_at(degrees), {191, 0, 0, 255}, 8)) << c.rpm;
        EXPECT_TRUE(pixel_near(needle_at(degrees + 90), {0, 0, 0, 255}, 8)) << c.rpm;
        EXPECT_TRUE(pixel_near(gl_pixel(32, 32), cell_colour(c.gear), 4)) << c.gear;
    }
}

TEST_F(instruments_window, the_map_shows_each_rider_at_its_place_in_its_colour)
{
    GL_TEST_WINDOW();
    prepare();
    prepare_map();
    race_laps = 10;
    // The number of crossings sets the order, 6 down to 3. On the 100 ft field a position of 25 is
    // 0.25 of the map, and each rider has a corner of its own, so no dot covers another.
    rider_at(0, fixture_even(6, 10, 10), 25, 25);      // leader
    rider_at(1, fixture_even(5, 11, 10), 75, 75);      // second
    bike *done = rider_at(2, fixture_even(4, 12, 10), 75, 25);
    done->finished = 1;
    rider_at(3, fixture_even(3, 13, 10), 25, 75);      // the viewed rider
    race_update_standings();
    ASSERT_EQ(standings[0].slot, 0);
    auto probe = [](float u, float v) { return map_probe(u, v, 32, 3); };
    EXPECT_TRUE(pixel_near(probe(0.25f, 0.25f), {0, 255, 0, 255}, 4));
    EXPECT_TRUE(pixel_near(probe(0.75f, 0.75f), {255, 255, 255, 255}, 4));
    EXPECT_TRUE(pixel_near(probe(0.75f, 0.25f), {64, 64, 64, 255}, 4));
    EXPECT_TRUE(pixel_near(probe(0.25f, 0.75f), {255, 0, 0, 255}, 4));
    EXPECT_TRUE(pixel_near(probe(0.25f + 0.012f, 0.25f), {0, 0, 0, 255}, 4));  // the black rim
    EXPECT_TRUE(pixel_near(probe(0.5f, 0.5f), {0, 0, 255, 255}, 4));            // the map itself
    // A scene left behind with depth and culling on does not hide the map.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // A depth buffer of 0 with GL_LESS lets no fragment pass, so the map can show only if the hud
    // turns the depth test off while it draws. The next check wants the test on again afterwards.
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LESS);
    EXPECT_TRUE(pixel_near(probe(0.5f, 0.5f), {0, 0, 255, 255}, 4));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Without a map texture the riders are not drawn either: the probe on the leader finds the
    // cleared window.
    track_map_texture = 0;
    EXPECT_TRUE(pixel_near(probe(0.25f, 0.25f), {0, 0, 0, 0}, 4));
    track_terrain = nullptr;
}

TEST_F(instruments_window, the_map_arrow_points_the_way_the_rider_travels)
{
    GL_TEST_WINDOW();
    prepare();
    prepare_map();
    bike *b = rider_at(0, {10}, 50, 50);
    race_update_standings();
    auto probe = [](float u, float v) { return map_probe(u, v, 64, 0); };
    for (float yaw : {0.0f, 1.5707963f, 3.1415927f, -1.5707963f, 0.6f}) {
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0, 1, 0, yaw);
        // ODE keeps rotations as rows of four, so r[2] and r[10] are the x and z parts of the
        // frame's z axis. At yaw 0 that axis is (0, 1) and the bike heads along (0, -1), up the
        // map.
        dBodySetRotation(b->bodies[BODY_FRAME], r);
        // The bike rides along minus its frame's z axis.
        float fx = -(float)r[2], fz = -(float)r[10];
        // The velocity is set along the heading, so the arrow must come out the same whichever of
        // the two it is drawn from.
        dBodySetLinearVel(b->bodies[BODY_FRAME], 30 * fx, 0, 30 * fz);
        const float d = 10.0f / 256;  // beyond the tip ahead, on the red tail behind
        EXPECT_TRUE(pixel_near(probe(0.5f + d * fx, 0.5f + d * fz), {0, 0, 255, 255}, 4)) << "ahead, yaw " << yaw;
        EXPECT_TRUE(pixel_near(probe(0.5f - d * fx, 0.5f - d * fz), {255, 0, 0, 255}, 4)) << "behind, yaw " << yaw;
        const float tip = 4.0f / 256;  // the red tip ahead of the rider's dot
        EXPECT_TRUE(pixel_near(probe(0.5f + tip * fx, 0.5f + tip * fz), {255, 0, 0, 255}, 4)) << "tip, yaw " << yaw;
    }
    track_map_texture = 0;
    track_terrain = nullptr;
}

TEST(lean_indicator, turns_red_only_beyond_a_fifth_of_pi)
{
    // pi / 5, or 36 degrees. The limit itself is not yet red, the next float above it is, and a
    // lean to the left counts by its size.
    const float limit = 0.6283185307179586f;
    EXPECT_EQ(hud_lean_colours(limit)[1][0], 0.0f);
    EXPECT_EQ(hud_lean_colours(-limit)[1][0], 0.0f);
    EXPECT_EQ(hud_lean_colours(std::nextafter(limit, 1.0f))[1][0], 1.0f);
    EXPECT_EQ(hud_lean_colours(-0.7f)[1][0], 1.0f);
    EXPECT_EQ(hud_lean_colours(0.0f)[1][3], 0.25f);  // outer alpha
}

TEST_F(instruments_window, the_lean_arc_runs_clockwise_from_its_first_angle)
{
    GL_TEST_WINDOW();
    prepare();
    look_at(-1, 1, -1, 1);
    const float white[4] = {1, 1, 1, 1};
    glDisable(GL_TEXTURE_2D);
    // Moves the arc onto the plane z = -1, where one unit is 32 pixels. The probes lie 17 pixels
    // out both ways, at a radius of about 24 or 0.75, midway between the inner and outer edge.
    glTranslatef(0.0f, 0.0f, -1.0f);
    hud_draw_lean_arc(-1.5707963f, 0.0f, 0.5f, 1.0f, white, white);  // left horizontal up to the top
    EXPECT_TRUE(pixel_near(gl_pixel(32 - 17, 32 + 17), {255, 255, 255, 255}, 4));  // upper left
    EXPECT_TRUE(pixel_near(gl_pixel(32 + 17, 32 + 17), {0, 0, 0, 0}, 4));          // upper right
    EXPECT_TRUE(pixel_near(gl_pixel(32 - 17, 32 - 17), {0, 0, 0, 0}, 4));          // lower left
    EXPECT_TRUE(pixel_near(gl_pixel(32, 32), {0, 0, 0, 0}, 4));                    // inside the inner radius
}

TEST_F(instruments_window, draw_alike_through_the_tinted_program_and_the_fixed_function_pipeline)
{
    GL_TEST_WINDOW();
    prepare();
    prepare_map();
    // Each channel changes in its own way over the texture, so a swapped or dropped one shows up
    // in the comparison. The largest value, 7 * 36 = 252, fits a byte.
    std::vector<unsigned char> ramp;  // colour and alpha across and down
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            for (int c : {x * 36, y * 36, 255 - x * 18, 60 + (x + y) * 13})
                ramp.push_back((unsigned char)c);
    tach_texture = pitboard_texture = track_map_texture = make_texture(8, 8, ramp);
    glBindTexture(GL_TEXTURE_2D, tach_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    bike *b = rider_at(0, {10}, 30, 60);
    b->gear = 4;
    race_update_standings();
    const float s = 0.23340251273656992f, m = 0.46680502547313985f;
    // The whole view, then the tachometer's corner and the map's, close enough to compare their
    // insides.
    const float views[3][4] = {{-1, 1, -1, 1}, {1 - 2 * s, 1, -1, -1 + 2 * s}, {1 - m, 1, 1 - m, 1}};
    int shaders = gl_has_fragment_shader;
    for (auto &v : views) {
        std::vector<unsigned char> drawn[2];
        for (int program = 0; program < 2; program++) {
            // The first pass is forced to the fixed pipeline; the second uses the program only
            // where the context has it. Without shaders both passes are alike and no switch may be
            // counted.
            gl_has_fragment_shader = program && shaders;
            look_at(v[0], v[1], v[2], v[3]);
            int switches = shader_switch_count;
            hud_draw(0);
            EXPECT_EQ(shader_switch_count > switches, program && shaders);
            drawn[program].resize(GL_TEST_SIZE * GL_TEST_SIZE * 4);
            glReadPixels(0, 0, GL_TEST_SIZE, GL_TEST_SIZE, GL_RGBA, GL_UNSIGNED_BYTE, drawn[program].data());
        }
        int worst = 0;
        for (size_t i = 0; i < drawn[0].size(); i++)
            worst = std::max(worst, abs(drawn[0][i] - drawn[1][i]));
        EXPECT_LE(worst, 1) << v[0] << " " << v[2];
    }
    gl_has_fragment_shader = shaders;
    track_map_texture = 0;
    track_terrain = nullptr;
}

// ---- the scene's pixels under the map: masked only where the map alone decides them

// An 8 x 8 map the way the game uploads one (clamped, mipmapped), blue with its border texels
// at border_alpha; depth 3 drops the alpha.
static unsigned map_upload(int depth, int border_alpha)
{
    // The buffer has room for all the mip levels. Only the first is filled in here;
    // image_build_mips works out the smaller ones from it.
    std::vector<unsigned char> chain(image_chain_pixels(8, 8) * depth);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            unsigned char *p = &chain[(size_t)(y * 8 + x) * depth];
            // The middle of the map lies between texels 3 and 4, whose values of 90 and 120
            // average 105, the colour the last pixel check in the loop looks for.
            p[0] = (unsigned char)(x * 30), p[1] = (unsigned char)(y * 30), p[2] = 255;
            if (depth == 4)
                p[3] = (unsigned char)(x == 0 || y == 0 || x == 7 || y == 7 ? border_alpha : 255);
        }
    image_build_mips(chain.data(), 8, 8, depth, 0);
    texture_generation++;  // a new track's textures
    return (unsigned)texture_upload(chain.data(), 8, 8, depth, 0, 0);
}

TEST_F(instruments_window, the_scene_is_masked_only_where_the_map_alone_decides_the_pixels)
{
    GL_TEST_WINDOW();
    prepare();
    prepare_map();
    rider_at(0, {10}, 90, 90);  // its arrow off the map's middle
    race_update_standings();
    screen_width = screen_height = GL_TEST_SIZE;
    const float eye[3] = {0, 0, 0}, ahead[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The mask is allowed only where nothing under the map can show through: a map without alpha
    // or opaque up to its border, and no flare over it. A border alpha of 254 already forbids it.
    struct { int depth, border_alpha, flare_on_map, masks; } cases[] = {
        {4, 255, 0, 1}, {3, 255, 0, 1}, {4, 128, 0, 0}, {4, 254, 0, 0}, {4, 255, 1, 0}};
    for (auto &c : cases) {
        track_map_texture = map_upload(c.depth, c.border_alpha);
        scene_set_projection(GL_TEST_SIZE, GL_TEST_SIZE);
        // The sun straight behind the map's middle, over a white scene far enough for its flare.
        float side = view_half_height * HUD_MAP_SCALE;
        lens_flare sun = {};
        sun.at_infinity = 1;
        // The offsets are in view plane units, with z at -1, so the sun lies behind the map's
        // middle or, with zeros, in the middle of the screen, clear of the map.
        sun.position[0] = c.flare_on_map ? view_half_width - side / 2 : 0.0f;
        sun.position[1] = c.flare_on_map ? view_half_height - side / 2 : 0.0f;
        sun.position[2] = -1.0f;
        growable_array_create(&lens_flares, sizeof(lens_flare));
        growable_array_append(&lens_flares, &sun);
        cfg_lens_flare.current = 1;
        // Draws one frame in the order that matters: the mask before the scene it saves from
        // drawing, then the scene, the flares over it and the hud last. Apart from the mask flag,
        // both calls must set the same state, or the comparison would mean nothing.
        auto frame = [&](int mask, int *masked, float *flare) {
            scene_set_projection(GL_TEST_SIZE, GL_TEST_SIZE);
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
            glClearColor(0, 0, 0, 0);
            glClearDepth(1.0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glDepthFunc(GL_LEQUAL);
            hud_mask_frame = mask;
            *masked = hud_mask_scene(eye, ahead);
            hud_mask_frame = 0;
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_BLEND);
            glColor4f(1, 1, 1, 1);
            // At distance z the view reaches z * view_half_width to each side; the quad goes twice
            // as far and so covers every pixel.
            float z = 4000.0f, w = 2 * z * view_half_width, h = 2 * z * view_half_height;
            glBegin(GL_QUADS);
            glVertex3f(-w, -h, -z), glVertex3f(w, -h, -z), glVertex3f(w, h, -z), glVertex3f(-w, h, -z);
            glEnd();
            // From here on the depth the mask left must not hold anything back: the flares and the
            // map are drawn over the masked pixels too.
            glDepthFunc(GL_ALWAYS);
            scene_draw_lens_flares(eye, ahead);
            *flare = ((lens_flare *)lens_flares.data)->visibility;
            hud_draw(0);
            std::vector<unsigned char> rgba(GL_TEST_SIZE * GL_TEST_SIZE * 4);
            glReadPixels(0, 0, GL_TEST_SIZE, GL_TEST_SIZE, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            return rgba;
        };
        int masked = 0, unmasked = 0;
        float flare = 0, unmasked_flare = 0;
        auto plain = frame(0, &unmasked, &unmasked_flare);
        auto with_mask = frame(1, &masked, &flare);
        EXPECT_EQ(unmasked, 0);
        EXPECT_EQ(masked > 0, c.masks != 0) << c.depth << " " << c.border_alpha << " " << c.flare_on_map;
        // The flare's visibility must be exactly the same with the mask, which may change neither
        // how much of the sun counts as seen nor, in the next check, a single byte of the picture.
        EXPECT_EQ(flare, unmasked_flare) << c.flare_on_map;
        EXPECT_TRUE(plain == with_mask) << c.depth << " " << c.border_alpha << " " << c.flare_on_map;
        // The map shows over the white scene at its middle either way.
        EXPECT_TRUE(pixel_near(gl_pixel(GL_TEST_SIZE - 8, GL_TEST_SIZE - 8), {105, 105, 255, 255}, 40));
        growable_array_free(&lens_flares);
    }
    hud_rect r;
    ASSERT_TRUE(hud_map_pixels(GL_TEST_SIZE, GL_TEST_SIZE, &r));
    // With the map's side of about 0.4668 the edge falls at 49.06 pixels. Pixel 49 is only partly
    // under the map and still shows some scene, so the rectangle starts at 50.
    float edge = GL_TEST_SIZE * (1.0f - 0.5f * HUD_MAP_SCALE);  // the map's edge, between pixels
    EXPECT_EQ(r.x0, (int)ceilf(edge));
    EXPECT_EQ(r.y0, (int)ceilf(edge));
    cfg_lens_flare.current = 0;
    track_map_texture = 0;
    track_terrain = nullptr;
}
