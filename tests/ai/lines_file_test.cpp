// tests/ai/lines_file_test.cpp
#include "ai/lines_file.h"
#include "ai/line_stats.h"
#include "core/game_state.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "tests/ai/ai_fixture.h"
#include "tests/console_and_stream.h"
#include "tests/test_env.h"
#include "core/console.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// Lines files are made as text or written from a table, then read back, and both the table and the
// files left on disk are checked. A file holds a header with the number of segments, then for each
// segment a line count and that many records. Reading fills the table up to the first damage and
// moves a damaged file aside, so a later write cannot destroy it. Tests that build a lap free its
// table at the end, as the table is shared by all of them.
static std::string record(int points, const char *stats = "500 1000 0 1000000 1000000 0 0 0")
{
    // The numbers after the point count are the recorded middle and total times, completions, best
    // middle and total times, the sums of middle and total times, and crashes. A best time of
    // 1000000 means none yet.
    std::string s = std::to_string(points) + " " + stats + "\n";
    for (int i = 0; i < points; i++)
        s += "[" + std::to_string(i) + ".0 0.0 1.0] 20.0 0.0\n";
    return s;
}

static int lines_in(int v)
{
    int n = 0;
    for (int i = 0; i < LINE_SLOTS; i++)
        n += line_segment_slots(v)[i].point_count > 0;
    return n;
}

TEST(lines_file, writes_and_reads_back_every_field)
{
    lap_of_gates(1, 2);
    line_slot *s = line_segment_slots(1);
    line_put(&s[3], 1.5f, -2.25f, 4.0f, 1.0f, 5, 33.5f);
    // The sign carries the airborne mark, so the file must keep it along with the value.
    s[3].points[2].speed = -33.5f;  // airborne sample
    s[3].points[4].lean = -0.375f;
    // Seven completions at 400 to the middle and 800 in total make the sums of 2800 and 5600
    // expected below.
    line_stats(&s[3], 7, 2, 400);
    s[3].best_middle_time = 380;
    s[3].best_total_time = 790;
    std::string path = test_path("lines_test");
    ASSERT_EQ(lines_write_path(path.c_str()), 1);
    // One segment of the first lap and two of the repeating lap make 3.
    EXPECT_EQ(test_read_file(path).substr(0, 7), "ct03 3\n");

    int id_before = line_id_counter;
    ASSERT_EQ(lines_read_path(path.c_str()), 1);
    EXPECT_EQ(lines_in(0), 0);
    // Still one line: the read drops what the table held, or the old line in slot 3 would be
    // counted as well.
    EXPECT_EQ(lines_in(1), 1);
    const line_slot *r = &line_segment_slots(1)[0];  // stored slots are packed from slot 0
    ASSERT_EQ(r->point_count, 5);
    EXPECT_FLOAT_EQ(r->points[0].x, 1.5f);
    EXPECT_FLOAT_EQ(r->points[0].z, -2.25f);
    EXPECT_FLOAT_EQ(r->points[2].speed, -33.5f);
    EXPECT_FLOAT_EQ(r->points[4].lean, -0.375f);
    EXPECT_EQ(r->recorded_middle_time, 500);
    EXPECT_EQ(r->recorded_total_time, 1000);
    EXPECT_EQ(r->completions, 7);
    EXPECT_EQ(r->best_middle_time, 380);
    EXPECT_EQ(r->best_total_time, 790);
    EXPECT_EQ(r->sum_middle_time, 2800);
    EXPECT_EQ(r->sum_total_time, 5600);
    EXPECT_EQ(r->crashes, 2);
    // Ids are not kept through the file; a line read back gets the next one from the counter.
    EXPECT_EQ(r->line_id, id_before + 1);
    lines_table_free();
}

TEST(lines_file, a_header_for_another_track_loads_nothing)
{
    lap_of_gates(1, 2);
    std::string path = test_path("lines_other");
    // The body is sound for 4 segments, but this lap has 1 + 2 = 3, so the header alone turns the
    // file away.
    test_write_file(path, "ct03 4\n1\n" + record(3) + "0\n0\n0\n");
    EXPECT_EQ(lines_read_path(path.c_str()), 0);
    for (int v = 0; v < 3; v++)
        EXPECT_EQ(lines_in(v), 0);
    lines_table_free();
}

TEST(lines_file, fifty_records_fill_the_slots_and_the_rest_is_skipped)
{
    lap_of_gates(1, 1);
    std::string body = "ct03 2\n50\n";
    for (int i = 0; i < 50; i++)
        body += record(3);
    // The five records beyond the 45 slots must still be read past, or the count of the next
    // segment would be looked for in the wrong place. The four points tell this line from the
    // others.
    body += "1\n" + record(4);
    std::string path = test_path("lines_fifty");
    test_write_file(path, body);
    ASSERT_EQ(lines_read_path(path.c_str()), 1);
    EXPECT_EQ(lines_in(0), 45);
    EXPECT_EQ(lines_in(1), 1);
    EXPECT_EQ(line_segment_slots(1)[0].point_count, 4);
    lines_table_free();
}

TEST(lines_file, old_statistics_fade_by_halving_with_the_means_kept)
{
    lap_of_gates(1, 1);
    std::string path = test_path("lines_fade");
    // mean middle 300, mean total 700 over 131072 completions would overflow the sums
    test_write_file(path, "ct03 2\n1\n" +
                              record(3, "500 1000 131072 1000000 1000000 39321600 91750400 10") +
                              "0\n");
    ASSERT_EQ(lines_read_path(path.c_str()), 1);
    const line_slot *r = &line_segment_slots(0)[0];
    // Two halvings bring 131072 to 65536 and then 32768. Crashes go from 10 to 5 to 2, losing the
    // fraction, and the sums shrink by the same factor of four, which keeps the means at 300 and
    // 700.
    EXPECT_EQ(r->completions, 32768);
    EXPECT_EQ(r->crashes, 2);
    EXPECT_EQ(r->sum_middle_time / r->completions, 300);
    EXPECT_EQ(r->sum_total_time / r->completions, 700);
    lines_table_free();
}

TEST(lines_file, damaged_files_keep_what_came_before_the_damage)
{
    struct {
        const char *name;
        std::string second_segment;
        int lines_in_second;
    } cases[] = {
        {"negative point count", "1\n-5 1 2 3 4 5 6 7 8\n", 0},
        {"absurd point count", "1\n2000000000 1 2 3 4 5 6 7 8\n[1 2 3] 4 5\n", 0},
        {"negative line count", "-3\n" + record(3), 0},
        {"absurd line count", "2000000000\n" + record(3), 0},
        {"short record", "1\n3 500 1000\n", 0},
        {"truncated points", "2\n" + record(3) + "3 500 1000 0 1000000 1000000 0 0 0\n[1 2 3] 4 5\n", 1},
        {"garbled point", "1\n3 500 1000 0 1000000 1000000 0 0 0\n[1 2 3] 4 5\n[x y z] 1 2\n", 0},
    };
    for (const auto &c : cases) {
        lap_of_gates(1, 1);
        std::string path = test_path("lines_damaged");
        test_write_file(path, "ct03 2\n1\n" + record(3) + c.second_segment);
        // The result is 1 once the header fits, even with damage further on, so it does not tell a
        // whole file from a damaged one.
        EXPECT_EQ(lines_read_path(path.c_str()), 1) << c.name;
        EXPECT_EQ(lines_in(0), 1) << c.name;
        // A record counts only when all its points could be read: the truncated case keeps the
        // first record of the segment and drops the second, which has one point of three.
        EXPECT_EQ(lines_in(1), c.lines_in_second) << c.name;
        lines_table_free();
    }
}

TEST(lines_file, a_damaged_file_is_kept_beside_it_before_the_table_is_written_over_it)
{
    struct {
        const char *name;
        std::string body;
        // 1 where the file must turn up under the .bad name. A sound file for another layout is
        // not damaged, so this read leaves no copy of it.
        int kept;
    } cases[] = {
        {"absurd line count", "ct03 2\n1\n" + record(3) + "2000000000\n" + record(3), 1},
        {"cut off", "ct03 2\n1\n" + record(3), 1},
        {"no header", "garbage\n", 1},
        {"read whole", "ct03 2\n1\n" + record(3) + "0\n", 0},
        {"another layout", "ct03 4\n1\n" + record(3) + "0\n0\n0\n", 0},
    };
    for (const auto &c : cases) {
        lap_of_gates(1, 1);
        std::string path = test_path("lines_kept");
        // A copy left by the case before would be mistaken for this one's, or push this one's to a
        // numbered name.
        std::remove((path + ".bad").c_str());
        test_write_file(path, c.body);
        lines_read_path(path.c_str());
        ASSERT_EQ(lines_write_path(path.c_str()), 1) << c.name;
        if (c.kept)
            EXPECT_EQ(test_read_file(path + ".bad"), c.body) << c.name;
        else
            EXPECT_EQ(stream_open((path + ".bad").c_str(), "rb"), nullptr) << c.name;
        lines_table_free();
    }
}

// A second damaged file does not replace the first one kept: each is kept under its own name.
TEST(lines_file, every_damaged_file_is_kept_however_many_came_before)
{
    std::string path = test_path("lines_kept");
    // The first and last bodies differ in their point count, so each kept copy can be told from
    // the others.
    const std::string bodies[] = {"ct03 2\n1\n" + record(3), "garbage\n", "ct03 2\n1\n" + record(2)};
    const std::string kept[] = {path + ".bad", path + ".bad.2", path + ".bad.3"};
    for (const std::string &body : bodies) {
        lap_of_gates(1, 1);
        test_write_file(path, body);
        lines_read_path(path.c_str());
        ASSERT_EQ(lines_write_path(path.c_str()), 1);
        lines_table_free();
    }
    // The copies are compared after all the rounds, so one overwritten by a later round would show
    // here.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(test_read_file(kept[i]), bodies[i]) << i;
}

TEST(lines_file, learning_off_writes_nothing)
{
    lap_of_gates(1, 1);
    learn_lines = 0;
    lines_write("lines_novice");
    // This global outlives the test, so it is set back before anything is checked.
    learn_lines = 1;
    EXPECT_EQ(stream_open("@lines_novice", "rb"), nullptr);
    lines_table_free();
}

// A user's lines file they can't read (root's after a run as root, or mode 000) was passed
// over for the game's own, and the lines learned next were saved over it. It is said, moved
// aside unread, and the game's lines raced; where it can't be moved, nothing is saved over it.
TEST(lines_file, a_users_file_they_cannot_read_is_said_kept_and_never_saved_over)
{
    namespace fs = std::filesystem;
    const std::string user = std::string(search_path_user_folder()) + "t/lines_novice";
    const std::string shipped_file = std::string(search_path_get(1)) + "t/lines_novice";
    // The user's file has no line in segment 1 and the shipped one has one, so the count there
    // tells which of them was loaded.
    const std::string mine = "ct03 2\n1\n" + record(3) + "0\n";
    const std::string shipped = "ct03 2\n1\n" + record(4) + "1\n" + record(5);
    test_write_file(shipped_file, shipped);
    for (const test_unreadable_kind &k : TEST_UNREADABLE_KINDS)
        for (int aside_blocked = 0; aside_blocked < 2; aside_blocked++) {
            std::string name = std::string(k.name) + (aside_blocked ? ", a folder at the kept name" : "");
            fs::remove_all(user);
            fs::remove_all(user + ".bad");
            std::vector<std::string> roots;
            if (!test_plant_unreadable(user, mine, k.root_owned, &roots))
                GTEST_SKIP() << name << ": only root can make a file of root's";
            // A file can't be renamed onto a folder, so this blocks the move aside.
            if (aside_blocked)
                test_write_file(user + ".bad/keep", "the user's");
            // Root can read a file whatever its mode, so the read has to run as another user. That
            // happens in a child process, which hands its failures back as text.
            TEST_AS_NOBODY(roots, name, [&] {
                std::string out;
                current_track = "t";
                lap_of_gates(1, 1);
                lines_read(0);
                TEST_CHILD_CHECK(out, lines_in(0) == 1 && lines_in(1) == 1, "the game's own lines");
                TEST_CHILD_CHECK(out, test_console_count("Can't read '" + user + "': " + strerror(EACCES)) == 1,
                                 "said once, with the file and the reason");
                TEST_CHILD_CHECK(out, test_console_count(aside_blocked ? "is left as it is" : "is kept as") == 1, "");
                // With the user's file moved away its name is free and the table is saved there;
                // with the move blocked this call must write nothing.
                lines_store_loaded();
                return out;
            });
            if (aside_blocked) {
                EXPECT_EQ(test_read_file(user), mine) << name << ": never saved over";
            } else {
                EXPECT_EQ(test_read_file(user + ".bad"), mine) << name << ": kept";
                EXPECT_EQ(test_read_file(user).substr(0, 9), "ct03 2\n1\n") << name << ": the lines saved";
            }
        }
}

// Reads at most n bytes, so the huge file is never loaded whole. A shorter file gives what it has,
// and a missing one an empty string.
static std::string file_head(const std::string &path, size_t n)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(n, '\0');
    in.read(&head[0], (std::streamsize)n);
    head.resize((size_t)in.gcount());
    return head;
}

// A lines file far beyond any table's size (1 GB, sparse) is damaged whatever it begins with:
// refused before a byte of it is read, and kept aside; the table stays empty.
TEST(lines_file, a_file_far_larger_than_any_table_is_refused_at_once_and_kept)
{
    lap_of_gates(1, 1);
    std::string path = test_path("lines_huge");
    std::string body = "ct03 2\n1\n" + record(3) + "0\n";
    test_write_file(path, body);
    // Growing the file adds zeros that take no room on disk. Its size becomes 1073741824, 16 times
    // the limit of 67108864, while its start stays a sound lines file.
    ASSERT_EQ(truncate(path.c_str(), 1LL << 30), 0);
    console_clear();
    lines_read_path(path.c_str());
    EXPECT_EQ(lines_in(0), 0);
    EXPECT_GE(test_console_count("Racing lines: '" + path + "' is larger than 67108864 bytes"), 1);
    EXPECT_GE(test_console_count("Racing lines: the damaged file is kept as"), 1);
    // No write came before this: the read alone moved the file aside.
    EXPECT_EQ(file_head(path + ".bad", body.size()), body);
    lines_table_free();
}
