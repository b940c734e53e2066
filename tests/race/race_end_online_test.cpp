// tests/race/race_end_online_test.cpp: how an online race ends when its last unfinished rider
// leaves, goes silent or stands, seen from several clients. Each client is its own run of the
// same race: its own rider's crossings count at once, the others' crossings and states arrive
// as late as its line makes them. Every client must end with the same table.
#include "race_fixture.h"
#include "race/race_progress.h"
#include "race/rider_frame.h"
#include "race/rider_history.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

int online_local = 0, online_position = 0;
int q_online(void) { return 1; }
int q_local_slot(void) { return online_local; }
int q_start_position(void) { return online_position; }
int q_start_delay(int *) { return 0; }
const char *q_track(void) { return "testfield"; }
int q_rider(int, rider_look *) { return 0; }

// A rider of the race: its crossings, the tick its states stop (it left or fell silent; -1:
// they never stop) and how late what it makes reaches each other client.
struct scripted_rider {
    int slot;
    std::vector<double> crossings;  // seconds
    double states_until;            // seconds; -1: to the end
};

struct client_view {
    int ended_at;                   // race tick of the end; -1: no end
    std::string table;              // the final table: slot, crossings, newest tick, DNF
};

std::string table_text(void)
{
    std::string t;
    for (int i = 0; i < final_standings_count; i++) {
        const standings_entry &e = final_standings[i];
        t += std::to_string(e.slot) + ":" + std::to_string(e.crossings) + "@" + std::to_string(e.newest_tick) +
             (bike_slots[e.slot]->finished ? "" : " DNF") + "\n";
    }
    return t;
}

// The race as the client in the local slot sees it (a slot of none of the riders: a watcher,
// its own bike parked off the course), the others' news delay ticks late; a 1-lap race of
// four gates whose gates dropped at tick 0.
client_view ride(const std::vector<scripted_rider> &riders, int local, int delay, double seconds)
{
    static const race_net_queries queries = {q_online, q_local_slot, q_start_position, q_start_delay, q_track,
                                             q_rider};
    fixture_four_gate_lap();
    race_laps = race_last_lap = race_halfway_lap = 1;
    online_local = local;
    online_position = MAX_RIDERS;
    race_set_net_queries(&queries);
    rider_history_reset();
    for (const scripted_rider &r : riders)
        online_position = r.slot == local ? 0 : online_position;
    if (online_position == MAX_RIDERS) {
        fixture_rider(local, {});
        slot_control[local] = CONTROL_LOCAL;
    }
    for (const scripted_rider &r : riders) {
        fixture_rider(r.slot, {});
        slot_control[r.slot] = r.slot == local ? CONTROL_LOCAL : CONTROL_EXTERNAL;
    }
    const uint8_t frame[RIDER_FRAME_BYTES] = {};
    client_view v = {-1, ""};
    for (race_tick = 0; race_tick <= secs(seconds) && !results_final; race_tick++) {
        int crossed = 0;
        for (const scripted_rider &r : riders) {
            bike *b = bike_slots[r.slot];
            int late = r.slot == local ? 0 : delay;
            for (size_t i = 0; i < r.crossings.size(); i++)
                if (secs(r.crossings[i]) + late == race_tick && b->gate_count == (int)i) {
                    bike_set_gate_tick(b, (int)i, secs(r.crossings[i]));
                    bike_set_gate_count(b, (int)i + 1);
                    crossed = 1;
                }
            // A state every fourth tick, as the clients send them.
            int sent = race_tick - late;
            if (r.slot != local && sent >= 0 && sent % 4 == 0 && (r.states_until < 0 || sent <= secs(r.states_until)))
                rider_history_append(r.slot, frame, sent);
        }
        if (crossed)
            race_update_standings();
        race_end_if_only_stalled_left();
        if (results_final)
            v.ended_at = race_tick;
    }
    v.table = table_text();
    race_set_net_queries(nullptr);
    return v;
}

const int SLOW = 3 * 128 - 8;  // a line as late as the end waits for, all but a few ticks

}  // namespace

TEST(race_end_online, every_client_ends_with_the_same_table_when_the_last_rider_leaves_stands_or_falls_silent)
{
    // Slot 3 finishes the lap at 40 s; slot 5 is the one who holds the race.
    struct {
        const char *what;
        std::vector<double> last;   // slot 5's crossings
        double states_until;        // slot 5's states stop
        std::string table;          // the same on every client
        double ends_after;          // seconds: no end before this on any client
    } cases[] = {
        {"leaves with 2 of 4 crossings after the other finished", {15, 25}, 45, "3:4@5120\n5:2@3200 DNF\n", 45},
        {"leaves at once after a crossing the others hear late", {15, 25, 44.9}, 45, "3:4@5120\n5:3@5747 DNF\n", 45},
        {"leaves before the other finishes", {15}, 20, "3:4@5120\n5:1@1920 DNF\n", 40},
        {"stands on the grid, its states coming", {}, -1, "3:4@5120\n5:0@0 DNF\n", 60},
        {"stops after a gate and stays", {15, 25}, -1, "3:4@5120\n5:2@3200 DNF\n", 85},
        // Its next gate just before the minute is up: the others hear of it after the minute.
        {"a gate at the last moment", {15, 25, 84.9}, -1, "3:4@5120\n5:3@10867 DNF\n", 144.9},
        {"finishes after all", {15, 25, 60, 70}, -1, "3:4@5120\n5:4@8960\n", 70},
    };
    for (auto &c : cases) {
        std::vector<scripted_rider> riders = {{3, {10, 20, 30, 40}, -1}, {5, c.last, c.states_until}};
        struct { const char *who; int local, delay; } clients[] = {
            {"the finisher, on a fast line", 3, 2}, {"the finisher, on a slow line", 3, SLOW},
            {"a watcher, on a slow line", 9, SLOW}, {"the last rider itself", 5, SLOW},
        };
        for (auto &cl : clients) {
            // The rider who left has no view of the end.
            if (cl.local == 5 && c.states_until >= 0)
                continue;
            client_view v = ride(riders, cl.local, cl.delay, 200);
            EXPECT_EQ(v.table, c.table) << c.what << ", seen by " << cl.who;
            EXPECT_GE(v.ended_at, secs(c.ends_after)) << c.what << ", seen by " << cl.who;
            // Judged on what every client has heard by then: a rider who left counts a second
            // after its last state, one who stands a minute after its last gate.
            EXPECT_LE(v.ended_at, secs(c.ends_after) + RIDER_GONE_TICKS + RACE_END_GRACE_TICKS + SLOW + 4)
                << c.what << ", seen by " << cl.who;
        }
    }
}

// The standing rider's own client counts its gates at once; a gate in the time the end waits
// for the others to hear of it is not counted on any client, its own included.
TEST(race_end_online, a_gate_after_the_judged_tick_counts_on_no_client)
{
    double stall = 25 + RACE_STALLED_TICKS / 128.0;
    std::vector<scripted_rider> riders = {{3, {10, 20, 30, 40}, -1}, {5, {15, 25, stall + 0.5}, -1}};
    client_view own = ride(riders, 5, SLOW, 200);
    client_view other = ride(riders, 3, 2, 200);
    EXPECT_EQ(own.table, "3:4@5120\n5:2@3200 DNF\n");
    EXPECT_EQ(other.table, own.table);
    EXPECT_EQ(bike_gate_count(bike_slots[5]), 2);  // the other client's view, cut at the judged tick
}

// Where nobody has finished, nobody's standing or leaving ends the race: the riders still
// there race on.
TEST(race_end_online, without_a_finisher_the_race_goes_on)
{
    std::vector<scripted_rider> riders = {{3, {10, 20}, -1}, {5, {15}, 20}};
    client_view v = ride(riders, 3, 2, 150);
    EXPECT_EQ(v.ended_at, -1);
    EXPECT_EQ(results_final, 0);
}
