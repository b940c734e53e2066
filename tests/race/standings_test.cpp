// tests/race/standings_test.cpp
#include "race/race_progress.h"
#include "race_fixture.h"
#include <climits>
#include <gtest/gtest.h>

// Each pair is compared in both argument orders, so the comparison must be antisymmetric and may
// not return 0 for two different slots. A tie there would leave the order of the field open.
TEST(standings, order_by_crossings_then_newest_crossing_then_slot)
{
    struct { standings_entry a, b; int a_first; } cases[] = {
        {{5, 8, 1000}, {1, 7, 900}, 1},   // more crossings first
        {{5, 8, 1000}, {1, 8, 900}, 0},   // equal: the earlier newest crossing first
        {{1, 8, 900}, {5, 8, 900}, 1},    // equal ticks: the lower slot
        {{3, 0, 0}, {9, 1, 5000}, 0},     // no crossing sorts behind any crossing
    };
    for (auto &c : cases) {
        EXPECT_EQ(standings_compare(&c.a, &c.b) < 0, c.a_first == 1) << c.a.slot << " " << c.b.slot;
        EXPECT_EQ(standings_compare(&c.b, &c.a) < 0, c.a_first == 0) << c.a.slot << " " << c.b.slot;
    }
}

// Slots 0, 7 and 9 all have five crossings. Slot 7 made its fifth at 10 + 4 * 9 = 46 s and the
// others at 50 s, so 7 leads them and slot 0 goes before 9 on its lower number. Slot 4 has not
// crossed at all but still gets an entry, with newest_tick 0.
TEST(standings, running_order_of_the_field)
{
    fixture_four_gate_lap();
    fixture_rider(0, fixture_even(5, 10, 10));
    fixture_rider(3, fixture_even(6, 10, 10));
    fixture_rider(4, {});
    fixture_rider(7, fixture_even(5, 10, 9));
    fixture_rider(9, fixture_even(5, 10, 10));
    race_update_standings();
    ASSERT_EQ(standings_count, 5);
    int expected[] = {3, 7, 0, 9, 4};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(standings[i].slot, expected[i]) << i;
    EXPECT_EQ(standings[4].newest_tick, 0);
}

TEST(standings, crossing_list_grows_with_skips_and_refuses_absurd_indices)
{
    fixture_four_gate_lap();
    bike *b = fixture_rider(0, {});
    // Writing crossing 3 into an empty list makes it four long, and the skipped entries 0 to 2
    // read as -1. An index outside the list reads as -1 too, so a caller can't tell the two apart
    // by the value.
    EXPECT_EQ(bike_set_gate_tick(b, 3, 500), 1);
    EXPECT_EQ(b->gate_ticks.count, 4);
    EXPECT_EQ(bike_gate_tick(b, 0), -1);
    EXPECT_EQ(bike_gate_tick(b, 3), 500);
    EXPECT_EQ(bike_gate_tick(b, 4), -1);
    EXPECT_EQ(bike_gate_tick(b, -1), -1);
    // A refused index returns 0 and must leave the list at its old length.
    for (int n : {-1, -2000000000, GATE_TICKS_LIMIT, 2000000000}) {
        EXPECT_EQ(bike_set_gate_tick(b, n, 7), 0) << n;
        EXPECT_EQ(b->gate_ticks.count, 4) << n;
    }
}

TEST(standings, setting_the_count_cuts_the_list_and_reopens_the_finish)
{
    fixture_four_gate_lap();
    bike *b = fixture_rider(0, fixture_even(8, 10, 10));
    b->finished = 1;
    b->crashed = 2;
    // A count equal to the present one keeps the finish but still clears the crash. Only the cut
    // to 3 below takes the finish back, and it shortens gate_ticks along with gate_count.
    bike_set_gate_count(b, 8);
    EXPECT_EQ(b->finished, 1);
    EXPECT_EQ(b->crashed, 0);
    bike_set_gate_count(b, 3);
    EXPECT_EQ(b->finished, 0);
    EXPECT_EQ(b->gate_count, 3);
    EXPECT_EQ(b->gate_ticks.count, 3);
}

TEST(standings, laps_and_lap_times)
{
    fixture_four_gate_lap();
    // Lap 1 has no crossing before it to be timed from, so it runs from the race start: 42 - 2 =
    // 40 s. Lap 2 runs from one lap end to the next, 70 - 42 = 28 s.
    race_start_tick = secs(2);
    // Lap 1 ends at crossing 3, lap 2 at 7 (crossing 5 skipped), lap 3 at 11 (crossing 7 skipped).
    bike *b = fixture_rider(0, {10, 20, 30, 42, 50, -1, 60, 70, 80, 90, 100, 110});
    EXPECT_EQ(bike_lap_and_gate(b), 3);
    EXPECT_FLOAT_EQ(bike_lap_time(b, 1), 40.0f);
    EXPECT_FLOAT_EQ(bike_lap_time(b, 2), 28.0f);
    EXPECT_FLOAT_EQ(bike_lap_time(b, 3), 40.0f);
    EXPECT_FLOAT_EQ(bike_lap_time(b, -1), 40.0f);
    EXPECT_FLOAT_EQ(bike_lap_time(b, 0), 0.0f);
    EXPECT_FLOAT_EQ(bike_lap_time(b, 4), 0.0f);
    // Crossing 3 is both the end of lap 1 and the start of lap 2, so skipping it leaves both
    // without a time, which reads as 0.
    bike *skipped = fixture_rider(1, {10, 20, 30, -1, 50, 60, 70, 80});
    EXPECT_FLOAT_EQ(bike_lap_time(skipped, 1), 0.0f);
    EXPECT_FLOAT_EQ(bike_lap_time(skipped, 2), 0.0f);
    timing_gate_count = 0;
    EXPECT_EQ(bike_lap_and_gate(b), 0);
    EXPECT_FLOAT_EQ(bike_lap_time(b, 1), 0.0f);
}

TEST(standings, segments_passed_counts_boundaries_through_the_laps)
{
    fixture_four_gate_lap();
    // Each lap of four crossings holds three segments, and the second crossing of a lap adds none:
    // 2 gives 1 as 1 does, and 6 gives 4 as 5 does. For 13 that is three laps of 3 and one more,
    // 10.
    struct { int n, segments; } cases[] = {
        {-1, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 4}, {7, 5}, {8, 6}, {13, 10},
    };
    for (auto &c : cases)
        EXPECT_EQ(race_segments_passed(c.n), c.segments) << c.n;
}

TEST(standings, section_time_is_the_fields_typical_time)
{
    fixture_four_gate_lap();
    fixture_rider(0, fixture_even(12, 10, 10));        // every crossing 10 s apart
    fixture_rider(1, {10, 30, 50, 70, 90, 110, 130, 150, 170});  // 20 s apart
    fixture_rider(2, {10, -1, 50, 70});                 // skipped: counts only where clean
    // The section times are averaged over the riders in the standings, so these must be filled
    // first.
    race_update_standings();
    EXPECT_EQ(race_section_time(-1, 0), (secs(10) + secs(10) + secs(10)) / 3);
    EXPECT_EQ(race_section_time(0, 2), (secs(20) + secs(40)) / 2);
    // The repeating lap: rider 0 has two laps of 20 s, rider 1 one of 40 s (its second is not
    // complete).
    EXPECT_EQ(race_section_time(4, 6), (secs(20) + secs(40)) / 2);
    // Later laps fold onto the same repeating lap, and a rider weighs once however many laps it
    // has: (20 + 40) / 2 = 30 s, not (20 + 20 + 40) / 3.
    EXPECT_EQ(race_section_time(8, 10), (secs(20) + secs(40)) / 2);
    EXPECT_EQ(race_section_time(20, 22), race_section_time(4, 6));
    standings_count = 0;
    // With nobody in the standings the answer is a fixed 7680 ticks, 60 s at 128 ticks a second.
    EXPECT_EQ(race_section_time(0, 2), 7680);
}

TEST(standings, cutting_penalty_costs_a_lap_per_whole_best_lap_and_the_rest_as_time)
{
    fixture_four_gate_lap();
    fixture_rider(0, fixture_even(12, 10, 10));
    // Skips crossing 5 and makes 4 -> 6 in 1 s against the field's 20 s + 1 s: 20 s penalty;
    // its best lap (lap 2) is 15 s, so it loses one lap and 5 s go on its time.
    fixture_rider(1, {10, 20, 30, 40, 50, -1, 51, 55, 65, 75, 85, 95});
    race_update_standings();
    ASSERT_EQ(results_final, 1);
    ASSERT_EQ(final_standings_count, 2);
    EXPECT_EQ(final_standings[0].slot, 0);
    EXPECT_EQ(final_standings[0].crossings, 12);
    EXPECT_EQ(final_standings[0].newest_tick, secs(120));
    EXPECT_EQ(final_standings[1].slot, 1);
    // The lost lap takes four crossings off the twelve. The time still starts from the real last
    // crossing at 95 s, not from that of the eighth, and the 5 s are added to it.
    EXPECT_EQ(final_standings[1].crossings, 8);
    EXPECT_EQ(final_standings[1].newest_tick, secs(95) + secs(5));
}

TEST(standings, penalty_without_a_best_lap_is_all_time)
{
    fixture_four_gate_lap();
    race_last_lap = 1;
    fixture_rider(0, fixture_even(4, 10, 10));
    fixture_rider(1, {10, -1, 12, 15});  // 1 -> 2 in 2 s against 20 s + 1 s
    race_update_standings();
    ASSERT_EQ(results_final, 1);
    EXPECT_EQ(final_standings[0].slot, 1);
    EXPECT_EQ(final_standings[0].crossings, 4);
    // The penalty is 20 + 1 - 2 = 19 s, which makes 34 s. That still beats the other rider's 40 s,
    // so the cutter stays first with all its crossings.
    EXPECT_EQ(final_standings[0].newest_tick, secs(15) + (secs(20) + 128 - secs(2)));
}

TEST(standings, timed_race_sets_half_way_and_last_lap_from_the_leader)
{
    fixture_four_gate_lap();
    race_time_limit = secs(600);
    race_laps = 1;
    race_last_lap = race_halfway_lap = RACE_LAP_UNKNOWN;
    bike *leader = fixture_rider(0, fixture_even(12, 10, 25));   // 3 laps at 5 minutes
    fixture_rider(1, fixture_even(10, 10, 25));
    race_tick = secs(299);
    race_update_standings();
    EXPECT_EQ(race_halfway_lap, RACE_LAP_UNKNOWN);
    // Half of the limit has passed and the leader has three laps behind it, so half way falls on
    // the lap it is riding, the 4th.
    race_tick = secs(300);
    race_update_standings();
    EXPECT_EQ(race_halfway_lap, 4);
    EXPECT_EQ(race_last_lap, RACE_LAP_UNKNOWN);
    // On its 6th lap when the time runs out: the lap in progress, then one more.
    for (int i = 12; i < 20; i++)
        bike_set_gate_tick(leader, i, secs(300 + 25 * (i - 11)));
    // Storing ticks only lengthens the list; the rider's gate_count is set apart from it.
    leader->gate_count = 20;
    race_tick = secs(600);
    race_update_standings();
    EXPECT_EQ(race_last_lap, 7);
    race_update_standings();
    EXPECT_EQ(race_last_lap, 7);
    // A crossing of lap 6 that happened before the limit, reported late.
    bike *late = bike_slots[1];
    // Crossing 23 completes lap 6, so this rider was already on lap 7 at the limit. The last lap
    // moves from 7 to 8 although it had been set.
    bike_set_gate_tick(late, 23, secs(599));
    late->gate_count = 24;
    race_update_standings();
    EXPECT_EQ(race_last_lap, 8);
}

TEST(standings, riders_finish_at_their_first_lap_completion_after_the_leader)
{
    fixture_four_gate_lap();
    race_last_lap = 1;
    bike *leader = fixture_rider(0, fixture_even(4, 10, 10));  // finishes at 40 s
    bike *late_start = fixture_rider(1, {45});                   // first crossing after that
    bike *slow = fixture_rider(2, {30});                         // first crossing before it
    race_update_standings();
    EXPECT_EQ(leader->finished, 1);
    EXPECT_EQ(late_start->finished, 1);
    EXPECT_EQ(slow->finished, 0);
    EXPECT_EQ(results_final, 0);
    // Slow crosses at 50, 60 and 70 s. The last of these is crossing 3, which completes its lap,
    // and only then are the results final, as they wait for every rider.
    for (int i = 1; i < 4; i++)
        bike_set_gate_tick(slow, i, secs(40 + 10 * i));
    slow->gate_count = 4;
    race_update_standings();
    EXPECT_EQ(slow->finished, 1);
    EXPECT_EQ(results_final, 1);
}

TEST(standings, nobody_finishes_without_timing_gates)
{
    fixture_four_gate_lap();
    bike *b = fixture_rider(0, fixture_even(12, 10, 10));
    // The twelve crossings stay on the rider, but without gates no crossing can complete a lap.
    timing_gate_count = 0;
    race_update_standings();
    EXPECT_EQ(bike_check_finished(b), 0);
    EXPECT_EQ(results_final, 0);
}

// A server's TRACK may give any lap count below 2^31: the last lap's crossing overflowed an int.
TEST(standings, a_lap_count_past_any_race_never_finishes_and_never_overflows)
{
    // Both kinds of race are tried: the untimed one multiplies the lap count by the four gates of
    // a lap, and the timed one adds it to the lap in progress at the limit. Either result is past
    // the range of an int.
    for (int timed = 0; timed < 2; timed++) {
        fixture_four_gate_lap();
        race_laps = 0x7fffffff;
        race_time_limit = timed ? secs(60) : 0;
        race_last_lap = timed ? RACE_LAP_UNKNOWN : race_laps;
        race_halfway_lap = RACE_LAP_UNKNOWN;
        bike *b = fixture_rider(0, fixture_even(12, 10, 5));
        // 30 s is half the limit and 61 s is past it, so both timed steps are reached; 62 s runs
        // the update once more afterwards.
        for (int tick : {secs(30), secs(61), secs(62)}) {
            race_tick = tick;
            race_update_standings();
            EXPECT_EQ(bike_check_finished(b), 0) << timed;
        }
    }
    // These are globals that outlive the test, so the huge lap count and the time limit are not
    // left behind.
    race_laps = 3;
    race_time_limit = 0;
}
