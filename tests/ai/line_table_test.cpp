// tests/ai/line_table_test.cpp: the racing-line table that the track load makes.
#include <gtest/gtest.h>
#include <string>
#include "track/racing_lines.h"
#include "tests/test_env.h"
#include "track/timing_gates.h"

// Reading a track's timing gates makes the table, with LINE_SLOTS empty slots for each segment of
// both lap lists and a set of best chains beside it. The table owns the points hung on its slots:
// clearing a slot, making a new table or freeing the table lets them go.
TEST(line_table, sized_by_the_segments_of_both_lap_lists)
{
    // The last number of a lap list adds no segment: two numbers give 1 and four give 3, so the
    // table has 4.
    test_write_file(test_path("home/t/timing_gates"), "checkpoints:\n10 [0 0 0] [0 0 1]\n10 [5 0 0] [0 0 1]\n"
                                                      "firstlap:\n0 100001\nnormallap:\n1 0 1 100000\n");
    timing_gates_read("@t", nullptr);
    ASSERT_EQ(first_lap_segments, 1);
    ASSERT_EQ(lap_segments, 3);
    ASSERT_EQ(line_table_segments, 4);
    ASSERT_NE(line_table, nullptr);
    for (int i = 0; i < 4 * LINE_SLOTS; i++) {
        const line_slot &s = line_table[i];
        ASSERT_EQ(s.points, nullptr) << i;
        // The fields are joined with OR, so one check fails if a single one is not zero.
        EXPECT_EQ(s.point_count | s.completions | s.crashes | s.sum_middle_time | s.sum_total_time | s.line_id, 0);
        EXPECT_EQ(s.recorded_middle_time, LINE_EMPTY_TIME);
        EXPECT_EQ(s.recorded_total_time, LINE_EMPTY_TIME);
        EXPECT_EQ(s.best_middle_time, LINE_EMPTY_TIME);
        EXPECT_EQ(s.best_total_time, LINE_EMPTY_TIME);
    }
    ASSERT_NE(best_line_chains, nullptr);
    for (int i = 0; i < LINE_COST_STYLES * 4; i++)
        EXPECT_EQ(best_line_chains[i], 0) << i;
}

TEST(line_table, freed_with_its_points_and_safe_to_free_again)
{
    lines_table_create(2);
    line_slot &s = line_table[LINE_SLOTS + 3];
    // The points come from malloc because the table takes them over and releases them itself.
    s.points = (line_point *)malloc(sizeof(line_point) * 4);
    s.point_count = 4;
    line_slot_clear(&s);
    EXPECT_EQ(s.points, nullptr);
    EXPECT_EQ(s.best_total_time, LINE_EMPTY_TIME);
    line_table[0].points = (line_point *)malloc(sizeof(line_point));
    lines_table_create(3);  // a new track's table replaces the old one
    EXPECT_EQ(line_table_segments, 3);
    EXPECT_EQ(line_table[0].points, nullptr);
    lines_table_free();
    EXPECT_EQ(line_table, nullptr);
    EXPECT_EQ(best_line_chains, nullptr);
    EXPECT_EQ(line_table_segments, 0);
    lines_table_free();
    // A table of no segments is no table: the pointer stays null.
    lines_table_create(0);
    EXPECT_EQ(line_table, nullptr);
}
