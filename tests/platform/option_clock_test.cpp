// tests/platform/option_clock_test.cpp: VORN_OPTIONS readers and the clock.
#include "platform/vorn_clock.h"
#include "platform/vorn_log.h"
#include "platform/vorn_option.h"
#include "tests/test_env.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>

// Checks the settings read from the VORN_OPTIONS variable and the millisecond clock behind sleeps
// and time stamps. The option tests set or clear the variable before each round of reads and then
// look in the log for complaints. The timing tests take readings around a sleep and set only a
// lower bound, because a busy machine may wake a thread late. The last test holds the clock, so
// that it can demand exact amounts.
TEST(vorn_option, reads_booleans_and_integers_as_written)
{
    std::string name70(70, 'k');
    // Each item is [name:value] and text between items is passed over. The string mixes good
    // values with an unknown word, an empty value and a repeated name.
    std::string options = "[threaded:on][dsnd:off][waveout:maybe][sound-rate:44100] junk [sound-mixahead:]"
                          "[sound-channels: -8x][fullscreen:yes][fullscreen:no][" +
                          name70.substr(0, 60) + ":yes]";
    setenv("VORN_OPTIONS", options.c_str(), 1);

    EXPECT_EQ(vorn_option_get_bool("threaded", 0), 1);
    EXPECT_EQ(vorn_option_get_bool("dsnd", 1), 0);
    EXPECT_EQ(vorn_option_get_bool("waveout", 1), 1);  // unreadable: the default
    EXPECT_EQ(vorn_option_get_bool("absent", 1), 1);
    EXPECT_EQ(vorn_option_get_bool("fullscreen", 0), 1);  // the first occurrence wins
    EXPECT_EQ(vorn_option_get_bool(name70.c_str(), 0), 1);  // matched on its first 60 characters
    EXPECT_EQ(vorn_option_get_int("sound-rate", 22050), 44100);
    EXPECT_EQ(vorn_option_get_int("sound-mixahead", 125), 125);
    // The leading space is skipped and reading stops at the "x".
    EXPECT_EQ(vorn_option_get_int("sound-channels", 16), -8);
    EXPECT_EQ(vorn_option_get_int("absent", 7), 7);

    // Only values that were present but unreadable are reported; a good one leaves no line.
    std::string text = test_log_text();
    EXPECT_NE(text.find("unrecognized setting for waveout\n"), std::string::npos);
    EXPECT_NE(text.find("unrecognized setting for sound-mixahead\n"), std::string::npos);
    EXPECT_EQ(text.find("unrecognized setting for sound-rate"), std::string::npos);
}

TEST(vorn_option, no_variable_gives_the_defaults)
{
    unsetenv("VORN_OPTIONS");
    EXPECT_EQ(vorn_option_get_bool("dsnd", 1), 1);
    EXPECT_EQ(vorn_option_get_int("sound-rate", 22050), 22050);
}

TEST(vorn_clock, microseconds_are_whole_milliseconds_and_time_goes_forward)
{
    int32_t s0, u0, s1, u1;
    EXPECT_EQ(vorn_clock_now(&s0, &u0), 1);
    EXPECT_EQ(u0 % 1000, 0);
    EXPECT_GE(u0, 0);
    EXPECT_LT(u0, 1000000);
    vorn_clock_sleep(0, 20000);
    vorn_clock_now(&s1, &u1);
    // The difference is widened before it is multiplied, so it can't overflow 32 bits. The
    // microsecond part may be negative: one second on and 980000 back still makes 20000.
    int64_t elapsed = (int64_t)(s1 - s0) * 1000000 + (u1 - u0);
    EXPECT_GE(elapsed, 20000);
}

TEST(vorn_clock, sleep_returns_only_after_the_whole_duration)
{
    struct { int32_t s, u; } cases[] = {{0, 1500}, {0, 2000}, {0, 0}, {0, 999999}};
    for (auto &c : cases) {
        int64_t start = vorn_sys_milliseconds();
        vorn_clock_sleep(c.s, c.u);
        int64_t took = vorn_sys_milliseconds() - start;
        // The clock counts whole milliseconds, so the wait is at least the duration rounded down.
        EXPECT_GE(took, (c.s * 1000000LL + c.u) / 1000) << c.u;
    }
}

// A test that holds the clock decides what time it is: no sleep waits, no slow step counts.
TEST(vorn_clock, a_held_clock_moves_only_by_its_sleeps_and_advances_and_only_on_its_thread)
{
    vorn_clock_hold(1);
    int64_t start = vorn_sys_milliseconds();
    // A nonzero ms picks the coarse sleep, otherwise s and u are used. 7813 microseconds move the
    // clock 8 ms, never 7.
    struct { const char *what; int32_t s, u; int ms; int64_t moved; } cases[] = {
        {"nothing passes by itself", 0, 0, 0, 0},
        {"a tick rounds up to whole milliseconds", 0, 7813, 0, 8},
        {"a coarse sleep", 0, 0, 250, 250},
        {"an hour, returning at once", 3600, 0, 0, 3600000},
        {"a negative coarse sleep moves nothing", 0, 0, -5, 0},
    };
    for (auto &c : cases) {
        int64_t before = vorn_sys_milliseconds();
        if (c.ms)
            vorn_sys_sleep_ms(c.ms);
        else
            vorn_clock_sleep(c.s, c.u);
        EXPECT_EQ(vorn_sys_milliseconds() - before, c.moved) << c.what;
    }
    vorn_clock_advance(1000);
    int32_t s, u;
    vorn_clock_now(&s, &u);
    // The moves of the table plus the advance: 3601258 ms past the start, with nothing for the
    // negative sleep.
    int64_t held = start + 8 + 250 + 3600000 + 1000;
    EXPECT_EQ((int64_t)s * 1000 + u / 1000, held);
    int64_t other = 0;
    std::thread([&] { other = vorn_sys_milliseconds(); }).join();
    // The held clock is over an hour ahead, so this comparison doesn't hang on how fast the test
    // runs.
    EXPECT_LT(other, held);  // another thread reads the real clock
    // Releases the hold, so later tests on this thread get real time.
    vorn_clock_hold(0);
    EXPECT_LT(vorn_sys_milliseconds(), held);  // the real clock again
}
