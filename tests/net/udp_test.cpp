// tests/net/udp_test.cpp: server texts, an empty socket, datagrams over loopback with their
// sender and their real length.
#include "platform/udp.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(udp, server_texts_resolve_to_a_host_and_a_port)
{
    struct {
        const char *text;
        int ok, port;
    } cases[] = {
        {"localhost:19800", 1, 19800},
        {"localhost", 1, 4321},
        {"127.0.0.1:80", 1, 80},
        {"127.0.0.1:65537", 1, 1},   // 16 bits
        {"127.0.0.1:", 0, 0},         // not a number after the colon: looked up whole
        {"localhost:http", 0, 0},
        {"no-such-host.invalid", 0, 0},
        {"", 0, 0},
        {":19800", 0, 0},
    };
    for (auto &c : cases) {
        udp_address a;
        EXPECT_EQ(udp_resolve(&a, c.text, 4321), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(a.length, 16) << c.text;
        EXPECT_EQ(udp_address_port(&a), c.port) << c.text;
        EXPECT_EQ(a.host[0], 127) << c.text;
    }
}

TEST(udp, an_empty_socket_gives_nothing_without_an_error_and_datagrams_keep_their_length)
{
    int a = udp_open_bound(0), b = udp_open();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    uint8_t buffer[1024];
    udp_address from;
    EXPECT_EQ(udp_receive_from(a, buffer, sizeof buffer, &from), -1);
    EXPECT_EQ(udp_error_text, nullptr);

    udp_address to;
    ASSERT_EQ(udp_resolve(&to, ("127.0.0.1:" + std::to_string(udp_local_port(a))).c_str(), 1), 1);
    std::vector<uint8_t> big(1500, 7);
    ASSERT_EQ(udp_send_to(b, big.data(), (int)big.size(), &to), 1500);
    ASSERT_EQ(udp_send_to(b, "hi", 2, &to), 2);
    // The long one is cut to the buffer but reports its whole length, so it can be refused.
    EXPECT_EQ(udp_receive_from(a, buffer, sizeof buffer, &from), 1500);
    EXPECT_EQ(udp_receive_from(a, buffer, sizeof buffer, &from), 2);
    EXPECT_EQ(udp_address_port(&from), udp_local_port(b));
    udp_address back = from;
    ASSERT_EQ(udp_send_to(a, "ok", 2, &back), 2);
    udp_address reply_from;
    int n = -1;
    for (int i = 0; i < 100 && n < 0; i++)
        n = udp_receive_from(b, buffer, sizeof buffer, &reply_from);
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(udp_address_equal(&reply_from, &to));
    udp_close(a);
    udp_close(b);
}
