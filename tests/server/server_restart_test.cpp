// tests/server/server_restart_test.cpp: restarts that follow each other before a client has
// answered the first, against peers that keep to the game's side of the protocol: a peer
// waiting for a race's TRACK takes no newer RESTART, and takes only that race's TRACK.
#include "tests/server/server_fixture.h"

namespace {

enum peer_state { PEER_CLIENT_INFO, PEER_TRACK_ACK, PEER_BIKE_ACK, PEER_READY, PEER_RACING, PEER_RESTART_ACK };

// A client as the game is one, from its CLIENT_INFO on; its RESTART_ACKs can be held back.
struct peer {
    test_client *c;
    peer_state state = PEER_CLIENT_INFO;
    uint32_t last_info = 40;
    int hold = 0;              // RESTART_ACKs go to held instead of the server
    std::vector<wire> held;

    void send_state()
    {
        switch (state) {
        case PEER_CLIENT_INFO:
            break;  // its CLIENT_INFO went once; the server's TRACK is not lost here
        case PEER_TRACK_ACK:
            c->send(c->own(PKT_TRACK_ACK, c->race));
            break;
        case PEER_BIKE_ACK:
            c->send(packet(PKT_BIKE_ACK, {c->slot, c->challenge, c->race, last_info}));
            break;
        case PEER_READY:
            c->send(c->own(PKT_READY, c->race));
            break;
        case PEER_RACING:
            break;
        case PEER_RESTART_ACK:
            (hold ? held.push_back(c->own(PKT_RESTART_ACK, c->race)) : c->send(c->own(PKT_RESTART_ACK, c->race)));
            break;
        }
    }
    void enter(peer_state s)
    {
        state = s;
        send_state();
    }
    // Everything the server sent, in order, as the game takes it.
    void answer()
    {
        c->receive();
        std::vector<wire> got = c->got;
        c->got.clear();
        for (const wire &w : got) {
            if (w.size() < 5)
                continue;
            uint32_t race = field(w, 1);
            int rider_stage = state == PEER_TRACK_ACK || state == PEER_BIKE_ACK;
            int racing = state == PEER_READY || state == PEER_RACING;
            if (w[0] == PKT_TRACK && (state == PEER_CLIENT_INFO || state == PEER_RESTART_ACK) &&
                (c->race == 0 || race == c->race)) {
                c->race = race;
                last_info = 40;
                enter(PEER_TRACK_ACK);
            } else if (w[0] == PKT_RIDER_INFO && rider_stage && race == c->race && w.size() >= 9) {
                uint32_t s = field(w, 5);
                if (s < 40 && (last_info == 40 || s > last_info)) {
                    last_info = s;
                    enter(PEER_BIKE_ACK);
                }
            } else if (w[0] == PKT_RIDER_CONFIRM && rider_stage && race == c->race && w.size() >= 9) {
                c->position = field(w, 5);
                enter(PEER_READY);
            } else if ((w[0] == PKT_CLOCK || w[0] == PKT_WORLD_STATE) && racing && race == c->race) {
                state = PEER_RACING;
            } else if (w[0] == PKT_RESTART && racing && race > c->race) {
                c->race = race;
                enter(PEER_RESTART_ACK);
            }
        }
    }
    void release()
    {
        for (const wire &w : held)
            c->send(w);
        held.clear();
    }
};

struct server_restart : server_test {
    std::deque<peer> peers;

    // A rider through HELLO and CLIENT_INFO; the peer does the rest.
    peer &arrive(const std::string &name)
    {
        test_client &c = add_client();
        peers.emplace_back();
        peers.back().c = &c;
        EXPECT_EQ(hello(c), 1);
        c.send(client_info(c, name));
        step();
        return peers.back();
    }
    // Lets the peers answer and the server step, a second of each repeated as the game does.
    void run(double seconds)
    {
        for (double t = 0; t < seconds; t += 0.125) {
            for (int k = 0; k < 4; k++) {
                step();
                for (peer &p : peers)
                    p.answer();
            }
            if ((int)(t * 8) % 8 == 7)
                for (peer &p : peers)
                    p.send_state();
            step(0.125);
        }
    }
    // The held answers go out (the lost ones were dropped), and then everyone must race the
    // server's newest race.
    void settle_and_expect_the_newest_race(double seconds)
    {
        for (peer &p : peers) {
            p.hold = 0;
            p.release();
        }
        run(seconds);
        for (peer &p : peers) {
            SCOPED_TRACE("slot " + std::to_string(p.c->slot));
            EXPECT_EQ(p.state, PEER_RACING);
            EXPECT_EQ(p.c->race, server_race.id);
        }
    }
};

}  // namespace

// The rider racing hears of a second restart while its answer to the first is on its way, or
// after that answer was lost; the RESTART_ACK it repeats still names the first restart's race.
TEST_F(server_restart, a_second_restart_before_the_answer_to_the_first_still_brings_the_newest_race)
{
    settings.start_delay = 3 * 128;  // each joiner moves the drop on: a restart for those in
    start();
    for (int lost : {0, 1}) {
        SCOPED_TRACE(lost ? "the first answer lost" : "the first answer late");
        peers.clear();
        server_close();
        for (test_client &c : clients)
            c.close_socket();
        clients.clear();
        start();
        peer &ann = arrive("Ann");
        run(1.0);
        ASSERT_EQ(ann.state, PEER_RACING);
        uint32_t first = ann.c->race;
        ann.hold = 1;
        arrive("Ben");
        step();
        ann.answer();
        ASSERT_EQ(ann.state, PEER_RESTART_ACK);
        ASSERT_EQ(ann.held.size(), 1u);
        uint32_t asked = ann.c->race;
        EXPECT_GT(asked, first);
        step(0.05);  // a tick on, so the joiner moves the drop again
        arrive("Cid");
        step();
        ann.answer();  // the newer RESTART: not taken while waiting for the first one's TRACK
        EXPECT_EQ(ann.c->race, asked);
        EXPECT_LT(asked, server_race.id);
        if (lost)
            ann.held.clear();
        settle_and_expect_the_newest_race(6.0);
    }
}

// Riders joining one after another, each before the answers to the last restart are in.
TEST_F(server_restart, riders_joining_one_after_another_before_the_drop_all_race_the_newest_race)
{
    settings.start_delay = 3 * 128;
    start();
    arrive("Rider 0");
    run(1.0);
    for (int i = 1; i < 8; i++) {
        for (peer &p : peers)
            p.hold = (i % 3) != 0;  // most answers late, now and then on time
        step(0.05);
        arrive("Rider " + std::to_string(i));
        for (int k = 0; k < 3; k++) {
            step(0.01);
            for (peer &p : peers)
                p.answer();
        }
        if (i % 2)
            for (peer &p : peers)
                p.release();
    }
    settle_and_expect_the_newest_race(15.0);
}

// A RESTART_ACK that comes after its race's handshake is done (a repeat the line held back)
// leaves the rider racing.
TEST_F(server_restart, a_late_repeat_of_an_answered_restart_ack_leaves_the_rider_racing)
{
    settings.start_delay = 3 * 128;
    start();
    peer &ann = arrive("Ann");
    run(1.0);
    arrive("Ben");
    run(3.0);
    ASSERT_EQ(ann.state, PEER_RACING);
    ann.c->send(ann.c->own(PKT_RESTART_ACK, ann.c->race));
    run(2.0);
    ann.c->clear();
    step(0.05);
    EXPECT_FALSE(ann.c->take(PKT_CLOCK).empty() && ann.c->take(PKT_WORLD_STATE).empty());
    EXPECT_EQ(ann.c->race, server_race.id);
}
