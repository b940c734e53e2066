// tests/ai/lines_fallback_test.cpp: a user's lines file that is damaged, or made for another
// layout of the track, is moved aside and the game's own lines are raced on; what was read
// from it is never saved over a file.
#include "../race/race_world.h"
#include "ai/lines_file.h"
#include "tests/console_and_stream.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "race/race_progress.h"
#include "track/racing_lines.h"
#include <cstring>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

struct lines_fallback : race_world {};

static int lines_in_table(void)
{
    int n = 0;
    for (int v = 0; v < line_table_segments; v++)
        for (int i = 0; i < LINE_SLOTS; i++)
            n += line_segment_slots(v)[i].point_count > 0;
    return n;
}

// Laps the first computer rider completes within a bound of race ticks (the race's own clock).
static int laps_ridden(int max_ticks)
{
    for (int t = 0; t < max_ticks && race_laps_of(bike_gate_count(bike_slots[0])) < 1; t++)
        race_step();
    return race_laps_of(bike_gate_count(bike_slots[0]));
}

struct damage {
    const char *name;
    std::string bytes;
    int aside_refused;    // a folder stands at the ".bad" name, so the file can't be moved there
    const char *planted;  // not a file at all: "fifo", or a link to "/dev/zero"
};



static void race_after_each_damage(const char *track)
{
    namespace fs = std::filesystem;
    race_chosen_track = track;
    const std::string at = std::string("@") + track + "/lines_novice";
    const std::string user = std::string(search_path_user_folder()) + track + "/lines_novice";
    fs::remove_all(user);
    fs::remove_all(user + ".bad");
    const std::string shipped = test_stream_text(stream_open_copy(at.c_str(), 0));
    ASSERT_GT(shipped.size(), 1000u) << track;
    const std::string header = shipped.substr(0, shipped.find('\n') + 1);
    int segments = 0;
    ASSERT_EQ(sscanf(header.c_str(), "ct03 %d", &segments), 1);

    // A first start: no file of the user's.
    ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT}), 0, 0, 0, 1, 0), 0);
    const int shipped_lines = lines_in_table();
    ASSERT_GT(shipped_lines, 0);
    const int max_ticks = 128 * 600;
    ASSERT_EQ(laps_ridden(max_ticks), 1) << track << ": the computer rider races on the game's lines";
    lines_clear();
    lines_file_loaded = -1;

    std::string noisy = shipped;
    std::mt19937 random(40);
    std::string noise(2000, '\0');
    for (char &c : noise)
        c = (char)(random() & 255);
    noisy.insert(noisy.size() / 2, noise);
    const std::string foreign = "ct03 " + std::to_string(segments + 3) + shipped.substr(header.size() - 1);
    const damage cases[] = {
        {"cut in half", shipped.substr(0, shipped.size() / 2), 0, nullptr},
        {"2000 random bytes inside", noisy, 0, nullptr},
        {"its header only", header, 0, nullptr},
        {"empty", "", 0, nullptr},
        {"made for another layout", foreign, 0, nullptr},
        {"cut in half, no room to move it aside", shipped.substr(0, shipped.size() / 2), 1, nullptr},
        {"a FIFO", "", 0, "fifo"},
        {"a link to /dev/zero", "", 0, "/dev/zero"},
    };
    alarm(600);  // a blocked open would hang the test: a guard, not a measure
    for (const damage &c : cases) {
        fs::remove_all(user + ".bad");
        fs::remove_all(user);
        if (!c.planted)
            test_write_file(user, c.bytes);
        else if (!strcmp(c.planted, "fifo"))
            ASSERT_EQ(mkfifo(user.c_str(), 0644), 0);
        else
            ASSERT_EQ(symlink(c.planted, user.c_str()), 0);
        if (c.aside_refused)
            test_write_file(user + ".bad/keep", "a folder of the user's");
        console_clear();
        ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT}), 0, 0, 0, 1, 0), 0) << c.name;
        EXPECT_EQ(lines_in_table(), shipped_lines) << track << ", " << c.name << ": the game's own lines";
        EXPECT_EQ(laps_ridden(max_ticks), 1) << track << ", " << c.name;
        if (c.planted) {
            EXPECT_EQ(test_console_count("Can't read '" + user + "'"), 1) << track << ", " << c.name;
            EXPECT_FALSE(fs::exists(fs::symlink_status(user + ".bad"))) << c.name << ": nothing kept";
        } else if (!c.aside_refused) {
            EXPECT_EQ(test_read_file(user + ".bad"), c.bytes) << track << ", " << c.name;
            EXPECT_FALSE(fs::exists(user)) << c.name;
        }
        // The next reset stores the table: over the user's file only when that was moved aside.
        race_up.lines_write();
        std::string stored = test_read_file(user);
        if (c.aside_refused) {
            EXPECT_EQ(stored, c.bytes) << track << ", " << c.name << ": the user's file stays";
        } else {
            EXPECT_EQ(stored.substr(0, header.size()), header) << track << ", " << c.name;
            EXPECT_EQ(lines_read_path(user.c_str()), 1) << track << ", " << c.name << ": stored whole";
            EXPECT_EQ(lines_in_table(), shipped_lines) << track << ", " << c.name;
        }
        lines_clear();
        lines_file_loaded = -1;
    }
    alarm(0);
    race_empty_slots_from(0);
    fs::remove_all(user);
    fs::remove_all(user + ".bad");
}

TEST_F(lines_fallback, testfield_riders_race_on_the_games_lines_after_a_damaged_or_foreign_file)
{
    race_after_each_damage("testfield");
}

TEST_F(lines_fallback, rabbithill_riders_race_on_the_games_lines_after_a_damaged_or_foreign_file)
{
    race_after_each_damage("rabbithill");
}
