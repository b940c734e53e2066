// tests/bike/bike_table_test.cpp: the model table, its lookup and what the engine curves promise.
#include "bike/bike_info.h"
#include "bike/drivetrain.h"
#include "core/console.h"
#include <cstring>
#include <gtest/gtest.h>

// Checks the bike model table, the lookups by name, the values shown for settings, and the engine
// torque computed from a row's curves. Most tests read rows straight from the null-terminated list
// or through the exact lookup, while the fallback test also searches the console for the message
// that a substitution prints. That search matches the text anywhere in any console line, including
// lines left by earlier calls, so a message must name both models to identify its case.
static int console_has(const char *text)
{
    for (int i = 0; i < CONSOLE_LINES; i++)
        if (strstr(console_lines[i], text))
            return 1;
    return 0;
}

TEST(bike_info, chooses_the_exact_row_else_a_pattern_else_the_first)
{
    // The last column says whether a substitute is expected. Upper case does not match, so names
    // are case-sensitive, and a name without its year, such as crf250, is not an exact row. The
    // default substitute is kx250f(2009), not the first entry of bike_info_list.
    struct {
        const char *asked, *given;
        int fallback;
    } cases[] = {
        {"crf250(2009)", "crf250(2009)", 0}, {"yz250f_se(2006)", "yz250f_se(2006)", 0},
        {"crf250", "kx250f(2009)", 1},       {"xr125", "cr125", 1},
        {"bigbike", "kx250f(2009)", 1},      {"CRF250(2009)", "kx250f(2009)", 1},
    };
    for (auto &c : cases) {
        // The exact lookup returns null where the choosing one substitutes, so callers of the
        // exact lookup must handle null.
        EXPECT_EQ(bike_info_find(c.asked) != nullptr, !c.fallback) << c.asked;
        const bike_info *info = bike_info_choose(c.asked);
        EXPECT_STREQ(info->name, c.given) << c.asked;
        char message[128];
        // For an exact row the message would name the same model twice, and it must not be on the
        // console.
        snprintf(message, sizeof message, "bike info for '%s' not found using '%s' instead", c.asked, c.given);
        EXPECT_EQ(console_has(message), c.fallback) << c.asked;
    }
}

TEST(bike_info, lists_eighteen_rows_newest_first)
{
    int n = 0;
    // A null pointer ends the list, and the other loops over the rows rely on it too.
    while (bike_info_list[n])
        n++;
    EXPECT_EQ(n, 18);
    EXPECT_STREQ(bike_info_list[0]->name, "crf250(2009)");
    EXPECT_STREQ(bike_info_list[17]->name, "yz250f_se(2006)");
    EXPECT_STREQ(bike_info_find("yz250f_se(2006)")->files[FILE_BIKE_TEXTURE], "@yz250f_se.png");
    EXPECT_STREQ(bike_info_find("yz250f_se(2006)")->files[FILE_FRAME_MODEL], "@yz250f_frame.wq");
    EXPECT_STREQ(bike_info_find("kx125")->files[FILE_RIDER_SHAPE], "@generic_rider.shp");
}

TEST(bike_info, every_curve_idles_peaks_and_cuts_at_the_rev_limit)
{
    for (int r = 0; bike_info_list[r]; r++) {
        const bike_info *info = bike_info_list[r];
        const float *open = info->open_torque;
        // Entries are 500 rpm apart, so these five cover 0 to 2000 rpm.
        for (int i = 0; i <= 4; i++)
            EXPECT_EQ(open[i], 5.0f) << info->name;
        // The strict comparison keeps the first of equal peaks.
        int peak = 0;
        for (int i = 0; i < TORQUE_ENTRIES; i++)
            if (open[i] > open[peak])
                peak = i;
        EXPECT_GE(peak, 14) << info->name;  // 7000 rpm
        EXPECT_LE(peak, 22) << info->name;  // 11000 rpm
        // Two-strokes have a lower band of peak torque than four-strokes; the 0.01 allows for
        // float rounding.
        float lo = info->two_stroke ? 15.9f : 18.3f, hi = info->two_stroke ? 17.4f : 20.4f;
        EXPECT_GE(open[peak], lo - 0.01f) << info->name;
        EXPECT_LE(open[peak], hi + 0.01f) << info->name;
        int limit = 0;
        // This scan has no bound of its own: it stops only because a curve falls to zero or below.
        // Entries 26 to 28 mean 13000 to 14000 rpm.
        while (open[limit] > 0.0f)
            limit++;
        EXPECT_GE(limit, 26) << info->name;
        EXPECT_LE(limit, 28) << info->name;
        for (int i = limit; i < TORQUE_ENTRIES; i++)
            EXPECT_LE(open[i], 0.0f) << info->name << " entry " << i;
        EXPECT_EQ(open[49], -11.0f) << info->name;
    }
    // These two models must share the curve bit for bit.
    EXPECT_EQ(0, memcmp(bike_info_find("yz250f_se(2006)")->open_torque,
                        bike_info_find("yz250f(2007)")->open_torque, sizeof(float) * TORQUE_ENTRIES));
}

TEST(bike_info, closed_throttle_follows_the_printed_lists)
{
    const float *four = bike_info_find("crf250(2009)")->closed_torque;
    const float *two = bike_info_find("rm125")->closed_torque;
    // Torque with a closed throttle is positive near standstill, zero at entry 3 (1500 rpm) and
    // negative from entry 4, where the engine brakes. The two lists part at entry 5 and agree
    // again by entry 24.
    struct { int entry; float four, two; } cases[] = {
        {0, 2, 2}, {1, 1, 1}, {3, 0, 0}, {4, -1, -1}, {5, -1, -1.2f}, {6, -2, -1.4f},
        {16, -7, -4}, {17, -7, -5}, {24, -11, -11}, {26, -12, -12}, {48, -23, -23}, {49, -23, -23},
    };
    for (auto &c : cases) {
        EXPECT_EQ(four[c.entry], c.four) << c.entry;
        EXPECT_EQ(two[c.entry], c.two) << c.entry;
    }
}

TEST(bike_info, absent_sixth_gears)
{
    for (int r = 0; bike_info_list[r]; r++) {
        const bike_info *info = bike_info_list[r];
        // A negative ratio in slot 5 marks a missing sixth gear. The four-strokes and the cr125
        // have none.
        if (!info->two_stroke || strcmp(info->name, "cr125") == 0)
            EXPECT_LT(info->gear_ratios[5], 0.0f) << info->name;
        else
            EXPECT_GT(info->gear_ratios[5], 0.0f) << info->name;
    }
    EXPECT_EQ(bike_info_find("kx125")->gear_ratios[5], 1.0f);
}

TEST(bike_info, display_values_clamp_their_setting)
{
    const bike_info *info = bike_info_find("crf250(2009)");
    // The setting is clamped to 0..1, turned into the row's value and then scaled for display: 1.5
    // acts as 1, and 0.25 x 304.8 gives 76.2.
    EXPECT_FLOAT_EQ(bike_info_fork_spring_rate_display(info, 1.5f), (float)(698.8477 * 0.0007440819724087572));
    EXPECT_FLOAT_EQ(bike_info_fork_spring_rate_display(info, -1), (float)(510.6964 * 0.0007440819724087572));
    EXPECT_FLOAT_EQ(bike_info_fork_oil_level_display(info, 1.5f), (float)(0.25 * 304.8));
    EXPECT_FLOAT_EQ(bike_info_shock_preload_display(info, 2), (float)(0.0275 * 304.8));
    EXPECT_FLOAT_EQ(bike_info_shock_spring_rate_display(info, 0), (float)(2217.4976 * 0.0014881639448175144));
    EXPECT_EQ(bike_info_front_sprocket(info), 13);
    EXPECT_EQ(bike_info_rear_sprocket(info), 51);
}

TEST(bike_engine, the_rev_limit_cuts_in_half_an_entry_below_14000)
{
    // Static storage starts at zero, so the fields not set here are 0.
    static bike b;
    b.info = *bike_info_find("crf250(2009)");
    b.throttle = 1;
    // Dividing rpm by 9.549 gives radians per second. 13700 rpm is 27.4 entries, nearest to 27,
    // which still pulls; 13750.5 is just over 27.5, so it counts as entry 28 and the torque is
    // zero.
    b.engine_speed = (float)(13700 / 9.549296585513721);
    EXPECT_FLOAT_EQ(bike_engine_torque(&b), 13.97f);
    b.engine_speed = (float)(13750.5 / 9.549296585513721);
    EXPECT_EQ(bike_engine_torque(&b), 0.0f);
    // 8000 rpm is entry 16. Half throttle lies midway between the closed value -7 and the open
    // value 20.27, which is 6.635.
    b.throttle = 0.5f;
    b.engine_speed = (float)(8000 / 9.549296585513721);
    EXPECT_FLOAT_EQ(bike_engine_torque(&b), -7.0f + (20.27f + 7.0f) * 0.5f);
}
