// tests/frontend/menus_multiplayer_test.cpp: the Multiplayer page: the server history, the
// connect button in each connection state, and "Request Restart".
#include "menu_fixture.h"
#include "tests/gfx/gl_fixture.h"
#include "frontend/menu_pages.h"
#include "net/net_messages.h"
#include "race/race_reset.h"
#include "frontend/menus_multiplayer.h"
#include "frontend/settings.h"
#include "core/console.h"
#include "net/net_client.h"
#include "net/net_packet.h"
#include "platform/udp.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The client is run against a plain UDP socket on the loopback address that plays the server: it
// collects what arrives and never answers. Because no reply comes, the tests write net_state
// themselves to reach the later connection states. A test sets net_host, or has the connect button
// set it, and net_tick then opens the client's socket and sends the hello. Calling received
// empties the server's socket, so it is also used to discard packets sent before the step under
// test.
struct multiplayer_page : ::testing::Test {
    int server = -1;
    char host[64];
    void SetUp() override
    {
        menu_test_bind();
        // An empty string marks a free history entry.
        for (auto &entry : server_name_history)
            entry[0] = 0;
        // -1 means that no history entry is being shown; 0 is the newest.
        server_history_pos = -1;
        menu_text_set(&cfg_server_name, "");
        // Port 0 lets the system pick a free port, which is read back below for the address in
        // host.
        server = udp_open_bound(0);
        ASSERT_GE(server, 0);
        snprintf(host, sizeof host, "127.0.0.1:%d", udp_local_port(server));
    }
    void TearDown() override
    {
        net_drop();
        udp_close(server);
    }
    void open_at(int item)
    {
        // The screen and item are written directly, so a key can be tried on an item without
        // walking to it.
        menu_screen = MENU_MULTIPLAYER;
        menu_item = item;
    }
    void connect_to(const char *text)
    {
        menu_text_set(&cfg_server_name, text);
        open_at(1);
        menu_handle_key(ENTER);
        // Left set, the name would be contacted by the next net_tick.
        net_host = nullptr;  // the client would connect on its next step
    }
    std::vector<std::vector<uint8_t>> received(void)
    {
        std::vector<std::vector<uint8_t>> got;
        uint8_t d[2048];
        udp_address from;
        int n;
        // A negative result means nothing is waiting. Zero is kept, since an empty datagram is
        // still a datagram.
        while ((n = udp_receive_from(server, d, sizeof d, &from)) >= 0)
            got.emplace_back(d, d + n);
        return got;
    }
    // console_next is where the next line will go in the ring. Adding CONSOLE_LINES before the
    // subtraction takes effect keeps the index valid at 0, where the last line is in the final
    // entry.
    static std::string last(void) { return console_lines[(console_next + CONSOLE_LINES - 1) % CONSOLE_LINES]; }
};

TEST_F(multiplayer_page, connecting_remembers_each_server_once_and_keeps_the_newest_16)
{
    menu_text_set(&cfg_server_name, "alpha.example");
    open_at(1);
    menu_handle_key(ENTER);
    EXPECT_STREQ(net_host, "alpha.example");
    EXPECT_EQ(menu_screen, MENU_MULTIPLAYER);  // the page stays while the server is contacted
    net_host = nullptr;
    // The same name again must not take a second entry, so entry 1 stays empty.
    connect_to("alpha.example");
    EXPECT_STREQ(server_name_history[0], "alpha.example");
    EXPECT_STREQ(server_name_history[1], "");
    // With alpha.example this makes 18 names for 16 entries: host16 is at 0, host1 at 15, and
    // host0 and alpha.example have dropped off.
    for (int i = 0; i < 17; i++)
        connect_to(("host" + std::to_string(i) + ".example").c_str());
    EXPECT_STREQ(server_name_history[0], "host16.example");
    EXPECT_STREQ(server_name_history[15], "host1.example");
    connect_to("");  // an empty text is not remembered
    EXPECT_STREQ(server_name_history[0], "host16.example");
}

TEST_F(multiplayer_page, page_up_and_page_down_step_through_the_history)
{
    snprintf(server_name_history[0], sizeof server_name_history[0], "newest");
    snprintf(server_name_history[1], sizeof server_name_history[1], "older");
    menu_text_set(&cfg_server_name, "mine");
    open_at(3);
    // At -1 there is nothing newer to step to, so the typed text stays.
    menu_handle_key(PAGE_DOWN);
    EXPECT_STREQ(cfg_server_name.text, "mine");
    EXPECT_EQ(server_history_pos, -1);
    menu_handle_key(PAGE_UP);
    EXPECT_STREQ(cfg_server_name.text, "newest");
    menu_handle_key(PAGE_UP);
    EXPECT_STREQ(cfg_server_name.text, "older");
    // Entry 2 is empty, which ends the history: the position stays at 1.
    menu_handle_key(PAGE_UP);  // nothing older
    EXPECT_STREQ(cfg_server_name.text, "older");
    EXPECT_EQ(server_history_pos, 1);
    menu_handle_key(PAGE_DOWN);
    EXPECT_STREQ(cfg_server_name.text, "newest");
    // Stepping from 0 to -1 leaves the text as it is; the "mine" typed at first does not come
    // back.
    menu_handle_key(PAGE_DOWN);
    EXPECT_EQ(server_history_pos, -1);
    EXPECT_STREQ(cfg_server_name.text, "newest");

    menu_text_set(&cfg_server_name, "newest");  // the text is the newest entry: skip it
    server_history_pos = -1;
    // Entry 0 would show no change, so one press goes on to entry 1.
    menu_handle_key(PAGE_UP);
    EXPECT_STREQ(cfg_server_name.text, "older");
}

TEST_F(multiplayer_page, the_connect_button_while_contacting_ends_at_once_and_sends_nothing)
{
    net_host = host;
    net_tick();
    ASSERT_GE(net_socket, 0);
    EXPECT_EQ(received().size(), 1u);  // the hello
    open_at(1);
    menu_handle_key(ENTER);
    EXPECT_EQ(last(), "Disconnected\n");
    // With only the hello sent, the key call itself closes the socket and clears net_host; no
    // net_tick is needed.
    EXPECT_EQ(net_socket, -1);
    EXPECT_EQ(net_host, nullptr);
    EXPECT_EQ(menu_screen, MENU_MULTIPLAYER);
    EXPECT_TRUE(received().empty());
}

TEST_F(multiplayer_page, the_connect_button_past_the_hello_says_goodbye_to_the_server)
{
    net_host = host;
    net_tick();
    net_state = NET_STATE_READY;
    // Throws away the hello, so that the count below is of the goodbye alone.
    received();
    open_at(1);
    menu_handle_key(ENTER);
    // Here the key only changes the state. The packet leaves with the next net_tick, so the client
    // has to keep ticking for the server to hear of it.
    EXPECT_EQ(net_state, NET_STATE_DISCONNECT);
    EXPECT_EQ(menu_screen, MENU_MULTIPLAYER);
    net_tick();
    auto got = received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], PKT_DISCONNECT);
}

TEST_F(multiplayer_page, request_restart_is_sent_only_while_racing_and_always_closes_the_menu)
{
    open_at(2);
    menu_handle_key(ENTER);
    EXPECT_EQ(menu_screen, MENU_NONE);

    net_host = host;
    net_tick();
    // Recognisable values, looked for in the packet below.
    net_slot = 4;
    net_challenge = 0xABCDEF01u;
    received();
    open_at(2);
    menu_handle_key(ENTER);  // not racing yet
    EXPECT_TRUE(received().empty());
    net_state = NET_STATE_RACING;
    open_at(2);
    menu_handle_key(ENTER);
    EXPECT_EQ(menu_screen, MENU_NONE);
    EXPECT_EQ(last(), "Requesting restart: a new race starts when more than half of the riders ask\n");
    auto got = received();
    ASSERT_EQ(got.size(), 1u);
    // One type byte and three 32-bit values: the slot at offset 1, the challenge at 5 and a last
    // value at 9.
    ASSERT_EQ(got[0].size(), 13u);
    EXPECT_EQ(got[0][0], PKT_RESTART_REQUEST);
    EXPECT_EQ(net_get_u32(&got[0][1]), 4u);
    EXPECT_EQ(net_get_u32(&got[0][5]), 0xABCDEF01u);
    EXPECT_EQ(net_get_u32(&got[0][9]), 1u);
}

TEST_F(multiplayer_page, draws_its_items_and_the_rider_table_while_racing)
{
    GL_TEST_WINDOW();
    menu_test_bind();
    menu_open(MENU_MULTIPLAYER);
    menu_draw();
    // The hover list ends with a null pointer. A rectangle with some width shows that drawing has
    // placed the item.
    for (int i = 0; menu_multiplayer_hover[i]; i++)
        EXPECT_LT(menu_multiplayer_hover[i]->x0, menu_multiplayer_hover[i]->x1) << i;
    // A click on "Connect" acts as Enter does.
    menu_text_set(&cfg_server_name, "race.example");
    mouse_at(menu_multiplayer_hover[1], 3, 3);
    menu_hover();
    EXPECT_EQ(menu_item, 1);
    menu_handle_key(CLICK);
    EXPECT_STREQ(net_host, "race.example");
    net_host = nullptr;

    net_host = host;
    net_tick();
    net_state = NET_STATE_RACING;
    // One slot of each occupied kind, so the table has a remote, a local and a computer rider to
    // draw.
    net_slot_kind[3] = SLOT_NETWORK;
    net_slot_kind[4] = SLOT_HUMAN;
    net_slot_kind[5] = SLOT_ROBOT;
    snprintf(net_slot_info[3].name, sizeof net_slot_info[3].name, "Remote");
    slot_ping[3] = 64;
    menu_open(MENU_MULTIPLAYER);
    menu_draw();  // the table: no crash, the items keep their places
    EXPECT_LT(menu_multiplayer_hover[3]->x0, menu_multiplayer_hover[3]->x1);
    // The slot kinds are global and would otherwise reach later tests.
    for (int &kind : net_slot_kind)
        kind = SLOT_EMPTY;
}
