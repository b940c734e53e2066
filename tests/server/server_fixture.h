// tests/server/server_fixture.h: qv-server's core on a loopback port inside the test, clients
// made of plain UDP sockets that send hand-made datagrams, and a clock the test moves.
#pragma once
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>
#include "net/net_packet.h"
#include "platform/udp.h"
#include "server/server.h"
#include "server/server_checks.h"
#include "track/lap_structure.h"
#include "track/timing_gates.h"
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "tests/test_env.h"

typedef std::vector<uint8_t> wire;

// kind, then each number as a u32, then the text's bytes.
inline wire packet(int kind, std::initializer_list<uint32_t> fields = {}, const std::string &text = "")
{
    wire w(1, (uint8_t)kind);
    for (uint32_t v : fields)
        for (int i = 0; i < 4; i++)
            w.push_back((uint8_t)(v >> (8 * i)));
    w.insert(w.end(), text.begin(), text.end());
    return w;
}

inline uint32_t field(const wire &w, int at) { return net_get_u32(w.data() + at); }

inline wire hello_packet(int with_password = 0) { return packet(PKT_HELLO, {(uint32_t)with_password, 0, 8}); }

// How often the part occurs in a log.
inline int count_lines(const std::string &log, const std::string &part)
{
    int n = 0;
    for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1))
        n++;
    return n;
}

struct test_client {
    int socket = -1;
    udp_address server = {};
    uint32_t slot = 0, challenge = 0, race = 0, position = 40;
    std::vector<wire> got;  // datagrams not yet looked at

    void open(int port)
    {
        socket = udp_open();
        ASSERT_GE(socket, 0);
        ASSERT_EQ(udp_resolve(&server, ("127.0.0.1:" + std::to_string(port)).c_str(), 0), 1);
    }
    // From another loopback address (127.0.0.x), as another machine would.
    void open_from(int port, const char *host)
    {
        socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(socket, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        ASSERT_EQ(inet_pton(AF_INET, host, &a.sin_addr), 1);
        ASSERT_EQ(bind(socket, (sockaddr *)&a, sizeof a), 0);
        fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
        ASSERT_EQ(udp_resolve(&server, ("127.0.0.1:" + std::to_string(port)).c_str(), 0), 1);
    }
    void close_socket()
    {
        if (socket >= 0)
            udp_close(socket);
        socket = -1;
    }
    void send(const wire &w) { udp_send_to(socket, w.data(), (int)w.size(), &server); }
    void receive()
    {
        uint8_t b[2048];
        udp_address from;
        int n;
        while ((n = udp_receive_from(socket, b, sizeof b, &from)) >= 0)
            if (udp_address_equal(&from, &server))
                got.push_back(wire(b, b + (n < (int)sizeof b ? n : (int)sizeof b)));
    }
    // The datagrams of a kind received so far (taken out of got).
    std::vector<wire> take(int kind)
    {
        receive();
        std::vector<wire> out, rest;
        for (wire &w : got)
            (!w.empty() && w[0] == kind ? out : rest).push_back(w);
        got = rest;
        return out;
    }
    void clear()
    {
        receive();
        got.clear();
    }
    // The WELCOMEs received (taken out of got); the newest one's slot and challenge are kept.
    int take_welcome()
    {
        std::vector<wire> w = take(PKT_WELCOME);
        if (w.empty() || w.back().size() < 13)
            return 0;
        slot = field(w.back(), 1);
        challenge = field(w.back(), 5);
        return (int)w.size();
    }
    // 13-byte packets after byte 0: slot, challenge, and one more number.
    wire own(int kind, uint32_t third) { return packet(kind, {slot, challenge, third}); }
};

// A reliable GATES message from the client: one crossing and its tick.
inline wire gates_message(const test_client &c, uint32_t sequence, uint32_t crossing, uint32_t tick)
{
    wire w = packet(PKT_RELIABLE, {c.slot, c.challenge, sequence});
    w.push_back(NET_MSG_GATES);
    wire p = packet(0, {c.race, crossing, tick});
    w.insert(w.end(), p.begin() + 1, p.end());
    return w;
}

struct server_test : testing::Test {
    double now = 1000.0;
    server_settings settings = {};
    std::deque<test_client> clients;  // references stay valid as clients are added

    void SetUp() override
    {
        test_use_game_data();
        settings.track = "testfield";
        settings.port = 0;
        settings.laps = 2;
        settings.time_limit = 0;
        settings.start_delay = 10 * 128;
        settings.max_clients = 40;
    }
    void start()
    {
        ASSERT_EQ(server_open(&settings), 1);
    }
    void TearDown() override
    {
        server_close();
        for (test_client &c : clients)
            c.close_socket();
    }
    // Moves the clock and lets the server answer.
    void step(double seconds = 0.0)
    {
        now += seconds;
        server_step(now);
    }
    // Moves the race clock on to the tick, as if the race had started that much earlier, and
    // lets the server run the ticks (at most its catch-up); no client falls silent meanwhile.
    void clock_to(uint32_t tick)
    {
        if (tick > server_clock(now))
            server_race.origin = now - ((double)tick - 0.5) / SERVER_TICK_RATE;
        step();
    }
    test_client &add_client()
    {
        clients.emplace_back();
        clients.back().open(server_port());
        return clients.back();
    }
    // HELLO to WELCOME: 1 when welcomed.
    int hello(test_client &c, int with_password = 0)
    {
        c.send(hello_packet(with_password));
        step();
        return c.take_welcome() > 0;
    }
    wire client_info(test_client &c, const std::string &name, uint32_t proof = 0)
    {
        wire w = packet(PKT_CLIENT_INFO, {c.slot, c.challenge, proof});
        w.resize(NET_CLIENT_INFO_HEAD_BYTES, 0);
        std::string text = "crf250(2009)||||\n7\n" + name;
        w.insert(w.end(), text.begin(), text.end());
        return w;
    }
    // The handshake from HELLO to the first CLOCK; returns the slots announced to it.
    std::vector<uint32_t> join(test_client &c, const std::string &name)
    {
        std::vector<uint32_t> riders;
        EXPECT_EQ(hello(c), 1);
        c.send(client_info(c, name));
        step();
        std::vector<wire> t = c.take(PKT_TRACK);
        EXPECT_EQ(t.size(), 1u);
        if (t.empty())
            return riders;
        c.race = field(t[0], 1);
        return handshake(c, riders);
    }
    // From TRACK_ACK to READY and the first clock.
    std::vector<uint32_t> handshake(test_client &c, std::vector<uint32_t> &riders)
    {
        c.send(c.own(PKT_TRACK_ACK, c.race));
        for (int guard = 0; guard < 41; guard++) {
            step();
            std::vector<wire> info = c.take(PKT_RIDER_INFO);
            if (!info.empty()) {
                uint32_t s = field(info[0], 5);
                riders.push_back(s);
                c.send(packet(PKT_BIKE_ACK, {c.slot, c.challenge, c.race, s}));
                continue;
            }
            std::vector<wire> confirm = c.take(PKT_RIDER_CONFIRM);
            if (!confirm.empty()) {
                c.position = field(confirm[0], 5);
                break;
            }
        }
        c.send(c.own(PKT_READY, c.race));
        step(1.0 / 128);
        return riders;
    }
    // Clients told of a restart go through it, until all race the same race.
    void settle()
    {
        for (int round = 0; round < 4; round++) {
            step();
            for (test_client &c : clients) {
                std::vector<wire> r = c.take(PKT_RESTART);
                if (r.empty())
                    continue;
                c.race = field(r.back(), 1);
                c.send(c.own(PKT_RESTART_ACK, c.race));
                step();
                c.take(PKT_TRACK);
                std::vector<uint32_t> riders;
                handshake(c, riders);
            }
        }
    }
    // A state that puts the rider's frame at the point (feet), as the game packs it.
    static wire state_at(const test_client &c, uint32_t tick, const float *p)
    {
        wire w = packet(PKT_RIDER_STATE, {c.slot, c.challenge, c.race, 0, tick});
        w.resize(NET_RIDER_STATE_BYTES, 0x80);
        float size = 0.0f, low = 0.0f;
        server_checks_field(&size, &low);
        float v[3] = {p[0] / size, (p[1] - low) / size, p[2] / size};
        for (int k = 0; k < 3; k++) {
            uint32_t n = (uint32_t)(v[k] < 0 ? 0 : v[k] > 1 ? 0xFFFFFF : v[k] * 0xFFFFFF);
            for (int i = 0; i < 3; i++)
                w[21 + 3 * k + i] = (uint8_t)(n >> (8 * i));
        }
        return w;
    }
    static const float *gate_of(int crossing) { return lap_gate_of_crossing(crossing)->position; }
    // The client's place on the grid, where its first state of a race must be.
    static void grid_of(const test_client &c, float *p)
    {
        float size = 0.0f, low = 0.0f, heading = 0.0f;
        server_checks_field(&size, &low);
        start_grid_place((int)c.position, size, &p[0], &p[2], &heading);
        p[1] = low + 2.0f;
    }
    // A state at the client's place on the grid, the rest of the frame filled.
    static wire state(const test_client &c, uint32_t tick, uint8_t fill = 1)
    {
        float p[3];
        grid_of(c, p);
        wire w = state_at(c, tick, p);
        std::fill(w.begin() + 21 + 9, w.end(), fill);
        return w;
    }
};
