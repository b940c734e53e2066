// tests/net/net_messages_test.cpp: the reliable channel both ways, the server's messages, the
// rider information text and the simulated lag and loss.
#include "net_fixture.h"
#include <cstdlib>

// Counts the exact matches among the newest console lines, 40 unless told otherwise, with
// console_last(0) as the newest. A message handled twice shows up as 2, which a plain "is it
// there" check would miss.
static int console_count(const std::string &text, int within = 40)
{
    int n = 0;
    for (int i = 0; i < within; i++)
        n += net_session::console_last(i) == text;
    return n;
}

TEST_F(net_session, server_messages_5_7_6_are_handled_in_order_and_each_acknowledged_once)
{
    race_on({5}, 0);
    net_reliable.receive_sequence = 5;
    // Sequence 5 is the one awaited and is handled at once, 7 is one too far ahead and is kept,
    // and 6 is handled and releases 7. That leaves 8 as the next one awaited and nothing kept.
    for (uint32_t s : {5u, 7u, 6u}) {
        send(reliable(s, NET_MSG_CHAT, "line " + std::to_string(s)));
        tick();
    }
    EXPECT_EQ(console_last(2), "line 5");
    EXPECT_EQ(console_last(1), "line 6");
    EXPECT_EQ(console_last(0), "line 7");
    std::vector<uint32_t> acks;
    // An acknowledgment holds the client's slot at byte 1 and the sequence at byte 9. They go out
    // in order of arrival, so they read 5, 7, 6 although the lines were handled as 5, 6, 7.
    for (auto &b : got)
        if (b[0] == PKT_ACK) {
            EXPECT_EQ(b.size(), 13u);
            EXPECT_EQ(u32_at(b, 1), 2u);
            acks.push_back(u32_at(b, 9));
        }
    EXPECT_EQ(acks, (std::vector<uint32_t>{5, 7, 6}));
    EXPECT_EQ(net_reliable.receive_sequence, 8u);
    EXPECT_EQ(net_channel_kept(&net_reliable), 0);
}

TEST_F(net_session, a_repeat_ahead_of_its_turn_is_kept_once_acknowledged_and_handled_once)
{
    race_on({5}, 0);
    // Sequence 0 is awaited, so 1 is ahead of its turn. Both copies are acknowledged, because a
    // sender repeats a message until an acknowledgment reaches it, but only one copy is kept.
    send(reliable(1, NET_MSG_CHAT, "second"));
    send(reliable(1, NET_MSG_CHAT, "second"));
    tick();
    EXPECT_EQ(count_of(PKT_ACK), 2);
    EXPECT_EQ(net_channel_kept(&net_reliable), 1);
    send(reliable(0, NET_MSG_CHAT, "first"));
    tick();
    send(reliable(0, NET_MSG_CHAT, "first"));  // a late repeat of a handled one
    tick();
    EXPECT_EQ(count_of(PKT_ACK), 4);
    EXPECT_EQ(console_count("first"), 1);
    EXPECT_EQ(console_count("second"), 1);
    EXPECT_EQ(net_channel_kept(&net_reliable), 0);
}

TEST(net_channel, keeps_a_bounded_window_ahead_and_sorts_across_the_wrap)
{
    net_channel ch = {};
    uint8_t p[6] = {PKT_RELIABLE};
    // With 0 awaited the window takes sequences up to NET_RECEIVE_WINDOW - 1. One exactly a window
    // ahead is already refused, which bounds what a channel can hold.
    EXPECT_EQ(net_channel_arrive(&ch, NET_RECEIVE_WINDOW, p, 6), NET_ARRIVAL_REFUSED);
    // Distances wrap at 32 bits: 0xFFFFFFF0 lies 16 behind 0, not four billion ahead, so it counts
    // as already handled.
    EXPECT_EQ(net_channel_arrive(&ch, 0xFFFFFFF0u, p, 6), NET_ARRIVAL_REPEAT);
    // The highest goes in first, so each arrival has to be sorted in front of those already kept.
    // The loop ends at 1 to leave the gap at 0.
    for (uint32_t s = NET_RECEIVE_WINDOW - 1; s >= 1; s--)
        EXPECT_EQ(net_channel_arrive(&ch, s, p, 6), NET_ARRIVAL_KEPT);
    EXPECT_EQ(net_channel_kept(&ch), NET_RECEIVE_WINDOW - 1);
    EXPECT_EQ(net_channel_take(&ch), nullptr);  // 0 still missing
    // The awaited message is not stored: the caller handles it from its own buffer and then takes
    // the kept ones that follow. Each one taken belongs to the caller, who frees it.
    EXPECT_EQ(net_channel_arrive(&ch, 0, p, 6), NET_ARRIVAL_HANDLE);
    for (uint32_t s = 1; s < (uint32_t)NET_RECEIVE_WINDOW; s++) {
        net_message *m = net_channel_take(&ch);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->sequence, s);
        net_message_free(m);
    }
    net_channel_clear(&ch);

    // From 0xFFFFFFFE on, the sequences 0xFFFFFFFF, 0 and 1 are 1, 2 and 3 ahead. Sorting by plain
    // value would put 0 and 1 before 0xFFFFFFFF and stall the channel.
    ch.receive_sequence = 0xFFFFFFFEu;
    EXPECT_EQ(net_channel_arrive(&ch, 1, p, 6), NET_ARRIVAL_KEPT);
    EXPECT_EQ(net_channel_arrive(&ch, 0xFFFFFFFFu, p, 6), NET_ARRIVAL_KEPT);
    EXPECT_EQ(net_channel_arrive(&ch, 0, p, 6), NET_ARRIVAL_KEPT);
    EXPECT_EQ(net_channel_arrive(&ch, 0xFFFFFFFEu, p, 6), NET_ARRIVAL_HANDLE);
    for (uint32_t want : {0xFFFFFFFFu, 0u, 1u}) {
        net_message *m = net_channel_take(&ch);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->sequence, want);
        net_message_free(m);
    }
    net_channel_clear(&ch);
}

TEST(net_channel, sends_the_head_alone_every_half_second_until_it_is_acknowledged)
{
    net_channel ch = {};
    uint8_t p[14] = {PKT_RELIABLE};
    // The last argument is the offset in the packet where the queue writes the sequence number; it
    // is read back there as 0 and then 1.
    net_channel_queue(&ch, p, 14, 9);
    net_channel_queue(&ch, p, 14, 9);
    net_message *m = net_channel_due(&ch, 10.0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(net_get_u32(m->packet + 9), 0u);
    // Sent at 10.0, the head is not due after 0.4 seconds and is due again at exactly 0.5, as the
    // same message.
    EXPECT_EQ(net_channel_due(&ch, 10.4), nullptr);
    EXPECT_EQ(net_channel_due(&ch, 10.5), m);
    // Only the head can be acknowledged. Sequence 1 is queued but not yet sent, so its
    // acknowledgment removes nothing.
    EXPECT_EQ(net_channel_acked(&ch, 1), 0);
    EXPECT_EQ(net_channel_acked(&ch, 0), 1);
    // The half second belongs to the message, not the channel: the new head is due at 10.6, just
    // 0.1 after the old one was last sent.
    m = net_channel_due(&ch, 10.6);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(net_get_u32(m->packet + 9), 1u);
    EXPECT_EQ(ch.send_sequence, 2u);
    net_channel_clear(&ch);
    EXPECT_EQ(ch.send_queue, nullptr);
}

TEST_F(net_session, gate_crossings_of_other_riders_move_the_running_order)
{
    race_on({5, 6}, 0);
    datagram g(PKT_RELIABLE);
    // After the sequence and the type come the race and the number of records, then for each
    // record the slot, the crossing and its tick.
    g.u32(0).u8(NET_MSG_GATES).u32(7).u32(2);
    g.u32(5).u32(0).u32(5100);
    g.u32(6).u32(0).u32(5120);
    send(g);
    tick();
    EXPECT_EQ(bike_gate_count(bike_slots[5]), 1);
    EXPECT_EQ(bike_gate_tick(bike_slots[5], 0), 5100);
    EXPECT_EQ(bike_gate_count(bike_slots[6]), 1);
    ASSERT_GE(standings_count, 2);
    // Both riders have one crossing, so the earlier tick decides: 5100 is ahead of 5120.
    EXPECT_EQ(standings[0].slot, 5);
    EXPECT_EQ(standings[1].slot, 6);
    // Another race's crossings change nothing.
    datagram old(PKT_RELIABLE);
    // Sequence 1 is the awaited one, so the message does reach its handler and is turned down for
    // its race, 6 instead of 7. If applied, it would bring slot 6 to two crossings.
    old.u32(1).u8(NET_MSG_GATES).u32(6).u32(1).u32(6).u32(1).u32(5200);
    send(old);
    tick();
    EXPECT_EQ(bike_gate_count(bike_slots[6]), 1);
}

TEST_F(net_session, the_no_arcade_option_switches_arcade_physics_off)
{
    fixture_arcade = 1;
    race_on({5}, 0);
    bike_set_arcade(bike_slots[2], 1);
    // A comparison of the first nine characters alone would accept this text.
    send(reliable(0, NET_MSG_OPTION, "no_arcade!"));  // not exactly the word
    tick();
    EXPECT_EQ(net_no_arcade, 0);
    send(reliable(1, NET_MSG_OPTION, "no_arcade"));
    tick();
    EXPECT_EQ(net_no_arcade, 1);
    EXPECT_TRUE(console_has("Arcade physics disabled"));
    // The option also has to reach a bike that already exists, not just those made later.
    EXPECT_EQ(bike_slots[2]->aid_flags & AID_ARCADE, 0);
    fixture_arcade = 0;
}

TEST(net_rider_info, the_full_form_and_the_short_form_when_it_does_not_fit)
{
    char text[NET_RIDER_INFO_MAX + 1];
    net_rider_info_format(text, sizeof text);
    EXPECT_STREQ(text, "crf250(2009)||||\n1\nPlayer");
    // The texts are static because a lambda without captures can be turned into a function pointer
    // but cannot use local variables. Together they are 500 characters, too long for the full
    // form, so the skins are left out.
    static std::string long_skin(300, 'g');
    static std::string long_helmet(200, 'h');
    static const net_frontend long_rider = {
        nullptr,
        [](net_rider_settings *s) {
            *s = {"kx125", long_skin.c_str(), "@b.png", "", long_helmet.c_str(), "7", "Ann"};
        },
        nullptr, nullptr, nullptr, nullptr, nullptr};
    net_set_frontend(&long_rider);
    net_rider_info_format(text, sizeof text);
    EXPECT_STREQ(text, "kx125\n7\nAnn");
    net_set_frontend(nullptr);
}

TEST(net_rider_info, parsing_keeps_known_skins_and_safe_names_and_bounds_every_text)
{
    static const net_frontend lists = {nullptr, nullptr, fixture_skin, nullptr, nullptr, nullptr, nullptr};
    net_set_frontend(&lists);
    // The expected texts follow the order of the fields in the message. Fields after the fifth and
    // lines after the third are ignored, a number is cut to 3 characters ("1234" gives "123") and
    // a name to 31.
    struct {
        const char *text;
        const char *model, *gear, *bike, *wheels, *helmet, *number, *name;
    } cases[] = {
        {"kx125|@gear-red.png|@kx-blue.png||@helmet2.png\n77\nAnn", "kx125", "@gear-red.png",
         "@kx-blue.png", "", "@helmet2.png", "77", "Ann"},
        {"kx125|../../etc/passwd|@a/b.png|@c:d.png|@e\\f.png\n1234\nBob\nextra", "kx125", "", "", "",
         "", "123", "Bob"},
        {"kx125|x.png|@..png|@ok.png|@ok2.png|six|seven\n5\nC", "kx125", "", "", "@ok.png",
         "@ok2.png", "5", "C"},
        {"crf250\n9\nA name that is far too long for the rider table to hold", "crf250", "", "", "",
         "", "9", "A name that is far too long for"},
    };
    for (auto &c : cases) {
        // Cleared for each case, since a parse leaves fields it does not find as they were and an
        // earlier case could show through.
        net_slot_info_clear();
        net_rider_info_parse(4, c.text, (int)strlen(c.text));
        const net_slot_info_entry &e = net_slot_info[4];
        EXPECT_STREQ(e.model, c.model) << c.text;
        EXPECT_STREQ(e.gear, c.gear) << c.text;
        EXPECT_STREQ(e.bike, c.bike) << c.text;
        EXPECT_STREQ(e.wheels, c.wheels) << c.text;
        EXPECT_STREQ(e.helmet, c.helmet) << c.text;
        EXPECT_STREQ(e.number, c.number) << c.text;
        EXPECT_STREQ(e.name, c.name) << c.text;
    }
    // Fields missing from a text keep what the slot had.
    net_rider_info_parse(4, "yz250", 5);
    EXPECT_STREQ(net_slot_info[4].model, "yz250");
    EXPECT_STREQ(net_slot_info[4].number, "9");
    net_set_frontend(nullptr);
}

TEST_F(net_session, simulated_lag_delays_every_datagram_and_loss_drops_about_its_share)
{
    race_on({5}, 0);
    net_fake_lag = 0.2;
    for (int i = 0; i < 3; i++)
        send(reliable((uint32_t)i, NET_MSG_CHAT, "lagged " + std::to_string(i)));
    double sent = fixture_now;
    int seen = 0;
    double first_seen = 0;
    // Runs on past the first line to half a second, so that all three messages are in when their
    // order is checked.
    while (fixture_now < sent + 0.5) {
        tick();
        if (seen == 0 && console_has("lagged 0", 3)) {
            seen = 1;
            first_seen = fixture_now;
        }
    }
    ASSERT_EQ(seen, 1);
    EXPECT_GE(first_seen - sent, 0.2);
    // The upper bound leaves about six ticks of 1/128 second beyond the lag.
    EXPECT_LT(first_seen - sent, 0.25);
    EXPECT_EQ(console_last(2), "lagged 0");
    EXPECT_EQ(console_last(0), "lagged 2");

    net_fake_lag = 0.0;
    net_fake_loss = 50;
    srand(1234);
    int delivered = 0;
    for (int i = 0; i < 400; i++) {
        // Clocks are used because each stands alone, while a lost reliable message would hold back
        // all later ones. The ticks rise, so each clock that arrives changes net_server_tick.
        send(clock(7, 6000 + (uint32_t)i));
        int old = net_server_tick;
        tick();
        tick();
        delivered += net_server_tick != old;
    }
    // At 50 percent about 200 of the 400 arrive, with a standard deviation of 10, so the bounds
    // lie five deviations away.
    EXPECT_GT(delivered, 150);
    EXPECT_LT(delivered, 250);
}
