// tests/net/net_handshake_test.cpp: a scripted server that never answers the client's first
// CLIENT_INFOs (lost on the way, or the slot freed meanwhile): the client starts over from
// HELLO and still joins, and its reliable messages follow the connection it ends up with.
#include "net_fixture.h"

namespace {

// Client ticks until it sends a HELLO again, at most the seconds; the ticks it took (-1: none).
int ticks_to_hello(net_session &s, double seconds)
{
    s.got.clear();
    for (int t = 1; t <= (int)(seconds * 128); t++) {
        s.tick();
        if (s.count_of(PKT_HELLO))
            return t;
    }
    return -1;
}

// Connects and takes the WELCOME: 1 in the CLIENT_INFO state.
int welcomed(net_session &s, uint32_t slot, uint32_t challenge)
{
    s.connect();
    s.tick();
    s.send(net_session::welcome(slot, challenge));
    s.tick();
    return net_state == NET_STATE_CLIENT_INFO;
}

}  // namespace

TEST_F(net_session, unanswered_client_info_starts_the_handshake_over_and_the_client_still_joins)
{
    struct answer {
        const char *what;
        uint32_t slot, challenge;  // of the second WELCOME
    } cases[] = {
        {"the slot was freed and given anew", 6, 0xBEEF},
        {"the same slot again (only the replies were lost)", 2, 0xC0FFEE},
    };
    const uint8_t *hash = testfield_hash();
    for (const answer &a : cases) {
        ASSERT_TRUE(welcomed(*this, 2, 0xC0FFEE)) << a.what;
        // Every CLIENT_INFO goes unanswered: a few seconds on, a fresh HELLO.
        int t = ticks_to_hello(*this, 5.0);
        ASSERT_GT(t, 0) << a.what;
        EXPECT_GE(t, 2 * 128) << a.what;  // not before the server's 2 s are up
        EXPECT_GE(count_of(PKT_CLIENT_INFO), 2) << a.what;
        EXPECT_EQ(net_state, NET_STATE_HELLO);
        got.clear();
        tick(128);
        EXPECT_EQ(count_of(PKT_HELLO), 1) << a.what;  // and once a second, as at first contact
        send(welcome(a.slot, a.challenge));
        tick();
        ASSERT_EQ(net_state, NET_STATE_CLIENT_INFO) << a.what;
        const bytes *info = last_of(PKT_CLIENT_INFO);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(u32_at(*info, 1), a.slot);
        EXPECT_EQ(u32_at(*info, 5), a.challenge);
        send(track(7, hash));
        tick();
        EXPECT_EQ(net_state, NET_STATE_TRACK_ACK) << a.what;
        send(confirm(7, 0));
        tick();
        send(clock(7, 5000));
        tick();
        EXPECT_EQ(net_state, NET_STATE_RACING) << a.what;
        EXPECT_EQ(net_slot, (int)a.slot);
        net_drop();
        got.clear();
    }
}

TEST_F(net_session, reliable_messages_follow_the_slot_and_challenge_of_a_handshake_begun_anew)
{
    connect();
    tick();
    net_queue_reliable(NET_MSG_CHAT, "hi", 2);  // typed before any WELCOME
    tick(64);
    EXPECT_EQ(count_of(PKT_RELIABLE), 0);  // no slot to send it with yet
    send(welcome(2, 0xC0FFEE));
    tick();
    send(reliable(0, NET_MSG_CHAT, "from the first slot"));
    tick();
    EXPECT_TRUE(console_has("from the first slot"));
    const bytes *chat = last_of(PKT_RELIABLE);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(u32_at(*chat, 1), 2u);
    EXPECT_EQ(u32_at(*chat, 5), 0xC0FFEEu);
    ASSERT_GT(ticks_to_hello(*this, 5.0), 0);
    // The server freed that slot: the new one numbers its messages from 0 both ways.
    send(welcome(6, 0xBEEF));
    tick();
    got.clear();
    tick(64);
    chat = last_of(PKT_RELIABLE);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(u32_at(*chat, 1), 6u);
    EXPECT_EQ(u32_at(*chat, 5), 0xBEEFu);
    EXPECT_EQ(u32_at(*chat, 9), 0u);
    EXPECT_EQ(std::string(chat->begin() + 14, chat->end()), "hi");
    send(reliable(0, NET_MSG_CHAT, "from the second slot"));
    tick();
    EXPECT_TRUE(console_has("from the second slot"));
    // The same slot and challenge once more: the same connection, its sequences kept.
    send(datagram(PKT_ACK).u32(0));
    ASSERT_GT(ticks_to_hello(*this, 5.0), 0);
    send(welcome(6, 0xBEEF));
    tick();
    send(reliable(0, NET_MSG_CHAT, "a repeat"));
    send(reliable(1, NET_MSG_CHAT, "the next one"));
    tick();
    EXPECT_FALSE(console_has("a repeat"));
    EXPECT_TRUE(console_has("the next one"));
}

TEST_F(net_session, a_server_that_cannot_take_the_client_now_says_why_and_the_client_asks_again)
{
    struct answer {
        const char *what;
        std::string text;   // after SERVER_FULL's kind
        const char *shown;  // the console's newest line
    } cases[] = {
        {"full", "", "Server is full"},
        {"a proof not judged yet", "Password not checked yet: asking again\n", "Password not checked yet: asking again"},
    };
    for (const answer &a : cases) {
        ASSERT_TRUE(welcomed(*this, 3, 0xABCD)) << a.what;
        send(datagram(PKT_SERVER_FULL).text(a.text));
        tick();
        const char *line = console_lines[(console_next + CONSOLE_LINES - 1) % CONSOLE_LINES];
        EXPECT_EQ(std::string(line, strcspn(line, "\n")), a.shown) << a.what;
        EXPECT_EQ(net_state, NET_STATE_CLIENT_INFO) << a.what;
        got.clear();
        tick(128);
        EXPECT_EQ(count_of(PKT_CLIENT_INFO), 1) << a.what;  // it keeps asking
        net_drop();
        got.clear();
    }
}
