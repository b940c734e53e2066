// tests/net/net_abuse_test.cpp: a scripted server that abuses the client: a clock near 2^31,
// floods of datagrams that each make a console line, texts with odd bytes. Every flood is
// bounded in count and time.
#include "net_fixture.h"
#include "net/net_log.h"

TEST_F(net_session, server_ticks_that_would_overflow_the_clock_are_refused_and_the_race_goes_on)
{
    race_on({5}, 0);
    struct late {
        const char *what;
        bytes d;
    } cases[] = {
        {"clock at 2^31 - 16", clock(7, 0x7FFFFFF0u).b},
        {"clock at 2^31 - 1", clock(7, 0x7FFFFFFFu).b},
        {"clock at 2^30", clock(7, 1u << 30).b},
        {"world state at 2^31 - 16", datagram(PKT_WORLD_STATE).u32(7).u32(0x7FFFFFF0u).u32(0).u32(0).b},
    };
    for (const late &c : cases) {
        int target = net_target_tick;
        send(c.d);
        tick(64);
        EXPECT_EQ(net_server_tick, 5000) << c.what;
        EXPECT_EQ(net_target_tick, target + 64) << c.what;
    }
    send(clock(7, (1u << 30) - 1));  // months of racing away, but it counts on without overflow
    tick();
    EXPECT_EQ(net_target_tick, (1 << 30) - 1);
}

TEST_F(net_session, floods_from_the_server_make_a_few_console_lines_and_one_count)
{
    race_on({5}, 0);
    uint32_t sequence = 0;
    struct flood {
        const char *what;
        std::function<bytes()> next;
    } floods[] = {
        {"in-order chat of 1000 bytes", [&] { return reliable(sequence++, NET_MSG_CHAT, std::string(1000, 'x')).b; }},
        {"server is full", [] { return datagram(PKT_SERVER_FULL).b; }},
        {"state packets too small", [] { return datagram(PKT_WORLD_STATE).u32(7).u32(5000).u32(0).u32(2).b; }},
        {"arcade options", [&] { return reliable(sequence++, NET_MSG_OPTION, "no_arcade").b; }},
    };
    fixture_arcade = 1;
    for (const flood &f : floods) {
        int before = console_next;
        for (int t = 0; t < 50; t++) {
            for (int i = 0; i < 10; i++)
                send(f.next());
            tick();
        }
        int lines = (console_next - before + CONSOLE_LINES) % CONSOLE_LINES;
        EXPECT_LE(lines, NET_LOG_BURST + 2) << f.what;
        tick(256);  // a quiet 2 s
        EXPECT_EQ(console_last(), "... " + std::to_string(500 - lines) + " more lines from the server not shown\n")
            << f.what;
    }
    fixture_arcade = 0;
}

TEST_F(net_session, server_texts_lose_their_line_end_and_show_odd_bytes_safely)
{
    race_on({5}, 0);
    send(reliable(0, NET_MSG_CHAT, "Ann: caf\xC3\xA9 \x9B[2J\x7F ok \r\n"));
    tick();
    EXPECT_EQ(console_last(), "Ann: caf?? ?[2J  ok");
    send(datagram(PKT_SERVER_MESSAGE).text("Wrong password\n"));
    tick();
    EXPECT_EQ(console_last(1), "Wrong password\n");  // then "Disconnecting"
    net_drop();
    connect();
    tick();
    send(datagram(PKT_SERVER_MESSAGE).text("This server needs a password \n"));
    tick();
    EXPECT_EQ(console_last(1), "This server needs a password\n");
}

TEST_F(net_session, a_server_that_loops_restarts_reloads_the_track_once_a_second_in_few_lines)
{
    const uint8_t *hash = testfield_hash();
    struct loop {
        const char *what;
        int apart;  // each datagram of the loop in a tick of its own, else the loop in one tick
        int riders; // riders announced in each race
    } loops[] = {
        {"restart, track and confirm, every tick", 0, 0},
        {"restart, track, 39 riders and confirm, a datagram a tick", 1, 39},
    };
    const double SECONDS = 1.5;
    for (const loop &l : loops) {
        SCOPED_TRACE(l.what);
        race_on({5}, 0);
        int from = console_next;
        auto since = [&](const char *part) {
            int n = 0;
            for (int i = from; i != console_next; i = (i + 1) % CONSOLE_LINES)
                n += !part || strstr(console_lines[i], part) != nullptr;
            return n;
        };
        std::vector<bytes> cycle;
        uint32_t race = 7;
        for (int t = 0; t < (int)(SECONDS * 128);) {
            if (cycle.empty()) {
                race++;
                cycle.push_back(datagram(PKT_RESTART).u32(race).b);
                cycle.push_back(track(race, hash).b);
                for (int s = 0; s < l.riders + 1; s++)
                    if (s != 2)
                        cycle.push_back(rider_info(race, (uint32_t)s, "crf250(2009)||||\n9\nR").b);
                cycle.push_back(confirm(race, 0).b);
            }
            for (size_t k = 0; k < (l.apart ? 1 : cycle.size()); k++)
                send(cycle[k]);
            cycle.erase(cycle.begin(), cycle.begin() + (l.apart ? 1 : (long)cycle.size()));
            tick();
            t++;
        }
        int reloads = since("MB texture memory used");  // a line of every race reset
        EXPECT_LE(reloads, (int)SECONDS + 1);
        // The reset's own line, and the bound's lines: a burst, a few a second and a count.
        EXPECT_LE(since(nullptr), reloads + NET_LOG_BURST + (int)(NET_LOG_PER_SECOND * SECONDS) + 1);
        // The loop's end: the newest confirmation still gets its race, once the second is up.
        for (const bytes &b : cycle)
            send(b);
        tick();
        uint32_t newest = net_race_id;
        tick(128);
        EXPECT_EQ(net_state, NET_STATE_READY);
        EXPECT_EQ(net_race_id, newest);
        EXPECT_EQ(since("MB texture memory used"), reloads + 1);
        net_drop();
    }
}
