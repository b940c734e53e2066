// tests/net/net_fixture.h: a race server inside the test: one UDP socket on loopback that sees
// what the client sends and answers with hand-made datagrams, and a clock the test moves.
#pragma once
#include "net/net_log.h"
#include "../race/race_world.h"
#include "core/console.h"
#include "core/string_table.h"
#include "net/net_client.h"
#include "net/net_frontend.h"
#include "net/net_messages.h"
#include "net/net_packet.h"
#include "platform/udp.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/rider_frame.h"
#include <array>
#include "track/track.h"
#include <cstring>
#include <string>
#include <vector>

inline double fixture_now = 100.0;
inline int fixture_arcade = 0;
inline void fixture_rider(net_rider_settings *s)
{
    *s = {"crf250(2009)", "", "", "", "", "12", "Tester"};
}
inline const char *fixture_track(const char *id)
{
    return strcmp(id, "testfield") == 0 ? string_intern(id) : nullptr;
}
inline int fixture_skin(int, const char *name) { return strcmp(name, "@gear-red.png") == 0; }

typedef std::vector<uint8_t> bytes;

// A datagram from its kind and fields: numbers become u32, texts their bytes.
struct datagram {
    bytes b;
    explicit datagram(int kind) { b.push_back((uint8_t)kind); }
    datagram &u32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            b.push_back((uint8_t)(v >> (8 * i)));
        return *this;
    }
    datagram &u8(int v)
    {
        b.push_back((uint8_t)v);
        return *this;
    }
    datagram &text(const std::string &s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    datagram &zeros(int n)
    {
        b.insert(b.end(), (size_t)n, 0);
        return *this;
    }
};

inline uint32_t u32_at(const bytes &b, int at) { return net_get_u32(b.data() + at); }

struct net_session : race_world {
    int server = -1;
    int port = 0;
    udp_address client = {};
    std::vector<bytes> got;  // what the client sent, oldest first

    void SetUp() override
    {
        race_world::SetUp();
        if (IsSkipped())
            return;
        static const net_frontend answers = {[] { return fixture_now; }, fixture_rider, fixture_skin,
                                             fixture_track, nullptr, nullptr,
                                             [] { return fixture_arcade; }};
        net_set_frontend(&answers);
        net_init();
        fixture_now = 100.0;
        net_log_reset();  // the clock starts again at 100 s: an earlier test's flood is not this one's
        server = udp_open_bound(0);
        ASSERT_GE(server, 0);
        port = udp_local_port(server);
        ASSERT_GT(port, 0);
    }
    void TearDown() override
    {
        net_drop();
        net_fake_lag = 0.0;
        net_fake_loss = 0;
        net_password = nullptr;
        net_lag_clear();
        net_track = nullptr;  // the connection's drop keeps it, as the game does
        udp_close(server);
        race_set_net_queries(nullptr);
        net_set_frontend(nullptr);
        race_world::TearDown();
    }

    void connect(void)
    {
        static char host[64];
        snprintf(host, sizeof host, "127.0.0.1:%d", port);
        net_host = host;
    }
    // One client tick: the clock moves on by a tick and the client steps; what it sent is kept.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; i++) {
            fixture_now += 1.0 / 128.0;
            net_tick();
            collect();
        }
    }
    void collect(void)
    {
        uint8_t d[2048];
        udp_address from;
        int n;
        while ((n = udp_receive_from(server, d, sizeof d, &from)) >= 0) {
            client = from;
            got.push_back(bytes(d, d + n));
        }
    }
    void send(const datagram &d) { send(d.b); }
    void send(const bytes &b)
    {
        ASSERT_EQ(udp_send_to(server, b.data(), (int)b.size(), &client), (int)b.size());
    }
    // The kinds sent since the last call.
    std::vector<int> kinds(void)
    {
        std::vector<int> k;
        for (auto &b : got)
            k.push_back(b[0]);
        got.clear();
        return k;
    }
    int count_of(int kind)
    {
        int n = 0;
        for (auto &b : got)
            n += b[0] == kind;
        return n;
    }
    const bytes *last_of(int kind)
    {
        for (size_t i = got.size(); i-- > 0;)
            if (got[i][0] == kind)
                return &got[i];
        return nullptr;
    }

    static datagram welcome(uint32_t slot, uint32_t challenge, uint32_t protocol = 4)
    {
        return std::move(datagram(PKT_WELCOME).u32(slot).u32(challenge).u32(protocol));
    }
    static datagram track(uint32_t race, const uint8_t *hash, const char *id = "testfield",
                          uint32_t limit = 0, uint32_t laps = 3, uint32_t drop = 1792)
    {
        datagram d(PKT_TRACK);
        d.u32(race).u32(limit).u32(laps).u32(drop);
        d.b.insert(d.b.end(), hash, hash + 20);
        d.text(id);
        return d;
    }
    static datagram rider_info(uint32_t race, uint32_t slot, const std::string &text)
    {
        return std::move(datagram(PKT_RIDER_INFO).u32(race).u32(slot).text(text));
    }
    static datagram confirm(uint32_t race, uint32_t position,
                            const std::string &text = "crf250(2009)||||\n12\nTester")
    {
        return std::move(datagram(PKT_RIDER_CONFIRM).u32(race).u32(position).text(text));
    }
    static datagram clock(uint32_t race, uint32_t tick, uint32_t echo = 0)
    {
        return std::move(datagram(PKT_CLOCK).u32(race).u32(tick).u32(echo));
    }
    static datagram reliable(uint32_t sequence, int kind, const std::string &payload)
    {
        return std::move(datagram(PKT_RELIABLE).u32(sequence).u8(kind).text(payload));
    }

    // The hash of testfield as the client computes it when it loads the track.
    const uint8_t *testfield_hash(void)
    {
        static uint8_t hash[20];
        static int known = 0;
        if (!known) {
            race_chosen_track = "testfield";
            int lineup[MAX_RIDERS] = {SLOT_HUMAN};
            race_reset(lineup, 0, 0, 0, 3, 0);
            memcpy(hash, track_hash, 20);
            known = 1;
        }
        return hash;
    }

    // Connects as slot 2 with challenge 0xC0FFEE and walks the handshake to the racing state,
    // with riders announced in the given slots and the given starting position.
    void race_on(std::vector<uint32_t> riders = {5}, uint32_t position = 0, uint32_t race = 7,
                 uint32_t server_tick = 5000)
    {
        const uint8_t *hash = testfield_hash();
        connect();
        tick();
        send(welcome(2, 0xC0FFEE));
        tick();
        send(track(race, hash));
        tick();
        for (uint32_t s : riders) {
            send(rider_info(race, s, "crf250(2009)||||\n" + std::to_string(40 + s) + "\nRider" + std::to_string(s)));
            tick();
        }
        send(confirm(race, position));
        tick();
        ASSERT_EQ(net_state, NET_STATE_READY);
        send(clock(race, server_tick));
        tick();
        ASSERT_EQ(net_state, NET_STATE_RACING);
        got.clear();
    }

    static std::string console_last(int back = 0)
    {
        return console_lines[(console_next + CONSOLE_LINES - 1 - back) % CONSOLE_LINES];
    }
    static int console_has(const std::string &text, int within = 20)
    {
        for (int i = 0; i < within; i++)
            if (console_last(i).find(text) != std::string::npos)
                return 1;
        return 0;
    }
};
