// tests/server/server_abuse_test.cpp: scripted clients that abuse qv-server: bare HELLOs
// from several addresses, password guesses, impossible crossings and positions, a crossing
// flood. Every scripted peer sends a bounded number of datagrams, on loopback only.
#include "tests/server/server_fixture.h"
#include "server/server_guard.h"
#include <cmath>

struct abuse_test : server_test {
    std::deque<test_client> flood;  // scripted peers from other loopback addresses

    test_client &peer_from(const char *host)
    {
        flood.emplace_back();
        flood.back().open_from(server_port(), host);
        return flood.back();
    }
    void TearDown() override
    {
        for (test_client &c : flood)
            c.close_socket();
        server_test::TearDown();
    }
    // n bare HELLOs, each from its own port, spread over 127.0.0.2 .. 127.0.0.(1 + hosts).
    int hello_flood(int n, int hosts)
    {
        for (int i = 0; i < n; i++)
            peer_from(("127.0.0." + std::to_string(2 + i % hosts)).c_str()).send(hello_packet());
        step();
        int welcomed = 0;
        for (test_client &c : flood)
            welcomed += c.take_welcome();
        return welcomed;
    }
    // The crossings of a slot that reach the client, acknowledging each message as it comes.
    std::vector<std::pair<uint32_t, uint32_t>> crossings_seen(test_client &c, uint32_t slot)
    {
        std::vector<std::pair<uint32_t, uint32_t>> seen;
        for (int round = 0; round < 6; round++) {
            for (const wire &m : c.take(PKT_RELIABLE)) {
                c.send(c.own(PKT_ACK, field(m, 1)));
                if (m[5] != NET_MSG_GATES)
                    continue;
                for (uint32_t k = 0; k < field(m, 10); k++)
                    if (field(m, 14 + 12 * k) == slot)
                        seen.push_back({field(m, 18 + 12 * k), field(m, 22 + 12 * k)});
            }
            step(0.6);
        }
        return seen;
    }
    // The newest state of a slot that the client is sent in the next tick (0: none).
    uint32_t state_seen(test_client &c, uint32_t slot)
    {
        c.clear();
        step(1.0 / 128);
        uint32_t newest = 0;
        for (const wire &m : c.take(PKT_WORLD_STATE))
            for (uint32_t k = 0; k < field(m, 13); k++)
                if ((field(m, 17 + 47 * k) & 63) == slot)
                    newest = field(m, 21 + 47 * k);
        return newest;
    }
    // States every 4th tick along straight lines through the gates of crossings first..last at
    // the speed (ft/s), from tick t, each as the server's clock reaches its tick; the tick at
    // which each gate is reached.
    std::vector<uint32_t> ride(test_client &c, int first, int last, uint32_t t, float speed)
    {
        std::vector<uint32_t> at = {t};
        for (int n = first; n < last; n++) {
            const float *p = gate_of(n), *q = gate_of(n + 1);
            uint32_t from = t, to = t + (uint32_t)(std::hypot(q[0] - p[0], q[2] - p[2]) / speed * 128);
            for (; t < to; t += 4) {
                float f = (float)(t - from) / (float)(to - from), x[3];
                for (int k = 0; k < 3; k++)
                    x[k] = p[k] + (q[k] - p[k]) * f;
                clock_to(t);
                c.send(state_at(c, t, x));
                for (test_client &o : clients)
                    o.clear();  // the clocks of the ride: no socket overflows
            }
            at.push_back(to);
        }
        clock_to(t);
        c.send(state_at(c, t, gate_of(last)));
        step();
        return at;
    }
};

TEST_F(abuse_test, bare_hellos_from_several_addresses_keep_no_one_out_and_are_forgotten)
{
    start();
    test_client &a = add_client(), &b = add_client();
    join(a, "Ann");
    join(b, "Ben");
    // 38 HELLOs from 127.0.0.2-6 and nothing more: each is welcomed, none holds a slot.
    EXPECT_EQ(hello_flood(38, 5), 38);
    EXPECT_EQ(server_client_count(), 2);
    test_client &c = add_client();
    join(c, "Cy");
    EXPECT_LT(c.position, 40u);
    // A WELCOME's challenge does not outlive its time.
    test_client &late = flood.front();
    step(2 * SERVER_PENDING_SECONDS + 0.1);
    late.send(client_info(late, "Late"));
    step();
    EXPECT_TRUE(late.take(PKT_TRACK).empty());
    EXPECT_EQ(server_client_count(), 3);
}

TEST_F(abuse_test, a_small_server_keeps_its_slots_for_handshakes_that_finish_and_full_is_full)
{
    settings.max_clients = 4;
    start();
    test_client &a = add_client();
    join(a, "Ann");
    hello_flood(6, 2);
    EXPECT_EQ(server_client_count(), 1);
    test_client &c = add_client();
    join(c, "Cy");
    EXPECT_LT(c.position, 40u);
    EXPECT_NE(server_clients[a.slot].state, SERVER_CLIENT_FREE);
    // Riders who joined are never given up: full is full.
    test_client &d = add_client(), &e = add_client();
    join(d, "Di");
    join(e, "Ed");
    ASSERT_EQ(server_client_count(), 4);
    test_client &f = add_client();
    EXPECT_EQ(hello(f), 0);
    EXPECT_EQ(f.take(PKT_SERVER_FULL).size(), 1u);
    // Nor does a WELCOME from before the server filled up let anyone in.
    test_client &early = flood.front();
    early.send(client_info(early, "Early"));
    step();
    EXPECT_TRUE(early.take(PKT_TRACK).empty());
    EXPECT_EQ(early.take(PKT_SERVER_FULL).size(), 1u);
    EXPECT_EQ(server_client_count(), 4);
}

TEST_F(abuse_test, password_guesses_are_ignored_for_a_doubling_time_and_logged_once_a_minute)
{
    settings.password = "sesame";
    start();
    testing::internal::CaptureStdout();
    test_client &guesser = peer_from("127.0.0.2");
    // One guess: a HELLO, then a CLIENT_INFO with a wrong proof; 1 when it was answered.
    auto guess = [&]() {
        if (!hello(guesser, 1))
            return 0;
        guesser.send(client_info(guesser, "Guess", 12345));
        step();
        return (int)guesser.take(PKT_SERVER_MESSAGE).size();
    };
    int answered = 0;
    for (int i = 0; i < 40; i++)
        answered += guess();
    EXPECT_EQ(answered, SERVER_FREE_GUESSES);
    // Another address is not held up.
    test_client &rider = peer_from("127.0.0.3");
    ASSERT_EQ(hello(rider, 1), 1);
    rider.send(client_info(rider, "Ann", net_password_proof("sesame", rider.challenge)));
    step();
    EXPECT_EQ(rider.take(PKT_TRACK).size(), 1u);
    // The block ends, the next wrong guess doubles it.
    step(SERVER_GUESS_BLOCK + 0.1);
    EXPECT_EQ(guess(), 1);
    step(SERVER_GUESS_BLOCK + 0.1);
    EXPECT_EQ(guess(), 0);
    step(SERVER_GUESS_BLOCK);
    ASSERT_EQ(hello(guesser, 1), 1);
    guesser.send(client_info(guesser, "Ben", net_password_proof("sesame", guesser.challenge)));
    step();
    EXPECT_EQ(guesser.take(PKT_TRACK).size(), 1u);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count_lines(log, "Wrong password from 127.0.0.2"), 1) << log;
}

TEST_F(abuse_test, only_crossings_of_the_next_gate_reached_in_time_near_the_rider_are_relayed)
{
    start();
    test_client &a = add_client(), &b = add_client();
    join(a, "Ann");
    join(b, "Ben");
    settle();
    // Fast enough that the first crossing, sent after the ride, is no later than the resends
    // of the client's queue explain.
    std::vector<uint32_t> t = ride(a, 0, 3, 2000, 100.0f);
    struct claim {
        const char *what;
        uint32_t crossing, tick;
        int relayed;
    } claims[] = {
        {"five gates ahead", 5, t[1], 0},
        {"the first gate", 0, t[0], 1},
        {"the next gate while at the one before", 1, t[0], 0},
        {"the next gate", 1, t[1], 1},
        {"a gate passed already", 0, t[1] + 4, 0},
        {"a gate skipped", 3, t[3], 1},
        {"the skipped gate picked up", 2, t[2], 1},
        {"the gate after, sooner than a bike rides", 3, t[2] + 2, 0},
        {"the gate after, in the future", 3, 0x7FFFFFF0u, 0},
    };
    std::vector<std::pair<uint32_t, uint32_t>> want;
    uint32_t sequence = 0;
    testing::internal::CaptureStdout();
    for (const claim &c : claims) {
        a.send(gates_message(a, sequence++, c.crossing, c.tick));
        step();
        if (c.relayed)
            want.push_back({c.crossing, c.tick});
    }
    size_t acks = a.take(PKT_ACK).size();
    std::vector<std::pair<uint32_t, uint32_t>> seen = crossings_seen(b, a.slot);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(acks, std::size(claims));
    EXPECT_EQ(seen, want);
    EXPECT_EQ(count_lines(log, "Slot " + std::to_string(a.slot) + " (Ann): crossing"), 1) << log;
}

TEST_F(abuse_test, a_rider_that_never_moves_gets_no_lap_relayed_even_by_a_flood)
{
    start();
    test_client &a = add_client(), &b = add_client();
    join(a, "Ann");
    join(b, "Ben");
    settle();
    uint32_t drop = server_race.gate_drop;
    const float *grid = start_gate_position[a.position];
    clock_to(drop + 128);
    for (uint32_t tick = drop - 64; tick < drop + 128; tick += 4)
        a.send(state_at(a, tick, grid));
    step();
    testing::internal::CaptureStdout();
    uint32_t sequence = 0;
    size_t acks = 0;
    for (int batch = 0; batch < 30; batch++) {
        for (int i = 0; i < 100; i++, sequence++)
            a.send(gates_message(a, sequence, sequence % 256, drop + 1 + sequence / 64));
        step();
        acks += a.take(PKT_ACK).size();
    }
    std::vector<std::pair<uint32_t, uint32_t>> seen = crossings_seen(b, a.slot);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(acks, (size_t)sequence);
    // The grid lies near the first gate's radius: that one crossing could be a bike's.
    for (auto &s : seen)
        EXPECT_EQ(s.first, 0u);
    EXPECT_EQ(count_lines(log, "): crossing"), 1) << log.substr(0, 2000);
    EXPECT_EQ(server_clients[a.slot].state, SERVER_CLIENT_RACING);
}

TEST_F(abuse_test, states_out_of_the_field_or_faster_than_a_bike_are_not_relayed)
{
    start();
    test_client &a = add_client(), &b = add_client();
    join(a, "Ann");
    join(b, "Ben");
    settle();
    float at[3];
    grid_of(a, at);
    auto moved = [&](float dx, float dy) {
        static float p[3];
        p[0] = at[0] + dx;
        p[1] = at[1] + dy;
        p[2] = at[2];
        return p;
    };
    testing::internal::CaptureStdout();
    struct sample {
        const char *what;
        uint32_t tick;
        float dx, dy;
        int relayed;
    } samples[] = {
        {"a first state, on the grid", 0, 0, 0, 1},
        {"a bike's move", 4, 3, 0, 1},
        {"300 ft in 4 ticks", 8, 303, 0, 0},
        {"back where it was", 12, 6, 0, 1},
        {"high above the ground", 16, 6, 450, 0},
        {"a thrown rider's flight", 20, 12, 6, 1},
        {"away after a glitch", 24, 250, 0, 0},
        {"still there 0.25 s later", 56, 250, 0, 0},
        {"there 1 s later, faster across the ground than a bike", 152, 250, 0, 0},
        {"there 2 s later, as a thrown rider could be", 280, 250, 0, 1},
    };
    // Long enough after the drop for a bike to ride so far from the grid.
    const uint32_t from = server_race.gate_drop + 1024;
    uint32_t newest = 0;
    std::vector<std::pair<uint32_t, uint32_t>> seen, want;  // relayed to b, newest kept
    for (const sample &s : samples) {
        uint32_t tick = from + s.tick;
        clock_to(tick);
        a.send(state_at(a, tick, moved(s.dx, s.dy)));
        step();
        if (s.relayed)
            newest = tick;
        seen.push_back({state_seen(b, a.slot), server_clients[a.slot].state_tick});
        want.push_back({s.relayed ? tick : 0u, newest});
    }
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(seen, want);
    EXPECT_EQ(count_lines(log, "): a state"), 1) << log;
}

TEST_F(abuse_test, a_welcomed_client_without_the_password_proof_has_no_chat_relayed_until_it_joins)
{
    settings.password = "sesame";
    start();
    test_client &a = add_client(), &intruder = add_client();
    ASSERT_EQ(hello(a, 1), 1);
    a.send(client_info(a, "Ann", net_password_proof("sesame", a.challenge)));
    step();
    ASSERT_EQ(a.take(PKT_TRACK).size(), 1u);
    ASSERT_EQ(hello(intruder, 1), 1);
    wire chat = packet(PKT_RELIABLE, {intruder.slot, intruder.challenge, 0});
    chat.push_back(NET_MSG_CHAT);
    chat.insert(chat.end(), {'b', 'u', 'y'});
    intruder.send(chat);
    step(SERVER_CHAT_INTERVAL + 0.5);
    EXPECT_EQ(intruder.take(PKT_ACK).size(), 0u);  // not taken: it is sent again after the proof
    EXPECT_EQ(a.take(PKT_RELIABLE).size(), 0u);
    intruder.send(client_info(intruder, "Cy", net_password_proof("sesame", intruder.challenge)));
    step();
    intruder.send(chat);
    step();
    EXPECT_EQ(intruder.take(PKT_ACK).size(), 1u);
    std::vector<wire> relayed = a.take(PKT_RELIABLE);
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(std::string(relayed[0].begin() + 6, relayed[0].end()), "Cy: buy");
}
