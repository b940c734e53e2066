// tests/server/server_flood_test.cpp: floods from many loopback addresses against qv-server:
// bare HELLOs while a client that answers late joins, password guesses, and the log that
// hostile datagrams cause. Time is the test's clock; a flood is counted in datagrams per
// second of that clock, so nothing depends on how fast the machine is.
#include "tests/server/server_fixture.h"
#include "server/server_guard.h"
#include "server/server_log.h"
#include <cmath>

struct flood_test : server_test {
    std::deque<test_client> peers;  // the flood's sockets
    size_t next_peer = 0;

    // Sockets on hosts addresses 127.1.x.y, `each` on every address.
    void open_peers(int hosts, int each)
    {
        for (int h = 0; h < hosts; h++)
            for (int k = 0; k < each; k++) {
                peers.emplace_back();
                std::string host = "127.1." + std::to_string(h / 200) + "." + std::to_string(1 + h % 200);
                peers.back().open_from(server_port(), host.c_str());
            }
    }
    void close_peers()
    {
        for (test_client &p : peers)
            p.close_socket();
        peers.clear();
        next_peer = 0;
    }
    void TearDown() override
    {
        close_peers();
        server_test::TearDown();
    }
    // Bare HELLOs at 20,000 a second of the test's clock, round the peers, for ms milliseconds;
    // what the server sends back is never answered.
    void flood_for(int ms)
    {
        for (int t = 0; t < ms; t++) {
            for (int i = 0; i < 20; i++)
                peers[next_peer++ % peers.size()].send(hello_packet());
            step(0.001);
            if (t % 50 == 49)
                for (test_client &p : peers)
                    p.clear();
        }
    }
    // Every peer sends the CLIENT_INFO of another client, with its slot and challenge.
    void replay_from_peers(const wire &info)
    {
        for (test_client &p : peers)
            p.send(info);
        step();
    }
};

TEST_F(flood_test, a_hello_flood_from_hundreds_of_addresses_keeps_no_late_answering_client_out)
{
    struct late {
        const char *what;
        int hosts, each;    // the flood's addresses and sockets on each
        int answer_ms;      // the client's CLIENT_INFO that arrives, after its WELCOME
        int at_period_end;  // the WELCOME 5 ms before the challenge's period ends
    } cases[] = {
        {"100 addresses, answered 50 ms late", 100, 1, 50, 0},
        {"200 addresses of two sockets, answered 100 ms late", 200, 2, 100, 0},
        {"200 addresses of two sockets, the first answer lost, the next 1.1 s late", 200, 2, 1100, 1},
    };
    for (const late &l : cases) {
        start();
        open_peers(l.hosts, l.each);
        test_client &rider = add_client();
        flood_for(100);
        if (l.at_period_end) {
            double end = (floor(now / SERVER_PENDING_SECONDS) + 1) * SERVER_PENDING_SECONDS;
            flood_for((int)((end - now) * 1000) - 5);
        }
        ASSERT_EQ(hello(rider), 1) << l.what;
        flood_for(l.answer_ms);
        wire info = client_info(rider, "Ann");
        // Others who heard the challenge answer it first, from their own addresses.
        replay_from_peers(info);
        rider.send(info);
        step();
        std::vector<wire> t = rider.take(PKT_TRACK);
        EXPECT_EQ(t.size(), 1u) << l.what;
        EXPECT_EQ(server_client_count(), 1) << l.what;  // the flood holds no slot
        ASSERT_FALSE(t.empty()) << l.what;
        rider.race = field(t[0], 1);
        std::vector<uint32_t> riders;
        handshake(rider, riders);
        EXPECT_EQ(server_clients[rider.slot].state, SERVER_CLIENT_RACING) << l.what;
        EXPECT_LT(rider.position, 40u) << l.what;
        close_peers();
        server_close();
        rider.close_socket();
    }
}

TEST_F(flood_test, guesses_from_hundreds_of_addresses_are_judged_a_few_a_second_and_the_right_one_joins_after)
{
    settings.password = "sesame";
    start();
    open_peers(200, 1);
    testing::internal::CaptureStdout();
    // Every 100 ms each address asks for a challenge and answers it with a wrong proof: 2,000
    // guesses a second for 10 s.
    const int ROUNDS = 100;
    int judged = 0;
    for (int round = 0; round < ROUNDS; round++) {
        for (test_client &p : peers)
            p.send(hello_packet(1));
        step();
        for (test_client &p : peers)
            if (p.take_welcome())
                p.send(client_info(p, "Guess", 0x5EC2E7u + (uint32_t)round));
        step(0.1);
        for (test_client &p : peers)
            judged += (int)p.take(PKT_SERVER_MESSAGE).size();
    }
    std::string log = testing::internal::GetCapturedStdout();
    double seconds = ROUNDS * 0.1;
    // Each address's first guess, then those of addresses that guessed wrong, a few a second.
    EXPECT_LE(judged, (int)peers.size() + SERVER_GUESS_BURST + (int)(SERVER_GUESSES_PER_SECOND * seconds) + 1);
    EXPECT_GE(judged, SERVER_GUESS_BURST);  // judged, not shut out for good
    EXPECT_LE(count_lines(log, "Wrong password"), judged) << log.substr(0, 2000);
    // The guessing stops; a rider from another address with the right password gets in.
    step(SERVER_GUESS_BURST / SERVER_GUESSES_PER_SECOND);
    test_client &rider = add_client();
    ASSERT_EQ(hello(rider, 1), 1);
    rider.send(client_info(rider, "Ann", net_password_proof("sesame", rider.challenge)));
    step();
    EXPECT_EQ(rider.take(PKT_TRACK).size(), 1u);
}

TEST_F(flood_test, a_storm_of_wrong_guesses_keeps_the_rider_with_the_password_out_a_few_seconds_at_most)
{
    struct storm {
        const char *what;
        int hosts;        // the storm's addresses, each with a socket
        double per_second;  // wrong proofs a second, each after a HELLO of its own, round the addresses
        int waits;        // the rider must wait its turn, and is told so
    } cases[] = {
        {"200 addresses, 300 a second", 200, 300, 0},
        {"65 addresses, 10 a second", 65, 10, 0},
        // More newcomers than are judged at once: the rider waits its share, and is told.
        {"1000 addresses, 300 a second", 1000, 300, 1},
    };
    const double RIDER_AT = 3.0, FEW_SECONDS = 3.0;
    for (const storm &st : cases) {
        SCOPED_TRACE(st.what);
        settings.password = "sesame";
        start();
        open_peers(st.hosts, 1);
        test_client &rider = add_client();
        testing::internal::CaptureStdout();
        double begun = now, rider_sent = -1e9, rider_welcomed = -1e9, joined = -1;
        int told = 0;
        size_t next = 0;
        // The rider does as the game: HELLO until a WELCOME, then CLIENT_INFO every second, and
        // HELLO again after 3 s without a TRACK.
        auto rider_acts = [&]() {
            if (now - begun < RIDER_AT || joined >= 0)
                return;
            if (rider.take_welcome()) {
                rider_welcomed = now;
                rider_sent = -1e9;
            }
            for (const wire &w : rider.take(PKT_SERVER_FULL))
                told += std::string(w.begin() + 1, w.end()).find("Password not checked yet") == 0;
            if (!rider.take(PKT_TRACK).empty()) {
                joined = now;
                return;
            }
            if (now - rider_sent < 1.0)
                return;
            rider_sent = now;
            if (now - rider_welcomed < 3.0)
                rider.send(client_info(rider, "Ann", net_password_proof("sesame", rider.challenge)));
            else
                rider.send(hello_packet(1));
        };
        double dt = 1.0 / st.per_second;
        // Beyond the newcomers judged at once, they share a few judgements a second.
        double within = FEW_SECONDS;
        if (st.waits)
            within += (st.hosts - SERVER_FIRST_GUESS_BURST) / SERVER_FIRST_GUESSES_PER_SECOND;
        for (int k = 0; now - begun < RIDER_AT + 2 * within; k++) {
            test_client &p = peers[next++ % peers.size()];
            p.send(hello_packet(1));
            step();
            if (p.take_welcome())
                p.send(client_info(p, "Guess", 0xBAD0u + (uint32_t)k));
            step(dt);
            rider_acts();
            if (k % 64 == 63)
                for (test_client &q : peers)
                    q.clear();
        }
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_GE(joined, 0) << log.substr(0, 2000);
        EXPECT_LE(joined - begun - RIDER_AT, within);
        if (st.waits) {
            EXPECT_GE(told, 1);
        }
        close_peers();
        server_close();
        rider.close_socket();
        clients.clear();
    }
}

TEST_F(flood_test, the_log_that_a_flood_causes_stays_within_a_few_lines_a_minute)
{
    settings.password = "sesame";
    start();
    open_peers(100, 1);
    // Each tenth of a second: a HELLO from every address, a rider from one of the first 50
    // that joins, chats and leaves, and a wrong guess from one of the others; for six minutes
    // of the server's clock.
    const int MINUTES = 6;
    std::vector<std::string> logs;
    int cycle = 0;
    for (int minute = 0; minute < MINUTES; minute++) {
        testing::internal::CaptureStdout();
        for (int tenth = 0; tenth < 600; tenth++, cycle++) {
            test_client &rider = peers[(size_t)cycle % 50], &guesser = peers[50 + (size_t)cycle % 50];
            for (test_client &q : peers)
                q.send(hello_packet(1));
            step();
            for (test_client &q : peers)
                q.clear();
            rider.send(hello_packet(1));
            guesser.send(hello_packet(1));
            step();
            if (rider.take_welcome()) {
                std::string name = "Rider" + std::to_string(cycle);
                rider.send(client_info(rider, name, net_password_proof("sesame", rider.challenge)));
                step();
                wire chat = packet(PKT_RELIABLE, {rider.slot, rider.challenge, 0});
                chat.push_back(NET_MSG_CHAT);
                chat.insert(chat.end(), {'s', 'p', 'a', 'm'});
                rider.send(chat);
                step();
                rider.send(packet(PKT_DISCONNECT, {rider.slot, rider.challenge}));
            }
            if (guesser.take_welcome())
                guesser.send(client_info(guesser, "Guess", 0xBAD0u + (uint32_t)cycle));
            step(0.1);
            rider.clear();
            guesser.clear();
        }
        logs.push_back(testing::internal::GetCapturedStdout());
    }
    // Per kind a full server's worth at once, then a few a minute and a count once a minute;
    // the server's own lines (none here) are not bounded.
    const int per_minute = SERVER_LINE_KINDS * (SERVER_LOG_PER_MINUTE + 2);
    int lines = 0;
    std::string last;
    for (int minute = 0; minute < MINUTES; minute++) {
        const std::string &log = logs[(size_t)minute];
        int these = count_lines(log, "\n");
        lines += these;
        EXPECT_LE(lines, SERVER_LINE_KINDS * SERVER_LOG_BURST + (minute + 1) * per_minute) << "minute " << minute;
        EXPECT_LE((int)log.size(), 160 * (SERVER_LINE_KINDS * SERVER_LOG_BURST + per_minute)) << "minute " << minute;
        if (minute >= MINUTES - 2) {
            EXPECT_LE(these, per_minute) << "minute " << minute << "\n" << log.substr(0, 3000);
            last += log;
        }
    }
    for (const char *kind : {"about joins", "about races", "about leaving", "of chat", "about wrong passwords"}) {
        int counts = count_lines(last, std::string("more lines ") + kind + " not shown");
        EXPECT_GE(counts, 1) << kind << "\n" << last.substr(0, 3000);
        EXPECT_LE(counts, 3) << kind;
    }
    EXPECT_GE(count_lines(logs[0], "Rider"), 1);  // it did log, up to the bound
}
