// tests/server/server_race_end_test.cpp: qv-server, two qv-ride clients and a scripted third
// rider on loopback. The third rider stands far off the course until both others have
// finished, then leaves: both qv-rides end the race, with the same table, the leaver last.
#include "tests/server/programs.h"
#include "tests/server/server_fixture.h"
#include <map>
#include <sstream>

namespace {

// A rider of our own over the real server's clock: it joins, goes along with restarts,
// acknowledges what is sent reliably, stands where it was put and counts the others' crossings.
struct standing_rider {
    test_client c;
    int state = 0;  // 0 hello, 1 client info, 2 track ack, 3 ready, 4 racing, 5 restarting
    uint32_t server_tick = 0, next_race = 0;
    int last_info = -1;  // the highest slot announced to it
    std::map<uint32_t, uint32_t> crossings;  // slot: its newest crossing + 1
    double sent_at = 0, now = 0;

    wire client_info(void)
    {
        wire w = packet(PKT_CLIENT_INFO, {c.slot, c.challenge, 0});
        w.resize(NET_CLIENT_INFO_HEAD_BYTES, 0);
        std::string text = "crf250(2009)||||\n77\nStander";
        w.insert(w.end(), text.begin(), text.end());
        return w;
    }
    void handle(const wire &w)
    {
        if (w.empty())
            return;
        int kind = w[0];
        if (kind == PKT_WELCOME && state == 0 && w.size() >= 13) {
            c.slot = field(w, 1);
            c.challenge = field(w, 5);
            state = 1;
        } else if (kind == PKT_TRACK && (state == 1 || state == 5) && w.size() >= 37) {
            c.race = field(w, 1);
            crossings.clear();
            last_info = -1;
            state = 2;
        } else if (kind == PKT_RIDER_INFO && state == 2 && w.size() >= 9 && field(w, 1) == c.race &&
                   (int)field(w, 5) > last_info && field(w, 5) < SERVER_SLOTS) {
            last_info = (int)field(w, 5);
            c.send(packet(PKT_BIKE_ACK, {c.slot, c.challenge, c.race, (uint32_t)last_info}));
        } else if (kind == PKT_RIDER_CONFIRM && state == 2 && w.size() >= 9 && field(w, 1) == c.race) {
            c.position = field(w, 5);
            state = 3;
        } else if ((kind == PKT_CLOCK || kind == PKT_WORLD_STATE) && state >= 3 && state <= 4 && w.size() >= 13 &&
                   field(w, 1) == c.race) {
            server_tick = std::max(server_tick, field(w, 5));
            state = 4;
        } else if (kind == PKT_RESTART && state >= 3 && w.size() >= 5 && field(w, 1) > c.race) {
            next_race = field(w, 1);
            state = 5;
        } else if (kind == PKT_RELIABLE && w.size() >= 6) {
            c.send(packet(PKT_ACK, {c.slot, c.challenge, field(w, 1)}));
            if (w[5] == NET_MSG_GATES && w.size() >= 14 && field(w, 6) == c.race)
                for (uint32_t i = 0, n = field(w, 10); i < n && 14 + 12 * (i + 1) <= w.size(); i++) {
                    uint32_t slot = field(w, 14 + 12 * i), crossing = field(w, 18 + 12 * i);
                    crossings[slot] = std::max(crossings[slot], crossing + 1);
                }
        }
    }
    // One turn: what came in, then what is due (handshake packets every 0.2 s, states every
    // 1/32 s), as the game sends them.
    void turn(const float *at)
    {
        now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        c.receive();
        std::vector<wire> in;
        in.swap(c.got);
        for (const wire &w : in)
            handle(w);
        double every = state == 4 ? 1.0 / 32 : 0.2;
        if (now - sent_at < every)
            return;
        sent_at = now;
        if (state == 0)
            c.send(hello_packet());
        else if (state == 1)
            c.send(client_info());
        else if (state == 2 && last_info < 0)
            c.send(c.own(PKT_TRACK_ACK, c.race));
        else if (state == 2)
            c.send(packet(PKT_BIKE_ACK, {c.slot, c.challenge, c.race, (uint32_t)last_info}));
        else if (state == 3)
            c.send(c.own(PKT_READY, c.race));
        else if (state == 4 && c.position < SERVER_SLOTS && server_tick > 0)
            c.send(server_test::state_at(c, server_tick, at));
        else if (state == 5)
            c.send(c.own(PKT_RESTART_ACK, next_race));
    }
};

}  // namespace

struct race_end_test : server_test {
    void leave_after_the_others_finish(const std::vector<std::string> &extra);
};

void race_end_test::leave_after_the_others_finish(const std::vector<std::string> &extra)
{
    ASSERT_EQ(server_checks_load("testfield"), 1);
    std::string bin = QV_TEST_DATA_DIR;
    std::string server_out = test_path("server.txt");
    int port = -1;
    pid_t server = run_race_server("20", &port);
    ASSERT_GT(server, 0);
    ASSERT_GT(port, 0) << test_read_file(server_out);

    standing_rider stander;
    stander.c.open(port);
    float size = 0, low = 0;
    server_checks_field(&size, &low);
    const float corner[3] = {size * 0.03f, low + 1.0f, size * 0.03f};  // far from the course
    // It joins first: the others' joins take it through restarts of the same race.
    ASSERT_TRUE(test_wait_until([&] { stander.turn(corner); return stander.state == 4; }, 2));
    std::vector<std::string> names = {"Ann", "Ben"};
    std::vector<pid_t> pids;
    for (const std::string &name : names) {
        std::vector<std::string> args = {bin + "/qv-ride", "--connect", "127.0.0.1:" + std::to_string(port), "--name",
                                         name, "--driver", "gates", "--pace", "0.9", "--lanes", "4", "--seconds",
                                         std::to_string(TEST_HANG_GUARD_S)};
        args.insert(args.end(), extra.begin(), extra.end());
        pids.push_back(run(args, test_path((name + ".txt").c_str()), test_path(name.c_str())));
        ASSERT_GT(pids.back(), 0);
    }
    // Until both others have finished the one lap, and it still holds the race.
    auto both_finished = [&] {
        int done = 0;
        for (auto &k : stander.crossings)
            done += k.first != stander.c.slot && (int)k.second >= first_lap_gates;
        return done >= 2;
    };
    ASSERT_TRUE(test_wait_until([&] { stander.turn(corner); return both_finished(); }, 2))
        << test_read_file(server_out);
    ASSERT_LT(stander.c.position, (uint32_t)SERVER_SLOTS);
    for (const std::string &name : names)
        EXPECT_EQ(test_read_file(test_path((name + ".txt").c_str())).find("over"), std::string::npos)
            << name << " ended before the last rider left";
    for (int i = 0; i < 3; i++)
        stander.c.send(packet(PKT_DISCONNECT, {stander.c.slot, stander.c.challenge}));
    std::vector<std::string> outs;
    for (size_t i = 0; i < pids.size(); i++) {
        EXPECT_EQ(finish(pids[i], TEST_HANG_GUARD_S + 60), 0) << names[i];
        outs.push_back(test_read_file(test_path((names[i] + ".txt").c_str())));
    }
    stander.c.close_socket();
    kill(server, SIGTERM);
    finish(server, TEST_HANG_GUARD_S);
    std::string log = test_read_file(server_out);
    SCOPED_TRACE("Ann:\n" + outs[0] + "\nBen:\n" + outs[1] + "\nserver:\n" + log);
    EXPECT_NE(log.find("Slot " + std::to_string(stander.c.slot) + " (Stander"), std::string::npos);
    std::string a = block_after(outs[0], "pos slot laps"), b = block_after(outs[1], "pos slot laps");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    // The leaver last, with no lap.
    std::istringstream rows(a);
    std::string line, last;
    while (std::getline(rows, line))
        if (!line.empty())
            last = line;
    EXPECT_EQ(last.rfind("3 " + std::to_string(stander.c.slot) + " 0 ", 0), 0u) << a;
    EXPECT_EQ(number_after(outs[0], "slot " + std::to_string(stander.c.slot) + " crossings"), 0);
}

TEST_F(race_end_test, a_rider_who_leaves_after_the_others_finished_ends_the_race_alike_for_both)
{
    leave_after_the_others_finish({});
}

TEST_F(race_end_test, so_it_does_over_a_lossy_slow_line)
{
    leave_after_the_others_finish({"--fake-loss", "20", "--fake-lag", "150"});
}
