// tests/ai/ai_pick_test.cpp
#include "ai/ai_helpers.h"
#include "ai/ai_pick.h"
#include "ai/ai_tick.h"
#include "ai/line_stats.h"
#include "bike/personality.h"
#include "race/race_progress.h"
#include "tests/ai/ai_fixture.h"

TEST(personalities, table_lookup_and_style_by_lead)
{
    EXPECT_STREQ(personalities[0].name, "empty");
    EXPECT_EQ(personality_find("rook"), 3);
    EXPECT_EQ(personality_find("tester"), PERSONALITY_TESTER);
    EXPECT_EQ(personality_find("nobody"), 1);
    EXPECT_EQ(personality_find("empty"), 1);  // row 0 is never asked for
    EXPECT_FLOAT_EQ(personality_of(3)->reaction_max, 0.1f);
    struct {
        int row;
        float lead_seconds;
        int style;
    } cases[] = {
        {1, 0.5f, 0}, {1, 3.0f, 0}, {2, 5.0f, 2}, {2, 12.0f, 1},
        {3, 0.0f, 1}, {3, 11.0f, 0}, {4, 50.0f, COST_STYLE_TESTER},
    };
    for (const auto &c : cases)
        EXPECT_EQ(personality_style(c.row, (int)(c.lead_seconds * 128.0f)), c.style)
            << c.row << " " << c.lead_seconds;
}

struct ai_pick : bare_world {
    void SetUp() override
    {
        bare_world::SetUp();
        lap_of_gates(2, 2);
        race_tick = 0;
        race_start_tick = 0;
        standings_count = 0;
    }
    void TearDown() override
    {
        race_tick = 0;
        standings_count = 0;
        bare_world::TearDown();
    }
    // Three lines of segment v side by side, 20 points along -z.
    void three_lines(int v, float z0)
    {
        line_slot *s = line_segment_slots(v);
        for (int k = 0; k < 3; k++) {
            line_put(&s[k], 6.0f * (float)k, z0, 0.0f, -5.0f, 20);
            line_stats(&s[k], 6, 0, 300 + 10 * k);
        }
    }
};

TEST_F(ai_pick, the_leader_is_ahead_by_the_ticks_of_the_second_riders_last_crossing)
{
    bike *a = add_bike(0.0f, 0.0f), *b = add_bike(5.0f, 0.0f);
    for (int n = 0; n < 3; n++) {
        bike_set_gate_tick(a, n, 1000 + 500 * n);
        bike_set_gate_tick(b, n, 1100 + 600 * n);
    }
    bike_set_gate_tick(a, 3, 2600);
    standings[0] = {a->slot, 4, 2600};
    standings[1] = {b->slot, 3, 2300};
    standings_count = 2;
    EXPECT_EQ(ai_lead_ticks(a), 2300 - 2000);
    EXPECT_EQ(ai_lead_ticks(b), 0);  // not in the lead
    standings_count = 1;
    EXPECT_EQ(ai_lead_ticks(a), 0);
}

TEST_F(ai_pick, start_scores_lie_close_together_and_the_best_chain_counts_from_forty_seconds)
{
    for (int v = 0; v < 4; v++)
        three_lines(v, -100.0f * (float)v);
    float score[LINE_SLOTS];
    ai_line_scores(score, 0, 0);
    for (int k = 0; k < 3; k++) {
        EXPECT_GE(score[k], 0.8f);
        EXPECT_LE(score[k], 1.0f);
    }
    // Segment 1's chain: make line 2 the chosen one.
    best_line_chain(0)[1] = line_segment_slots(1)[2].line_id;
    struct {
        float seconds;
        int lifted;
    } cases[] = {{30.0f, 0}, {40.0f, 0}, {60.0f, 1}, {200.0f, 1}};
    race_tick = 0;
    ai_line_scores(score, 1, 0);
    float plain = score[2];
    ASSERT_LT(plain, 1.0f);
    for (const auto &c : cases) {
        race_tick = (int)(c.seconds * 128.0f);
        ai_line_scores(score, 1, 0);
        if (c.lifted)
            EXPECT_FLOAT_EQ(score[2], 1.0f) << c.seconds;
        else
            EXPECT_FLOAT_EQ(score[2], plain) << c.seconds;
    }
}

TEST_F(ai_pick, riders_reaching_a_segment_together_spread_over_its_lines)
{
    for (int v = 0; v < 4; v++)
        three_lines(v, -100.0f * (float)v);
    // Line 1 ends within 3 ft of line 0: picking one discounts both.
    line_slot *s = line_segment_slots(1);
    s[1].points[19].x = s[0].points[19].x + 2.0f;
    race_tick = 100 * 128;
    bike *first = add_bike(0.0f, -100.0f), *second = add_bike(0.0f, -100.0f);
    for (bike *b : {first, second}) {
        b->personality = 1;
        b->ai_segment = 1;
        // Coming straight down between lines 0 and 1: both match a little, line 2 not at all.
        for (int i = 0; i < 3; i++) {
            line_point p = {3.0f, 0.0f, -85.0f - 5.0f * (float)i, 30.0f, 0.0f};
            growable_array_append(&b->followed_path, &p);
        }
        b->followed_point = 3;
    }
    int p1 = ai_pick_line(first);
    EXPECT_EQ(p1, 0);
    EXPECT_EQ(s[0].tick_last_picked, race_tick);
    EXPECT_EQ(s[1].tick_last_picked, race_tick);
    EXPECT_EQ(first->ai_segment, 2);
    EXPECT_EQ(first->picked_lines[1], s[0].line_id);
    race_tick += 128;  // a second later
    int p2 = ai_pick_line(second);
    EXPECT_EQ(p2, 2);
    race_tick += 3 * 128;  // the discount is over
    second->followed_path.count = 0;
    second->ai_segment = 1;
    EXPECT_EQ(ai_pick_line(second), 0);
}

// On the grid every rider takes the line from its own gate. Three lines from gates 4.5 ft
// apart end together in the first turn, and a fourth starts 20 ft off: had picking a line
// discounted the lines ending with it, a neighbour would have taken the far line and crossed
// in front of the gates.
TEST_F(ai_pick, riders_on_the_grid_take_the_lines_of_their_own_gates)
{
    line_slot *s = line_segment_slots(0);
    for (int k = 0; k < 3; k++) {
        line_put(&s[k], 4.5f * (float)k, 0.0f, 0.0f, -5.0f, 20);
        s[k].points[19].x = 4.5f;
        line_stats(&s[k], 6, 0, 300);
    }
    line_put(&s[3], 24.5f, 0.0f, 0.0f, -5.0f, 20);
    line_stats(&s[3], 6, 0, 300);
    for (int k = 0; k < 3; k++) {
        bike *b = add_bike(4.5f * (float)k, 0.0f);
        b->personality = 1;
        EXPECT_EQ(ai_pick_line(b), k);
    }
}

TEST_F(ai_pick, the_first_pick_fills_the_path_and_sets_the_aim_beyond_ten_feet)
{
    three_lines(0, 0.0f);
    bike *b = add_bike(6.0f, 3.0f);
    b->personality = 1;
    EXPECT_EQ(ai_pick_line(b), 1);  // the nearest start
    EXPECT_EQ(ai_path_length(b), 5 + 20);
    EXPECT_EQ(b->ai_progress_tick, 3840);
    const line_point *aim = ai_path_point(b, b->followed_point);
    EXPECT_GT(std::fabs(aim->z), 10.0f);
    EXPECT_LE(std::fabs(ai_path_point(b, b->followed_point - 1)->z), 10.0f);
}

TEST_F(ai_pick, a_second_line_is_joined_on_smoothly)
{
    three_lines(0, 0.0f);
    three_lines(1, -100.0f);
    bike *b = add_bike(0.0f, 3.0f);
    b->personality = 1;
    ai_pick_line(b);
    b->followed_point = 20;
    int before = ai_path_length(b);
    // Only a line 12 ft to the side: the join bends over the last five points.
    line_slot *s = line_segment_slots(1);
    line_slot_clear(&s[0]);
    line_slot_clear(&s[1]);
    EXPECT_EQ(ai_pick_line(b), 2);
    ASSERT_EQ(ai_path_length(b), before + 20);
    for (int j = before - 5; j < before; j++) {
        const line_point *p = ai_path_point(b, j);
        EXPECT_GE(p->x, -0.01f) << j;
        EXPECT_LE(p->x, 12.01f) << j;
    }
    EXPECT_GT(ai_path_point(b, before - 1)->x, ai_path_point(b, before - 4)->x);
}

TEST_F(ai_pick, a_rider_put_back_takes_the_line_through_where_it_stands)
{
    // Line 0 starts 60 ft behind the rider and runs through its place; line 1 starts 20 ft
    // off and passes 15 ft aside. At the race's start the nearest start decides; a rider put
    // back at a gate (crossings made, no path) stands far from every start and takes the line
    // that passes where it stands, whatever line failed it before; so does a rider put back
    // after the drop on its way to the first gate.
    struct { int crossings, start_tick, pick; } cases[] = {{0, 2000, 1}, {1, 0, 0}, {0, 0, 0}};
    for (auto &c : cases) {
        race_start_tick = c.start_tick;
        line_slot *s = line_segment_slots(1);
        line_put(&s[0], 0.0f, 0.0f, 0.0f, -5.0f, 30);
        line_put(&s[1], 15.0f, -47.0f, 0.0f, -5.0f, 30);
        line_stats(&s[0], 6, 0, 300);
        line_stats(&s[1], 6, 0, 300);
        bike *b = add_bike(0.0f, -60.0f);
        b->personality = 1;
        b->ai_segment = 1;
        for (int n = 0; n < c.crossings; n++)
            bike_set_gate_tick(b, n, 100 * (n + 1));
        b->gate_count = c.crossings;
        race_tick = 1000;
        EXPECT_EQ(ai_pick_line(b), c.pick) << c.crossings << " " << c.start_tick;
        if (c.pick == 0) {  // joined where it stands, not at the line's start 60 ft back
            EXPECT_LE(std::fabs(ai_path_point(b, b->followed_point)->z + 60.0f), 10.0f);
        }
        lines_forget_picks();
    }
}

TEST_F(ai_pick, no_auto_pilot_for_personality_zero_and_a_stop_without_a_path)
{
    bike *b = add_bike(0.0f, 0.0f);
    b->throttle = 0.7f;
    ai_tick(b);
    EXPECT_EQ(b->throttle, 0.7f);  // a human rider's controls stay
    b->personality = 1;
    ai_tick(b);  // no lines anywhere
    EXPECT_EQ(b->throttle, 0.0f);
    EXPECT_EQ(b->front_brake, 1.0f);
    EXPECT_EQ(b->rear_brake, 1.0f);
    EXPECT_EQ(b->dab, 1.0f);
}

TEST_F(ai_pick, the_start_routine_revs_waits_and_launches_after_the_reaction)
{
    bike *b = add_bike(0.0f, 0.0f);
    b->personality = 3;  // rook: 0 to 0.1 s
    b->info.gear_ratios[1] = 1.0f;
    race_prestart_ticks = 640;
    race_start_tick = 800;
    int revving = 0, silent_after_prestart = 0;
    float launch = -1.0f;
    for (race_tick = 0; race_tick < 800 + 640; race_tick++) {
        int busy = ai_start_procedure(b);
        if (race_tick < 640)
            revving += b->throttle > 0.0f;
        if (race_tick >= 640 && race_tick < 640 + 16)
            silent_after_prestart += b->throttle == 0.0f;
        if (launch < 0.0f && b->clutch > 0.0f)
            launch = (float)race_tick / 128.0f;
        if (race_tick < 800) {
            ASSERT_EQ(b->front_brake, 1.0f) << race_tick;
        }
        if (!busy) {
            EXPECT_GE((float)race_tick / 128.0f, launch + 2.0f - 1.0f / 64.0f);
            break;
        }
    }
    EXPECT_GT(revving, 0);
    EXPECT_LT(revving, 640);
    EXPECT_EQ(silent_after_prestart, 16);  // at least 0.125 s of silence
    EXPECT_GE(launch, 800.0f / 128.0f);
    EXPECT_LE(launch, 800.0f / 128.0f + 0.1f + 1.0f / 64.0f);
    race_start_tick = 0;
}
