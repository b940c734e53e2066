// tests/server/server_session_test.cpp: what a client relies on from qv-server, told through
// real datagrams on loopback.
#include "tests/server/server_fixture.h"
#include <algorithm>
#include <set>
#include "core/ripemd160.h"

// The second HELLO is the same as the first, as if the WELCOME had been lost. It must not cost a
// second slot: the answer carries the slot and challenge already given. Fields are four bytes each
// after the kind byte, so they start at 1, 5 and 9.
TEST_F(server_test, welcomes_with_protocol_4_a_free_slot_and_answers_a_repeated_hello_alike)
{
    start();
    test_client &a = add_client();
    test_client &b = add_client();
    ASSERT_EQ(hello(a), 1);
    ASSERT_EQ(hello(b), 1);
    EXPECT_NE(a.slot, b.slot);
    EXPECT_LT(a.slot, 40u);
    a.send(packet(PKT_HELLO, {0, 0, 8}));
    step();
    std::vector<wire> again = a.take(PKT_WELCOME);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(field(again[0], 1), a.slot);
    EXPECT_EQ(field(again[0], 5), a.challenge);
    EXPECT_EQ(field(again[0], 9), (uint32_t)NET_PROTOCOL);
}

// With a limit of one client, b is refused while a holds the slot and gets in with a fresh HELLO
// after a leaves. The same socket serves for both tries, so being refused leaves nothing behind
// that blocks it.
TEST_F(server_test, a_full_server_says_so_and_a_freed_slot_is_given_again)
{
    settings.max_clients = 1;
    start();
    test_client &a = add_client();
    test_client &b = add_client();
    join(a, "Ann");  // a slot that only waits for its CLIENT_INFO would be given up
    EXPECT_EQ(hello(b), 0);
    EXPECT_EQ(b.take(PKT_SERVER_FULL).size(), 1u);
    // The server answers a DISCONNECT with one of its own, and by the end of the same step the
    // slot is free for b.
    a.send(packet(PKT_DISCONNECT, {a.slot, a.challenge}));
    step();
    EXPECT_EQ(a.take(PKT_DISCONNECT).size(), 1u);
    EXPECT_EQ(hello(b), 1);
}

// Fixes the byte layout of TRACK: race at 1, time limit at 5, laps at 9, gate drop at 13, the 20
// byte hash at 17, and the track's name from 37 to the end with no terminator.
TEST_F(server_test, track_names_the_race_its_length_the_gate_drop_and_the_hash)
{
    settings.laps = 4;
    // Times are in ticks of 1/128 s, so five minutes are 5 * 60 * 128 = 38400.
    settings.time_limit = 5 * 60 * 128;
    start();
    test_client &a = add_client();
    ASSERT_EQ(hello(a), 1);
    a.send(client_info(a, "Ann"));
    step();
    std::vector<wire> t = a.take(PKT_TRACK);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NE(field(t[0], 1), 0u);
    EXPECT_EQ(field(t[0], 5), (uint32_t)settings.time_limit);
    EXPECT_EQ(field(t[0], 9), 4u);
    // The drop is a tick on the race's clock, not a delay: the clock stands at 1 here, so the
    // start delay is added to that.
    EXPECT_EQ(field(t[0], 13), 1u + settings.start_delay);
    EXPECT_EQ(memcmp(t[0].data() + 17, server_track_hash, 20), 0);
    EXPECT_EQ(std::string(t[0].begin() + 37, t[0].end()), "testfield");
    // A lost TRACK: the repeated CLIENT_INFO gets it again.
    a.send(client_info(a, "Ann"));
    step();
    EXPECT_EQ(a.take(PKT_TRACK).size(), 1u);
}

// Three riders join in turn. The last learns of the two before it during its handshake; the first
// two learn of it by going through RESTART, RESTART_ACK, TRACK and a second handshake, after which
// all three must be in one race.
TEST_F(server_test, riders_are_announced_in_slot_order_then_confirmed_with_positions)
{
    start();
    test_client &a = add_client(), &b = add_client(), &c = add_client();
    join(a, "Ann");
    join(b, "Ben");
    std::vector<uint32_t> seen = join(c, "Cy");
    // a and b were told of the newcomers by a restart of the same race. The slots offered go
    // round the table from the last one offered (earlier tests' too), so b's may be below a's.
    std::vector<uint32_t> in_order = {std::min(a.slot, b.slot), std::max(a.slot, b.slot)};
    EXPECT_EQ(seen, in_order);
    // Positions count from 0, so the third to join stands at 2.
    EXPECT_EQ(c.position, 2u);
    step();
    for (test_client *x : {&a, &b}) {
        std::vector<wire> r = x->take(PKT_RESTART);
        // Each join can have sent another RESTART, so the last one received is the one to answer.
        // Its race is stored in x before the acknowledgement and the handshake, which both name
        // it.
        ASSERT_FALSE(r.empty());
        EXPECT_GT(field(r.back(), 1), x->race);
        x->race = field(r.back(), 1);
        x->send(x->own(PKT_RESTART_ACK, x->race));
        step();
        std::vector<wire> t = x->take(PKT_TRACK);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(field(t[0], 1), x->race);
        std::vector<uint32_t> riders;
        handshake(*x, riders);
        EXPECT_EQ(riders.size(), 2u);
    }
    EXPECT_NE(a.position, b.position);
    // Everyone now races the same race: no further restarts.
    c.clear();
    step(0.1);
    EXPECT_TRUE(c.take(PKT_RESTART).empty());
    EXPECT_EQ(a.race, b.race);
}

// Checks what one tick sends: a world state when there are new states to pass on, split over
// datagrams if need be, or else a bare clock. All clients send CLIENT_INFO before a single step,
// so they are taken together and one TRACK each is enough.
TEST_F(server_test, clock_every_tick_and_states_relayed_with_ticks_split_when_many)
{
    start();
    // A datagram has a 17 byte header and 47 bytes a record, so 22 records in one would be 17 + 47
    // * 22 = 1051 bytes; the server sends two instead.
    const int N = 23;  // 22 others: more records than one datagram holds
    for (int i = 0; i < N; i++) {
        add_client();
        ASSERT_EQ(hello(clients[i]), 1);
        clients[i].send(client_info(clients[i], "R" + std::to_string(i)));
    }
    step();
    for (test_client &c : clients) {
        std::vector<wire> t = c.take(PKT_TRACK);
        ASSERT_EQ(t.size(), 1u);
        c.race = field(t[0], 1);
    }
    for (test_client &c : clients) {
        std::vector<uint32_t> riders;
        handshake(c, riders);
        EXPECT_EQ(riders.size(), (size_t)N - 1);
    }
    step(0.1);
    for (test_client &c : clients)
        c.clear();
    // States as the server's clock reaches their tick: a client's tick never runs ahead of it.
    const uint32_t t = server_race.tick;
    // The byte passed here is slot + 1, different for each client, so a record relayed under the
    // wrong slot shows up below.
    for (test_client &c : clients)
        c.send(state(c, t, (uint8_t)(c.slot + 1)));
    // Exactly one tick, so that what a receives can be counted as the output of that tick.
    step(1.0 / 128);
    test_client &a = clients[0];
    std::vector<wire> w = a.take(PKT_WORLD_STATE);
    ASSERT_EQ(w.size(), 2u);
    int records = 0;
    for (const wire &d : w) {
        uint32_t count = field(d, 13);
        EXPECT_EQ(d.size(), 17u + 47u * count);
        // Bytes 9 to 12 return the tick of a's own newest state. The first datagram carries it and
        // the second has 0 there, so a client must not read 0 as an echo.
        EXPECT_EQ(field(d, 9), w[0] == d ? t : 0u) << "the echo goes once";
        for (uint32_t k = 0; k < count; k++) {
            int at = 17 + 47 * (int)k;
            // The slot is in the low six bits of the field, enough for the slots 0 to 39; the mask
            // drops whatever the upper bits hold.
            uint32_t slot = field(d, at) & 63;
            EXPECT_NE(slot, a.slot);
            EXPECT_EQ(field(d, at + 4), t);
            EXPECT_EQ(d[at + 8 + 9], (uint8_t)(slot + 1)) << "its own frame, past the position";
            records++;
        }
    }
    // Together with the check that no record names a, this shows that the split loses none of the
    // other 22 riders' states.
    EXPECT_EQ(records, N - 1);
    // Nothing new: a bare clock at the next tick, with a larger server tick.
    step(1.0 / 128);
    std::vector<wire> clock = a.take(PKT_CLOCK);
    // The tick before sent world states and no clock beside them; had it sent one, it would still
    // be waiting here and the count would be 2.
    ASSERT_EQ(clock.size(), 1u);
    EXPECT_GT(field(clock[0], 5), field(w[0], 5));
    EXPECT_TRUE(a.take(PKT_WORLD_STATE).empty());
    // An older state than the newest is not passed on.
    clients[1].send(state(clients[1], t - 4));
    step(1.0 / 128);
    EXPECT_TRUE(a.take(PKT_WORLD_STATE).empty());
}

// Sends gate crossings out of order and one of them twice, then follows them to b. The server
// acknowledges every arrival but acts on the messages in sequence order, once each, so b sees
// crossing 0 before 1 and a single chat line.
TEST_F(server_test, reliable_messages_are_acknowledged_handled_once_and_relayed)
{
    start();
    test_client &a = add_client(), &b = add_client();
    join(a, "Ann");
    join(b, "Ben");
    settle();
    a.clear();
    b.clear();
    // From a client the header is slot, challenge and sequence, with the message kind at byte 13.
    // From the server there is just the sequence, so the loop below finds the kind at 5 and the
    // payload at 6.
    auto reliable = [&](test_client &c, uint32_t seq, int kind, const wire &payload) {
        wire w = packet(PKT_RELIABLE, {c.slot, c.challenge, seq});
        w.push_back((uint8_t)kind);
        w.insert(w.end(), payload.begin(), payload.end());
        return w;
    };
    // Crossings 1 then 0 sent as sequences 1, 0, and a repeat of 1.
    auto numbers = [](std::initializer_list<uint32_t> v) {
        wire w = packet(0, v);
        return wire(w.begin() + 1, w.end());
    };
    // a rode from the grid and was at the gates when it says it crossed them, after the drop.
    const uint32_t t0 = server_race.gate_drop + 512, t1 = t0 + 200;
    clock_to(server_race.gate_drop);
    a.send(state(a, server_race.gate_drop));
    step();
    clock_to(t0);
    a.send(state_at(a, t0, gate_of(0)));
    step();
    clock_to(t1);
    a.send(state_at(a, t1, gate_of(1)));
    wire gates1 = reliable(a, 1, NET_MSG_GATES, numbers({a.race, 1, t1}));
    wire gates0 = reliable(a, 0, NET_MSG_GATES, numbers({a.race, 0, t0}));
    a.send(gates1);
    a.send(gates0);
    a.send(gates1);
    std::string hello = "hello";
    a.send(reliable(a, 2, NET_MSG_CHAT, wire(hello.begin(), hello.end())));
    step();
    std::vector<wire> acks = a.take(PKT_ACK);
    // Four datagrams give four acknowledgements, in order of arrival. The repeat gets one too,
    // since a client repeats when the first acknowledgement may have been lost.
    ASSERT_EQ(acks.size(), 4u);
    EXPECT_EQ(field(acks[0], 1), 1u);
    EXPECT_EQ(field(acks[1], 1), 0u);
    // b gets its server messages one at a time: acknowledge each as it comes.
    std::vector<std::pair<uint32_t, uint32_t>> crossings;
    std::vector<std::string> chat;
    // Ten rounds of 0.6 s are 6 s, time for several messages in turn, and still short of the 10 s
    // after which a, silent meanwhile, would be dropped.
    for (int round = 0; round < 10; round++) {
        for (const wire &m : b.take(PKT_RELIABLE)) {
            uint32_t seq = field(m, 1);
            b.send(b.own(PKT_ACK, seq));
            if (m[5] == NET_MSG_GATES) {
                EXPECT_EQ(field(m, 6), b.race);
                for (uint32_t k = 0; k < field(m, 10); k++) {
                    // Each crossing takes 12 bytes from byte 14 on: the rider's slot, the
                    // crossing's number and its tick. The second one thus starts at 26.
                    EXPECT_EQ(field(m, 14 + 12 * k), a.slot);
                    crossings.push_back({field(m, 18 + 12 * k), field(m, 22 + 12 * k)});
                }
            } else if (m[5] == NET_MSG_CHAT) {
                chat.push_back(std::string(m.begin() + 6, m.end()));
            }
        }
        step(0.6);
        a.clear();
    }
    EXPECT_EQ(crossings, (std::vector<std::pair<uint32_t, uint32_t>>{{0, t0}, {1, t1}}));
    // The server puts the sender's name in front; a sent just the word.
    EXPECT_EQ(chat, (std::vector<std::string>{"Ann: hello"}));
}

TEST_F(server_test, password_proof_is_checked_and_a_wrong_one_frees_the_slot)
{
    settings.password = "sesame";
    start();
    test_client &a = add_client(), &b = add_client(), &c = add_client();
    // No password at all: told at once.
    a.send(packet(PKT_HELLO, {0, 0, 8}));
    step();
    std::vector<wire> m = a.take(PKT_SERVER_MESSAGE);
    ASSERT_EQ(m.size(), 1u);
    ASSERT_EQ(hello(b, 1), 1);
    // The proof is made from the password and the challenge in the WELCOME, so it can be computed
    // only after hello(), and one made for another challenge does not fit.
    b.send(client_info(b, "Ben", net_password_proof("open", b.challenge)));
    step();
    EXPECT_TRUE(b.take(PKT_TRACK).empty());
    EXPECT_EQ(b.take(PKT_SERVER_MESSAGE).size(), 1u);
    // b still remembers its old slot number, which lets the test look at the entry after the
    // server has given it up.
    EXPECT_EQ(server_clients[b.slot].state, SERVER_CLIENT_FREE);
    ASSERT_EQ(hello(c, 1), 1);
    c.send(client_info(c, "Cy", net_password_proof("sesame", c.challenge)));
    step();
    EXPECT_EQ(c.take(PKT_TRACK).size(), 1u);
}

TEST_F(server_test, a_silent_client_is_dropped_after_10_s_and_the_race_goes_on)
{
    start();
    test_client &a = add_client(), &b = add_client();
    join(a, "Ann");
    join(b, "Ben");
    settle();
    // After 20 rounds and the 0.6 s below, a has been silent for at least 10.6 s, while b last
    // spoke 1.1 s before the check.
    for (int i = 0; i < 20; i++) {  // b keeps talking, a is silent
        b.send(state(b, 1000 + 4 * (uint32_t)i));
        step(0.5);
    }
    step(0.6);
    EXPECT_EQ(server_clients[a.slot].state, SERVER_CLIENT_FREE);
    EXPECT_NE(server_clients[b.slot].state, SERVER_CLIENT_FREE);
    b.clear();
    step(1.0 / 128);
    // One tick brings one datagram, either a clock or a world state, so the two counts must add up
    // to 1.
    EXPECT_EQ(b.take(PKT_CLOCK).size() + b.take(PKT_WORLD_STATE).size(), 1u);
}

TEST_F(server_test, a_late_joiner_watches_for_as_long_as_it_acknowledges_and_is_dropped_once_gone)
{
    settings.start_delay = 128;
    start();
    test_client &a = add_client(), &b = add_client();
    join(a, "Ann");
    settle();
    uint32_t tick = 1000;
    // Each round is a quarter of a second, and a's tick moves by 32 to match. With b_answers at 0,
    // b's messages are still taken off its socket but go unacknowledged, as if b were gone.
    auto ride = [&](double seconds, int b_answers) {
        for (double t = 0; t < seconds; t += 0.25) {
            a.send(state(a, tick += 32));
            for (const wire &m : b.take(PKT_RELIABLE))
                if (b_answers)
                    b.send(b.own(PKT_ACK, field(m, 1)));
            a.clear();
            step(0.25);
        }
    };
    ride(7.0, 1);  // past the gate drop
    join(b, "Ben");
    // Position 40 is one past the last rider position, 39, and marks a client that watches.
    ASSERT_EQ(b.position, 40u);
    // Thirty seconds is three times the silence limit, so b's acknowledgements alone must keep it
    // connected. The 11 s that follow without them are just past the limit.
    ride(30.0, 1);  // like the game's client, it only answers reliable messages
    EXPECT_EQ(server_clients[b.slot].state, SERVER_CLIENT_RACING);
    ride(11.0, 0);
    EXPECT_EQ(server_clients[b.slot].state, SERVER_CLIENT_FREE);
    EXPECT_EQ(server_clients[a.slot].state, SERVER_CLIENT_RACING);
}

// A lone rider is more than half of the riders, so a single request is enough for a new race.
TEST_F(server_test, restart_on_request_after_the_drop_gives_a_larger_race_on_a_fresh_clock)
{
    settings.start_delay = 128;
    start();
    test_client &a = add_client();
    join(a, "Ann");
    uint32_t first = a.race;
    // Before the drop a request changes nothing.
    a.send(a.own(PKT_RESTART_REQUEST, 1));
    step();
    EXPECT_TRUE(a.take(PKT_RESTART).empty());
    // Twenty rounds of 0.25 s are 5 s, or 640 ticks, well past the drop at about 129.
    for (int i = 0; i < 20; i++) {
        a.send(state(a, 10 + 4 * (uint32_t)i));
        step(0.25);
    }
    a.clear();
    a.send(a.own(PKT_RESTART_REQUEST, 1));
    step();
    std::vector<wire> r = a.take(PKT_RESTART);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_GT(field(r[0], 1), first);
    // Not answered: repeated a second later.
    step(1.01);
    EXPECT_FALSE(a.take(PKT_RESTART).empty());
    a.race = field(r[0], 1);
    a.send(a.own(PKT_RESTART_ACK, a.race));
    step();
    std::vector<wire> t = a.take(PKT_TRACK);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(field(t[0], 1), a.race);
    std::vector<uint32_t> riders;
    handshake(a, riders);
    std::vector<wire> clock = a.take(PKT_CLOCK);
    ASSERT_FALSE(clock.empty());
    // The limit of 300 ticks, about 2.3 s, leaves room for the second spent waiting for the repeat
    // and is still far below the old clock.
    EXPECT_LT(field(clock[0], 5), 300u) << "a fresh clock, not the old one at about 640";
}

// Ann is told a drop at about 1 + 384 = 385. Ben joins a second later and gets one no earlier than
// 128 + 384 = 512, under a new race number. Ann must be restarted into that same race, or the two
// would see the gates fall at different ticks.
TEST_F(server_test, a_join_that_moves_the_gate_drop_restarts_everyone_told_the_old_one)
{
    settings.start_delay = 3 * 128;  // shorter than the join margin: a joiner gets the 3 s too
    start();
    test_client &a = add_client(), &b = add_client();
    join(a, "Ann");
    uint32_t first_race = a.race;
    step(1.0);
    ASSERT_EQ(hello(b), 1);
    b.send(client_info(b, "Ben"));
    step();
    std::vector<wire> tb = b.take(PKT_TRACK);
    ASSERT_EQ(tb.size(), 1u);
    EXPECT_GT(field(tb[0], 1), first_race);
    uint32_t drop = field(tb[0], 13);
    EXPECT_GE(drop, 128u + (uint32_t)settings.start_delay);
    std::vector<wire> r = a.take(PKT_RESTART);
    ASSERT_EQ(r.size(), 1u);
    a.send(a.own(PKT_RESTART_ACK, field(r[0], 1)));
    step();
    std::vector<wire> ta = a.take(PKT_TRACK);
    ASSERT_EQ(ta.size(), 1u);
    EXPECT_EQ(field(ta[0], 1), field(tb[0], 1));
    EXPECT_EQ(field(ta[0], 13), drop);
}

TEST_F(server_test, replies_come_from_the_address_the_client_sent_to)
{
    start();
    // Every 127.x.y.z is this host; a reply from 127.0.0.1 would be dropped by a client of 127.0.0.2.
    for (const char *host : {"127.0.0.2", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        test_client &c = add_client();
        // Points the client at the other loopback address before its first datagram; the port is
        // the one the server was given when it started.
        ASSERT_EQ(udp_resolve(&c.server, (std::string(host) + ":" + std::to_string(server_port())).c_str(), 0), 1);
        EXPECT_EQ(hello(c), 1);
    }
}

TEST_F(server_test, a_client_that_acknowledges_nothing_is_dropped_before_its_queue_grows_without_end)
{
    start();
    test_client &a = add_client(), &b = add_client();
    join(a, "Ann");
    join(b, "Ben");
    settle();
    // a chats once a second and acknowledges; b sends its states but acknowledges nothing.
    uint32_t tick = 2000;
    // The states b sends keep it from counting as silent, so its unacknowledged messages must be
    // what drops it. Each round adds a chat line for b, and the queue's limit plus 8 bounds the
    // wait.
    for (uint32_t i = 0; i < SERVER_OUT_QUEUE_MAX + 8 && server_clients[b.slot].state != SERVER_CLIENT_FREE; i++) {
        wire w = packet(PKT_RELIABLE, {a.slot, a.challenge, i});
        w.push_back(NET_MSG_CHAT);
        w.push_back('x');
        a.send(w);
        a.send(state(a, tick));
        b.send(state(b, tick));
        tick += 4;
        step(1.01);
        // a's own acknowledgements keep its queue short, which is why it is still racing at the
        // end under the same chat.
        for (const wire &m : a.take(PKT_RELIABLE))
            a.send(a.own(PKT_ACK, field(m, 1)));
        a.clear();
        b.clear();
    }
    EXPECT_EQ(server_clients[b.slot].state, SERVER_CLIENT_FREE);
    EXPECT_EQ(server_clients[a.slot].state, SERVER_CLIENT_RACING);
}

TEST_F(server_test, a_start_delay_shorter_than_the_join_margin_is_kept_for_joiners_too)
{
    settings.start_delay = 2 * 128;
    start();
    auto track_drop = [&](test_client &c, const char *name) {
        EXPECT_EQ(hello(c), 1);
        c.send(client_info(c, name));
        step();
        std::vector<wire> t = c.take(PKT_TRACK);
        // With no TRACK this gives 0, which fails the comparison instead of reading past an empty
        // list.
        return t.empty() ? 0u : field(t[0], 13);
    };
    test_client &a = add_client(), &b = add_client();
    EXPECT_EQ(track_drop(a, "Ann"), 1u + 2 * 128);
    step(1.0);
    // Ben's drop is the full delay from the time he joins, at about tick 129 + 256 = 385, not
    // Ann's 257.
    EXPECT_EQ(track_drop(b, "Ben"), server_race.tick + 2 * 128);
}

TEST_F(server_test, a_client_that_heard_nothing_after_its_client_info_and_says_hello_again_joins)
{
    start();
    struct lost {
        const char *what;
        int client_info_arrived;  // the server took it and sent a TRACK that was lost
        int same_slot;            // the WELCOME that answers the second HELLO
    } cases[] = {
        {"the TRACKs were lost", 1, 1},
        {"the CLIENT_INFOs were lost until the slot was freed", 0, 0},
    };
    for (const lost &l : cases) {
        test_client &c = add_client();
        ASSERT_EQ(hello(c), 1) << l.what;
        uint32_t slot = c.slot, challenge = c.challenge;
        if (l.client_info_arrived) {
            c.send(client_info(c, "Ann"));
            step();
        }
        // One second past the time a slot waits for its CLIENT_INFO. In the first case the slot is
        // no longer waiting and survives; in the second it is freed.
        step(SERVER_PENDING_SECONDS + 1.0);
        // Throws away the TRACKs received so far, which is how their loss is played.
        c.clear();
        ASSERT_EQ(hello(c), 1) << l.what;
        // The slot and the challenge must both match to count as the same connection: a freed slot
        // may be handed out again, but then with another challenge.
        EXPECT_EQ(c.slot == slot && c.challenge == challenge, l.same_slot) << l.what;
        c.send(client_info(c, "Ann"));
        step();
        std::vector<wire> t = c.take(PKT_TRACK);
        ASSERT_EQ(t.size(), 1u) << l.what;
        c.race = field(t[0], 1);
        std::vector<uint32_t> riders;
        handshake(c, riders);
        EXPECT_EQ(server_clients[c.slot].state, SERVER_CLIENT_RACING) << l.what;
    }
    // One client for each case; the slot given up in the second case must not be counted as a
    // third.
    EXPECT_EQ(server_client_count(), 2);
}

TEST_F(server_test, a_restart_request_is_answered_and_counted_once_per_rider_and_race)
{
    settings.start_delay = 128;
    start();
    test_client &a = add_client(), &b = add_client();
    join(a, "Ann");
    join(b, "Ben");
    settle();
    // The chat lines a client was sent, each once (they come again until acknowledged).
    std::set<std::pair<int, uint32_t>> seen;
    auto told = [&](test_client &c) {
        std::vector<std::string> lines;
        for (const wire &m : c.take(PKT_RELIABLE)) {
            c.send(c.own(PKT_ACK, field(m, 1)));
            if (m[5] == NET_MSG_CHAT && seen.insert({c.socket, field(m, 1)}).second)
                lines.push_back(std::string(m.begin() + 6, m.end()));
        }
        step();
        return lines;
    };
    a.send(a.own(PKT_RESTART_REQUEST, 1));
    step();
    step(0.6);
    EXPECT_EQ(told(a), std::vector<std::string>{"No restart before the gates drop"});
    clock_to(server_race.gate_drop + 128);
    // Empties both clients of lines from before the drop, so that the later lists hold just what
    // the requests bring about.
    told(a);
    told(b);
    uint32_t race = server_race.id;
    // One who joined after the drop watches: its request is not a rider's.
    test_client &w = add_client();
    join(w, "Wes");
    ASSERT_EQ(w.position, 40u);
    told(w);
    w.send(w.own(PKT_RESTART_REQUEST, 1));
    step();
    EXPECT_EQ(told(w), std::vector<std::string>{"A restart is for the riders of this race to ask"});
    EXPECT_EQ(server_race.id, race);
    // Asked again and again: counted once, everyone told once, the asker at most once a second.
    for (int i = 0; i < 20; i++) {
        a.send(a.own(PKT_RESTART_REQUEST, 1));
        step(0.1);
        step(0.0);
    }
    step(0.6);
    // Twenty requests over 2 s may bring a the count once and a reminder for each second, hence at
    // most 3 lines; b gets the count alone.
    std::vector<std::string> to_a = told(a), to_b = told(b);
    // The total is 2 although three clients are connected, since Wes watches. One of two is not
    // more than half, so the race goes on until b asks as well.
    const std::string first = "Ann: 1 of 2 riders ask for a restart; a new race starts when more than half ask";
    ASSERT_FALSE(to_a.empty());
    EXPECT_EQ(to_a[0], first);
    EXPECT_LE(to_a.size(), 3u);
    EXPECT_EQ(to_b, std::vector<std::string>{first});
    EXPECT_EQ(server_race.id, race);
    // The second rider agrees: a new race.
    b.send(b.own(PKT_RESTART_REQUEST, 1));
    step();
    EXPECT_GT(server_race.id, race);
    EXPECT_FALSE(b.take(PKT_RESTART).empty());
}
