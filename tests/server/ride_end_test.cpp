// tests/server/ride_end_test.cpp: qv-ride says what ended its online race when the server
// ended it before the race did: a password refused or missing, a track it does not have, the
// server shut down.
#include "tests/server/programs.h"
#include "net/net_packet.h"
#include "platform/udp.h"
#include <gtest/gtest.h>

namespace {

const std::string BIN = QV_TEST_DATA_DIR;
// The tests append the reason and a newline to this, so a match covers the message through to the
// end of its line.
const char *const ENDED = "qv-ride: the connection ended before the race did: ";

// The name also picks the output files and the user folder, so two riders in one test need
// different names or the second truncates the first's output.
pid_t ride(const std::string &host, const char *name, const std::vector<std::string> &more)
{
    std::vector<std::string> args = {BIN + "/qv-ride", "--connect", host, "--name", name, "--seconds", "300"};
    args.insert(args.end(), more.begin(), more.end());
    return run(args, test_path((std::string(name) + ".txt").c_str()), test_path(name));
}

// run() puts a child's stderr in its output file's name plus ".err", here "None.txt.err" for the
// rider None.
std::string err_of(const char *name) { return test_read_file(test_path((std::string(name) + ".txt.err").c_str())); }

}  // namespace

TEST(ride_end, qv_ride_says_what_the_server_ended_its_race_with)
{
    test_use_game_data();
    pid_t server = -1;
    std::string host = start_password_server(&server, "sesame", "600");
    ASSERT_FALSE(host.empty()) << test_read_file(test_path("server.txt"));
    struct refused {
        const char *name;
        std::vector<std::string> options;
        const char *why;
    } refusals[] = {
        {"None", {}, "This server needs a password"},
        {"Wrong", {"--password", "guess"}, "Wrong password"},
    };
    for (const refused &r : refusals) {
        SCOPED_TRACE(r.name);
        pid_t p = ride(host, r.name, r.options);
        ASSERT_GT(p, 0);
        // finish() gives -1 for a rider it had to kill or that a signal ended, so 1 can only be
        // the rider's own exit status.
        EXPECT_EQ(finish(p, TEST_HANG_GUARD_S), 1);  // by itself, not at its --seconds
        EXPECT_NE(err_of(r.name).find(ENDED + std::string(r.why) + "\n"), std::string::npos) << err_of(r.name);
    }
    // One that races, until the server shuts down.
    pid_t racing = ride(host, "Shut", {"--password", "sesame"});
    ASSERT_GT(racing, 0);
    // The signal must wait until the rider is racing, or the shutdown would cut off its joining
    // instead of its race.
    ASSERT_TRUE(wait_for(test_path("Shut.txt"), "racing race")) << test_read_file(test_path("Shut.txt"));
    kill(server, SIGTERM);
    EXPECT_EQ(finish(server, TEST_HANG_GUARD_S), 0);
    EXPECT_EQ(finish(racing, TEST_HANG_GUARD_S), 1);
    EXPECT_NE(err_of("Shut").find(std::string(ENDED) + "The server ended the connection\n"), std::string::npos)
        << err_of("Shut");
}

TEST(ride_end, qv_ride_says_the_track_the_server_names_is_not_installed)
{
    test_use_game_data();
    // A server of the test's own that names a track no one has.
    int server = udp_open_bound(0);
    ASSERT_GE(server, 0);
    pid_t p = ride("127.0.0.1:" + std::to_string(udp_local_port(server)), "Lost", {});
    ASSERT_GT(p, 0);
    // -2 stands for a rider that has not ended yet. An exit status is 0 to 255 and an end by
    // signal becomes -1, so neither can be mistaken for it.
    int code = -2;
    // Each poll answers the datagrams that have come in and then looks whether the rider has
    // ended. One thread plays the server and watches the child, so neither step may block.
    test_wait_until([&] {
        uint8_t d[2048];
        udp_address from;
        int n;
        while ((n = udp_receive_from(server, d, sizeof d, &from)) > 0) {
            net_packet a;
            if (d[0] == PKT_HELLO) {
                net_packet_begin(&a, PKT_WELCOME);
                net_packet_u32(&a, 0);
                net_packet_u32(&a, 77);
                net_packet_u32(&a, NET_PROTOCOL);
            } else if (d[0] == PKT_CLIENT_INFO) {
                net_packet_begin(&a, PKT_TRACK);
                for (uint32_t v : {1u, 0u, 1u, 640u})
                    net_packet_u32(&a, v);
                uint8_t hash[20] = {};
                net_packet_bytes(&a, hash, 20);
                net_packet_text(&a, "nowhere", 64);
            } else if (d[0] == PKT_DISCONNECT) {
                net_packet_begin(&a, PKT_DISCONNECT);
            } else {
                // No reply was begun in the packet, so the send below must be skipped.
                continue;
            }
            udp_send_to(server, a.bytes, a.length, &from);
        }
        int status = 0;
        if (waitpid(p, &status, WNOHANG) == p)
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code != -2;
    });
    udp_close(server);
    // Only a rider not yet reaped may be waited for again. With 0 seconds finish() makes no
    // polling rounds (0 * 10 = 0) and goes straight to the kill and the reaping.
    if (code == -2)
        finish(p, 0);
    EXPECT_EQ(code, 1);
    EXPECT_NE(err_of("Lost").find(std::string(ENDED) + "Can't find track 'nowhere'\n"), std::string::npos)
        << err_of("Lost") << test_read_file(test_path("Lost.txt"));
}
