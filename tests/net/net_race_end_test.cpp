// tests/net/net_race_end_test.cpp: the client ends an online race that its last unfinished
// rider no longer holds (a rider who left: its states stopped; one who stands on the grid),
// and the final results take no crossing relayed later.
// The server's side is a hand-made stream of clocks, states and relayed crossings.
#include "net_fixture.h"
#include "race/rider_history.h"

namespace {

// The server's datagrams of one tick: the clock with the states of the slots given, and the
// client and its race one tick on.
struct race_feed {
    net_session *s;
    uint32_t sequence = 0;

    void crossings(std::vector<std::array<uint32_t, 3>> records)  // slot, crossing, tick
    {
        datagram g(PKT_RELIABLE);
        g.u32(sequence++).u8(NET_MSG_GATES).u32(7).u32((uint32_t)records.size());
        for (auto &r : records)
            g.u32(r[0]).u32(r[1]).u32(r[2]);
        s->send(g);
    }
    void step(std::vector<int> moving)
    {
        datagram d(PKT_WORLD_STATE);
        d.u32(7).u32((uint32_t)race_tick + 1).u32(0).u32((uint32_t)moving.size());
        for (int slot : moving) {
            uint8_t frame[RIDER_FRAME_BYTES];
            rider_frame_pack(bike_slots[slot], frame);
            d.u32((uint32_t)slot).u32((uint32_t)race_tick);
            d.b.insert(d.b.end(), frame, frame + RIDER_FRAME_BYTES);
        }
        s->send(d);
        s->tick();
        race_step();
    }
};

// Slot 5 finishes the three laps (its last crossing relayed alone: the others were skipped).
void finish_slot_5(race_feed *feed)
{
    feed->crossings({{5, (uint32_t)(first_lap_gates - 1 + 2 * lap_gates), (uint32_t)race_tick}});
}

}  // namespace

TEST_F(net_session, a_watcher_gets_the_final_results_when_the_last_rider_leaves)
{
    race_on({5, 6}, 40);  // watching: its own bike is parked off the course
    ASSERT_EQ(net_start_position, MAX_RIDERS);
    race_feed feed = {this};
    feed.crossings({{6, 1, 4900}});
    finish_slot_5(&feed);
    for (int i = 0; i < 128; i++)
        feed.step({5, 6});
    ASSERT_TRUE(bike_slots[5]->finished);
    EXPECT_EQ(results_final, 0);  // slot 6 still rides
    int left = race_tick;
    while (!results_final && race_tick < left + 20 * 128)
        feed.step({5});  // slot 6 has left: its states stop
    ASSERT_EQ(results_final, 1);
    EXPECT_GE(race_tick - left, RIDER_GONE_TICKS + RACE_END_GRACE_TICKS - 8);
    ASSERT_EQ(final_standings_count, 2);  // the watcher's own bike is no rider of the race
    EXPECT_EQ(final_standings[0].slot, 5);
    EXPECT_EQ(final_standings[1].slot, 6);
    EXPECT_EQ(final_standings[1].crossings, 2);
    EXPECT_EQ(bike_slots[6]->finished, 0);
    // A crossing relayed after the results are final changes nothing of them.
    feed.crossings({{6, 2, (uint32_t)race_tick}, {6, 3, (uint32_t)race_tick + 1}});
    feed.step({5});
    EXPECT_EQ(bike_gate_count(bike_slots[6]), 2);
    EXPECT_EQ(bike_slots[6]->finished, 0);
}

TEST_F(net_session, a_rider_standing_on_the_grid_holds_the_race_for_a_minute_and_no_longer)
{
    // The gates dropped at 1792: a minute after is 9472.
    race_on({5}, 0, 7, 9000);
    ASSERT_EQ(net_start_position, 0);
    race_feed feed = {this};
    finish_slot_5(&feed);
    int stall = 1792 + RACE_STALLED_TICKS;
    while (!results_final && race_tick < stall + 20 * 128) {
        bike_set_front_brake(bike_slots[2], 1.0f);
        bike_set_rear_brake(bike_slots[2], 1.0f);
        feed.step({5});
    }
    ASSERT_EQ(results_final, 1);
    EXPECT_EQ(race_tick - 1, stall + RACE_END_GRACE_TICKS);  // the tick that made the table
    ASSERT_EQ(final_standings_count, 2);
    EXPECT_EQ(final_standings[0].slot, 5);
    EXPECT_EQ(final_standings[1].slot, 2);
    EXPECT_EQ(bike_gate_count(bike_slots[2]), 0);
    EXPECT_EQ(bike_slots[2]->finished, 0);
}
