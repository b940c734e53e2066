// tests/net/net_session_test.cpp: the client session against a race server inside the test,
// over loopback: the handshake, the clock, the state packets, restarts, leaving.
#include "net_fixture.h"
#include "race/rider_history.h"
#include <cmath>

TEST_F(net_session, a_welcome_with_protocol_4_sends_the_client_information_in_the_same_tick)
{
    // Set before connecting, because the HELLO already says whether there is a password.
    net_password = "sesame";
    connect();
    tick();
    ASSERT_EQ(net_socket >= 0, 1);
    const bytes *hello = last_of(PKT_HELLO);
    ASSERT_NE(hello, nullptr);
    ASSERT_EQ(hello->size(), 13u);
    EXPECT_EQ((*hello)[1], 1);  // a password is set
    EXPECT_EQ(u32_at(*hello, 9), 8u);
    got.clear();

    // Gives the client slot 3 and a number for this connection. Both come back in the client
    // information, followed by a proof computed from the password and that number.
    send(welcome(3, 0x12345678));
    tick();
    EXPECT_EQ(net_state, NET_STATE_CLIENT_INFO);
    const bytes *info = last_of(PKT_CLIENT_INFO);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(u32_at(*info, 1), 3u);
    EXPECT_EQ(u32_at(*info, 5), 0x12345678u);
    EXPECT_EQ(u32_at(*info, 9), net_password_proof("sesame", 0x12345678));
    // The line above compares the function with itself and would also pass if it returned 0 on
    // both sides.
    EXPECT_NE(u32_at(*info, 9), 0u);
    EXPECT_EQ(std::string(info->begin() + 41, info->end()), "crf250(2009)||||\n12\nTester");
    // The password itself never travels.
    EXPECT_EQ(std::string(info->begin(), info->end()).find("sesame"), std::string::npos);
}

TEST_F(net_session, a_welcome_with_another_protocol_starts_disconnecting)
{
    connect();
    tick();
    // The last argument is the protocol, 5 where the client speaks 4. The client then repeats its
    // DISCONNECT until the server answers with one, and closes its socket only after that.
    send(welcome(3, 99, 5));
    tick();
    EXPECT_EQ(net_state, NET_STATE_DISCONNECT);
    EXPECT_TRUE(console_has("Server version does not match client version"));
    EXPECT_EQ(count_of(PKT_DISCONNECT), 1);
    got.clear();
    tick(64);  // half a second: not repeated yet
    EXPECT_EQ(count_of(PKT_DISCONNECT), 0);
    // Together with the 64 ticks before, this makes 134, just past the 128 of a full second, so
    // exactly one repeat is due.
    tick(70);
    EXPECT_EQ(count_of(PKT_DISCONNECT), 1);
    send(datagram(PKT_DISCONNECT));
    tick();
    EXPECT_EQ(net_socket, -1);
    EXPECT_EQ(net_host, nullptr);
}

TEST_F(net_session, rider_information_for_slots_3_1_7_keeps_3_and_7_and_acknowledges_7)
{
    const uint8_t *hash = testfield_hash();
    connect();
    tick();
    send(welcome(2, 1));
    tick();
    send(track(9, hash));
    tick();
    ASSERT_EQ(net_state, NET_STATE_TRACK_ACK);
    EXPECT_EQ(u32_at(*last_of(PKT_TRACK_ACK), 9), 9u);
    // Rider information is taken in rising slot order: 3 is taken, 1 is below it and passed over,
    // 7 is taken. One number, the last slot taken, is therefore enough to tell the server how far
    // the client has got.
    for (uint32_t s : {3u, 1u, 7u}) {
        send(rider_info(9, s, "crf250(2009)||||\n" + std::to_string(s) + "\nR"));
        tick();
    }
    EXPECT_EQ(net_slot_kind[3], SLOT_NETWORK);
    EXPECT_EQ(net_slot_kind[1], SLOT_EMPTY);
    EXPECT_EQ(net_slot_kind[7], SLOT_NETWORK);
    EXPECT_EQ(net_last_info_slot, 7);
    got.clear();
    // A little over a second, so that the acknowledgment is due again after the list was cleared.
    tick(130);
    const bytes *ack = last_of(PKT_BIKE_ACK);
    ASSERT_NE(ack, nullptr);
    EXPECT_EQ(ack->size(), 17u);
    EXPECT_EQ(u32_at(*ack, 13), 7u);
    EXPECT_TRUE(console_has("Sending bike acknowledgment 7"));

    // Confirms race 9 with starting position 4. Only now are the bikes looked for: slot 2, given
    // by the welcome, is driven here, 3 and 7 from outside, and slot 1 has none.
    send(confirm(9, 4));
    tick();
    EXPECT_EQ(net_state, NET_STATE_READY);
    EXPECT_EQ(net_start_position, 4);
    EXPECT_EQ(slot_control[2], CONTROL_LOCAL);
    ASSERT_NE(bike_slots[3], nullptr);
    ASSERT_NE(bike_slots[7], nullptr);
    EXPECT_EQ(bike_slots[1], nullptr);
    EXPECT_EQ(slot_control[7], CONTROL_EXTERNAL);
    EXPECT_EQ(race_start_tick, 1792);
}

TEST_F(net_session, the_first_clock_sets_the_race_tick_and_a_smaller_one_changes_nothing)
{
    race_on({5}, 0, 7, 5000);
    EXPECT_EQ(race_tick, 5000);
    EXPECT_EQ(net_server_tick, 5000);
    EXPECT_TRUE(console_has("3 laps"));
    int target = net_target_tick;
    // Older than the 5000 already known, as a datagram overtaken on its way would be.
    send(clock(7, 4000));
    tick();
    EXPECT_EQ(net_server_tick, 5000);
    EXPECT_EQ(net_target_tick, target + 1);  // only its own advance
    // The last argument is a race tick of the client that the server hands back. The ping is its
    // distance from the current one, here 10 ticks.
    send(clock(7, 6000, (uint32_t)race_tick - 10));
    tick();
    EXPECT_EQ(net_server_tick, 6000);
    // A newer clock replaces the target outright: it is 6000, whatever the client had counted up
    // to by itself.
    EXPECT_EQ(net_target_tick, 6000);
    EXPECT_EQ(slot_ping[2], 10);
    // Another race's clock is not ours.
    send(clock(8, 9000));
    tick();
    EXPECT_EQ(net_server_tick, 6000);
}

TEST_F(net_session, the_state_goes_out_every_fourth_tick_and_only_with_a_starting_position)
{
    race_on({5}, 0);
    std::vector<int> sent_at;
    for (int i = 0; i < 12; i++) {
        // Remembers how many datagrams there were, so that only those of this tick are looked at.
        size_t before = got.size();
        // Set by hand, because the session's tick does not step the race. Of 5000 to 5011 the
        // multiples of four are 5000, 5004 and 5008.
        race_tick = 5000 + i;
        tick();
        for (size_t k = before; k < got.size(); k++)
            if (got[k][0] == PKT_RIDER_STATE) {
                EXPECT_EQ(got[k].size(), 60u);
                EXPECT_EQ(u32_at(got[k], 1), 2u);
                EXPECT_EQ(u32_at(got[k], 5), 0xC0FFEEu);
                EXPECT_EQ(u32_at(got[k], 9), 7u);
                EXPECT_EQ(u32_at(got[k], 13), 5000u);
                sent_at.push_back((int)u32_at(got[k], 17));
            }
    }
    EXPECT_EQ(sent_at, (std::vector<int>{5000, 5004, 5008}));
    // Ends the first connection so that the second race_on starts from a fresh one.
    net_drop();
    got.clear();

    race_on({5}, MAX_RIDERS);  // watching only
    // MAX_RIDERS is one past the last real position and means that the client has no place on the
    // grid.
    EXPECT_EQ(net_start_position, MAX_RIDERS);
    for (int i = 0; i < 12; i++) {
        race_tick = 5000 + i;
        tick();
    }
    EXPECT_EQ(count_of(PKT_RIDER_STATE), 0);
}

// Builds a state packet whose record count is given apart from the records, so that it can claim
// more than it holds. The contents of the frames play no part here and are plain filler.
static bytes world_state(uint32_t race, uint32_t tick, uint32_t claimed,
                         std::vector<std::pair<uint32_t, uint32_t>> records)
{
    datagram d(PKT_WORLD_STATE);
    d.u32(race).u32(tick).u32(0).u32(claimed);
    for (auto &r : records) {
        d.u32(r.first).u32(r.second);
        d.b.insert(d.b.end(), RIDER_FRAME_BYTES, 0x80);
    }
    return d.b;
}

TEST_F(net_session, a_world_state_claiming_more_records_than_it_holds_applies_those_present)
{
    race_on({5, 6}, 0);
    int server_tick = net_server_tick;
    // The low six bits of a record's first word are the slot and the bits above are the ping: 5 |
    // 9 << 6 is 581, which gives slot 5 and ping 9. Three records are claimed and two are there.
    send(world_state(7, 6000, 3, {{5 | 9 << 6, 5990}, {6 | 3 << 6, 5991}}));
    tick();
    EXPECT_TRUE(console_has("State packet too small"));
    EXPECT_EQ(slot_last_tick[5], 5990);
    EXPECT_EQ(slot_ping[5], 9);
    EXPECT_EQ(slot_last_tick[6], 5991);
    EXPECT_EQ(rider_history_newest_tick(6), 5991);
    EXPECT_EQ(net_server_tick, server_tick);  // the clock waits for a whole packet

    // Each record is judged by its own tick: 5995 is newer than 5990 and is taken, 5980 is older
    // than 5991 and is skipped. The packet itself is whole, so its clock counts.
    send(world_state(7, 6001, 2, {{5, 5995}, {6, 5980}}));  // 6 goes back in time
    tick();
    EXPECT_EQ(slot_last_tick[5], 5995);
    EXPECT_EQ(slot_last_tick[6], 5991);
    EXPECT_EQ(net_server_tick, 6001);
}

TEST_F(net_session, a_restart_needs_a_greater_race_id_and_repeats_the_handshake)
{
    race_on({5}, 0, 7);
    // Race 7 is running, so 6 is a late datagram and 7 a repeat of what the client already has.
    // Acting on either would throw it out of a running race.
    send(datagram(PKT_RESTART).u32(6));
    tick();
    EXPECT_EQ(net_state, NET_STATE_RACING);
    send(datagram(PKT_RESTART).u32(7));
    tick();
    EXPECT_EQ(net_state, NET_STATE_RACING);
    send(datagram(PKT_RESTART).u32(8));
    tick();
    EXPECT_EQ(net_state, NET_STATE_RESTART_ACK);
    EXPECT_EQ(net_race_id, 8u);
    const bytes *ack = last_of(PKT_RESTART_ACK);
    ASSERT_NE(ack, nullptr);
    EXPECT_EQ(u32_at(*ack, 9), 8u);
    send(track(7, testfield_hash()));  // the old race's track
    tick();
    EXPECT_EQ(net_state, NET_STATE_RESTART_ACK);
    send(track(8, testfield_hash()));
    tick();
    EXPECT_EQ(net_state, NET_STATE_TRACK_ACK);
    send(confirm(8, 1));
    tick(128);  // the track is reloaded no sooner than a second after the last time
    EXPECT_EQ(net_state, NET_STATE_READY);
    // Far below the ticks of the old race. It is taken because the first clock of a new race sets
    // the tick afresh instead of being compared with the old one.
    send(clock(8, 100));
    tick();
    EXPECT_EQ(net_state, NET_STATE_RACING);
    EXPECT_EQ(race_tick, 100);
}

// What the server builds on when it restarts twice before the client's answer to the first
// is in: the client keeps to the race it answered, through its handshake, and takes the
// newer RESTART once it is READY for that race.
TEST_F(net_session, a_client_waiting_for_a_tracks_race_follows_a_newer_restart_once_ready)
{
    race_on({5}, 0, 7);
    send(datagram(PKT_RESTART).u32(8));
    tick();
    ASSERT_EQ(net_state, NET_STATE_RESTART_ACK);
    // Greater than 8, yet passed over: while the client waits for the track of race 8 it does not
    // change its race again.
    send(datagram(PKT_RESTART).u32(9));
    tick();
    EXPECT_EQ(net_state, NET_STATE_RESTART_ACK);
    EXPECT_EQ(net_race_id, 8u);
    send(track(9, testfield_hash()));  // the newer race's TRACK is not the one it waits for
    tick();
    EXPECT_EQ(net_state, NET_STATE_RESTART_ACK);
    got.clear();
    // Just over a second, so the acknowledgment is repeated. It must still name 8, the race the
    // client is waiting for.
    tick(129);
    const bytes *ack = last_of(PKT_RESTART_ACK);
    ASSERT_NE(ack, nullptr);
    EXPECT_EQ(u32_at(*ack, 9), 8u);
    send(track(8, testfield_hash()));
    tick();
    EXPECT_EQ(net_state, NET_STATE_TRACK_ACK);
    send(confirm(8, 0));
    tick(129);
    ASSERT_EQ(net_state, NET_STATE_READY);
    // The server has to send this again, since the client kept nothing of the RESTART it passed
    // over.
    send(datagram(PKT_RESTART).u32(9));
    tick();
    EXPECT_EQ(net_state, NET_STATE_RESTART_ACK);
    send(track(9, testfield_hash()));
    tick();
    send(confirm(9, 0));
    // Leaves more than a second since the track was last loaded, as a reload waits for that.
    tick(129);
    send(clock(9, 200));
    tick();
    EXPECT_EQ(net_state, NET_STATE_RACING);
    EXPECT_EQ(net_race_id, 9u);
}

TEST_F(net_session, a_track_hash_that_differs_from_the_servers_ends_the_connection)
{
    uint8_t other[20];
    memcpy(other, testfield_hash(), 20);
    // One changed bit is enough: the name still matches a track the client has, but the hash does
    // not.
    other[0] ^= 1;
    connect();
    tick();
    send(welcome(2, 1));
    tick();
    send(track(3, other));
    tick();
    send(confirm(3, 0));
    tick();
    EXPECT_EQ(net_state, NET_STATE_DISCONNECT);
    EXPECT_TRUE(console_has("Client track modified - does not match server's track (testfield)"));

    net_drop();
    connect();
    tick();
    send(welcome(2, 1));
    tick();
    // A name the client cannot find ends the connection at the TRACK, with no confirmation needed.
    send(track(3, other, "nowhere"));
    tick();
    EXPECT_EQ(net_state, NET_STATE_DISCONNECT);
    EXPECT_TRUE(console_has("Can't find track 'nowhere'"));
}

TEST_F(net_session, leaving_sends_one_disconnect_and_resets_the_connection)
{
    race_on({5}, 0);
    net_disconnect();
    // net_disconnect sends its datagram at once, without a tick, so the test only has to collect
    // it. Here the client closes without waiting for the server's answer.
    collect();
    EXPECT_EQ(count_of(PKT_DISCONNECT), 1);
    const bytes *d = last_of(PKT_DISCONNECT);
    EXPECT_EQ(d->size(), 9u);
    EXPECT_EQ(u32_at(*d, 1), 2u);
    EXPECT_EQ(net_socket, -1);
    // MAX_RIDERS stands for no slot, since 0 is a real one.
    EXPECT_EQ(net_slot, MAX_RIDERS);
    EXPECT_EQ(net_race_id, 0u);
    EXPECT_EQ(net_target_tick, 0);
    EXPECT_EQ(net_reliable.send_queue, nullptr);
    EXPECT_FALSE(race_online());
}

TEST_F(net_session, the_race_goes_on_when_the_server_falls_silent)
{
    race_on({5}, 0);
    int target = net_target_tick;
    // Six seconds without a datagram. The target tick still moves on by one each tick, 768 in all,
    // so the race does not stand still.
    tick(128 * 6);
    EXPECT_TRUE(console_has("Server not answering - the race goes on here", 200));
    EXPECT_EQ(net_target_tick, target + 128 * 6);
    EXPECT_GE(net_socket, 0);
    EXPECT_EQ(net_state, NET_STATE_RACING);
    // The clock names the very tick the client has counted to, so contact comes back without a
    // jump in time.
    send(clock(7, (uint32_t)net_target_tick));
    tick();
    EXPECT_TRUE(console_has("Server is answering again"));
}

TEST_F(net_session, the_local_riders_gate_crossings_and_a_changed_rider_go_out_as_reliable_messages)
{
    race_on({5}, 0);
    bike *b = bike_slots[2];
    ASSERT_NE(b, nullptr);
    bike_set_gate_tick(b, 0, 5100);
    bike_set_gate_count(b, 1);
    net_info_changed = 1;
    tick(2);  // queued in one tick, sent from the queue in the next
    const bytes *r = last_of(PKT_RELIABLE);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(u32_at(*r, 9), 0u);  // the first message of the connection
    EXPECT_EQ((*r)[13], NET_MSG_GATES);
    // 14 bytes of header and type, then three numbers: the race, the crossing and its tick. Unlike
    // the server's message it has no slot and no record count.
    ASSERT_EQ(r->size(), 26u);
    EXPECT_EQ(u32_at(*r, 14), 7u);
    EXPECT_EQ(u32_at(*r, 18), 0u);
    EXPECT_EQ(u32_at(*r, 22), 5100u);
    // One at a time: the rider information waits behind the unacknowledged crossing.
    got.clear();
    // A little over the 64 ticks of half a second, so the head is repeated once. A count of 1 also
    // shows that the second message was not sent beside it.
    tick(70);
    EXPECT_EQ(count_of(PKT_RELIABLE), 1);
    EXPECT_EQ(u32_at(*last_of(PKT_RELIABLE), 9), 0u);
    send(datagram(PKT_ACK).u32(1));  // not the head: ignored
    tick();
    got.clear();
    tick(64);
    EXPECT_EQ(u32_at(*last_of(PKT_RELIABLE), 9), 0u);
    // Acknowledging the head frees the queue, and the rider information moves up as sequence 1.
    send(datagram(PKT_ACK).u32(0));
    tick();
    got.clear();
    tick(64);
    const bytes *info = last_of(PKT_RELIABLE);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(u32_at(*info, 9), 1u);
    EXPECT_EQ((*info)[13], NET_MSG_RIDER_INFO);
    EXPECT_EQ(std::string(info->begin() + 14, info->end()), "crf250(2009)||||\n12\nTester");
}

TEST_F(net_session, a_dropped_connection_leaves_a_race_that_goes_on_offline)
{
    race_on({5}, 0);
    // Half a second of riding before the connection ends, so that a race in motion is what goes on
    // offline.
    for (int i = 0; i < 64; i++) {
        tick();
        race_step();
    }
    send(datagram(PKT_DISCONNECT));
    tick();
    EXPECT_EQ(net_socket, -1);
    EXPECT_TRUE(console_has("Disconnected"));
    EXPECT_FALSE(race_online());
    int from = race_tick;
    // Two seconds of race steps with no session tick between them: the race must not depend on the
    // connection to advance.
    for (int i = 0; i < 256; i++)
        race_step();
    EXPECT_EQ(race_tick, from + 256);
    ASSERT_NE(bike_slots[2], nullptr);
    const dReal *p = dBodyGetPosition(bike_slots[2]->bodies[BODY_FRAME]);
    // A physics state that has broken down shows as infinite or not-a-number coordinates, which
    // would spread through later steps.
    EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
}
