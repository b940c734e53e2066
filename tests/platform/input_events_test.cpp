// tests/platform/input_events_test.cpp: the event ring, and SDL's events as the game sees them.
#include "platform/vorn_clock.h"
#include "platform/vorn_events.h"
#include "platform/vorn_window.h"
#include "platform/vorn_window_record.h"
#include "tests/platform/window_fixture.h"
#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// Checks the queue of input events that each window has, first with events pushed by hand on a
// bare window record, then with SDL events sent to a real window. An event goes in with a code, a
// pressed flag and a time in seconds and microseconds, and leaves from the head, either
// unconditionally or only up to a given time. The tests drain the queue into a list of code and
// flag pairs and compare it with the expected sequence. On a real window the same drain also
// collects what SDL has waiting, so leftovers must be drained before a test pushes its own.
struct taken {
    uint32_t code;
    int pressed;
};

static std::vector<taken> take_all(window *w)
{
    std::vector<taken> out;
    uint32_t code;
    int pressed;
    while (vorn_event_next(w, &code, &pressed))
        out.push_back({code, pressed});
    return out;
}

TEST(vorn_event_ring, a_full_ring_keeps_the_first_256_in_order_and_drops_the_rest)
{
    window *w = bare_window();
    // One more than the ring holds: the push with i = 256 finds it full and is lost, while the 256
    // older ones stay.
    for (uint32_t i = 0; i < 257; i++)
        vorn_event_push(w, VORN_EVENT_KEY_BASE + i, (int)(i % 2), 1, (int32_t)i);
    std::vector<taken> got = take_all(w);
    ASSERT_EQ(got.size(), 256u);
    for (uint32_t i = 0; i < 256; i++) {
        EXPECT_EQ(got[i].code, VORN_EVENT_KEY_BASE + i);
        EXPECT_EQ(got[i].pressed, (int)(i % 2));
    }
    // The ring keeps working across its end.
    for (int round = 0; round < 3; round++) {
        // Three rounds of 200 make 600 events, more than twice what the ring holds, so its places
        // are used again and its positions have to wrap.
        for (uint32_t i = 0; i < 200; i++)
            vorn_event_push(w, i, 1, 0, 0);
        got = take_all(w);
        ASSERT_EQ(got.size(), 200u);
        for (uint32_t i = 0; i < 200; i++)
            EXPECT_EQ(got[i].code, i);
    }
    free(w);
}

TEST(vorn_event_ring, events_leave_in_push_order_and_the_limit_looks_at_the_head_only)
{
    window *w = bare_window();
    vorn_event_push(w, VORN_EVENT_MOUSE_LEFT, 1, 5, 0);
    // Pushed second but stamped earlier, 4.990000 s against 5.000000 s. A limit of 4.995 s would
    // let this one out, yet the head in front holds it back.
    vorn_event_push(w, VORN_EVENT_MOUSE_LEFT, 0, 4, 990000);
    uint32_t code = 77;
    int pressed = 77;
    EXPECT_EQ(vorn_event_next_until(w, &code, &pressed, 4, 995000), 0);  // head is 5.000 s
    // A refused call leaves the outputs as they were.
    EXPECT_EQ(code, 77u);
    EXPECT_EQ(vorn_event_next_until(w, &code, &pressed, 4, 999999), 0);
    EXPECT_EQ(vorn_event_next_until(w, &code, &pressed, 5, 0), 1);  // exactly at the limit
    EXPECT_EQ(code, VORN_EVENT_MOUSE_LEFT);
    EXPECT_EQ(pressed, 1);
    // With the old head gone this event is first, and a limit equal to its own time is enough.
    EXPECT_EQ(vorn_event_next_until(w, &code, &pressed, 4, 990000), 1);
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(vorn_event_next_until(w, &code, &pressed, 100, 0), 0);  // empty
    // Seconds decide before microseconds.
    vorn_event_push(w, 'x', 1, 3, 999999);
    // 3.999999 s is before 4.000000 s although its microseconds are larger, so comparing the
    // microseconds alone would refuse it.
    EXPECT_EQ(vorn_event_next_until(w, &code, &pressed, 4, 0), 1);
    free(w);
}

TEST(vorn_event_ring, pushing_now_stamps_on_the_game_clock)
{
    window *w = bare_window();
    int32_t s0, u0, s1, u1;
    vorn_clock_now(&s0, &u0);
    vorn_event_push_now(w, VORN_EVENT_CLOSE, 1);
    vorn_clock_now(&s1, &u1);
    uint32_t code;
    int pressed;
    // At exactly 0 microseconds the limit one earlier would be negative, so the check is left out
    // for that moment. Otherwise a limit just before the push must refuse the event, and the time
    // read after it must let it go.
    if (u0 > 0) {
        EXPECT_EQ(vorn_event_next_until(w, &code, &pressed, s0, u0 - 1), 0);
    }
    EXPECT_EQ(vorn_event_next_until(w, &code, &pressed, s1, u1), 1);
    EXPECT_EQ(code, VORN_EVENT_CLOSE);
    free(w);
}

// With a window under Xvfb: SDL's own events pushed in, the game's codes out.
class vorn_window_events : public testing::Test {
protected:
    window *w = nullptr;
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        w = vorn_gl_open("Qorvane", 200, 150, 24, 0, 16, 0, 0);
        ASSERT_NE(w, nullptr);
        // About 100 ms of draining clears what the opening of the window itself brings; the tests
        // compare whole sequences, so one stray event would fail them.
        for (int i = 0; i < 20; i++) {
            take_all(w);
            SDL_Delay(5);
        }
    }
    void TearDown() override { vorn_gl_close(w); }
    void key(SDL_Scancode sc, int down, Uint16 mod = KMOD_NONE) { sdl_key_event(w, sc, down, mod); }
};

TEST_F(vorn_window_events, keys_carry_scan_codes_and_the_characters_sdl_leaves_out)
{
    key(SDL_SCANCODE_N, 1);
    key(SDL_SCANCODE_N, 0);
    key(SDL_SCANCODE_RIGHT, 1);
    key(SDL_SCANCODE_BACKSPACE, 1);
    key(SDL_SCANCODE_BACKSPACE, 1, KMOD_LCTRL);
    key(SDL_SCANCODE_TAB, 1);
    key(SDL_SCANCODE_RETURN, 1);
    key(SDL_SCANCODE_KP_ENTER, 1);
    key(SDL_SCANCODE_ESCAPE, 1);
    key(SDL_SCANCODE_ESCAPE, 0);
    key(SDL_SCANCODE_DELETE, 1);
    // A key gives 0x1000 plus its scan code, with 0x100 more for the extended keys: Enter is
    // 0x101C and keypad Enter 0x111C. Backspace, Tab, Enter, Escape and Delete add their character
    // after a press, not after a release, and Ctrl turns Backspace's 8 into 127. N adds none,
    // since printable characters arrive as SDL text events.
    std::vector<taken> want = {
        {0x1031, 1}, {0x1031, 0}, {0x114D, 1}, {0x100E, 1}, {8, 1},   {0x100E, 1}, {127, 1},
        {0x100F, 1}, {9, 1},      {0x101C, 1}, {13, 1},     {0x111C, 1}, {13, 1},  {0x1001, 1},
        {27, 1},     {0x1001, 0},  {0x1153, 1}, {127, 1},
    };
    std::vector<taken> got = take_all(w);
    // Stops here on a wrong count, as the loop indexes both lists by the size of the expected one.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(got[i].code, want[i].code) << i;
        EXPECT_EQ(got[i].pressed, want[i].pressed) << i;
    }
}

// However many windows are open (a process of tests keeps many), each gets its own keys.
TEST_F(vorn_window_events, keys_reach_their_own_window_among_many)
{
    std::vector<window *> others;
    for (int i = 0; i < 10; i++) {
        others.push_back(vorn_gl_open("Qorvane", 32, 32, 24, 0, 16, 0, 0));
        ASSERT_NE(others.back(), nullptr);
    }
    window *last = others.back();
    sdl_key_event(last, SDL_SCANCODE_N, 1);
    sdl_key_event(w, SDL_SCANCODE_M, 1);
    // The first drain meets the key meant for the other window as well; it has to be kept for that
    // window's own drain, not dropped.
    std::vector<taken> got_last = take_all(last), got_first = take_all(w);
    ASSERT_EQ(got_last.size(), 1u);
    EXPECT_EQ(got_last[0].code, 0x1031u);
    ASSERT_EQ(got_first.size(), 1u);
    EXPECT_EQ(got_first[0].code, 0x1032u);
    for (window *o : others)
        vorn_gl_close(o);
}

TEST_F(vorn_window_events, alt_and_f10_are_system_keys_and_give_nothing)
{
    key(SDL_SCANCODE_LALT, 1);
    key(SDL_SCANCODE_X, 1, KMOD_LALT);
    key(SDL_SCANCODE_X, 0, KMOD_LALT);
    key(SDL_SCANCODE_LALT, 0);
    key(SDL_SCANCODE_F10, 1);
    key(SDL_SCANCODE_F10, 0);
    // Right Alt gives nothing either, but F9, sent after it without an Alt modifier, still comes
    // through as 0x1043, the only event of the eight.
    key(SDL_SCANCODE_RALT, 1);
    key(SDL_SCANCODE_F9, 1);
    std::vector<taken> got = take_all(w);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 0x1043u);
}

TEST_F(vorn_window_events, text_and_mouse_buttons_are_stamped_at_the_pump)
{
    int32_t s0, u0, s1, u1;
    vorn_clock_now(&s0, &u0);
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(w->handle);
    // The text is UTF-8. The two-byte e acute becomes the single code 0xE9, while the three-byte
    // euro sign, U+20AC, gives no event and must be skipped whole for the ! after it to arrive.
    strcpy(e.text.text, "a\xc3\xa9\xe2\x82\xac!");  // a, e acute, euro sign, !
    SDL_PushEvent(&e);
    SDL_zero(e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(w->handle);
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    // SDL_PushEvent copies the event, so the same variable can be changed and pushed again.
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_MIDDLE;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    uint32_t code;
    int pressed;
    if (u0 >= 20000) {  // SDL's millisecond stamps land at most a few ms early
        EXPECT_EQ(vorn_event_next_until(w, &code, &pressed, s0, u0 - 20000), 0);
    }
    std::vector<taken> got;
    // Read after the last push, so the limit lies behind the stamps of all five expected events.
    vorn_clock_now(&s1, &u1);
    while (vorn_event_next_until(w, &code, &pressed, s1, u1))
        got.push_back({code, pressed});
    std::vector<taken> want = {{'a', 1}, {0xE9, 1}, {'!', 1}, {VORN_EVENT_MOUSE_RIGHT, 1},
                               {VORN_EVENT_MOUSE_MIDDLE, 0}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(got[i].code, want[i].code) << i;
        EXPECT_EQ(got[i].pressed, want[i].pressed) << i;
    }
}
