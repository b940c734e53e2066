// tests/frontend/controls_test.cpp: keys and axes through the event ring into the nine channels,
// the channels into the bike, and the binding watch.
#include "frontend/controls.h"
#include "frontend/config_file.h"
#include "frontend/riding_aids.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "core/console.h"
#include "platform/vorn_events.h"
#include "platform/vorn_input.h"
#include "platform/vorn_key_names.h"
#include "tests/platform/window_fixture.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

// A pad whose axes read whatever the test puts in pad_axes.
static int pad_axes[4];
// Counts how often the pad was closed, which tells the tests whether some binding still holds the
// device open.
static int pad_closes;
static int pad_enable(input_device *) { return 1; }
static int pad_open(input_device *) { return 1; }
static void pad_close(input_device *) { pad_closes++; }
static int pad_read(input_device *, int index) { return pad_axes[index]; }
static void pad_nothing(input_device *) {}
// The entries are matched by position, so their order has to follow the fields of
// input_device_ops.
static const input_device_ops PAD_OPS = {pad_enable, pad_open, pad_close, pad_read, pad_nothing, fixture_device_free};

// A window with one four-axis pad and a private copy of the binding rows. Tests push key events or
// set pad_axes, call tick() and read the channels; controls_resolve has to come first, as it turns
// the bindings' names into key codes and axis handles.
struct controls : ::testing::Test {
    window *w = nullptr;
    control_binding rows[CONTROL_ROWS + 1];
    float channels[CONTROL_CHANNELS];
    void SetUp() override
    {
        memset(pad_axes, 0, sizeof pad_axes);  // the pad at rest, as an earlier test may not leave it
        pad_closes = 0;
        w = bare_window();
        input_device *d = (input_device *)calloc(1, sizeof(input_device));
        d->name = "Pad";
        d->base = vorn_input_device_code(w, "Pad");
        d->axis_count = 4;
        d->ops = &PAD_OPS;
        vorn_input_add_device(w, d);
        controls_copy_table(rows);
    }
    void TearDown() override
    {
        // The bindings' axes go before the window whose devices they read.
        controls_release();
        bare_window_free(w);
    }
    // Turns a key's name into its code; an unknown name fails the test but lets it run on with
    // code 0.
    uint32_t key(const char *name)
    {
        uint32_t code = 0;
        EXPECT_EQ(vorn_key_from_name(w, &code, name), 1) << name;
        return code;
    }
    void push(const char *name, int pressed) { vorn_event_push_now(w, key(name), pressed); }
    // One tick of the frame loop: zero the channels, route the ring's events, sum.
    void tick(void)
    {
        memset(channels, 0, sizeof channels);
        uint32_t code;
        int pressed;
        while (vorn_event_next(w, &code, &pressed)) {
            // The rows see an event before the watch does, so the press that teaches a new key
            // still reaches them under the old binding.
            controls_key_event(rows, code, pressed);
            controls_watch_event(w, code, pressed);
        }
        // Runs before the sum, so an axis learned in this tick is already bound when the channels
        // are added up.
        controls_watch_axes();
        controls_sum(rows, channels);
    }
};

TEST_F(controls, held_keys_count_every_tick_and_opposite_keys_cancel)
{
    controls_resolve(w, rows);
    push("left", 1);
    push("x", 1);
    tick();
    EXPECT_EQ(channels[CHANNEL_STEER], 1.0f);
    EXPECT_EQ(channels[CHANNEL_THROTTLE], 1.0f);
    tick();  // no new events: the keys are still held
    EXPECT_EQ(channels[CHANNEL_STEER], 1.0f);
    // "left" is still held, so +1 and -1 add up to 0.
    push("right", 1);
    tick();
    EXPECT_EQ(channels[CHANNEL_STEER], 0.0f);
    // "right" was never released, so letting go of "left" leaves -1 alone.
    push("left", 0);
    push("n", 1);
    push("down", 1);
    tick();
    EXPECT_EQ(channels[CHANNEL_STEER], -1.0f);
    EXPECT_EQ(channels[CHANNEL_LEAN], -1.0f);
    EXPECT_EQ(channels[CHANNEL_SHIFT], -1.0f);
    push("right ctrl", 1);
    push("x", 0);
    tick();
    EXPECT_EQ(channels[CHANNEL_DAB], 1.0f);
    EXPECT_EQ(channels[CHANNEL_THROTTLE], 0.0f);
}

TEST_F(controls, axes_map_their_two_positions_to_0_and_1)
{
    // The first number is the position that reads 0 and the second the one that reads 1, as
    // fractions of the full travel of 32768. The brake's span runs the negative way, so one axis
    // position can only work one of the two.
    config_parse_binding(&cfg_throttle_key, "(0.0625,0.9375)Pad axis 1");
    config_parse_binding(&cfg_front_brake_key, "(-0.0625,-0.9375)Pad axis 2");
    config_parse_binding(&cfg_rear_brake_key, "(0.5,0.5)Pad axis 3");  // a damaged span reads 0
    controls_resolve(w, rows);
    ASSERT_NE(cfg_throttle_key.axis_id, nullptr);
    // Example: 16384 is 0.5 of the travel, and (0.5 - 0.0625) / (0.9375 - 0.0625) = 0.5. 2048 is
    // exactly 0.0625 and reads 0, 30720 is exactly 0.9375 and reads 1, and values beyond either
    // end are held at 0 or 1.
    struct {
        int raw;
        float throttle, brake;
    } cases[] = {
        {0, 0, 0},        {2048, 0, 0},     {-2048, 0, 0},   {16384, 0.5f, 0},
        {-16384, 0, 0.5f}, {30720, 1, 0},   {-30720, 0, 1},  {-32767, 0, 1},
        {32767, 1, 0},
    };
    for (auto &c : cases) {
        // All three axes get the same value, so each row checks both directions and the damaged
        // span at once.
        pad_axes[1] = pad_axes[2] = pad_axes[3] = c.raw;
        tick();
        EXPECT_FLOAT_EQ(channels[CHANNEL_THROTTLE], c.throttle) << c.raw;
        EXPECT_FLOAT_EQ(channels[CHANNEL_FRONT_BRAKE], c.brake) << c.raw;
        EXPECT_EQ(channels[CHANNEL_REAR_BRAKE], 0.0f) << c.raw;
    }
    controls_release();
    EXPECT_EQ(cfg_throttle_key.axis_id, nullptr);
    EXPECT_EQ(pad_closes, 1);  // the last handle of the device closed it
}

TEST_F(controls, the_watch_learns_a_key_and_esc_cancels_it)
{
    controls_resolve(w, rows);
    // Setting the row starts the watch; it goes back to null once a key is learned or the watch is
    // cancelled.
    binding_watch_row = &cfg_throttle_key;
    push("esc", 1);
    tick();
    EXPECT_EQ(binding_watch_row, nullptr);
    EXPECT_STREQ(cfg_throttle_key.key_name, "x");

    binding_watch_row = &cfg_throttle_key;
    push("q", 0);  // releases do not count
    tick();
    EXPECT_EQ(binding_watch_row, &cfg_throttle_key);
    push("q", 1);
    tick();
    EXPECT_EQ(binding_watch_row, nullptr);
    EXPECT_STREQ(cfg_throttle_key.key_name, "Q");
    // The name is stored as "Q" while the test asks for "q": both must mean the same key.
    EXPECT_EQ((uint32_t)cfg_throttle_key.key_code, key("q"));
    // Pressed once more, because the press that taught the key was used up by the watch.
    push("q", 1);
    tick();
    EXPECT_EQ(channels[CHANNEL_THROTTLE], 1.0f);
}

TEST_F(controls, the_watch_takes_the_axis_moved_past_half_its_travel)
{
    // Runs in parallel with watched_axes: the name at the index of the moved axis becomes the
    // binding's axis name. The null ends the list.
    static const char *const names[] = {"Pad axis 0", "Pad axis 1", "Pad axis 2", nullptr};
    controls_resolve(w, rows);
    binding_watch_row = &cfg_front_brake_key;
    watched_axis_names = names;
    // Allocated on the heap because the watch takes the array over and sets watched_axes to null
    // once it has learned an axis.
    watched_axes = (axis_handle **)calloc(3, sizeof(axis_handle *));
    for (int i = 0; i < 3; i++)
        watched_axes[i] = vorn_axis_open(w, names[i]);
    pad_axes[0] = 16384;   // exactly half: not taken
    // Half the travel the other way is not enough either: an axis has to go beyond 16384 in size.
    pad_axes[1] = -16384;
    tick();
    EXPECT_EQ(binding_watch_row, &cfg_front_brake_key);
    pad_axes[1] = -20000;  // pushed the negative way
    // Two axes are past half now. Axis 1 is taken, which is both the earlier in the list and the
    // one moved farther.
    pad_axes[2] = 19000;
    tick();
    EXPECT_EQ(binding_watch_row, nullptr);
    EXPECT_EQ(watched_axes, nullptr);
    // A row is bound to a key or to an axis, so learning the axis drops the key's name.
    EXPECT_EQ(cfg_front_brake_key.key_name, nullptr);
    EXPECT_STREQ(cfg_front_brake_key.axis_name, "Pad axis 1");
    // The learned span takes the sign of the push: it starts at 1/16 of the travel and ends at
    // 15/16, here both negative.
    EXPECT_FLOAT_EQ(cfg_front_brake_key.axis_a, -0.0625f);
    EXPECT_FLOAT_EQ(cfg_front_brake_key.axis_b, -0.9375f);
    ASSERT_NE(cfg_front_brake_key.axis_id, nullptr);
    EXPECT_EQ(pad_closes, 0);  // the learned axis keeps the device open
    // 1/16 of the travel reads 0, 15/16 reads 1, the other way reads 0.
    struct {
        int raw;
        float brake;
    } cases[] = {{-2048, 0}, {-30720, 1}, {-32767, 1}, {16384, 0}, {-16384, 0.5f}};
    // Example: -16384 is -0.5 of the travel, and (-0.5 + 0.0625) / (-0.9375 + 0.0625) = 0.5. A
    // push the other way, 16384, lies before the start of the span and reads 0.
    for (auto &c : cases) {
        pad_axes[1] = c.raw;
        tick();
        EXPECT_FLOAT_EQ(channels[CHANNEL_FRONT_BRAKE], c.brake) << c.raw;
    }
}

// The bike's controls only: a zeroed record with the fields the setters touch.
static bike *control_bike(void)
{
    // Zeroed memory puts the bike in gear 0 with clutch and dab at 0, the state the tests below
    // count from. The caller frees it.
    bike *b = (bike *)calloc(1, sizeof(bike));
    b->info.gear_ratios[0] = b->info.gear_ratios[1] = 1.0f;
    return b;
}

TEST_F(controls, channels_reach_the_bike_with_reversed_steering_and_the_clutch_easing_in)
{
    bike *b = control_bike();
    float ch[CONTROL_CHANNELS] = {};
    ch[CHANNEL_STEER] = 1.0f;
    ch[CHANNEL_THROTTLE] = 0.75f;
    // The channel runs against the bike's value: 1 on the channel gives a clutch of 0.
    ch[CHANNEL_CLUTCH] = 1.0f;  // the clutch key held: out at once
    ch[CHANNEL_SHIFT] = 1.0f;
    controls_apply_to_bike(ch, b);
    EXPECT_EQ(b->steer, -1.0f);  // "Reversed Steering" is on by default
    EXPECT_EQ(b->throttle, 0.75f);
    EXPECT_EQ(b->clutch, 0.0f);
    EXPECT_EQ(b->gear, 1);
    // The same channels a second time: a held shift key must not go up another gear.
    controls_apply_to_bike(ch, b);
    EXPECT_EQ(b->gear, 1);  // one shift per change of the shift channel
    ch[CHANNEL_CLUTCH] = 0.0f;
    ch[CHANNEL_SHIFT] = 0.0f;
    int ticks = 0;
    // With the key released the clutch rises a little on each call, by 1/32 on average, so it
    // takes 32 calls from 0 to 1. The limit of 100 ends the loop if it never gets there.
    while (b->clutch < 1.0f && ticks < 100) {
        controls_apply_to_bike(ch, b);
        ticks++;
    }
    EXPECT_EQ(ticks, 32);
    cfg_reverse_steering.current = 0;
    controls_apply_to_bike(ch, b);
    EXPECT_EQ(b->steer, 1.0f);
    // 7/8 of the channel already brings the clutch down to 0, and in a single call, though it
    // stood at 1 before.
    ch[CHANNEL_CLUTCH] = 7.0f / 8.0f;
    controls_apply_to_bike(ch, b);
    EXPECT_EQ(b->clutch, 0.0f);
    free(b);
}

TEST_F(controls, sticky_dab_keeps_sitting_until_the_next_press)
{
    bike *b = control_bike();
    float ch[CONTROL_CHANNELS] = {};
    cfg_sticky_dab.current = 1;
    // Only a change from 0 to 1 switches the dab. The press at index 1 turns it on, holding it at
    // 2 changes nothing, the releases at 3 and 4 leave it on, and the press at 5 turns it off.
    float pattern[] = {0, 1, 1, 0, 0, 1, 0, 0};
    float expect[] = {0, 1, 1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 8; i++) {
        ch[CHANNEL_DAB] = pattern[i];
        controls_apply_to_bike(ch, b);
        EXPECT_EQ(b->dab, expect[i]) << i;
    }
    cfg_sticky_dab.current = 0;
    // Without the option the channel's value goes straight through, so a partly moved axis gives a
    // partial dab.
    ch[CHANNEL_DAB] = 0.25f;
    controls_apply_to_bike(ch, b);
    EXPECT_EQ(b->dab, 0.25f);
    free(b);
}

TEST_F(controls, a_key_name_no_key_has_returns_to_its_default_and_an_unknown_axis_binds_nothing)
{
    // The escape character at the end is part of the unknown name; the console report shows it as
    // "?".
    config_parse_binding(&cfg_clutch_key, "no such key\x1b");
    // Unlike the key, a missing axis gets no default: its handle stays null and its channel reads
    // 0.
    config_parse_binding(&cfg_lean_forward_key, "(0,1)Wheel axis 9");
    controls_resolve(w, rows);
    EXPECT_STREQ(cfg_clutch_key.key_name, "z");  // what the configuration file gets back
    EXPECT_NE(cfg_clutch_key.key_code, 0);
    EXPECT_EQ(cfg_lean_forward_key.axis_id, nullptr);
    // Searches all the console lines, since other output may follow the reports. A line counts
    // once at most, so a repeated report would raise the sum above 2.
    int reported = 0;
    for (int i = 0; i < CONSOLE_LINES; i++)
        reported += strstr(console_lines[i], "No key named 'no such key?' for Clutch, back to 'z'") != nullptr ||
                    strstr(console_lines[i], "No axis named 'Wheel axis 9' for Lean Forward") != nullptr;
    EXPECT_EQ(reported, 2);
    // The restored default has to work as well as show its name, so "z" must drive the clutch
    // channel in the same run.
    push("z", 1);
    tick();
    EXPECT_EQ(channels[CHANNEL_CLUTCH], 1.0f);
    EXPECT_EQ(channels[CHANNEL_LEAN], 0.0f);
}
