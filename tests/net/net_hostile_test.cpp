// tests/net/net_hostile_test.cpp: datagrams a broken or hostile server might send, each
// refused without harm.
#include "net_fixture.h"
#include <cmath>
#include <functional>

// Sends the client malformed or out-of-range datagrams and judges the outcome from the client's
// global state. A table pairs each datagram with the point in the session where it arrives, which
// this enum selects, and with a check that runs after the client's next tick. The remaining tests
// cover a foreign sender, starting positions off the grid and simulated loss. Each test lets the
// client tick before anything is sent to it, because the fixture learns the client's address from
// the packets it receives.
enum stage { AT_HELLO, AT_CLIENT_INFO, AT_RACING };

// Sequence 0 and race 7 fit the state race_on leaves: it sends no reliable message and uses race 7
// by default. Each record is slot, crossing number and tick. A claimed of 0 means the true count,
// while 1000000 over one record makes the count overrun the data.
static bytes gates(std::vector<std::array<uint32_t, 3>> records, uint32_t claimed = 0)
{
    datagram d(PKT_RELIABLE);
    d.u32(0).u8(NET_MSG_GATES).u32(7).u32(claimed ? claimed : (uint32_t)records.size());
    for (auto &r : records)
        d.u32(r[0]).u32(r[1]).u32(r[2]);
    return d.b;
}

// One record for race 7 at server tick 6000, past race_on's 5000, so the clock shows whether the
// packet was taken even when its record is refused. The fill byte repeats through the whole rider
// frame, so 0x00 gives all-zero rotations.
static bytes world_record(uint32_t slot_word, uint32_t tick, uint8_t fill = 0x80)
{
    datagram d(PKT_WORLD_STATE);
    d.u32(7).u32(6000).u32(0).u32(1).u32(slot_word).u32(tick);
    d.b.insert(d.b.end(), RIDER_FRAME_BYTES, fill);
    return d.b;
}

// Keeps the first n bytes, the kind byte included. A WELCOME is 1 + 3 * 4 = 13 bytes, so cutting
// it to 12 leaves it one byte short.
static bytes cut(datagram d, size_t n)
{
    d.b.resize(n);
    return d.b;
}

TEST_F(net_session, hostile_datagrams_are_refused_and_the_session_goes_on)
{
    // 2^31 is the smallest value that turns negative when read as a 32-bit int.
    const uint32_t BIG = 0x80000000u;
    const uint8_t *hash = testfield_hash();
    datagram long_welcome = welcome(1, 1);
    // 13 bytes of WELCOME plus 1100 zeros make 1113, over the 1023 limit.
    long_welcome.zeros(1100);
    struct hostile {
        const char *what;
        stage at;
        bytes d;
        // Captures nothing and reads the globals only when called, after the datagram was handled.
        // For some cases the right outcome is a disconnect.
        std::function<bool()> unharmed;
    } cases[] = {
        {"welcome over 1023 bytes", AT_HELLO, long_welcome.b, [] { return net_state == NET_STATE_HELLO; }},
        {"welcome shorter than its fixed part", AT_HELLO, cut(welcome(1, 1), 12),
         [] { return net_state == NET_STATE_HELLO; }},
        {"welcome with slot 40", AT_HELLO, welcome(40, 1).b,
         [] { return net_socket == -1 && console_has("Server sent an invalid slot"); }},
        {"welcome with slot 2^32-1", AT_HELLO, welcome(0xFFFFFFFFu, 1).b,
         [] { return net_socket == -1 && net_slot == MAX_RIDERS; }},
        {"track shorter than its fixed part", AT_CLIENT_INFO, cut(track(7, hash), 36),
         [] { return net_state == NET_STATE_CLIENT_INFO; }},
        {"track with a time limit of 2^31", AT_CLIENT_INFO, track(7, hash, "testfield", BIG).b,
         [] { return net_state == NET_STATE_CLIENT_INFO && net_race_id == 0; }},
        {"track with 2^31 laps", AT_CLIENT_INFO, track(7, hash, "testfield", 0, BIG).b,
         [] { return net_state == NET_STATE_CLIENT_INFO; }},
        {"track with a drop tick of 2^31", AT_CLIENT_INFO, track(7, hash, "testfield", 0, 3, BIG).b,
         [] { return net_state == NET_STATE_CLIENT_INFO; }},
        {"track naming a path", AT_CLIENT_INFO, track(7, hash, "../testfield").b,
         [] { return net_state == NET_STATE_DISCONNECT && net_track == nullptr; }},
        {"clock with a server tick of 2^31", AT_RACING, clock(7, BIG).b,
         [] { return net_server_tick == 5000; }},
        {"clock shorter than its fixed part", AT_RACING, cut(clock(7, 6000), 12),
         [] { return net_server_tick == 5000; }},
        {"restart shorter than its fixed part", AT_RACING, cut(datagram(PKT_RESTART).u32(99), 4),
         [] { return net_state == NET_STATE_RACING; }},
        {"reliable 256 ahead", AT_RACING, reliable(NET_RECEIVE_WINDOW, NET_MSG_CHAT, "x").b,
         [] { return net_channel_kept(&net_reliable) == 0; }},
        {"reliable shorter than its head", AT_RACING, cut(reliable(0, NET_MSG_CHAT, ""), 5),
         [] { return net_reliable.receive_sequence == 0; }},
        {"gate crossing negative as int", AT_RACING, gates({{5, 0xFFFFFFFFu, 5100}}),
         [] { return bike_gate_count(bike_slots[5]) == 0; }},
        {"gate crossing 256 beyond the count", AT_RACING, gates({{5, 256, 5100}}),
         [] { return bike_gate_count(bike_slots[5]) == 0; }},
        {"gate crossing of slot 40", AT_RACING, gates({{40, 0, 5100}}),
         [] { return net_reliable.receive_sequence == 1; }},
        {"gate crossing of the own slot", AT_RACING, gates({{2, 0, 5100}}),
         [] { return bike_gate_count(bike_slots[2]) == 0; }},
        {"gate crossing of a slot without a bike", AT_RACING, gates({{9, 0, 5100}}),
         [] { return bike_slots[9] == nullptr; }},
        {"gate crossing at tick 2^31", AT_RACING, gates({{5, 0, BIG}}),
         [] { return bike_gate_count(bike_slots[5]) == 0; }},
        {"gate count beyond the records", AT_RACING, gates({{5, 0, 5100}}, 1000000),
         [] { return bike_gate_count(bike_slots[5]) == 1; }},
        {"world record of slot 41", AT_RACING, world_record(41, 5990),
         [] { return net_server_tick == 6000; }},
        {"world record of the own slot", AT_RACING, world_record(2, 5990),
         [] { return slot_last_tick[2] == -1; }},
        {"world record of a slot without a bike", AT_RACING, world_record(9, 5990),
         [] { return slot_last_tick[9] == -1; }},
        {"world record at tick 2^31", AT_RACING, world_record(5, BIG),
         [] { return slot_last_tick[5] == -1; }},
        {"world record with zero rotations", AT_RACING, world_record(5, 5990, 0x00),
         [] {
             // The record itself is accepted, so its tick is stored, but the body must still hold
             // a finite quaternion of unit length.
             const dReal *q = dBodyGetQuaternion(bike_slots[5]->bodies[BODY_FRAME]);
             double len = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
             return slot_last_tick[5] == 5990 && std::isfinite(len) && std::fabs(len - 1.0) < 1e-3;
         }},
        {"server message with control characters", AT_RACING,
         datagram(PKT_SERVER_MESSAGE).text("bye\x1b[2J\n").b,
         [] { return net_state == NET_STATE_DISCONNECT && console_has("bye [2J"); }},
    };
    for (auto &c : cases) {
        // The previous case may have left the client racing or disconnected, so each one starts
        // from a fresh connection.
        net_drop();
        got.clear();
        if (c.at == AT_RACING) {
            race_on({5}, 0);
        } else {
            connect();
            tick();
            if (c.at == AT_CLIENT_INFO) {
                send(welcome(2, 1));
                tick();
            }
        }
        // A failed ASSERT inside race_on or send returns only from that helper, so the test has to
        // stop here itself.
        ASSERT_FALSE(HasFatalFailure()) << c.what;
        send(c.d);
        tick();
        EXPECT_TRUE(c.unharmed()) << c.what;
    }
}

TEST_F(net_session, datagrams_from_another_address_are_dropped)
{
    connect();
    tick();
    int stranger = udp_open_bound(0);
    ASSERT_GE(stranger, 0);
    datagram w = welcome(1, 1);
    // The same bytes go out twice, first from this socket and later from the server's, so only the
    // sender's address can explain the different results.
    udp_send_to(stranger, w.b.data(), (int)w.b.size(), &client);
    tick();
    EXPECT_EQ(net_state, NET_STATE_HELLO);
    udp_close(stranger);
    send(w);
    tick();
    EXPECT_EQ(net_state, NET_STATE_CLIENT_INFO);
}

TEST_F(net_session, a_starting_position_beyond_the_grid_means_watching)
{
    // Read as int these are 41, -1 and the most negative value, so both an upper and a lower bound
    // are exercised.
    for (uint32_t position : {41u, 0xFFFFFFFFu, 0x80000000u}) {
        net_drop();
        race_on({5}, position);
        EXPECT_EQ(net_start_position, MAX_RIDERS) << position;
    }
}

TEST_F(net_session, simulated_loss_draws_a_15_bit_number)
{
    race_on({5}, 0);
    // Set only after race_on, since the handshake could not finish with everything lost. TearDown
    // puts it back to 0.
    net_fake_loss = 100;
    for (int i = 0; i < 50; i++) {
        send(clock(7, 6000 + (uint32_t)i));
        tick();
    }
    // A few more ticks, so that a datagram still on its way would show up in the clock.
    tick(4);
    EXPECT_EQ(net_server_tick, 5000);  // every one lost
}
