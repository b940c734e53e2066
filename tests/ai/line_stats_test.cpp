// tests/ai/line_stats_test.cpp
#include "ai/line_stats.h"
#include "tests/ai/ai_fixture.h"

// Hand-picked numbers are run through the arithmetic that ranks racing lines, and through the
// choices built on it. Expected time decides which line a full segment gives up, while cost
// depends on the style of the rider choosing. The geometry helpers are checked on points simple
// enough to solve by eye. Pruning needs the real table, so its test builds a lap first, while the
// others use slots of their own.
TEST(line_stats, expected_time_of_tried_untried_and_empty_lines)
{
    struct {
        // Once a line has completions, their mean replaces the recorded time: 4000 / 4 is 1000
        // whatever the 800 says. An empty slot goes through the untried formula, so its 1000000
        // becomes 1250000.
        int completions, crashes, sum_total, recorded_total, expected;
    } cases[] = {
        {0, 1, 0, 800, 1640},         // untried, one crash: 800 x 5/4 + 640
        {0, 0, 0, 800, 1000},
        {4, 0, 4000, 800, 1000},
        {3, 1, 3000, 800, 1000 + 160},  // 640 x 1 / 4
        {0, 0, 0, LINE_EMPTY_TIME, 1250000},
    };
    for (const auto &c : cases) {
        line_slot s = {};
        line_slot_clear(&s);
        s.completions = c.completions;
        s.crashes = c.crashes;
        s.sum_total_time = c.sum_total;
        s.recorded_total_time = c.recorded_total;
        EXPECT_EQ(line_slot_expected_time(&s), c.expected) << c.completions << " " << c.crashes;
    }
}

TEST(line_stats, cost_by_style)
{
    struct {
        // Style 1 adds 640 x 8 / 28 = 182.9, cut to 182. The tester style prefers the unknown: an
        // unridden line is free, and the cost then grows by 1000 per bit of completions plus four
        // times crashes, from 5000 at one bit to 7000 at three.
        int completions, crashes, style, cost;
    } cases[] = {
        {5, 0, 0, 300},                 // mean 300 ticks to the middle
        {4, 0, 0, LINE_COST_UNUSABLE},  // styles 0 and 1 need five rides
        {4, 0, 1, LINE_COST_UNUSABLE},
        {1, 0, 2, 300},
        {0, 0, 2, LINE_COST_UNUSABLE},
        {6, 2, 0, 300 + 160},           // ratio 1/4 of 640
        {6, 2, 1, 300 + 182},           // ratio 8/28
        {6, 2, 2, 300 + 640},           // ratio x 4 capped at 1
        {0, 0, COST_STYLE_TESTER, 0},
        {1, 0, COST_STYLE_TESTER, 5000},  // bit length 1
        {3, 1, COST_STYLE_TESTER, 7000},  // 3 + 4 = 7: bit length 3
        {1, 6, COST_STYLE_TESTER, 100000},  // mostly crashes
    };
    for (const auto &c : cases) {
        line_slot s = {};
        line_slot_clear(&s);
        line_stats(&s, c.completions, c.crashes, 300);
        EXPECT_EQ(line_slot_cost(&s, c.style), c.cost)
            << c.completions << " " << c.crashes << " style " << c.style;
    }
}

static void empty_slots(line_slot *slots)
{
    for (int i = 0; i < LINE_SLOTS; i++) {
        // line_slot_clear acts on the points pointer it finds, and a slot on the stack starts with
        // a stray one, so it is nulled first.
        slots[i].points = nullptr;
        line_slot_clear(&slots[i]);
    }
}

TEST(line_stats, a_line_starting_apart_is_given_up_later)
{
    line_slot slots[LINE_SLOTS];
    empty_slots(slots);
    // Two lines 1.5 ft apart keep their times; the lone one counts three quarters.
    line_put(&slots[0], 0.0f, 0.0f, 0.0f, -5.0f, 3);
    line_put(&slots[1], 1.5f, 0.0f, 0.0f, -5.0f, 3);
    line_put(&slots[2], 30.0f, 0.0f, 0.0f, -5.0f, 3);
    slots[0].recorded_total_time = 1000;  // 1250
    slots[1].recorded_total_time = 900;   // 1125
    slots[2].recorded_total_time = 1200;  // 1500 x 3/4 = 1125
    // The largest adjusted time goes: 1250 against 1125 and 1125, although slot 2 has the slowest
    // recorded time.
    EXPECT_EQ(line_slot_worst(slots), 0);
    slots[2].recorded_total_time = 1400;  // 1750 x 3/4 = 1312
    EXPECT_EQ(line_slot_worst(slots), 2);
    for (auto &s : slots)
        line_slot_clear(&s);
    // Clearing releases the points and also sets up the last case: with no filled slot the answer
    // is -1.
    EXPECT_EQ(line_slot_worst(slots), -1);
}

TEST(line_stats, lines_that_prove_themselves_are_kept_while_few_are_tested)
{
    line_slot slots[LINE_SLOTS];
    empty_slots(slots);
    line_put(&slots[0], 0.0f, 0.0f, 0.0f, -5.0f, 3);
    line_put(&slots[1], 0.5f, 0.0f, 0.0f, -5.0f, 3);
    // The mean total here is 4000 against an expected 125 for slot 1, yet the untested line is the
    // one given up.
    line_stats(&slots[0], 3, 0, 2000);  // slow but tested
    slots[1].recorded_total_time = 100;
    EXPECT_EQ(line_slot_worst(slots), 1);
    for (auto &s : slots)
        line_slot_clear(&s);
}

TEST(line_stats, circle_centre_and_straddling)
{
    // Seen from above, these are (1, 0), (0, 1) and (-1, 0) on the unit circle; the height of 2 on
    // b must not move the centre.
    line_point a = {1, 0, 0, 0, 0}, b = {0, 2, 1, 0, 0}, c = {-1, 0, 0, 0, 0};
    float centre[3];
    line_circle_centre(centre, &a, &b, &c);
    EXPECT_NEAR(centre[0], 0.0f, 1e-5f);
    EXPECT_NEAR(centre[2], 0.0f, 1e-5f);
    EXPECT_EQ(centre[1], 0.0f);  // y of the first point
    line_point s1 = {0, 0, 0, 0, 0}, s2 = {0, 0, -5, 0, 0}, s3 = {0, 0, -10, 0, 0};
    line_circle_centre(centre, &s1, &s2, &s3);
    EXPECT_GT(std::fabs(centre[0]), 1000000.0f);  // straight: a circle far away

    line_point p = {-1, 0, -2, 0, 0}, q = {1, 0, -2, 0, 0}, r = {2, 0, -2, 0, 0};
    // The line from s1 to s3 runs along x = 0: p and q lie on either side of it, q and r both on
    // the right.
    EXPECT_EQ(line_points_straddle(&s1, &s3, &p, &q), 1);
    EXPECT_EQ(line_points_straddle(&s1, &s3, &q, &r), 0);
}

struct prune : bare_world {};

static int count_lines(int v)
{
    int n = 0;
    for (int i = 0; i < LINE_SLOTS; i++)
        n += line_segment_slots(v)[i].point_count > 0;
    return n;
}

TEST_F(prune, forty_four_lines_lose_one_without_crossings_and_two_with)
{
    lap_of_gates(1, 1);
    line_slot *s = line_segment_slots(0);
    for (int i = 0; i < 44; i++)
        line_put(&s[i], (float)i * 3.0f, 0.0f, 0.0f, -5.0f, 4);
    lines_prune();
    EXPECT_EQ(count_lines(0), 43);

    // All 43 are put again, so the count is right whichever slot the first pruning emptied.
    for (int i = 0; i < 43; i++)
        line_put(&s[i], (float)i * 3.0f, 0.0f, 0.0f, -5.0f, 4);
    // It runs at z -7.5 from x -10 to 190, while the others span z 0 to -15 at x 0 to 126, so it
    // cuts each between its second and third points.
    line_put(&s[43], -10.0f, -7.5f, 200.0f, 0.0f, 2);  // across all the others
    lines_prune();
    EXPECT_EQ(count_lines(0), 42);
    EXPECT_EQ(s[43].point_count, 0);  // the crossing line went first

    // The repeating segments are never thinned.
    line_slot *r = line_segment_slots(1);
    for (int i = 0; i < 45; i++)
        line_put(&r[i], (float)i * 3.0f, 0.0f, 0.0f, -5.0f, 4);
    lines_prune();
    EXPECT_EQ(count_lines(1), 45);
}
