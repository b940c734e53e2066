// tests/race/race_reset_test.cpp: the roster, the starting grid and the reset on "testfield".
#include "race_world.h"
#include "race/race_progress.h"
#include "race/robot_roster.h"
#include "bike/collide.h"
#include "core/stream.h"
#include "tests/test_env.h"
#include "track/timing_gates.h"
#include <cmath>
#include <cstring>
#include <set>
#include <string>

// Fills the start gates by hand, so the grid rule is checked without a loaded race: first with
// eight gates, then with none.
TEST(race_grid, rows_behind_the_starting_gates_along_each_gates_heading)
{
    start_gate_count = 8;
    // Each gate gets its own angle, so a place worked out from a neighbouring gate fails on its
    // heading too, not only on its position.
    for (int g = 0; g < 8; g++) {
        start_gate_position[g][0] = 100.0f + 4.0f * (float)g;
        start_gate_position[g][1] = 3.0f;
        start_gate_position[g][2] = 200.0f;
        start_gate_angle[g] = 0.5f + 0.1f * (float)g;
    }
    // With 8 gates, place p stands at gate p % 8 in row p / 8, each row 10 further back than the
    // one before: place 39 is gate 7, row 4, so 0.625 + 4 * 10 = 40.625.
    struct { int p, gate; float back; } cases[] = {{0, 0, 0.625f}, {1, 1, 0.625f}, {9, 1, 10.625f}, {39, 7, 40.625f}};
    for (auto &c : cases) {
        float x, z, h;
        race_grid_place(c.p, &x, &z, &h);
        float theta = start_gate_angle[c.gate];
        EXPECT_FLOAT_EQ(h, theta) << c.p;
        // Straight back from a gate is (sin, cos) of its angle in x and z, so at angle 0 the rows
        // stretch towards larger z.
        EXPECT_NEAR(x, start_gate_position[c.gate][0] + c.back * std::sin(theta), 1e-4f) << c.p;
        EXPECT_NEAR(z, start_gate_position[c.gate][2] + c.back * std::cos(theta), 1e-4f) << c.p;
    }
    // Without gates the places are counted from the middle of the field: 512 / 2 = 256, with place
    // 3 standing 15 to the side and facing heading 0.
    start_gate_count = 0;
    // The terrain is shared with later tests, so its size is put back at the end; the EXPECT
    // checks in between do not leave the test early, so that line is reached even when one fails.
    float saved = track_terrain->field_size;
    track_terrain->field_size = 512.0f;
    float x, z, h;
    race_grid_place(3, &x, &z, &h);
    EXPECT_FLOAT_EQ(x, 256.0f + 15.0f);
    EXPECT_FLOAT_EQ(z, 256.0f);
    EXPECT_FLOAT_EQ(h, 0.0f);
    track_terrain->field_size = saved;
}

TEST(robot_roster, rows_numbers_and_a_deterministic_shuffle_that_moves_every_row)
{
    for (int i = 0; i < ROBOT_ROSTER_ROWS; i++)
        EXPECT_EQ(std::string(robot_roster[i].number), std::to_string(20 + i));
    // Numbers start at 20, so row 22 is the rider with number 42.
    EXPECT_STREQ(robot_roster[22].personality, "finch");
    EXPECT_STREQ(robot_roster[22].model, "crf250");  // rows 40-44 of the table
    EXPECT_STREQ(robot_roster[3].bike_skin, "@kx125-alt1.png");
    EXPECT_STREQ(robot_roster[61].wheel_skin, "@wheels-alt2.png");
    EXPECT_EQ(robot_roster[0].bike_skin, nullptr);
    int a[ROBOT_ROSTER_ROWS], b[ROBOT_ROSTER_ROWS], c[ROBOT_ROSTER_ROWS];
    robot_roster_shuffle(a, 1234);
    robot_roster_shuffle(b, 1234);
    robot_roster_shuffle(c, 1235);
    EXPECT_EQ(memcmp(a, b, sizeof a), 0);
    EXPECT_NE(memcmp(a, c, sizeof a), 0);
    // A set as large as the roster means that no row was drawn twice.
    std::set<int> seen;
    for (int i = 0; i < ROBOT_ROSTER_ROWS; i++) {
        EXPECT_NE(a[i], i);
        seen.insert(a[i]);
    }
    EXPECT_EQ(seen.size(), (size_t)ROBOT_ROSTER_ROWS);
    // Only some bare names gain a year; a name that already has one must come through unchanged.
    EXPECT_STREQ(race_renamed_model("kx250f"), "kx250f(2008)");
    EXPECT_STREQ(race_renamed_model("kx250f(2009)"), "kx250f(2009)");
    EXPECT_STREQ(race_renamed_model("yz125"), "yz125");
}

struct race_reset_test : race_world {};

static int bikes_in_race(void)
{
    int n = 0;
    for (int s = 0; s < MAX_RIDERS; s++)
        n += bike_slots[s] != nullptr;
    return n;
}

TEST_F(race_reset_test, only_the_first_human_stays_and_an_empty_line_up_gets_one_computer_rider)
{
    int *lineup = lineup_of({});
    // Neither human is in slot 0, so this also shows that the one who stays keeps its slot and
    // that the view goes there.
    lineup[3] = lineup[7] = SLOT_HUMAN;
    ASSERT_NE(race_reset(lineup, 0, 0, 0, 3, 0), 0);
    EXPECT_EQ(bikes_in_race(), 1);
    ASSERT_NE(bike_slots[3], nullptr);
    EXPECT_EQ(slot_control[3], CONTROL_LOCAL);
    EXPECT_EQ(bike_slots[7], nullptr);
    EXPECT_EQ(viewed_slot, 3);
    EXPECT_EQ(race_last_lap, 3);
    EXPECT_EQ(race_halfway_lap, 2);

    // This reset follows a race with a rider in slot 3; a count of one shows that the earlier bike
    // is gone.
    ASSERT_NE(race_reset(lineup_of({}), 0, 0, 0, 3, 0), 0);
    EXPECT_EQ(bikes_in_race(), 1);
    ASSERT_NE(bike_slots[0], nullptr);
    EXPECT_EQ(slot_control[0], CONTROL_ROBOT);
    EXPECT_NE(bike_slots[0]->personality, 0);
}

TEST_F(race_reset_test, numbered_and_two_stroke_robots_whatever_the_shuffle)
{
    // The shuffle depends on the tick at which the reset is called, so two ticks try the requests
    // against two different orders.
    for (int tick : {0, 4321}) {
        race_tick = tick;
        ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT_NUMBER + 42, SLOT_ROBOT_2STROKE, SLOT_ROBOT_4STROKE}),
                             0, 0, 0, 1, 0), 0);
        EXPECT_STREQ(bike_get_number(bike_slots[0]), "42");
        // The roster row says only "crf250"; the year is added on the way to the bike.
        EXPECT_STREQ(bike_get_model_name(bike_slots[0]), "crf250(2008)");
        EXPECT_NE(strstr(bike_get_model_name(bike_slots[1]), "125"), nullptr);
        EXPECT_NE(strstr(bike_get_model_name(bike_slots[2]), "250"), nullptr);
        for (int s = 0; s < 3; s++)
            EXPECT_EQ(slot_control[s], CONTROL_ROBOT);
    }
}

TEST_F(race_reset_test, same_race_tick_gives_the_same_roster_and_gate_drop)
{
    std::string riders[2];
    int start[2];
    for (int run = 0; run < 2; run++) {
        // Set before each run, because the reset draws from the tick it finds and the first run
        // may have left another.
        race_tick = 777;
        ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT, SLOT_ROBOT, SLOT_ROBOT, SLOT_ROBOT}), 0, 0, 0, 1, 0), 0);
        for (int s = 0; s < 4; s++)
            riders[run] += std::string(bike_get_number(bike_slots[s])) + " ";
        start[run] = race_start_tick;
        // At 128 ticks a second the gates drop from 13 s up to, but not including, 15 s: ticks
        // 1664 to 1919.
        EXPECT_GE(race_start_tick, 13 * 128);
        EXPECT_LT(race_start_tick, 15 * 128);
    }
    EXPECT_EQ(riders[0], riders[1]);
    EXPECT_EQ(start[0], start[1]);
}

TEST_F(race_reset_test, bikes_stand_just_clear_of_the_ground_on_the_grid)
{
    ASSERT_NE(race_reset(lineup_of({SLOT_HUMAN, SLOT_ROBOT, SLOT_ROBOT, SLOT_ROBOT, SLOT_ROBOT}), 0, 0, 0, 1, 0), 0);
    ASSERT_GT(start_gate_count, 0);
    for (int s = 0; s < 5; s++) {
        bike *b = bike_slots[s];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(bike_collide_terrain(b), 0) << s;
        // One step down must touch the ground, so the bike stands less than a step above it; the
        // step is undone before the position is compared.
        bike_translate(b, 0.0f, -GROUND_STEP, 0.0f);
        EXPECT_EQ(bike_collide_terrain(b), 1) << s;
        bike_translate(b, 0.0f, GROUND_STEP, 0.0f);
        dJointGroupEmpty(contact_group);
        float x, z, h;
        race_grid_place(s, &x, &z, &h);
        vec3 p = body_position(b->bodies[BODY_FRAME]);
        vec3 rest = v3(b->info.frame_centre);
        // The body's position is the frame's centre, not the grid place, so the centre's offset is
        // turned by the heading first: at a quarter turn an offset of (0, 1) in x and z becomes
        // (1, 0).
        float rx = rest.x * std::cos(h) + rest.z * std::sin(h);
        float rz = -rest.x * std::sin(h) + rest.z * std::cos(h);
        EXPECT_NEAR(p.x, x + rx, 1e-3f) << s;
        EXPECT_NEAR(p.z, z + rz, 1e-3f) << s;
    }
    EXPECT_EQ(slot_control[0], CONTROL_LOCAL);
    EXPECT_FLOAT_EQ(start_position[0], (float)dBodyGetPosition(bike_slots[0]->bodies[BODY_FRAME])[0]);
    for (int g = 0; g < start_gate_count; g++)
        EXPECT_FLOAT_EQ(start_gate_lift[g], 1.0f);
}

TEST_F(race_reset_test, time_trial_starts_alone_one_crossing_before_the_first_lap_ends)
{
    // A null line-up, unlike an empty one, asks for a time trial.
    ASSERT_NE(race_reset(nullptr, 0, 0, 0, 1, 0), 0);
    EXPECT_EQ(time_trial, 1);
    EXPECT_EQ(race_tick, 38400);
    EXPECT_EQ(bikes_in_race(), 1);
    ASSERT_NE(bike_slots[0], nullptr);
    EXPECT_EQ(slot_control[0], CONTROL_LOCAL);
    // If the first lap had 4 gates, the count would start at 2: one crossing makes it 3, and the
    // next makes it 4 and ends the run-up.
    EXPECT_EQ(bike_gate_count(bike_slots[0]), first_lap_gates - 2);
}

// A look the data do not have is drawn with the model's default and logs a miss.
TEST(robot_roster, every_look_it_names_is_in_the_game_data)
{
    test_use_game_data();
    std::set<std::string> looks;
    for (const robot_entry &row : robot_roster)
        for (const char *skin : {row.gear_skin, row.helmet_skin, row.bike_skin, row.wheel_skin})
            if (skin)
                looks.insert(skin);
    // Keeps the loop below from passing on an empty or nearly empty set.
    EXPECT_GE(looks.size(), 14u);
    for (const std::string &name : looks) {
        stream *s = stream_open(name.c_str(), "rb");
        // A missing look does not stop the test, so one run names them all; hence the check before
        // closing.
        EXPECT_NE(s, nullptr) << name;
        if (s)
            stream_close(s);
    }
}
