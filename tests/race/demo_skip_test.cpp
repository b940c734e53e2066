// tests/race/demo_skip_test.cpp: a 1-lap race of five computer riders on "testfield",
// recorded to its final results and replayed with the skip keys in several rhythms, forward
// and back: the replay ends with the race's own order, laps, times, gaps and crossings.
#include "race_world.h"
#include "race/demo.h"
#include "race/race_progress.h"
#include "bike/bike.h"
#include <map>
#include <string>
#include <vector>

static const int RACE_SLOTS[5] = {2, 6, 7, 11, 19};
static const int TICKS_LIMIT = 128 * 240;

struct table_row {
    std::string number;
    int laps, newest_tick, finished, gap_ticks;
    bool operator==(const table_row &o) const
    {
        return number == o.number && laps == o.laps && newest_tick == o.newest_tick &&
               finished == o.finished && gap_ticks == o.gap_ticks;
    }
};

static std::ostream &operator<<(std::ostream &out, const table_row &r)
{
    return out << "{" << r.number << " L" << r.laps << " t" << r.newest_tick << (r.finished ? " fin" : " dnf")
               << " gap " << r.gap_ticks << "}";
}

struct race_table {
    std::vector<table_row> rows;
    std::map<std::string, std::vector<int>> crossings;  // by rider number
};

// The final classification as the results show it, and every rider's crossing ticks.
static race_table table_now(void)
{
    race_table t;
    for (int i = 0; i < final_standings_count; i++) {
        const standings_entry &e = final_standings[i];
        const bike *b = bike_slots[e.slot];
        int gap = i > 0 ? standings_gap_ticks(&e, &final_standings[i - 1]) : 0;
        t.rows.push_back({bike_get_number(b), race_laps_of(e.crossings), e.newest_tick, b->finished, gap});
    }
    for (int slot = 0; slot < MAX_RIDERS; slot++)
        if (const bike *b = bike_slots[slot]) {
            std::vector<int> &c = t.crossings[bike_get_number(b)];
            for (int k = 0; k < bike_gate_count(b); k++)
                c.push_back(bike_gate_tick(b, k));
        }
    return t;
}

struct skip_run {
    int times, ticks_between;
    float seconds;
};

struct rhythm {
    const char *name;
    std::vector<skip_run> runs;
    int accurate;
};

struct demo_skip : race_world {
    race_table live;
    int end_tick = 0;

    void TearDown() override
    {
        demo_play_close();
        race_world::TearDown();
    }

    // The computer riders of RACE_SLOTS, and with a player the player in the last of them.
    void ride(int with_player = 0)
    {
        int lineup[MAX_RIDERS];
        for (int &k : lineup)
            k = SLOT_EMPTY;
        for (int slot : RACE_SLOTS)
            lineup[slot] = SLOT_ROBOT;
        if (with_player)
            lineup[RACE_SLOTS[4]] = SLOT_HUMAN;
        ASSERT_NE(race_reset(lineup, 0, 1, 0, 1, 0), 0);
        while (!results_final && race_tick < TICKS_LIMIT)
            race_step();
        ASSERT_EQ(results_final, 1) << "the race did not end";
        demo_record_stop();
        end_tick = race_tick;
        live = table_now();
        ASSERT_EQ(live.rows.size(), 5u);
        int finished = 0;
        for (const table_row &r : live.rows)
            finished += r.finished;
        ASSERT_GE(finished, 2) << "a race with an order to keep";
        ASSERT_EQ(finished, with_player ? 4 : 5);
    }

    // Plays the demo with the skips, then on to its end.
    race_table replay(const rhythm &r)
    {
        EXPECT_NE(race_reset(lineup_of({}), 1, 0, 0, 1, 0), 0);
        for (const skip_run &run : r.runs)
            for (int k = 0; k < run.times; k++) {
                for (int t = 0; t < run.ticks_between && !(results_final && race_tick >= end_tick); t++)
                    race_step();
                demo_seek(run.seconds, r.accurate);
            }
        while (race_tick < end_tick + 8)
            race_step();
        return table_now();
    }
};

TEST_F(demo_skip, a_replay_keeps_the_races_order_times_and_gaps_whatever_the_skips)
{
    ride();
    if (HasFatalFailure())
        return;
    const int TICKS_012 = 15;  // 0.12 s of race between two presses
    const rhythm rhythms[] = {
        {"played through", {}, 0},
        {"accurate skips", {{70, TICKS_012, 1.0f}}, 1},
        {"70 skips 0.12 s apart", {{70, TICKS_012, 1.0f}}, 0},
        {"skips 0.3 s apart", {{60, 40, 1.0f}}, 0},
        {"skips held down", {{200, 1, 1.0f}}, 0},
        {"on, then back, then on", {{40, TICKS_012, 1.0f}, {25, 7, -1.0f}, {30, 20, 1.0f}}, 0},
        {"back from the end", {{100, TICKS_012, 1.0f}, {30, 3, -1.0f}}, 0},
        {"back to the start", {{45, 2, 1.0f}, {1, 0, -100.0f}, {60, 10, 1.0f}}, 0},
    };
    // The table is the race's own. A crossing between may fall a tick from where the race
    // had it, as the poses are packed in the file, so the crossings are those of the demo
    // played through.
    race_table played;
    for (const rhythm &r : rhythms) {
        race_table t = replay(r);
        if (played.rows.empty())
            played = t;
        EXPECT_EQ(t.rows, live.rows) << r.name;
        EXPECT_EQ(t.crossings, played.crossings) << r.name;
        EXPECT_EQ(results_final, 1) << r.name;
    }
    // Back to the start of a replay whose race is over: nothing of its end is left.
    ASSERT_EQ(demo_seek(-1000.0f, 0), 1);
    EXPECT_EQ(race_tick, 2);
    EXPECT_EQ(results_final, 0);
    for (int slot = 0; slot < MAX_RIDERS; slot++)
        EXPECT_EQ(bike_slots[slot] ? bike_gate_count(bike_slots[slot]) : 0, 0) << slot;
    while (race_tick < end_tick + 8)
        race_step();
    EXPECT_EQ(table_now().rows, live.rows);
}

TEST_F(demo_skip, the_replay_of_a_race_ended_by_the_stalled_rule_ends_with_its_table)
{
    // The player stands on the grid: once the computer riders are home, the player no longer
    // holds the race and is classified as not finished.
    ride(1);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(live.rows.back().finished, 0);
    const rhythm rhythms[] = {
        {"played through", {}, 0},
        {"70 skips 0.12 s apart", {{70, 15, 1.0f}}, 0},
        {"on, then back, then on", {{50, 15, 1.0f}, {20, 7, -1.0f}}, 0},
    };
    for (const rhythm &r : rhythms) {
        race_table t = replay(r);
        EXPECT_EQ(results_final, 1) << r.name;
        EXPECT_EQ(t.rows, live.rows) << r.name;
    }
}
