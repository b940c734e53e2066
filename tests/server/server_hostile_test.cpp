// tests/server/server_hostile_test.cpp: datagrams a client may not send. Each is dropped
// without an answer and without changing the race, and the other riders race on.
#include "tests/server/server_fixture.h"

namespace {

// Runs a table of malformed or forged datagrams against one live server. Each row names a case and
// holds a function that builds its bytes from a joined client's slot, challenge and race, plus the
// next reliable sequence. The test sends the rows one after another, steps the server a tick after
// each, and checks what both riders received and the server's record of the sender. The rows share
// that server and one running sequence count, so a row that left a trace would upset the checks
// after it.
struct hostile_case {
    const char *what;
    int from_other_socket;  // the right slot and challenge, from another address
    int acknowledged;       // a reliable message: acknowledged, its content still refused
    wire (*make)(const test_client &c, uint32_t next_sequence);
};

// Sets the length to n exactly: a longer datagram loses its tail, a shorter one is padded with
// zero bytes.
wire cut(wire w, size_t n)
{
    w.resize(n);
    return w;
}

wire state_of(const test_client &c, uint32_t tick) { return server_test::state(c, tick, 9); }

// Lays out the packet kind at byte 0, slot at 1, challenge at 5, sequence at 9, message kind at 13
// and payload from 14. A gate message with three values is thus 26 bytes, and cutting it to 25
// takes the last byte of its tick.
wire reliable_of(const test_client &c, uint32_t seq, int kind, std::initializer_list<uint32_t> payload)
{
    wire w = packet(PKT_RELIABLE, {c.slot, c.challenge, seq});
    w.push_back((uint8_t)kind);
    // packet() puts a kind byte before the values; it is skipped when the payload is appended, as
    // the message kind is already in place.
    wire p = packet(0, payload);
    w.insert(w.end(), p.begin() + 1, p.end());
    return w;
}

const hostile_case CASES[] = {
    {"state with a wrong challenge", 0, 0, [](const test_client &c, uint32_t) {
         wire w = state_of(c, 2000);
         // Byte 5 is the first of the challenge, after the kind and the four slot bytes; one
         // flipped bit makes it wrong.
         w[5] ^= 1;
         return w;
     }},
    {"state naming slot 40", 0, 0, [](const test_client &c, uint32_t) {
         wire w = state_of(c, 2000);
         net_put_u32(w.data() + 1, 40);
         return w;
     }},
    {"state naming slot 2^32-1", 0, 0, [](const test_client &c, uint32_t) {
         wire w = state_of(c, 2000);
         // Read as a signed int this is -1, which a check against an upper bound alone would let
         // through.
         net_put_u32(w.data() + 1, 0xffffffffu);
         return w;
     }},
    {"state from another address", 1, 0, [](const test_client &c, uint32_t) { return state_of(c, 2000); }},
    {"state one byte short", 0, 0, [](const test_client &c, uint32_t) { return cut(state_of(c, 2000), 59); }},
    {"state with a tick of 2^31", 0, 0, [](const test_client &c, uint32_t) { return state_of(c, 0x80000000u); }},
    {"state of another race", 0, 0, [](const test_client &c, uint32_t) {
         wire w = state_of(c, 2000);
         net_put_u32(w.data() + 9, c.race + 7);
         return w;
     }},
    {"client info one byte short", 0, 0, [](const test_client &c, uint32_t) {
         // The packet has only 13 bytes here, so cut() grows it to 40 with zeros.
         return cut(packet(PKT_CLIENT_INFO, {c.slot, c.challenge, 0}), 40);
     }},
    {"track ack short", 0, 0, [](const test_client &c, uint32_t) { return cut(packet(PKT_TRACK_ACK, {c.slot, c.challenge, c.race}), 12); }},
    {"bike ack short", 0, 0, [](const test_client &c, uint32_t) { return cut(packet(PKT_BIKE_ACK, {c.slot, c.challenge, c.race, 0}), 16); }},
    {"ready short", 0, 0, [](const test_client &c, uint32_t) { return cut(packet(PKT_READY, {c.slot, c.challenge, c.race}), 12); }},
    {"restart request short", 0, 0, [](const test_client &c, uint32_t) { return cut(packet(PKT_RESTART_REQUEST, {c.slot, c.challenge, 1}), 12); }},
    {"restart ack short", 0, 0, [](const test_client &c, uint32_t) { return cut(packet(PKT_RESTART_ACK, {c.slot, c.challenge, c.race}), 12); }},
    {"ack short", 0, 0, [](const test_client &c, uint32_t) { return cut(packet(PKT_ACK, {c.slot, c.challenge, 0}), 12); }},
    {"reliable without its kind", 0, 0, [](const test_client &c, uint32_t seq) { return cut(reliable_of(c, seq, NET_MSG_CHAT, {}), 13); }},
    {"reliable 300 ahead", 0, 0, [](const test_client &c, uint32_t seq) { return reliable_of(c, seq + 300, NET_MSG_GATES, {c.race, 0, 500}); }},
    {"gate crossing 2^32-1", 0, 1, [](const test_client &c, uint32_t seq) { return reliable_of(c, seq, NET_MSG_GATES, {c.race, 0xffffffffu, 500}); }},
    {"gate crossing 256 beyond the count", 0, 1, [](const test_client &c, uint32_t seq) { return reliable_of(c, seq, NET_MSG_GATES, {c.race, 256, 500}); }},
    {"gate tick 2^31", 0, 1, [](const test_client &c, uint32_t seq) { return reliable_of(c, seq, NET_MSG_GATES, {c.race, 0, 0x80000000u}); }},
    {"gate record short", 0, 1, [](const test_client &c, uint32_t seq) { return cut(reliable_of(c, seq, NET_MSG_GATES, {c.race, 0, 500}), 25); }},
    {"gate of another race", 0, 1, [](const test_client &c, uint32_t seq) { return reliable_of(c, seq, NET_MSG_GATES, {c.race + 1, 0, 500}); }},
    {"hello short", 1, 0, [](const test_client &, uint32_t) { return cut(packet(PKT_HELLO, {0, 0, 8}), 12); }},
    {"disconnect short", 0, 0, [](const test_client &c, uint32_t) { return cut(packet(PKT_DISCONNECT, {c.slot, c.challenge}), 8); }},
    {"disconnect with a wrong challenge", 0, 0, [](const test_client &c, uint32_t) { return packet(PKT_DISCONNECT, {c.slot, c.challenge + 1}); }},
    {"an overlong hello (1024 bytes)", 1, 0, [](const test_client &, uint32_t) {
         wire w = packet(PKT_HELLO, {0, 0, 8});
         w.resize(1024, 0);
         return w;
     }},
    {"an unknown kind", 0, 0, [](const test_client &c, uint32_t) { return packet(99, {c.slot, c.challenge, c.race}); }},
    {"a server's kind", 0, 0, [](const test_client &c, uint32_t) { return packet(PKT_WELCOME, {c.slot, c.challenge, 4}); }},
    {"an empty datagram", 1, 0, [](const test_client &, uint32_t) { return wire(); }},
};

}  // namespace

TEST_F(server_test, hostile_datagrams_are_dropped_and_the_race_goes_on)
{
    start();
    test_client &bad = add_client(), &good = add_client(), &other = add_client();
    join(bad, "Bad");
    join(good, "Good");
    settle();
    ASSERT_EQ(bad.race, good.race);
    clock_to(2000);  // a state at 2000 would be taken but for what each case breaks
    // Gives the server an accepted state to compare with: a later state at 2000 is newer, so
    // taking one would move state_tick off 1996.
    bad.send(state_of(bad, 1996));
    step(1.0 / 128);
    const server_client &s = server_clients[bad.slot];
    ASSERT_EQ(s.state_tick, 1996u);
    uint32_t sequence = 0;
    for (const hostile_case &h : CASES) {
        SCOPED_TRACE(h.what);
        wire w = h.make(bad, sequence);
        // Only an acknowledged message uses up its number. The five such rows go out as 0 to 4;
        // counting a dropped one would leave a gap before the next.
        sequence += h.acknowledged;
        test_client *from = &bad;
        if (h.from_other_socket) {
            // This client never joins, so what it sends comes from an address that holds no slot.
            other.close_socket();
            other.open(server_port());
            from = &other;
        }
        // Empties both inboxes so that the checks below count only what follows this datagram.
        bad.clear();
        good.clear();
        from->send(w);
        step(1.0 / 128);
        // Only the tick's clock or state comes back; nothing answers the datagram.
        bad.take(PKT_CLOCK);
        bad.take(PKT_WORLD_STATE);
        // Taking the expected kinds out first leaves in the inbox only what should not have come.
        EXPECT_EQ(bad.take(PKT_ACK).size(), (size_t)h.acknowledged);
        bad.receive();
        EXPECT_TRUE(bad.got.empty());
        other.receive();
        EXPECT_TRUE(other.got.empty());
        EXPECT_EQ(s.state, SERVER_CLIENT_RACING);
        EXPECT_EQ(s.state_tick, 1996u);
        // Still zero after the acknowledged gate messages too: the acknowledgement covers
        // delivery, not the crossing claimed.
        EXPECT_EQ(s.crossings, 0u);
        EXPECT_TRUE(good.take(PKT_RELIABLE).empty());
        // Exactly one clock or state for the one tick stepped shows the server still serves the
        // other rider.
        EXPECT_EQ(good.take(PKT_CLOCK).size() + good.take(PKT_WORLD_STATE).size(), 1u);
        EXPECT_EQ(server_client_count(), 2);
    }
}
