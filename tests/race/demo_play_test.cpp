// tests/race/demo_play_test.cpp: a race on "testfield" recorded and played back bit for bit,
// skipping forward and back, a demo whose frames run out, and the older 26-byte frames.
#include "race_world.h"
#include "race/demo.h"
#include "race/race_progress.h"
#include "race/rider_frame.h"
#include "race/robot_roster.h"
#include "core/search_path.h"
#include "frame_bytes.h"
#include <zlib.h>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include "core/console.h"
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

constexpr int RECORD_TICKS = 600;
static const int RECORDED_SLOTS[3] = {5, 9, 12};

// Largest gap between the frame body's position and orientation fields of two frames: a
// replayed pose packs within 2 of the file's (the packing floors), a tick apart far more.
static long frame_gap(const frame_bytes &a, const frame_bytes &b, int fields_used = 7)
{
    static const struct { int offset, bytes; } fields[] = {
        {0, 3}, {3, 3}, {6, 3}, {9, 2}, {11, 2}, {13, 2}, {15, 2},
    };
    long gap = 0;
    for (int i = 0; i < fields_used; i++) {
        long d = (long)field(a, fields[i].offset, fields[i].bytes) -
                 (long)field(b, fields[i].offset, fields[i].bytes);
        gap = std::max(gap, std::labs(d));
    }
    return gap;
}
#define EXPECT_POSE(slot, frame) EXPECT_LE(frame_gap(pose(slot), frame), 2) << "slot " << (slot)

struct demo_play : race_world {
    std::vector<frame_bytes> frames[3];  // per recorded rider, per tick from the reset on
    std::string numbers[3];
    std::string demo_name;
    int header_start = 0;

    // Computer riders in slots 5, 9 and 12 race while the demo records.
    void record(void)
    {
        int lineup[MAX_RIDERS];
        for (int &k : lineup)
            k = SLOT_EMPTY;
        for (int slot : RECORDED_SLOTS)
            lineup[slot] = SLOT_ROBOT;
        ASSERT_NE(race_reset(lineup, 0, 1, 0, 3, 0), 0);
        ASSERT_NE(demo_record_file, nullptr);
        header_start = race_start_tick;
        race_start_tick = 32;  // the gates drop at once, so that every tick's pose differs
        race_prestart_ticks = 0;
        for (int i = 0; i < 3; i++)
            numbers[i] = bike_get_number(bike_slots[RECORDED_SLOTS[i]]);
        for (int t = 0; t <= RECORD_TICKS; t++) {
            if (t > 0)
                race_step();
            for (int i = 0; i < 3; i++) {
                frame_bytes f(RIDER_FRAME_BYTES);
                rider_frame_pack(bike_slots[RECORDED_SLOTS[i]], f.data());
                frames[i].push_back(f);
            }
        }
        demo_record_stop();
        demo_name = std::string(search_path_user_folder()) + "demos/default.qvdemo";
    }

    void play(void) { ASSERT_NE(race_reset(lineup_of({}), 1, 0, 0, 3, 0), 0); }

    static frame_bytes pose(int slot)
    {
        frame_bytes f(RIDER_FRAME_BYTES);
        rider_frame_pack(bike_slots[slot], f.data());
        return f;
    }
};

TEST_F(demo_play, a_recorded_race_plays_back_bit_for_bit_in_the_first_slots)
{
    record();
    std::string bytes = test_read_file(demo_name);
    ASSERT_EQ(bytes.rfind("QV05 3 0 3 ", 0), 0u);
    size_t header = bytes.size() - (size_t)(RECORD_TICKS + 1) * 3 * RIDER_FRAME_BYTES;
    for (int t = 0; t <= RECORD_TICKS; t++)
        for (int i = 0; i < 3; i++) {
            size_t at = header + ((size_t)t * 3 + i) * RIDER_FRAME_BYTES;
            ASSERT_EQ(frame_bytes(bytes.begin() + at, bytes.begin() + at + RIDER_FRAME_BYTES),
                      frames[i][t]) << t << " " << i;
        }

    // The riders really move: a tick apart their frames differ by far more than rounding.
    for (int i = 0; i < 3; i++)
        ASSERT_GT(frame_gap(frames[i][299], frames[i][300], 3), 20) << i;
    play();
    EXPECT_EQ(race_start_tick, header_start);
    EXPECT_EQ(demo_data_offset, (int)header);
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(bike_slots[i], nullptr);
        EXPECT_EQ(slot_control[i], CONTROL_EXTERNAL);
        EXPECT_EQ(bike_get_number(bike_slots[i]), numbers[i]);
    }
    for (int slot = 3; slot < MAX_RIDERS; slot++)
        EXPECT_EQ(bike_slots[slot], nullptr) << slot;
    for (int t = 0; t <= RECORD_TICKS; t++) {
        if (t > 0)
            race_step();
        for (int i = 0; i < 3; i++)
            ASSERT_LE(frame_gap(pose(i), frames[i][t]), 2) << t << " " << i;
    }
}

TEST_F(demo_play, skipping_back_and_forth_and_past_the_end)
{
    record();
    play();
    bike *b = bike_slots[1];
    int count_then = -1, count_401 = -1;
    for (int t = 0; t < 400; t++) {
        race_step();
        if (race_tick == 400 - 128)
            count_then = bike_gate_count(b);
    }
    ASSERT_EQ(race_tick, 400);
    // Crossings after the tick skipped back to leave the running order: the progress is
    // that of the tick skipped to, whatever stood in the list before.
    bike_set_gate_tick(b, count_then, 350);
    bike_set_gate_tick(b, count_then + 1, 390);
    bike_set_gate_count(b, count_then + 2);
    results_final = 1;
    ASSERT_EQ(demo_seek(-1.0f, 0), 1);
    EXPECT_EQ(race_tick, 400 - 128);
    EXPECT_EQ(bike_gate_count(b), count_then);
    EXPECT_EQ(results_final, 0);
    // The pose is the tick's own, as when playing on.
    for (int i = 0; i < 3; i++)
        EXPECT_POSE(i, frames[i][400 - 128]);
    race_step();
    for (int i = 0; i < 3; i++)
        EXPECT_POSE(i, frames[i][400 - 128 + 1]);

    ASSERT_EQ(demo_seek(1.0f, 0), 1);
    EXPECT_EQ(race_tick, 401);
    for (int i = 0; i < 3; i++)
        EXPECT_POSE(i, frames[i][401]);
    count_401 = bike_gate_count(b);
    EXPECT_GE(count_401, count_then);

    // Past the end of a loose file: every rider runs out and stays where its frames stopped.
    ASSERT_EQ(demo_seek(100.0f, 0), 1);
    EXPECT_EQ(demo_rider_count, 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(demo_slot_muted[i], 1) << i;
        EXPECT_POSE(i, frames[i][RECORD_TICKS]);
    }
    race_step();
    // Back inside the data the riders deliver frames again.
    ASSERT_EQ(demo_seek((float)(-race_tick + 102) / 128.0f, 0), 1);
    EXPECT_EQ(race_tick, 102);
    EXPECT_EQ(demo_slot_muted[0], 0);
    for (int i = 0; i < 3; i++)
        EXPECT_POSE(i, frames[i][102]);

    // "--accurate-skip" runs the race step forward.
    ASSERT_EQ(demo_seek(0.5f, 1), 1);
    EXPECT_EQ(race_tick, 102 + 64);
    for (int i = 0; i < 3; i++)
        EXPECT_POSE(i, frames[i][102 + 64]);
}

TEST_F(demo_play, seeking_is_refused_while_recording_or_with_a_ridden_bike)
{
    record();
    play();
    int tick = race_tick;
    slot_control[2] = CONTROL_LOCAL;
    EXPECT_EQ(demo_seek(-1.0f, 0), 0);
    slot_control[2] = CONTROL_EXTERNAL;
    demo_record_start();
    EXPECT_EQ(demo_seek(1.0f, 0), 0);
    demo_record_stop();
    EXPECT_EQ(race_tick, tick);
}

TEST_F(demo_play, older_26_byte_frames_are_read_and_sought)
{
    record();
    // The same race as a version-4 demo: line 1 without the gate-drop tick, 26-byte frames.
    std::string bytes = test_read_file(demo_name);
    size_t header = bytes.size() - (size_t)(RECORD_TICKS + 1) * 3 * RIDER_FRAME_BYTES;
    std::string old = bytes.substr(0, header);
    old.replace(0, old.find('\n'), "QV04 3 0 3");
    for (int t = 0; t <= RECORD_TICKS; t++)
        for (int i = 0; i < 3; i++) {
            const frame_bytes &f = frames[i][t];
            old.append(f.begin(), f.begin() + 20);
            old.push_back((char)128);
            old.append(f.begin() + 34, f.end());
        }
    std::string path = std::string(search_path_user_folder()) + "demos/old.qvdemo";
    test_write_file(path, old);
    demo_choose("@demos/old.qvdemo");
    play();
    EXPECT_EQ(demo_version, 4);
    EXPECT_EQ(race_start_tick, DEMO_OLD_START_TICK);
    for (int t = 0; t < 300; t++)
        race_step();
    // Positions and the frame's orientation come from the old frame as they were recorded.
    for (int i = 0; i < 3; i++)
        EXPECT_LE(frame_gap(pose(i), frames[i][300]), 2) << i;
    ASSERT_EQ(demo_seek(-1.0f, 0), 1);
    for (int i = 0; i < 3; i++)
        EXPECT_LE(frame_gap(pose(i), frames[i][300 - 128]), 2) << i;
    demo_choose(nullptr);
}

TEST_F(demo_play, frames_cut_short_leave_the_riders_where_they_stopped)
{
    record();
    std::string bytes = test_read_file(demo_name);
    size_t header = bytes.size() - (size_t)(RECORD_TICKS + 1) * 3 * RIDER_FRAME_BYTES;
    // Tick 100 ends after the first rider's frame and half the second's.
    test_write_file(demo_name, bytes.substr(0, header + (100 * 3 + 1) * RIDER_FRAME_BYTES + 20));
    play();
    for (int t = 0; t < 99; t++)
        race_step();
    EXPECT_EQ(demo_slot_muted[1], 0);
    race_step();
    EXPECT_EQ(demo_rider_count, 1);
    EXPECT_EQ(demo_slot_muted[0], 0);
    EXPECT_EQ(demo_slot_muted[1], 1);
    EXPECT_EQ(demo_slot_muted[2], 1);
    EXPECT_POSE(0, frames[0][100]);
    EXPECT_POSE(1, frames[1][99]);
    EXPECT_POSE(2, frames[2][99]);
    race_step();
    EXPECT_EQ(demo_rider_count, 0);
    EXPECT_EQ(demo_slot_muted[0], 1);
    EXPECT_POSE(0, frames[0][100]);
}

TEST_F(demo_play, a_gzip_demo_cannot_be_sought_but_steps_forward_accurately)
{
    record();
    std::string bytes = test_read_file(demo_name);
    std::string gz = std::string(search_path_user_folder()) + "demos/packed.qvdemo.gz";
    gzFile f = gzopen(gz.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    gzwrite(f, bytes.data(), (unsigned)bytes.size());
    gzclose(f);
    demo_choose("@demos/packed.qvdemo");
    play();
    demo_choose(nullptr);
    ASSERT_NE(demo_play_file, nullptr);
    for (int t = 0; t < 200; t++)
        race_step();
    EXPECT_EQ(demo_seek(-1.0f, 0), 0);
    EXPECT_EQ(demo_seek(1.0f, 0), 0);
    EXPECT_EQ(race_tick, 200);
    for (int i = 0; i < 3; i++)
        EXPECT_POSE(i, frames[i][200]);
    ASSERT_EQ(demo_seek(1.0f, 1), 1);
    EXPECT_EQ(race_tick, 328);
    for (int i = 0; i < 3; i++)
        EXPECT_POSE(i, frames[i][328]);
}

// Computer riders in slots 5, 9 and 12 ride a recorded race; their crossing ticks as ridden.
static std::vector<std::vector<int>> ride_and_record(int ticks, int time_limit, int laps)
{
    int lineup[MAX_RIDERS];
    for (int &k : lineup)
        k = SLOT_EMPTY;
    for (int slot : RECORDED_SLOTS)
        lineup[slot] = SLOT_ROBOT;
    EXPECT_NE(race_reset(lineup, 0, 1, time_limit, laps, 0), 0);
    for (int t = 0; t < ticks; t++)
        race_step();
    std::vector<std::vector<int>> crossings;
    for (int slot : RECORDED_SLOTS) {
        crossings.emplace_back();
        for (int k = 0; k < bike_gate_count(bike_slots[slot]); k++)
            crossings.back().push_back(bike_gate_tick(bike_slots[slot], k));
    }
    demo_record_stop();
    return crossings;
}

static std::vector<std::vector<int>> replayed_crossings(void)
{
    std::vector<std::vector<int>> crossings;
    for (int slot = 0; slot < 3; slot++) {
        crossings.emplace_back();
        for (int k = 0; k < bike_gate_count(bike_slots[slot]); k++)
            crossings.back().push_back(bike_gate_tick(bike_slots[slot], k));
    }
    return crossings;
}

TEST_F(demo_play, replayed_crossings_fall_on_the_ticks_of_the_live_race_also_after_a_rewind)
{
    const int TICKS = 2600;
    std::vector<std::vector<int>> live = ride_and_record(TICKS, 0, 3);
    size_t total = 0;
    int first = TICKS;
    for (auto &c : live) {
        total += c.size();
        if (!c.empty())
            first = std::min(first, c[0]);
    }
    ASSERT_GE(total, 3u) << "the riders should pass some gates";
    play();
    while (race_tick < TICKS)
        race_step();
    EXPECT_EQ(replayed_crossings(), live);
    // Back to before the first crossing and on again.
    ASSERT_EQ(demo_seek((float)(first - 100 - race_tick) / 128.0f, 0), 1);
    for (int slot = 0; slot < 3; slot++)
        EXPECT_LE(bike_gate_count(bike_slots[slot]), (int)live[slot].size());
    while (race_tick < TICKS)
        race_step();
    EXPECT_EQ(replayed_crossings(), live);
}

TEST_F(demo_play, a_timed_race_replays_with_its_own_length_and_leaves_the_results_of_races_ridden)
{
    ride_and_record(300, 60 * 128, 1);
    const std::string results = std::string(search_path_user_folder()) + "results.txt";
    test_write_file(results, "the last race ridden\r\n");
    play();  // the playback menu asks for laps only
    EXPECT_EQ(race_time_limit, 60 * 128);
    EXPECT_EQ(race_laps, 1);
    EXPECT_EQ(race_last_lap, RACE_LAP_UNKNOWN);  // decided when the minutes run out
    for (int slot = 0; slot < 3; slot++)
        bike_slots[slot]->finished = 1;
    race_update_standings();
    EXPECT_EQ(results_final, 1);
    EXPECT_EQ(test_read_file(results), "the last race ridden\r\n");
    // A race ridden does write them.
    ride_and_record(10, 0, 1);
    for (int slot : RECORDED_SLOTS)
        bike_slots[slot]->finished = 1;
    race_update_standings();
    EXPECT_NE(test_read_file(results).find("Time=0.00|Laps=1|Track=testfield"), std::string::npos);
}

TEST_F(demo_play, a_recording_cut_short_by_a_full_disk_is_reported_at_its_end)
{
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = {4096, saved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    int lineup[MAX_RIDERS];
    for (int &k : lineup)
        k = SLOT_EMPTY;
    lineup[0] = SLOT_ROBOT;
    ASSERT_NE(race_reset(lineup, 0, 1, 0, 3, 0), 0);
    for (int t = 0; t < 300; t++)
        race_step();
    int written = demo_record_stop();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(written, 0);
    int said = 0;
    for (int i = 0; i < CONSOLE_LINES; i++)
        said += strstr(console_lines[i], "Can't save 'demos/default.qvdemo': File too large") != nullptr;
    EXPECT_EQ(said, 1);
    // With room again a recording ends well.
    ASSERT_NE(race_reset(lineup, 0, 1, 0, 3, 0), 0);
    race_step();
    EXPECT_EQ(demo_record_stop(), 1);
}
