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
