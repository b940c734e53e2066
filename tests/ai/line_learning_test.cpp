// tests/ai/line_learning_test.cpp
#include "ai/line_learning.h"
#include "ai/line_stats.h"
#include "race/race_progress.h"
#include "tests/ai/ai_fixture.h"

// A parked bike is moved by hand along a small lap, and the line table is checked after each
// crossing. The helpers follow the race's order: samples are taken while a segment is ridden, then
// the crossing stores the gate's tick and hands over to line_boundary. A ride turns into a line
// only when the next boundary supplies its total time, so a test must cross once more than the
// segment it looks at. The last two tests put lines in the table themselves and check how crashes
// and completions are counted against them.
struct line_learning : bare_world {
    bike *rider = nullptr;
    void SetUp() override
    {
        bare_world::SetUp();
        lap_of_gates(3, 2);
        rider = add_bike(0.0f, 0.0f);
    }
    // Samples of the segment being ridden, as the race step takes them.
    void ride(int samples, float x)
    {
        // Each call starts again at z 0 and goes 5 further along -z per sample, so sample 5 lies
        // at -25; x tells one ride from another.
        for (int i = 0; i < samples; i++) {
            dBodySetPosition(rider->bodies[BODY_FRAME], x, 1.0, -(double)i * 5.0);
            line_learn_sample(rider);
        }
    }
    // The crossing as the race's gate passing makes it.
    void cross(int n, int tick, int crashed = 0, int offset = 0)
    {
        // The bit follows the parity of the segments passed, so it must be set while gate_count
        // still holds its value from before the crossing.
        if (crashed)
            rider->cancelled_recordings |= 1 << (race_segments_passed(rider->gate_count) % 2);
        // line_boundary is called with gate_count equal to the gate being crossed and its tick
        // already stored; the count moves past the gate only afterwards.
        rider->gate_count = n;
        bike_set_gate_tick(rider, n, tick);
        line_boundary(rider, n, offset);
        rider->gate_count = n + 1;
    }
    static int lines(int v)
    {
        int count = 0;
        for (int i = 0; i < LINE_SLOTS; i++)
            count += line_segment_slots(v)[i].point_count > 0;
        return count;
    }
};

TEST_F(line_learning, a_clean_segment_becomes_a_line_one_boundary_later)
{
    ride(6, 0.0f);
    cross(0, 1000);
    EXPECT_EQ(lines(0), 0);  // its total time is not known yet
    ride(4, 10.0f);
    cross(1, 1800);
    ASSERT_EQ(lines(0), 1);
    const line_slot *l = &line_segment_slots(0)[0];
    EXPECT_EQ(l->point_count, 6);
    EXPECT_EQ(l->recorded_middle_time, 1000);  // from the race start
    EXPECT_EQ(l->recorded_total_time, 1800);
    EXPECT_EQ(l->completions, 0);
    EXPECT_NE(l->line_id, 0);
    EXPECT_FLOAT_EQ(l->points[5].z, -25.0f);
    // The sign bit is tested because the bike is placed and not driven: its speed can be -0.0,
    // which is not less than zero.
    EXPECT_TRUE(std::signbit(l->points[0].speed));  // no wheel touched the ground
    ride(3, 20.0f);
    cross(2, 2500);
    ASSERT_EQ(lines(1), 1);
    EXPECT_EQ(line_segment_slots(1)[0].point_count, 4);
    // Times run from the boundary where the segment began, at tick 1000: 1800 - 1000 to the middle
    // and 2500 - 1000 in total.
    EXPECT_EQ(line_segment_slots(1)[0].recorded_middle_time, 800);
    EXPECT_EQ(line_segment_slots(1)[0].recorded_total_time, 1500);
}

TEST_F(line_learning, a_crash_voids_only_its_own_segment)
{
    ride(3, 0.0f);
    cross(0, 1000);
    ride(3, 0.0f);
    cross(1, 2000, 1);  // crashed in segment 1
    ride(3, 0.0f);
    cross(2, 3000);
    ride(3, 0.0f);
    cross(3, 4000);
    // Segment 0 was already recorded when the crash came and only waited for its total time, which
    // the same crossing at tick 2000 gave it.
    EXPECT_EQ(lines(0), 1);
    EXPECT_EQ(lines(1), 0);
    EXPECT_EQ(lines(2), 1);  // the next segment's recording started fresh
}

TEST_F(line_learning, skipped_gates_teach_nothing)
{
    ride(3, 0.0f);
    cross(0, 1000);
    ride(3, 0.0f);
    cross(2, 2000, 0, 1);  // gate 1 missed: -1 in the list
    EXPECT_EQ(bike_gate_tick(rider, 1), -1);
    ride(3, 0.0f);
    cross(3, 3000);
    // The ride that ended at gate 0 is lost too: its total time would need the tick of gate 1,
    // which is -1.
    EXPECT_EQ(lines(0) + lines(1) + lines(2), 0);
}

TEST_F(line_learning, a_line_must_be_a_fifth_faster_than_the_one_it_replaces)
{
    struct {
        int recorded_total;  // of every slot in the full segment: expected 5/4 of it
        int learned;
    } cases[] = {{959, 0}, {1000, 1}};
    for (const auto &c : cases) {
        lines_clear();
        rider->gate_count = 0;
        rider->gate_ticks.count = 0;
        line_slot *slots = line_segment_slots(0);
        // With every slot taken, the new ride can enter only by replacing a line. A recorded 959
        // gives an expected 1198, short of 1250, and 1000 gives exactly 1250, which is enough.
        for (int i = 0; i < LINE_SLOTS; i++) {
            line_put(&slots[i], 0.0f, 0.0f, 0.0f, -5.0f, 3);
            slots[i].recorded_total_time = c.recorded_total;
        }
        ride(5, 30.0f);
        cross(0, 500);
        ride(3, 30.0f);
        cross(1, 1000);  // total 1000: expected time must be at least 1250
        int found = 0;
        for (int i = 0; i < LINE_SLOTS; i++)
            found += slots[i].point_count == 5;
        EXPECT_EQ(found, c.learned) << c.recorded_total;
    }
}

TEST_F(line_learning, the_same_ride_twice_is_one_line)
{
    ride(3, 0.0f);
    line_slot *slots = line_segment_slots(0);
    // Slot 7 is used with the slots before it empty, so the duplicate has to be found wherever it
    // lies.
    line_put(&slots[7], 0.0f, 0.0f, 0.0f, -5.0f, 3, -0.0f);
    // ride holds the frame at height 1, and the stored points must match it there as well.
    for (int i = 0; i < 3; i++)
        slots[7].points[i].y = 1.0f;
    cross(0, 500);
    ride(3, 0.0f);
    cross(1, 1000);
    EXPECT_EQ(lines(0), 1);
}

TEST_F(line_learning, crashes_are_charged_to_the_lines_being_judged)
{
    line_slot *a = line_segment_slots(0), *b = line_segment_slots(1);
    line_put(&a[0], 0.0f, 0.0f, 0.0f, -5.0f, 3);
    line_put(&b[0], 0.0f, -20.0f, 0.0f, -5.0f, 3);
    rider->personality = 1;
    struct {
        int seconds_after_crossing_x128;
        int crashes_of_left_segment;
    } cases[] = {{64, 1}, {192, 0}};  // 0.5 s and 1.5 s after the boundary
    for (const auto &c : cases) {
        a[0].crashes = b[0].crashes = 0;
        rider->gate_ticks.count = 0;
        bike_set_gate_tick(rider, 0, 1000);
        rider->gate_count = 1;
        rider->picked_lines[0] = a[0].line_id;
        rider->picked_lines[1] = b[0].line_id;
        race_tick = 1000 + c.seconds_after_crossing_x128;
        line_crash_charge(rider);
        EXPECT_EQ(b[0].crashes, 1);
        EXPECT_EQ(a[0].crashes, c.crashes_of_left_segment);
        // The charge empties the picks, which is why each case sets them again.
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(rider->picked_lines[i], 0);
    }
    race_tick = 0;
}

TEST_F(line_learning, a_computer_rider_on_its_line_credits_the_line_it_left)
{
    line_slot *a = line_segment_slots(0);
    line_put(&a[0], 0.0f, 0.0f, 0.0f, -5.0f, 3);
    rider->personality = 1;
    for (int i = 0; i < 8; i++) {
        line_point p = {0.0f, 1.0f, -5.0f * (float)i, 20.0f, 0.0f};
        growable_array_append(&rider->followed_path, &p);
    }
    dBodySetPosition(rider->bodies[BODY_FRAME], 0.5, 1.0, -12.0);
    set_velocity(rider, 0.0f, -20.0f);
    // At z -12 the bike is between points 2 (-10) and 3 (-15) of its path, so point 3 is the one
    // ahead.
    rider->followed_point = 3;
    rider->picked_lines[0] = a[0].line_id;
    bike_set_gate_tick(rider, 0, 1000);
    rider->gate_count = 1;
    bike_set_gate_tick(rider, 1, 1600);
    rider->gate_count = 1;
    line_boundary(rider, 1, 0);
    EXPECT_EQ(a[0].completions, 1);
    EXPECT_EQ(a[0].sum_middle_time, 1000);
    EXPECT_EQ(a[0].sum_total_time, 1600);
    EXPECT_EQ(a[0].best_total_time, 1600);
    EXPECT_EQ(a[0].crashes, 0);

    dBodySetPosition(rider->bodies[BODY_FRAME], 9.0, 1.0, -12.0);  // 9 ft off its line
    line_slot *b = line_segment_slots(1);
    line_put(&b[0], 0.0f, -20.0f, 0.0f, -5.0f, 3);
    rider->picked_lines[1] = b[0].line_id;
    line_boundary(rider, 1, 0);
    // Being far off the line at a boundary counts as a crash for the line being followed, and the
    // line left earlier is not credited a second time.
    EXPECT_EQ(b[0].crashes, 1);
    EXPECT_EQ(a[0].completions, 1);
}
