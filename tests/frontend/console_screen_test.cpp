// tests/frontend/console_screen_test.cpp: the console's input line, its history and scrolling,
// the slash commands, chat refused offline and too fast, and the ".trackinfo" file.
#include "frontend/console_screen.h"
#include "core/console.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "frontend/cameras.h"
#include "frontend/race_lists.h"
#include "frontend/settings.h"
#include "race/demo.h"
#include "race/race.h"
#include "tests/frontend/menu_fixture.h"
#include "tests/gfx/gl_fixture.h"
#include "tests/test_env.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include "net/net_client.h"
#include "net/net_messages.h"
#include "net/net_packet.h"
#include "platform/udp.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>

// Types lines into the console as a player would and checks what the commands leave behind:
// settings, the input line, the history and the newest printed line. The fixture puts the shared
// globals back to a fresh state before each test, since the console, the settings and the demo and
// track state outlive a single test. From there send() puts text into console_input and passes
// ENTER to console_input_key, and last() reads the answer out of the ring of console lines. Tests
// that point globals at their own data or open a file or socket clear or close these again at
// their end.
struct console_page : ::testing::Test {
    void SetUp() override
    {
        menu_test_bind();
        game_time = 100;
        for (int i = 0; i < MAX_RIDERS; i++)
            bike_slots[i] = nullptr;
        // A fresh console: an earlier test's lines and chat must not be this one's history.
        memset(console_history, 0, sizeof console_history);
        // Slot 0 holds the line being edited, so an empty history counts 1 and the newest sent
        // line is found at index 1.
        console_history_count = 1;
        console_history_pos = 0;
        // With game_time at 100, a last chat at 0 lies far outside the two-second limit, so a
        // test's first chat line is not refused.
        chat_last_time = 0;
        menu_text_set(&console_input, "");
    }
    // Types the line into the input and presses Enter.
    void send(const char *line)
    {
        menu_text_set(&console_input, line);
        console_input.caret = (int)strlen(line);
        console_input_key(ENTER);
    }
    // console_next is the slot the next line goes into, so the newest line sits one before it.
    // Adding CONSOLE_LINES before taking 1 off keeps the index in range when console_next is 0: it
    // then gives the last slot instead of -1.
    static std::string last(void) { return console_lines[(console_next + CONSOLE_LINES - 1) % CONSOLE_LINES]; }
};

TEST_F(console_page, whole_words_must_end_the_line_and_prefix_words_take_what_follows)
{
    // Puts a known line at the end of the ring: a command that printed nothing would leave last()
    // at "before" and fail the check.
    console_print("before");
    send("/savetrackinfox");
    // No command: one answer naming it, and the input is free for the next line.
    EXPECT_EQ(last(), "Unknown command 'savetrackinfox': the commands are savetrackinfo, renderstats, "
                      "togglespy, bbopt, pipe, namedemo, camangle, fov");
    EXPECT_STREQ(console_input.text, "");
    EXPECT_STREQ(console_history[1], "/savetrackinfox");

    // The rows run in order and share cfg_fov. The two usage rows expect 45 because the row before
    // them set it, so a refused line must leave the value alone; moving rows changes what they
    // expect. "/fov200" needs no blank before its number and is cut to 170, and a backslash starts
    // a command as well as a slash.
    struct {
        const char *line;
        float fov;
        const char *answer;
    } cases[] = {
        {"/fov200", 170, "fov set to 170: Field Of View keeps to 10-170"},
        {"\\fov 45", 45, "fov set"},
        {"/fov", 45, "Usage: fov <degrees>"},
        {"/fovx 90", 45, "Usage: fov <degrees>"},  // still the fov command
        {"/fov 1", 10, "fov set to 10: Field Of View keeps to 10-170"},
        {"/fov 170", 170, "fov set"},
    };
    for (auto &c : cases) {
        send(c.line);
        EXPECT_FLOAT_EQ(cfg_fov.value, c.fov) << c.line;
        EXPECT_EQ(last(), c.answer) << c.line;
        EXPECT_STREQ(console_input.text, "") << c.line;
        EXPECT_STREQ(console_history[1], c.line);
    }

    // Starts away from 3, so the 3 checked below can only come from the command.
    cfg_billboard_optimize_lookahead = 8;
    send("/bbopt 3");
    EXPECT_EQ(cfg_billboard_optimize_lookahead, 3);
    // Without a number the command leaves the value at 3 and still tells it.
    send("/bbopt");
    EXPECT_EQ(cfg_billboard_optimize_lookahead, 3);
    EXPECT_EQ(last(), "Billboard optimization window is now 3");

    // The starting value is kept so the toggle can be checked from either state; the second toggle
    // at the end of the test brings it back.
    int spy = cfg_spy;
    send("/togglespy");
    EXPECT_EQ(cfg_spy, !spy);
    EXPECT_EQ(last(), cfg_spy ? "Spy mode ON" : "Spy mode OFF");

    // SetUp cleared every bike slot, so the two rider commands have nobody to act on.
    struct {
        const char *line, *answer;
    } unanswerable[] = {
        {"/camangle 10 20", "camangle: no rider in view"},
        {"/pipe 1 2 3 0 4", "pipe: no rider in view"},
        {"/nosuchthing", "Unknown command 'nosuchthing': the commands are"},
    };
    for (auto &c : unanswerable) {
        send(c.line);
        // rfind with position 0 only matches at the very start, so a row may give just the
        // beginning of a long answer.
        EXPECT_EQ(last().rfind(c.answer, 0), 0u) << c.line << ": " << last();
        EXPECT_STREQ(console_input.text, "") << c.line;
    }
    // The lines typed after one that was no command are not run together with it.
    send("/help");
    send("/fov 100");
    EXPECT_FLOAT_EQ(cfg_fov.value, 100);
    send("/togglespy");
    EXPECT_EQ(cfg_spy, spy);
}

TEST_F(console_page, chat_is_refused_within_two_seconds_and_answered_offline)
{
    chat_last_time = 0;
    send("hello");
    EXPECT_EQ(last(), "Not connected to server");
    EXPECT_STREQ(console_history[1], "hello");
    EXPECT_STREQ(console_input.text, "");
    // 1.5 s after the first line. That one was not delivered, yet it still started the two-second
    // wait.
    game_time = 101.5;
    send("again");
    EXPECT_EQ(last(), "No one likes a spammer");
    EXPECT_STREQ(console_input.text, "");  // refused, but not left to be typed onto
    EXPECT_STREQ(console_history[1], "again");
    // 2.5 s after the first line but only 1 s after the refused one: the line is accepted now only
    // if a refusal does not start the wait anew.
    game_time = 102.5;
    console_input_key(UP);  // the refused line back from the history
    EXPECT_STREQ(console_input.text, "again");
    console_input_key(ENTER);
    EXPECT_EQ(last(), "Not connected to server");
    EXPECT_STREQ(console_history[1], "again");
}

TEST_F(console_page, history_goes_back_newest_first_and_stops_at_the_oldest)
{
    console_input_key(UP);
    EXPECT_EQ(console_history_pos, 0);  // a fresh console has only the edited line
    EXPECT_STREQ(console_input.text, "");
    send("/fov 80");
    send("/fov 90");
    send("/fov 100");
    menu_text_set(&console_input, "half");
    // Three lines were sent, so the fourth UP has nowhere to go and must stay on "/fov 80".
    for (const char *expect : {"/fov 100", "/fov 90", "/fov 80", "/fov 80"}) {
        console_input_key(UP);
        EXPECT_STREQ(console_input.text, expect);
        EXPECT_EQ(console_input.caret, (int)strlen(expect));
    }
    // Three steps down lead from position 3 back to 0, the edited line; the extra DOWN after them
    // must not go below 0.
    for (int i = 0; i < 3; i++)
        console_input_key(DOWN);
    EXPECT_STREQ(console_input.text, "half");  // the edited line was kept
    console_input_key(DOWN);
    EXPECT_EQ(console_history_pos, 0);

    console_scroll = 0;
    console_input_key(PAGE_DOWN);
    EXPECT_EQ(console_scroll, 0);
    // One PAGE_UP scrolls by one line, so the number of presses must be at least
    // CONSOLE_SCROLL_MAX for this check to reach the limit.
    for (int i = 0; i < 960; i++)
        console_input_key(PAGE_UP);
    EXPECT_EQ(console_scroll, CONSOLE_SCROLL_MAX);
}

TEST_F(console_page, the_history_keeps_a_hundred_entries)
{
    // Sends "/fov 20" to "/fov 139". One of the hundred entries is the edited line, so 99 sent
    // lines remain: index 1 holds 139, index 99 holds 139 - 98 = 41, and 20 to 40 have dropped
    // out.
    for (int i = 0; i < 120; i++) {
        char line[32];
        snprintf(line, sizeof line, "/fov %d", 20 + i);
        send(line);
    }
    EXPECT_EQ(console_history_count, CONSOLE_HISTORY_LINES);
    EXPECT_STREQ(console_history[1], "/fov 139");
    EXPECT_STREQ(console_history[99], "/fov 41");
}

TEST_F(console_page, namedemo_needs_a_recording_and_ends_the_name_in_the_extension)
{
    demo_record_file = nullptr;
    send("/namedemo run");
    EXPECT_EQ(last(), "Not currently recording a demo");
    demo_record_file = stream_open(test_path("rec").c_str(), "wb");
    ASSERT_NE(demo_record_file, nullptr);
    time_trial = 0;
    // Extra blanks before the name are skipped, and the name ends at the next blank, so "more" is
    // ignored.
    send("/namedemo   run1  more");
    EXPECT_STREQ(demo_save_name, "run1.qvdemo");
    EXPECT_EQ(last(), "Demo name updated");
    send("/namedemo run2.qvdemo");
    EXPECT_STREQ(demo_save_name, "run2.qvdemo");
    // ".qvdemo" takes 7 characters and the closing zero 1, so a name of DEMO_NAME_LENGTH - 8 is
    // the longest that fits. One character more is refused, and the earlier name stays.
    std::string longest(DEMO_NAME_LENGTH - 8, 'a');
    send(("/namedemo " + longest).c_str());
    EXPECT_EQ(std::string(demo_save_name), longest + ".qvdemo");
    send(("/namedemo " + longest + "a").c_str());
    EXPECT_EQ(last(), "Name too long");
    EXPECT_EQ(std::string(demo_save_name), longest + ".qvdemo");
    // The recording file is still open here: in a time trial the command refuses all the same.
    time_trial = 1;
    send("/namedemo other");
    EXPECT_EQ(last(), "Not currently recording a demo");
    time_trial = 0;
    stream_close(demo_record_file);
    // The pointer is global and its stream is closed now, so it must not stay set for a later
    // test.
    demo_record_file = nullptr;
    demo_save_name[0] = 0;
}

TEST_F(console_page, savetrackinfo_writes_the_ids_gates_and_hash)
{
    current_track = nullptr;
    console_print("quiet");
    send("/savetrackinfo");
    EXPECT_EQ(last(), "quiet");  // nothing without a track
    EXPECT_STREQ(console_input.text, "");

    // The two arrays run in parallel: the index found for an id gives its long name. "hill" finds
    // "Big Hill", while "other" is not in the list and is written under its own id.
    static const char *ids[] = {"dunes", "hill"};
    static const char *names[] = {"Dune Run", "Big Hill"};
    track_ids = ids;
    track_names = names;
    track_choice.count = 2;
    first_lap_gates = 23;
    lap_gates = 17;
    // Twenty different bytes, so a swapped or skipped one shows in the hex text. The first is 10,
    // written "0a" with its leading zero; the last is 19 * 13 + 10 = 257, which the cast wraps to
    // "01".
    for (int i = 0; i < 20; i++)
        track_hash[i] = (uint8_t)(i * 13 + 10);
    const char *expect_hash = "0a1724313e4b5865727f8c99a6b3c0cddae7f401";
    for (auto [id, name] : {std::pair{"hill", "Big Hill"}, std::pair{"other", "other"}}) {
        current_track = id;
        send("/savetrackinfo");
        EXPECT_EQ(last(), std::string("Track info saved to ") + id + ".trackinfo");
        std::string file = test_read_file(std::string(search_path_user_folder()) + id + ".trackinfo");
        EXPECT_EQ(file, std::string("dir=") + id + "\nlongname=" + name +
                            "\nfirstlap=23\nnormallap=17\nhash=" + expect_hash + "\n");
    }
    current_track = nullptr;
    track_ids = nullptr;
    track_names = nullptr;
    track_choice.count = 0;
}

TEST_F(console_page, the_page_shows_the_newest_fifty_lines_and_marks_newer_ones_below)
{
    for (int i = 0; i < 1005; i++)  // past the ring's wrap
        console_printf("line %d", i);
    console_scroll = 0;
    // Row 49 is the bottom of the page and row 0 the top, 49 lines older: 1004 - 49 = 955.
    EXPECT_STREQ(console_page_line(49), "line 1004");
    EXPECT_STREQ(console_page_line(0), "line 955");
    console_input_key(PAGE_UP);
    EXPECT_EQ(console_scroll, 1);
    EXPECT_STREQ(console_page_line(49), CONSOLE_NEWER_MARKER);
    EXPECT_STREQ(console_page_line(48), "line 1002");
    EXPECT_STREQ(console_page_line(0), "line 954");
    console_input_key(PAGE_DOWN);
    EXPECT_STREQ(console_page_line(49), "line 1004");
}

TEST_F(console_page, the_page_darkens_the_view_and_places_the_input_line_at_the_bottom)
{
    GL_TEST_WINDOW();
    screen_width = screen_height = GL_TEST_SIZE;
    // These half sizes match the frustum below, which spans -0.4 to 0.4 at distance 1.
    view_half_width = view_half_height = 0.4f;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.4, 0.4, -0.4, 0.4, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    // A white view makes the darkening measurable: 255 * (1 - 0.75) = 63.75, which the check takes
    // as 64 within 2.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    menu_item = 0;
    menu_draw_console();
    std::vector<int> p = gl_pixel(1, GL_TEST_SIZE - 2);
    EXPECT_NEAR(p[0], 64, 2);  // white under black at 0.75
    EXPECT_GT(console_input.rect.y0, GL_TEST_SIZE * 3 / 4);  // below the fifty lines
    EXPECT_GT(console_input.rect.x1, console_input.rect.x0);
    vorn_gl_close(gl_window);
}

TEST_F(console_page, chat_while_connected_goes_out_as_a_reliable_message)
{
    int server = udp_open_bound(0);
    ASSERT_GE(server, 0);
    // net_host keeps only the pointer, so the text has to outlive this function.
    static char host[64];
    snprintf(host, sizeof host, "127.0.0.1:%d", udp_local_port(server));
    net_host = host;
    net_tick();  // opens the socket and says hello
    ASSERT_GE(net_socket, 0);
    chat_last_time = 0;
    send("hello all");
    EXPECT_NE(last(), "Not connected to server");
    net_message *m = net_reliable.send_queue;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->packet[0], PKT_RELIABLE);
    // The message kind follows at byte 13 and the text starts at 14. It carries no closing zero,
    // so its size comes from the length: 23 - 14 = 9 characters for "hello all".
    EXPECT_EQ(m->packet[13], NET_MSG_CHAT);
    EXPECT_EQ(std::string((const char *)m->packet + 14, (size_t)(m->length - 14)), "hello all");
    EXPECT_STREQ(console_history[1], "hello all");
    net_drop();
    udp_close(server);
}
