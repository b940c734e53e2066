// tests/platform/input_devices_test.cpp: event-code bases, axes by name, SDL's virtual joysticks, the mice.
#include "platform/vorn_events.h"
#include "platform/vorn_input.h"
#include "platform/vorn_key_names.h"
#include "platform/vorn_window.h"
#include "platform/vorn_window_record.h"
#include "tests/platform/window_fixture.h"
#include "tests/test_env.h"
#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Drives the input layer from three sides: a hand-made device whose operations are stubs, SDL's
// virtual joysticks on a bare window record, and pushed or warped mouse input on a real window.
// Devices hang on a window and are found by name; a name opens an axis handle or gives an event
// code, and the tests compare readings, codes and log text with fixed values. The stubs count
// opens and closes in two variables shared by the whole process, so a test that looks at them must
// zero them first. Virtual joysticks have to be attached before the roll call that turns them into
// devices.
static int opens, closes;
static int fake_enable(input_device *) { return 1; }
// The comparison is true after the increment, so an open succeeds, and the count tells a second
// handle on an open device from a second open.
static int fake_open(input_device *) { return ++opens > 0; }
static void fake_close(input_device *) { closes++; }
// The reading carries the axis index, 101 for axis 1, so a handle bound to the wrong axis shows.
static int fake_read(input_device *, int index) { return 100 + index; }
static void fake_nothing(input_device *) {}
static const input_device_ops FAKE_OPS = {fake_enable, fake_open, fake_close, fake_read, fake_nothing, fixture_device_free};

// Puts a stub device with axes 0 to 2 on the window. The name is kept as a pointer, so it must
// outlive the device; the callers pass literals and do not free the result themselves.
static input_device *fake_device(window *w, const char *name)
{
    input_device *d = (input_device *)calloc(1, sizeof(input_device));
    d->name = name;
    // Asked for before the device joins the window, so the code is worked out against the devices
    // already there.
    d->base = vorn_input_device_code(w, name);
    d->axis_count = 3;
    d->ops = &FAKE_OPS;
    vorn_input_add_device(w, d);
    return d;
}

TEST(vorn_input, event_code_bases_come_from_the_name_and_never_collide)
{
    window *w = bare_window();
    // "Joystick1": even positions J y t c 1, odd o s i k.
    uint32_t even = 'J' + 'y' + 't' + 'c' + '1', odd = 'o' + 's' + 'i' + 'k';
    // The sums are 459 for the even positions and 438 for the odd: 438 * 256 + 459 = 112587, whose
    // low 15 bits are 14283 (0x37CB), which makes the base 0x37CB0000.
    EXPECT_EQ(vorn_input_device_code(w, "Joystick1"), ((odd * 256 + even) & 0x7FFF) << 16);
    input_device *a = fake_device(w, "abcd");
    input_device *b = fake_device(w, "cbad");  // the same character sums
    EXPECT_NE(a->base, b->base);
    // Both names sum to 196 and 198, so both start at 0x46C40000; the second finds that taken and
    // moves up one step to 0x46C50000.
    EXPECT_EQ(b->base, a->base + 0x10000);
    EXPECT_EQ(vorn_input_device_code(w, ""), 0x10000u);  // 0 is never a base
    // Signed bytes: a high character lowers the sum, and the base wraps inside bits 16..30.
    uint32_t high = vorn_input_device_code(w, "\xff");
    EXPECT_EQ(high, (uint32_t)((-1 & 0x7FFF) << 16));
    // A base leaves the bits outside the device mask clear; button numbers are added there, as in
    // base + 1.
    EXPECT_EQ(high & ~VORN_EVENT_DEVICE_MASK, 0u);
    bare_window_free(w);
}

TEST(vorn_input, axis_handles_open_a_device_once_and_close_it_with_the_last)
{
    opens = closes = 0;
    window *w = bare_window();
    fake_device(w, "Wheel");
    EXPECT_EQ(vorn_input_add_alias("steer", "Wheel.axis[2]"), 1);
    // Both spellings count axes from 0: "Wheel axis 1" reads 101, and the alias, which stands for
    // "Wheel.axis[2]", reads 102.
    axis_handle *a = vorn_axis_open(w, "Wheel axis 1");
    axis_handle *b = vorn_axis_open(w, "steer");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(vorn_axis_read(a), 101);
    EXPECT_EQ(vorn_axis_read(b), 102);
    // Four names that must be refused: an index equal to the axis count, a negative index, an
    // unknown device, and a device with no axis given. The open count below shows that none of
    // them touched the device.
    EXPECT_EQ(vorn_axis_open(w, "Wheel axis 3"), nullptr);
    EXPECT_EQ(vorn_axis_open(w, "Wheel.axis[-1]"), nullptr);
    EXPECT_EQ(vorn_axis_open(w, "Pedals axis 0"), nullptr);
    EXPECT_EQ(vorn_axis_open(w, "Wheel"), nullptr);
    EXPECT_EQ(opens, 1);
    // The second handle still uses the device, so it stays open until that one is closed too.
    vorn_axis_close(a);
    EXPECT_EQ(closes, 0);
    vorn_axis_close(b);
    EXPECT_EQ(closes, 1);
    // After the last close the next handle has to open the device again, hence a count of two.
    axis_handle *c = vorn_axis_open(w, "Wheel.axis[0]");
    EXPECT_EQ(opens, 2);
    vorn_axis_close(c);
    bare_window_free(w);
}

class vorn_joysticks : public testing::Test {
protected:
    // Null until SetUp gets that far: googletest runs TearDown even after a failed assertion in
    // SetUp.
    window *w = nullptr;
    void SetUp() override
    {
        // Has to be set before SDL starts, or SDL may install its own handlers for SIGINT and
        // SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        w = bare_window();
    }
    std::vector<SDL_Joystick *> opened;
    void TearDown() override
    {
        if (w)
            bare_window_free(w);
        // The virtual joysticks go with the test, or the next one's roll call finds them.
        for (SDL_Joystick *j : opened)
            SDL_JoystickClose(j);
        // Detaching a joystick moves the later indexes down, so the walk goes from the end and the
        // ones still to visit keep their places.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        // SDL counts the starts of a subsystem; this pairs with the one in SetUp.
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    // Adds a virtual joystick without hats and keeps it open until TearDown. Tests set axes and
    // buttons through the handle, which stays good when indexes shift.
    SDL_Joystick *attach(int axes, int buttons)
    {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
        EXPECT_GE(index, 0);
        opened.push_back(SDL_JoystickOpen(index));
        return opened.back();
    }
    input_device *device(const char *name) { return vorn_input_find_device(w, name); }
};

TEST_F(vorn_joysticks, roll_call_names_joysticks_and_their_absolute_axes)
{
    SDL_Joystick *one = attach(3, 5);
    attach(2, 2);
    vorn_joystick_roll_call(w);
    vorn_input_finish_axis_names(w);
    ASSERT_NE(device("Joystick1"), nullptr);
    ASSERT_NE(device("Joystick2"), nullptr);
    ASSERT_NE(device("Mouse"), nullptr);
    EXPECT_EQ(device("Joystick1")->axis_count, 3);
    EXPECT_EQ(device("Joystick1")->button_count, 5);
    const char *const *names = vorn_axis_list_names(w);
    std::string all;
    for (int i = 0; names[i]; i++)
        all += std::string(names[i]) + ";";
    // Devices count from 1 and axes from 0. The mouse is a device here as well, yet adds no name
    // to the list, which ends with a null pointer.
    EXPECT_EQ(all, "Joystick1 axis 0;Joystick1 axis 1;Joystick1 axis 2;Joystick2 axis 0;Joystick2 axis 1;");

    axis_handle *x = vorn_axis_open(w, "joystick-a-x");
    axis_handle *y = vorn_axis_open(w, "Joystick1 axis 1");
    axis_handle *b = vorn_axis_open(w, "joystick-b-y");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    ASSERT_NE(b, nullptr);
    // SDL applies a virtual axis value only at its next joystick update. The test runs none
    // itself, so the read below has to bring one about.
    SDL_JoystickSetVirtualAxis(one, 0, 16000);
    SDL_JoystickSetVirtualAxis(one, 1, -32768);
    EXPECT_EQ(vorn_axis_read(x), 16000);
    EXPECT_EQ(vorn_axis_read(x), 16000);  // absolute: no reset
    // The lowest value comes back one step higher, which keeps the range symmetric at 32767 either
    // way.
    EXPECT_EQ(vorn_axis_read(y), -32767);
    EXPECT_EQ(vorn_axis_read(b), 0);
    vorn_axis_close(x);
    vorn_axis_close(y);
    vorn_axis_close(b);
    std::string log = test_log_text();
    EXPECT_NE(log.find("Adding axis \"Joystick2 axis 1\"\n"), std::string::npos);
    EXPECT_NE(log.find("3 axes, 5 keys\n"), std::string::npos);
    vorn_input_close_devices(w);
    EXPECT_EQ(w->devices, nullptr);
    EXPECT_NE(test_log_text().find("Killing Joystick1\n"), std::string::npos);
}

TEST_F(vorn_joysticks, buttons_flow_as_events_once_a_name_has_asked_for_them)
{
    SDL_Joystick *one = attach(2, 4);
    vorn_joystick_roll_call(w);
    input_device *d = device("Joystick1");
    ASSERT_NE(d, nullptr);
    uint32_t code;
    int pressed;
    // Pressed before any name has been looked up and held from here on; the press is reported
    // later, once the lookup has turned the buttons on.
    SDL_JoystickSetVirtualButton(one, 1, SDL_PRESSED);
    EXPECT_EQ(vorn_event_next(w, &code, &pressed), 0);  // not asked for yet
    uint32_t want;
    ASSERT_EQ(vorn_key_from_name(w, &want, "joystick-a-2"), 1);
    // The short name counts buttons from 1 and the code from 0, so "joystick-a-2" is base + 1.
    EXPECT_EQ(want, d->base + 1);
    // With four buttons the long form runs from 0 to 3, so 4 is one too many.
    EXPECT_EQ(vorn_key_from_name(w, &code, "Joystick1 button 4"), 0);
    ASSERT_EQ(vorn_event_next(w, &code, &pressed), 1);
    EXPECT_EQ(code, want);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(vorn_event_next(w, &code, &pressed), 0);  // no change, no event
    SDL_JoystickSetVirtualButton(one, 1, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(one, 3, SDL_PRESSED);
    // Two buttons changed between polls, and each change comes out as its own event, button 1
    // before button 3.
    ASSERT_EQ(vorn_event_next(w, &code, &pressed), 1);
    EXPECT_EQ(code, want);
    EXPECT_EQ(pressed, 0);
    ASSERT_EQ(vorn_event_next(w, &code, &pressed), 1);
    EXPECT_EQ(code, d->base + 3);
    EXPECT_STREQ(vorn_key_to_name(w, code), "Joystick1 button 3");
}

TEST_F(vorn_joysticks, a_taken_name_gets_a_suffix_and_a_crowded_device_keeps_100_axes)
{
    // Takes the name before the roll call, so the real joystick has to become "Joystick1#2".
    fake_device(w, "Joystick1");
    attach(120, 2);
    vorn_joystick_roll_call(w);
    input_device *d = device("Joystick1#2");
    ASSERT_NE(d, nullptr);
    // Of 120 axes, 0 to 99 are kept; the log names 100 as the first one left out, and opening it
    // fails below.
    EXPECT_EQ(d->axis_count, 100);
    std::string log = test_log_text();
    EXPECT_NE(log.find("Wow! This thing has a lot of axes!\nThe first ignored axis is called \"axis 100\"\n"),
              std::string::npos);
    EXPECT_EQ(vorn_axis_open(w, "Joystick1#2 axis 100"), nullptr);
    axis_handle *last = vorn_axis_open(w, "Joystick1#2 axis 99");
    EXPECT_NE(last, nullptr);
    vorn_axis_close(last);
}

TEST_F(vorn_joysticks, the_mouse_is_relative_and_lists_no_axis_names)
{
    vorn_joystick_roll_call(w);
    vorn_input_finish_axis_names(w);
    EXPECT_EQ(vorn_axis_list_names(w)[0], nullptr);
    axis_handle *x = vorn_axis_open(w, "mouse-x");
    ASSERT_NE(x, nullptr);
    // One open handle makes the device gather both axes: x adds up to 7 + 5 = 12, and y to -3 + 1
    // = -2 although nobody has opened it yet. Reading x sets only x back to 0.
    vorn_input_mouse_motion(w, 7, -3);
    vorn_input_mouse_motion(w, 5, 1);
    EXPECT_EQ(vorn_axis_read(x), 12);
    EXPECT_EQ(vorn_axis_read(x), 0);
    vorn_axis_close(x);
    vorn_input_mouse_motion(w, 40, 40);  // nobody is reading: not kept
    x = vorn_axis_open(w, "mouse-x");
    axis_handle *y = vorn_axis_open(w, "Mouse.axis[1]");
    EXPECT_EQ(vorn_axis_read(x), 0);
    EXPECT_EQ(vorn_axis_read(y), -2);  // its motion from before, never read yet
    EXPECT_EQ(vorn_axis_read(y), 0);
    vorn_axis_close(y);
    uint32_t code;
    EXPECT_EQ(vorn_key_from_name(w, &code, "mouse-middle"), 1);
    EXPECT_EQ(code, device("Mouse")->base + 2);
    vorn_axis_close(x);
}

// Empties the window's events and drops the codes. Motion waiting in SDL's queue reaches the mouse
// axes on the way, so tests call this before they read them.
static void take_events(window *w)
{
    uint32_t code;
    int pressed;
    while (vorn_event_next(w, &code, &pressed)) {
    }
}

// Other tests' windows may cover this one for a moment and hide the pointer from it, so the
// warp is tried again until the cursor reads it.
static int cursor_reads_warp(window *w, axis_handle *cx, axis_handle *cy, int x, int y)
{
    return test_wait_until([&] {
        SDL_WarpMouseInWindow(w->handle, x, y);
        // The display server reports a warp some time after the call, so it gets a moment before
        // the events are taken.
        SDL_Delay(10);
        take_events(w);
        return vorn_axis_read(cx) == x && vorn_axis_read(cy) == y;
    }, 0);
}

// Fills in both handles even when one fails to open, and returns 1 only if neither is null.
static int cursor_axes_open(window *w, axis_handle **cx, axis_handle **cy)
{
    *cx = vorn_axis_open(w, "cursor-x");
    *cy = vorn_axis_open(w, "cursor-y");
    return *cx && *cy;
}

TEST(vorn_input_window, mouse_motion_counts_once_and_the_cursor_reads_client_pixels)
{
    SKIP_WITHOUT_DISPLAY();
    window *w = vorn_gl_open("Qorvane", 300, 200, 24, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr);
    axis_handle *mx = vorn_axis_open(w, "mouse-x");
    ASSERT_NE(mx, nullptr);
    axis_handle *cx, *cy;
    ASSERT_TRUE(cursor_axes_open(w, &cx, &cy));
    EXPECT_TRUE(cursor_reads_warp(w, cx, cy, 10, 10));
    // A second target, so a position left over from the first cannot pass.
    EXPECT_TRUE(cursor_reads_warp(w, cx, cy, 60, 40));
    take_events(w);
    // The warps above moved the mouse too; this read throws that motion away, or the sum below
    // would exceed 30 + 20 = 50.
    vorn_axis_read(mx);
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(w->handle);
    e.motion.xrel = 30;
    SDL_PushEvent(&e);
    e.motion.xrel = 20;
    SDL_PushEvent(&e);
    take_events(w);
    EXPECT_EQ(vorn_axis_read(mx), 50);
    EXPECT_EQ(vorn_axis_read(mx), 0);
    vorn_axis_close(mx);
    vorn_axis_close(cx);
    vorn_axis_close(cy);
    vorn_gl_close(w);
    EXPECT_NE(test_log_text().find("Closing input devices\n"), std::string::npos);
}

// The button state stays 0 from SDL_zero for a press as well, so the press the test expects has to
// come from the event type.
static void push_pointer_event(window *w, uint32_t type, int x, int y)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = SDL_GetWindowID(w->handle);
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.windowID = SDL_GetWindowID(w->handle);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

// X delivers a move (a warp as well) and a click with their own positions, while SDL's global
// position may still hold an older one; the frame reads the cursor before it takes the click.
TEST(vorn_input_window, the_cursor_reads_the_position_of_the_last_pointer_event_not_yet_taken)
{
    SKIP_WITHOUT_DISPLAY();
    window *w = vorn_gl_open("Qorvane", 300, 200, 24, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr);
    axis_handle *cx, *cy;
    ASSERT_TRUE(cursor_axes_open(w, &cx, &cy));
    SDL_Delay(50);
    // Pointer events from the opening of the window would otherwise wait in front of the pushed
    // ones.
    take_events(w);
    struct {
        uint32_t type;
        int x, y;
    } cases[] = {{SDL_MOUSEMOTION, 120, 80}, {SDL_MOUSEBUTTONDOWN, 131, 92}, {SDL_MOUSEMOTION, 7, 150},
                 {SDL_MOUSEBUTTONUP, 9, 151}};
    for (const auto &c : cases) {
        push_pointer_event(w, c.type, c.x, c.y);
        // Nothing is taken between the cases, so the events pile up and the newest must win: after
        // the second push a move to 120, 80 still waits, but the cursor reads 131, 92.
        EXPECT_EQ(vorn_axis_read(cx), c.x) << c.type;
        EXPECT_EQ(vorn_axis_read(cy), c.y) << c.type;
    }
    uint32_t code;
    int pressed;
    // Reading the cursor must leave the clicks in place. The two moves give no code, so the press
    // and the release come out next to each other.
    ASSERT_EQ(vorn_event_next(w, &code, &pressed), 1);
    EXPECT_EQ(code, VORN_EVENT_MOUSE_LEFT);
    EXPECT_EQ(pressed, 1);
    ASSERT_EQ(vorn_event_next(w, &code, &pressed), 1);
    EXPECT_EQ(code, VORN_EVENT_MOUSE_LEFT);
    EXPECT_EQ(pressed, 0);
    vorn_axis_close(cx);
    vorn_axis_close(cy);
    vorn_gl_close(w);
}
