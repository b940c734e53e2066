// tests/race/demo_header_test.cpp: demo headers read for playback, damaged ones refused with a
// console line, and the names a recording may be kept under.
#include "race/demo.h"
#include "race/race.h"
#include "race/rider_frame.h"
#include "core/console.h"
#include "core/search_path.h"
#include "../console_and_stream.h"
#include "../test_env.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <string>

// Writes small demo files, opens them with demo_play_open or demo_header_track, and checks what
// the header left in the global demo and race values, or what the console says when it is refused.
// A header is one line of version and race numbers, a track line and two lines for each rider;
// frame data may follow. The values, the console and the name for the next recording outlive a
// test, so tests close the playback, clear the console or empty the name where it matters. The
// last tests cover which names a recording may take and where it ends up.
static int console_says(const char *text)
{
    for (int i = 0; i < CONSOLE_LINES; i++)
        if (strstr(console_lines[i], text))
            return 1;
    return 0;
}

// Writes the file into the user folder but returns its "@demos/" name, the form demo_play_open is
// given, so one call both makes a demo and names it.
static std::string demo_file(const std::string &name, const std::string &bytes)
{
    test_write_file(std::string(search_path_user_folder()) + "demos/" + name, bytes);
    return "@demos/" + name;
}

// The first line holds the model and the gear, bike, wheel and helmet skins between bars. The
// number on the second line has four digits, one more than is kept.
static const char RIDER[] = "crf250(2009)|gear|graphics|wheels|helmet\n1234\n";

TEST(demo_header, version_5_sets_the_race_values_and_the_riders_in_order)
{
    // After the version come the rider count 2, the time limit 7680, 3 laps and the start tick
    // 1800.
    std::string body = "QV05 2 7680 3 1800\ntestfield\n";
    body += RIDER;
    body += "yz250f(2008)||||\n7\n";
    // One frame for each of the two riders. The offset checked below is the body's size less these
    // bytes, the point where the header ends.
    body += std::string(2 * RIDER_FRAME_BYTES, 'x');
    ASSERT_EQ(demo_play_open(demo_file("two.qvdemo", body).c_str()), 1);
    EXPECT_EQ(demo_version, 5);
    EXPECT_EQ(demo_rider_count, 2);
    EXPECT_EQ(demo_data_offset, (int)body.size() - 2 * RIDER_FRAME_BYTES);
    EXPECT_EQ(race_time_limit, 7680);
    EXPECT_EQ(race_laps, 3);
    EXPECT_EQ(race_start_tick, 1800);
    EXPECT_STREQ(demo_track, "testfield");
    rider_look look;
    ASSERT_EQ(demo_next_rider(&look), 1);
    EXPECT_STREQ(look.model, "crf250(2009)");
    EXPECT_STREQ(look.gear_skin, "gear");
    EXPECT_STREQ(look.bike_skin, "graphics");
    EXPECT_STREQ(look.wheel_skin, "wheels");
    EXPECT_STREQ(look.helmet_skin, "helmet");
    // "1234" is cut to its first three characters.
    EXPECT_STREQ(look.number, "123");
    ASSERT_EQ(demo_next_rider(&look), 1);
    EXPECT_STREQ(look.model, "yz250f(2008)");
    EXPECT_EQ(look.gear_skin, nullptr);  // empty: the model's own
    EXPECT_EQ(look.helmet_skin, nullptr);
    EXPECT_STREQ(look.number, "7");
    // After the last rider the answer is 0, which is what ends a loop over the riders.
    EXPECT_EQ(demo_next_rider(&look), 0);
    demo_play_close();
}

TEST(demo_header, version_4_without_a_start_tick_drops_the_gates_at_14_s)
{
    // The header below has a rider count and a time limit but no laps, so the 5 set here must
    // survive the opening.
    race_laps = 5;
    ASSERT_EQ(demo_play_open(demo_file("old.qvdemo", "QV04 1 0\ntestfield\nkx250f||\n42\n").c_str()), 1);
    EXPECT_EQ(demo_version, 4);
    EXPECT_EQ(race_start_tick, DEMO_OLD_START_TICK);
    EXPECT_EQ(race_laps, 5);
    // Two bars give the model and two empty fields; wheels and helmet are missing altogether.
    // Empty and missing both end as null.
    EXPECT_STREQ(demo_slot_info[0].model, "kx250f");
    EXPECT_EQ(demo_slot_info[0].bike_skin, nullptr);
    EXPECT_EQ(demo_slot_info[0].wheel_skin, nullptr);  // missing fields stay unset
    demo_play_close();
}

TEST(demo_header, damaged_headers_are_refused_with_their_reason)
{
    // Each row breaks one thing and the parts before it are good, so the reason names that fault.
    // The last two rows promise riders that the file doesn't finish: one lacks a number line, the
    // other the newline that ends it.
    struct {
        const char *bytes, *reason;
    } cases[] = {
        {"", "no header"},
        {"QV05 1 0 3 1800", "no header"},  // line 1 never ends
        {"QX05 1 0 3 1800\ntestfield\n", "not a demo header"},
        {"QV05 1\ntestfield\n", "not a demo header"},
        {"QV06 0 0 3 1800\ntestfield\n", "unknown version"},
        {"QV05 2000000000 0 3 1800\ntestfield\n", "absurd race values"},
        {"QV05 -1 0 3 1800\ntestfield\n", "absurd race values"},
        {"QV05 0 -5 3 1800\ntestfield\n", "absurd race values"},
        {"QV05 0 0 3 1800\n", "no track line"},
        {"QV05 0 0 3 1800\ntestfield", "no track line"},
        {"QV05 0 0 3 1800\n../../etc\n", "bad track name"},
        {"QV05 2 0 3 1800\ntestfield\ncrf250||||\n1\ncrf250||||\n", "rider lines cut short"},
        {"QV05 1 0 3 1800\ntestfield\ncrf250||||\n1", "rider lines cut short"},
    };
    int n = 0;
    for (auto &c : cases) {
        // Without this a reason printed for an earlier row could satisfy the check.
        console_clear();
        std::string path = demo_file("bad" + std::to_string(n++) + ".qvdemo", c.bytes);
        EXPECT_EQ(demo_play_open(path.c_str()), 0) << c.bytes;
        EXPECT_TRUE(console_says(c.reason)) << c.bytes << " -> " << c.reason;
        // A refused header leaves nothing half set, not even the first rider of the row where that
        // rider was complete and the second was cut short.
        EXPECT_EQ(demo_play_file, nullptr);
        EXPECT_EQ(demo_track, nullptr);
        EXPECT_EQ(demo_slot_info[0].model, nullptr);
    }
    // A first line of 3000 digits has its newline but must still be refused.
    std::string long_line(3000, '7');
    EXPECT_EQ(demo_play_open(demo_file("long.qvdemo", long_line + "\n").c_str()), 0);
    console_clear();
    EXPECT_EQ(demo_play_open("@demos/none.qvdemo"), 0);  // no file: quietly nothing
    EXPECT_EQ(demo_play_file, nullptr);
}

TEST(demo_header, more_than_40_riders_keep_the_first_40)
{
    std::string body = "QV05 45 0 3 1800\ntestfield\n";
    for (int i = 0; i < 45; i++)
        body += "m" + std::to_string(i) + "||||\n" + std::to_string(i) + "\n";
    ASSERT_EQ(demo_play_open(demo_file("many.qvdemo", body).c_str()), 1);
    // The count stays the file's 45 although 40 riders are kept, and the offset is the whole body:
    // the lines of riders 40 to 44 are passed over, not taken for frame data.
    EXPECT_EQ(demo_rider_count, 45);
    EXPECT_EQ(demo_data_offset, (int)body.size());
    EXPECT_STREQ(demo_slot_info[39].model, "m39");
    EXPECT_STREQ(demo_slot_info[39].number, "39");
    rider_look look;
    int given = 0;
    while (demo_next_rider(&look))
        given++;
    EXPECT_EQ(given, MAX_RIDERS);
    demo_play_close();
}

TEST(demo_header, a_chosen_demo_is_opened_by_default)
{
    // The lap numbers 2 and 9 tell the two files apart: whichever was opened shows in race_laps.
    std::string path = demo_file("chosen.qvdemo", "QV05 0 0 2 1800\ntestfield\n");
    demo_file("default.qvdemo", "QV05 0 0 9 1800\ntestfield\n");
    demo_choose(path.c_str());
    ASSERT_EQ(demo_play_open(nullptr), 1);
    EXPECT_EQ(race_laps, 2);
    // Choosing null drops the choice, and a null path then means default.qvdemo again.
    demo_choose(nullptr);
    ASSERT_EQ(demo_play_open(nullptr), 1);
    EXPECT_EQ(race_laps, 9);
    demo_play_close();
}

// A demo named to be played is said with its reason when it can't be: once, never as a bare
// "Can't open".
TEST(demo_header, a_demo_that_cannot_be_opened_is_said_once_with_its_reason)
{
    const std::string missing = test_path("missing.qvdemo"), locked = test_path("locked.qvdemo");
    EXPECT_EQ(demo_header_track(missing.c_str()), nullptr);
    // A missing file is reported as "Can't open", an unreadable one further down as "Can't read",
    // each with the system's own text for the error.
    EXPECT_EQ(test_console_count("Can't open '" + missing + "': " + strerror(ENOENT)), 1);
    for (const test_unreadable_kind &k : TEST_UNREADABLE_KINDS) {
        std::vector<std::string> roots;
        // Planting a file owned by root fails without root's rights; the test is then skipped
        // rather than failed.
        if (!test_plant_unreadable(locked, "QV05 1 0 5 1792\ntestfield\n" + std::string(RIDER), k.root_owned, &roots))
            GTEST_SKIP() << k.name << ": only root can make a file of root's";
        // Root may read a file whatever its permissions say, so the check has to run as a user
        // without that right.
        TEST_AS_NOBODY(roots, k.name, [&] {
            // Failed checks are gathered as text and returned, not asserted on the spot.
            std::string out;
            TEST_CHILD_CHECK(out, demo_header_track(locked.c_str()) == nullptr, "");
            TEST_CHILD_CHECK(out, test_console_count("Can't read '" + locked + "': " + strerror(EACCES)) == 1,
                             "said once, with the file and the reason");
            TEST_CHILD_CHECK(out, test_console_count("Can't open") == 0, "");
            return out;
        });
    }
}

TEST(demo_names, kept_names_stay_in_the_demos_folder)
{
    // Nothing at all, a step up, either kind of slash, and a leading dot: each is refused.
    const char *bad[] = {"", "../x.qvdemo", "a/b.qvdemo", "a\\b.qvdemo", ".hidden"};
    for (const char *name : bad) {
        console_clear();
        EXPECT_EQ(demo_save_as(name), 0) << name;
        EXPECT_TRUE(console_says("cannot name a demo")) << name;
        EXPECT_EQ(demo_save_name[0], 0);
    }
    EXPECT_EQ(demo_save_as("best.qvdemo"), 1);
    EXPECT_STREQ(demo_save_name, "best.qvdemo");
    // The name would otherwise wait for the next recording and be used for it.
    demo_save_name[0] = 0;
}

TEST(demo_names, the_list_holds_the_demos_folder_files_only)
{
    // One file that belongs in the list, one with the wrong ending and one in the wrong folder.
    test_write_file(std::string(search_path_user_folder()) + "demos/kept.qvdemo", "QV05 0 0 1 1\nx\n");
    test_write_file(std::string(search_path_user_folder()) + "demos/notes.txt", "x");
    test_write_file(std::string(search_path_user_folder()) + "other.qvdemo", "x");
    const char *const *list = demo_list();
    int found = 0, count = 0;
    // The list ends with a null. Its entries carry the "demos/" prefix, relative to the user
    // folder.
    for (; list[count]; count++) {
        // Demos from elsewhere may be listed too, so the test looks for this one and expects no
        // count.
        found |= strcmp(list[count], "demos/kept.qvdemo") == 0;
        EXPECT_STRNE(list[count], "demos/notes.txt");
        EXPECT_STRNE(list[count], "other.qvdemo");
    }
    EXPECT_TRUE(found);
}

TEST(demo_names, a_kept_recording_moves_to_its_name_unless_the_name_is_taken)
{
    std::string folder = std::string(search_path_user_folder()) + "demos/";
    ASSERT_EQ(demo_save_as("saved.qvdemo"), 1);
    demo_record_start();
    ASSERT_NE(demo_record_file, nullptr);
    demo_record_stop();
    // rfind from position 0 equals 0 only when the file starts with this text. No race is running,
    // so the rider count is 0.
    EXPECT_EQ(test_read_file(folder + "saved.qvdemo").rfind("QV05 0 ", 0), 0u);
    // The recording was moved, not copied: nothing can be read under the default name.
    EXPECT_EQ(test_read_file(folder + "default.qvdemo"), "");
    EXPECT_EQ(demo_save_name[0], 0);

    // The name is taken this time. The new recording stays as default.qvdemo and the file saved
    // before is still there.
    ASSERT_EQ(demo_save_as("saved.qvdemo"), 1);
    demo_record_start();
    demo_record_stop();
    EXPECT_EQ(test_read_file(folder + "saved.qvdemo").rfind("QV05 0 ", 0), 0u);
    EXPECT_EQ(test_read_file(folder + "default.qvdemo").rfind("QV05 0 ", 0), 0u);
    // The name is emptied in both outcomes, so it serves one recording only.
    EXPECT_EQ(demo_save_name[0], 0);
}
