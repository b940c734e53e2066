// tests/platform/key_names_test.cpp: names to codes and back, aliases and interning.
#include "platform/vorn_events.h"
#include "platform/vorn_input.h"
#include "platform/vorn_key_names.h"
#include "platform/vorn_window_record.h"
#include "tests/platform/window_fixture.h"
#include "tests/test_env.h"
#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

// Checks the translation between key names and event codes in both directions, together with
// aliases, interned text and the names SDL supplies once video is up. Button lookups run against
// zeroed devices hung on a window, with stub operations in place of hardware; the enable stub
// counts its calls in a shared counter that the device test resets first. A failed lookup is
// folded to 0, so one table can hold hits and misses. Names of keyboard keys and window events
// need no window, so those tests pass null; device names do need one.
static int enable_calls;
// Counts before it compares, so it reports success from the first call after a reset.
static int fake_enable(input_device *) { return ++enable_calls > 0; }
static int fake_open(input_device *) { return 1; }
static void fake_nothing(input_device *) {}
static int fake_read(input_device *, int) { return 0; }
static const input_device_ops FAKE_OPS = {fake_enable, fake_open, fake_nothing, fake_read, fake_nothing, fixture_device_free};

// The device keeps the name pointer itself, so callers pass string literals. calloc leaves
// buttons_enabled at 0, which the lazy enabling check relies on. The base code is asked for before
// the device is added, and the tests compute the codes they expect from it.
static input_device *fake_device(window *w, const char *name, int buttons)
{
    input_device *d = (input_device *)calloc(1, sizeof(input_device));
    d->name = name;
    d->base = vorn_input_device_code(w, name);
    d->button_count = buttons;
    d->axis_count = 2;
    d->ops = &FAKE_OPS;
    vorn_input_add_device(w, d);
    return d;
}

// The odd start value exposes a lookup that reports success without storing a code: it would come
// back as 0xFFFFFFFF, not as the 0 that stands for a failure.
static uint32_t code_of(window *w, const char *name)
{
    uint32_t code = 0xFFFFFFFF;
    return vorn_key_from_name(w, &code, name) ? code : 0;
}

TEST(vorn_key_names, names_resolve_exactly_then_loosely_then_by_number)
{
    TEST_IN_OWN_PROCESS();  // what SDL and the window do the first time in a process
    // Loose matching ignores case and lets an underscore or tab stand for a space, but a trailing
    // space still makes a different name. A number is an offset from 0x1000: "0x1d" gives 0x101D,
    // and 0x1ff is the last one accepted.
    struct {
        const char *name;
        uint32_t code;
    } cases[] = {
        {"Left Ctrl", 0x101D}, {"left_ctrl", 0x101D}, {"LEFT CTRL", 0x101D}, {"Left\tCtrl", 0x101D},
        {"N", 0x1031},         {"M", 0x1032},         {"n", 0x1031},         {"Esc", 0x1001},
        {"Space", 0x1039},     {" ", 0x1039},         {"Keypad Enter", 0x111C}, {"keypad_.", 0x1053},
        {"Right Ctrl", 0x111D}, {"\\", 0x102B},       {"`", 0x1029},         {"0", 0x100B},
        {"Close", VORN_EVENT_CLOSE}, {"mouse left", VORN_EVENT_MOUSE_LEFT},
        {"0x1d", 0x101D},      {"0x1ff", 0x11FF},     {"0x200", 0},          {"Left Alt", 0},
        {"Left Ctrl ", 0},     {"", 0},               {"Nothing", 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(code_of(nullptr, c.name), c.code) << "'" << c.name << "'";
}

TEST(vorn_key_names, codes_name_keys_and_unnamed_keys_round_trip)
{
    TEST_IN_OWN_PROCESS();  // what SDL and the window do the first time in a process
    EXPECT_STREQ(vorn_key_to_name(nullptr, 0x1031), "N");
    EXPECT_STREQ(vorn_key_to_name(nullptr, 0x1032), "M");
    EXPECT_STREQ(vorn_key_to_name(nullptr, 0x1039), "Space");  // the first of its two names
    EXPECT_STREQ(vorn_key_to_name(nullptr, VORN_EVENT_MOUSE_RIGHT), "Mouse Right");
    // A key without a name is written as its offset from 0x1000, so 0x10F0 becomes "0xf0", which
    // the lookup by number turns back into the same code.
    const char *unnamed = vorn_key_to_name(nullptr, 0x10F0);
    EXPECT_STREQ(unnamed, "0xf0");
    EXPECT_EQ(code_of(nullptr, unnamed), 0x10F0u);
    EXPECT_STREQ(vorn_key_to_name(nullptr, 0x1038), "0x38");  // Alt has no built-in name
    // Codes outside the named ranges give null, not a number as text.
    EXPECT_EQ(vorn_key_to_name(nullptr, 'a'), nullptr);
    EXPECT_EQ(vorn_key_to_name(nullptr, 0x12345), nullptr);
    EXPECT_EQ(vorn_key_to_name(nullptr, 0x1031), vorn_key_to_name(nullptr, 0x1031));  // interned
}

TEST(vorn_key_names, device_buttons_resolve_within_the_device_and_name_their_whole_index)
{
    // The counter is static, so it has to be cleared before calls are counted.
    enable_calls = 0;
    window *w = bare_window();
    input_device *small = fake_device(w, "Joystick1", 4);
    input_device *big = fake_device(w, "Joystick2", 300);
    // Four buttons means indexes 0 to 3. The index is refused before the device is touched, so a
    // bad name must not enable it.
    EXPECT_EQ(code_of(w, "Joystick1 button 4"), 0u);
    EXPECT_EQ(enable_calls, 0);
    EXPECT_FALSE(small->buttons_enabled);
    // The first button name that resolves is what enables the device's buttons.
    EXPECT_EQ(code_of(w, "Joystick1 button 3"), small->base + 3);
    EXPECT_EQ(enable_calls, 1);
    EXPECT_TRUE(small->buttons_enabled);
    // The bracket form is a second spelling of the same index.
    EXPECT_EQ(code_of(w, "Joystick1.key[0]"), small->base);
    EXPECT_EQ(code_of(w, "Joystick1.key[-1]"), 0u);
    EXPECT_EQ(code_of(w, "Joystick3 button 0"), 0u);
    EXPECT_EQ(code_of(w, "joystick1 button 0"), 0u);  // device names compare exactly
    // A name resolves up to index 255 even though this device has 300 buttons; turning a code into
    // a name has no such cap.
    EXPECT_EQ(code_of(w, "Joystick2 button 255"), big->base + 255);
    EXPECT_EQ(code_of(w, "Joystick2 button 256"), 0u);
    EXPECT_STREQ(vorn_key_to_name(w, small->base + 3), "Joystick1 button 3");
    EXPECT_STREQ(vorn_key_to_name(w, big->base + 200), "Joystick2 button 200");
    // An index cut to eight bits would read 43 here.
    EXPECT_STREQ(vorn_key_to_name(w, big->base + 299), "Joystick2 button 299");
    // Shares no set bit with either base, so the code belongs to neither device.
    EXPECT_EQ(vorn_key_to_name(w, 0x7FFF0000 & ~(small->base | big->base)), nullptr);
    bare_window_free(w);
}

TEST(vorn_key_names, aliases_replace_a_name_once_and_refuse_a_second)
{
    EXPECT_EQ(vorn_input_add_alias("throttle", "Up"), 1);
    EXPECT_EQ(vorn_input_add_alias("brake", "throttle"), 1);
    EXPECT_EQ(vorn_input_add_alias("throttle", "Down"), 0);
    EXPECT_STREQ(vorn_input_find_alias("throttle"), "Up");
    const char *plain = "clutch";
    // Without an alias the caller's own pointer comes back, so this compares addresses, not text.
    EXPECT_EQ(vorn_input_find_alias(plain), plain);
    EXPECT_EQ(code_of(nullptr, "throttle"), 0x1148u);
    EXPECT_EQ(code_of(nullptr, "brake"), 0u);  // one step only
    std::string log = test_log_text();
    EXPECT_NE(log.find("Second alias for 'throttle' ('Down') ignored\n"), std::string::npos);
}

TEST(vorn_key_names, interning_keeps_one_copy_per_text)
{
    // Two arrays give equal text at different addresses, so equal results can only come from the
    // interning.
    char a[] = "Mouse axis 0", b[] = "Mouse axis 0";
    const char *x = vorn_input_intern(a), *y = vorn_input_intern(b);
    EXPECT_EQ(x, y);
    EXPECT_NE(x, a);
    a[0] = 'Z';
    EXPECT_STREQ(x, "Mouse axis 0");
    // Unsorted, with a repeat: "c" is asked for again after "x" and "a" have gone in, and must
    // still give its first pointer.
    const char *order[] = {"m", "c", "x", "a", "c"};
    const char *got[5];
    for (int i = 0; i < 5; i++)
        got[i] = vorn_input_intern(order[i]);
    EXPECT_EQ(got[1], got[4]);
    EXPECT_STREQ(got[3], "a");
    EXPECT_STREQ(got[2], "x");
}

TEST(vorn_key_names, layout_names_come_from_sdl_once_video_is_up)
{
    TEST_IN_OWN_PROCESS();  // what SDL and the window do the first time in a process
    SKIP_WITHOUT_DISPLAY();
    // Has to come before vorn_video_start, since afterwards the same code takes its name from SDL.
    EXPECT_STREQ(vorn_key_to_name(nullptr, 0x101C), "Enter");  // before video: built-in
    ASSERT_EQ(vorn_video_start(), 1);
    const char *enter = vorn_key_to_name(nullptr, 0x101C);
    EXPECT_STREQ(enter, SDL_GetKeyName(SDLK_RETURN));
    EXPECT_EQ(code_of(nullptr, enter), 0x101Cu);
    EXPECT_EQ(code_of(nullptr, "Enter"), 0x101Cu);  // the built-in name still resolves
    EXPECT_EQ(code_of(nullptr, "Left Ctrl"), 0x101Du);
    EXPECT_EQ(code_of(nullptr, "N"), 0x1031u);
}
