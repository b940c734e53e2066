// tests/frontend/instruments_test.cpp: the pitboard, lapping band and start text from riders
// made of their crossings, and the tachometer, gear and track map read back from a window.
#include <cmath>
#include "../race/race_fixture.h"
#include "../gfx/gl_fixture.h"
#include "frontend/instruments.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/riding_aids.h"
#include "frontend/startup.h"
#include "bike/physics_world.h"
#include "race/series.h"
#include "terrain/terrain.h"
#include "track/track.h"
#include <gtest/gtest.h>
#include <string>

static hud_pitboard board;

TEST(pitboard, a_lone_rider_sees_a_zero_gap_and_no_lap_times_after_the_first_lap)
{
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
    hud_pitboard_fill(0, &board);
    EXPECT_STREQ(board.gap, "+2.0 ");
    hud_pitboard_fill(1, &board);
    EXPECT_STREQ(board.gap, "-2.0 ");
    EXPECT_STREQ(board.plate, "L2 P2");
    hud_pitboard_fill(2, &board);
    EXPECT_STREQ(board.gap, "-2.0 ");
    EXPECT_EQ(hud_position(7), 3);  // not in the standings: the count
}

TEST(pitboard, lap_one_never_counts_and_the_earlier_of_equal_laps_stays_best)
{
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
    last_lap_ticks = secs(61.25);
    best_lap_ticks = secs(60.5);
    hud_pitboard_fill(0, &board);
    time_trial = 0;
    EXPECT_STREQ(board.plate, "P1");
    EXPECT_STREQ(board.last, "Last - 1:01.2 ");
    EXPECT_STREQ(board.best, "Best - 1:00.5");
}

TEST(lapping_band, names_a_rider_a_lap_ahead_passing_the_same_gate_within_three_seconds)
{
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
    series_list = &s;
    series_count = 1;
    series_active = 0;
    series_event_active = 0;
    race_tick = 128;
    race_time_limit = 1280;
    char lines[2][HUD_TEXT_LENGTH];
    ASSERT_EQ(hud_start_lines(lines), 1);
    EXPECT_STREQ(lines[0], "Round 3");
    series_active = -1;
}

// ---- drawing, read back through a frustum zoomed onto one region of the view

static unsigned make_texture(int width, int height, const std::vector<unsigned char> &rgba)
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return t;
}

static std::vector<int> cell_colour(int g) { return {g * 28, 255 - g * 28, 128, 255}; }

// The window shows the view plane (z = -1) from x0 to x1 and y0 to y1.
static void look_at(float x0, float x1, float y0, float y1)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(0.5 * x0, 0.5 * x1, 0.5 * y0, 0.5 * y1, 0.5, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

static bike *rider_at(int slot, const std::vector<double> &crossings, float x, float z)
{
    bike *b = fixture_rider(slot, crossings, "9");
    b->bodies[BODY_FRAME] = dBodyCreate(physics_world);
    dBodySetPosition(b->bodies[BODY_FRAME], x, 3.0, z);
    return b;
}

struct instruments_window : ::testing::Test {
    void prepare()
    {
        dInitODE();
        physics_world = dWorldCreate();
        fixture_four_gate_lap();
        race_tick = 10 * 128;  // past the start text
        view_half_width = view_half_height = 1.0f;
        cfg_lean_indicator.current = 0;
        std::vector<unsigned char> cells;
        for (int i = 0; i < 9; i++)
            for (int c : cell_colour(i))
                cells.push_back((unsigned char)c);
        tach_texture = make_texture(1, 1, {0, 0, 0, 255});
        pitboard_texture = make_texture(1, 1, {255, 255, 255, 255});
        shifter_texture = make_texture(3, 3, cells);
    }
    // A blue map of a 100 ft field.
    void prepare_map(void)
    {
        static terrain field = {};
        field.field_size = 100.0f;
        track_terrain = &field;
        track_map_texture = make_texture(1, 1, {0, 0, 255, 255});
    }
    // The pixel at map point (u, v), which lies at (1 - s + s u, 1 - s v) of the view plane,
    // through a window zoom times narrower than the map.
    static std::vector<int> map_probe(float u, float v, float zoom, int slot)
    {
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
        float a = degrees * 3.14159265f / 180.0f;
        return gl_pixel((int)((0.5f * sinf(a) + 1.0f) * 32.0f), (int)((0.5f * cosf(a) + 1.0f) * 32.0f));
    };
    struct { float rpm; int gear; } cases[] = {{0, 0}, {8000, 2}, {16000, 4}};
    for (auto &c : cases) {
        b->engine_speed = c.rpm / 9.549296585513721;
        b->gear = c.gear;
        look_at(1 - 2 * s, 1, -1, -1 + 2 * s);
        hud_draw(0);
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
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LESS);
    EXPECT_TRUE(pixel_near(probe(0.5f, 0.5f), {0, 0, 255, 255}, 4));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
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
        dBodySetRotation(b->bodies[BODY_FRAME], r);
        // The bike rides along minus its frame's z axis.
        float fx = -(float)r[2], fz = -(float)r[10];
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
    glTranslatef(0.0f, 0.0f, -1.0f);
    hud_draw_lean_arc(-1.5707963f, 0.0f, 0.5f, 1.0f, white, white);  // left horizontal up to the top
    EXPECT_TRUE(pixel_near(gl_pixel(32 - 17, 32 + 17), {255, 255, 255, 255}, 4));  // upper left
    EXPECT_TRUE(pixel_near(gl_pixel(32 + 17, 32 + 17), {0, 0, 0, 0}, 4));          // upper right
    EXPECT_TRUE(pixel_near(gl_pixel(32 - 17, 32 - 17), {0, 0, 0, 0}, 4));          // lower left
    EXPECT_TRUE(pixel_near(gl_pixel(32, 32), {0, 0, 0, 0}, 4));                    // inside the inner radius
}
