// tests/frontend/menus_setup_test.cpp: the setup pages change their settings, hand them to the
// local rider's bike only, and start the binding watch.
#include "../race/race_world.h"
#include "core/helpers.h"
#include "menu_fixture.h"
#include "frontend/controls.h"
#include "frontend/menus_race.h"
#include "frontend/menus_setup.h"
#include "frontend/riding_aids.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "bike/bike.h"
#include "bike/roost_emit.h"
#include "platform/vorn_input.h"
#include "platform/vorn_key_names.h"
#include "platform/vorn_window_record.h"
#include <SDL2/SDL.h>
#include <cmath>

// Drives the setup pages by fed keys and clicks, then checks the global settings records, the
// local bike's fields, the binding watch and the queued display requests. The fixture puts one
// bike in slot 0 under local control and leaves the other slots empty and marked as robots, so a
// test can tell whether a setting reached a bike. A test opens a page and highlights an item
// through at(), feeds keys, and reads the results. Settings, watch and window are globals that
// outlive a test, so tests end a watch they started and put back a step, flag or window they
// replaced.
struct setup_menus : race_world {
    bike *b = nullptr;
    void SetUp() override
    {
        race_world::SetUp();
        // A skip raised in the base set-up returns from that function alone, so it has to be
        // tested here before the world is used.
        if (IsSkipped())
            return;
        menu_test_bind();
        settings_build_skins();
        b = ride_bike();
        for (int i = 0; i < MAX_RIDERS; i++) {
            bike_slots[i] = nullptr;
            slot_control[i] = CONTROL_ROBOT;
        }
        bike_slots[0] = b;
        slot_control[0] = CONTROL_LOCAL;
        viewed_slot = 0;
    }
    // Opens the page with the highlight on the item.
    void at(int page, int item)
    {
        menu_open(page);
        // Set after the page is opened, so the next key acts on this item whatever highlight the
        // opening left.
        menu_item = item;
    }
};

TEST_F(setup_menus, stability_applies_the_presets_at_every_integer_change_only)
{
    at(MENU_BIKE_SETUP, 10);
    cfg_stability.value = 50;
    // Applying 51 directly records the levelling its preset gives. The slider then goes from 50 to
    // 51 by key and must arrive at the same number.
    config_apply_stability(51);
    double level_51 = cfg_leveling.value;
    cfg_leveling.value = 7;  // hand-set: the presets overwrite it
    keys({RIGHT});
    EXPECT_EQ(cfg_stability.value, 51);
    EXPECT_EQ(cfg_leveling.value, level_51);
    EXPECT_FLOAT_EQ(b->leveling, (float)level_51);

    // A value inside the same integer applies nothing, even after a hand-set aid.
    cfg_leveling.value = 7;
    // With a quarter step one press gives 51.25, which still rounds to 51, so the hand-set 7 must
    // survive.
    cfg_stability.step = 0.25;
    keys({RIGHT});
    EXPECT_EQ(cfg_leveling.value, 7);
    keys({RIGHT, RIGHT});  // 51.75: rounds to 52
    EXPECT_NE(cfg_leveling.value, 7);
    // The record is global, so the whole step is put back for the presses that follow.
    cfg_stability.step = 1;

    // The asterisk opens the stability page and leaves the value.
    at(MENU_BIKE_SETUP, 10);
    double before = cfg_stability.value;
    keys({'*'});
    EXPECT_EQ(menu_screen, MENU_STABILITY);
    EXPECT_EQ(cfg_stability.value, before);
}

TEST_F(setup_menus, bike_settings_reach_the_local_bike_and_not_a_robots)
{
    at(MENU_BIKE_SETUP, 12);  // "Braking Torque (Front)"
    cfg_brake_torque.value = 200;
    keys({RIGHT});
    EXPECT_EQ(cfg_brake_torque.value, 210);
    EXPECT_FLOAT_EQ(b->front_brake_torque, 210);

    at(MENU_STABILITY, 3);  // "Roll Limit Angle" in radians on the bike
    cfg_roll_limit_angle.value = 90;
    keys({RIGHT});
    // The page holds degrees and the bike radians: 90 goes up to 91, which is about 1.588 on the
    // bike.
    EXPECT_NEAR(b->roll_limit_angle, 91 * PI_DOUBLE / 180, 1e-5);

    // The bike stays in slot 0 and just its control changes. The setting still moves from 210 to
    // 220, while the bike keeps the 210 it was given as the local rider's.
    slot_control[0] = CONTROL_ROBOT;
    at(MENU_BIKE_SETUP, 12);
    keys({RIGHT});
    EXPECT_EQ(cfg_brake_torque.value, 220);
    EXPECT_FLOAT_EQ(b->front_brake_torque, 210);
    at(MENU_SUSPENSION, 16);
    double mass = cfg_rider_mass_distribution.value;
    keys({LEFT});
    EXPECT_NE(cfg_rider_mass_distribution.value, mass);
}

TEST_F(setup_menus, choices_set_the_bikes_aids_and_a_server_can_forbid_arcade)
{
    cfg_arcade.current = 0;
    at(MENU_BIKE_SETUP, 15);
    keys({RIGHT});
    EXPECT_EQ(cfg_arcade.current, 1);
    EXPECT_TRUE(b->aid_flags & AID_ARCADE);
    // Back to 0, so that the next RIGHT is a real change made under the server's ban.
    keys({LEFT});
    net_no_arcade = 1;
    keys({RIGHT});
    // The ban withholds the flag from the bike but leaves the player's choice in the setting.
    EXPECT_EQ(cfg_arcade.current, 1);
    EXPECT_FALSE(b->aid_flags & AID_ARCADE);
    net_no_arcade = 0;

    // "Front Only" brakes wheelies without cutting the drive.
    cfg_stop_wheelies.current = 1;
    at(MENU_BIKE_SETUP, 18);
    keys({RIGHT});
    EXPECT_EQ(cfg_stop_wheelies.current, 2);
    // Masking with both flags and comparing with one proves two things: the brake bit is set and
    // the drive bit is clear.
    EXPECT_EQ(b->aid_flags & (AID_STOP_WHEELIES_DRIVE | AID_STOP_WHEELIES_BRAKE), AID_STOP_WHEELIES_BRAKE);
}

TEST_F(setup_menus, another_bike_resets_its_graphics_and_appearance_opens_the_chooser)
{
    cfg_bike.current = 0;
    // Starts at the last skin so that the reset to 0 shows when the bike changes.
    cfg_bike_texture.current = cfg_bike_texture.count - 1;
    net_info_changed = 0;
    at(MENU_BIKE_SETUP, 3);
    keys({RIGHT});
    EXPECT_EQ(cfg_bike.current, 1);
    EXPECT_EQ(cfg_bike_texture.current, 0);
    EXPECT_EQ(net_info_changed, 1);

    at(MENU_BIKE_SETUP, 8);
    keys({ENTER});
    EXPECT_EQ(menu_screen, MENU_CHOOSER);
    EXPECT_EQ(chooser_list, &cfg_bike_texture);
    EXPECT_STREQ(chooser_title, "Choose Bike Graphics");
    EXPECT_EQ(chooser_return_screen, MENU_BIKE_SETUP);
}

TEST_F(setup_menus, a_control_row_starts_the_watch_on_enter_but_not_on_space)
{
    at(MENU_CONTROLS, 1);
    keys({' '});
    EXPECT_EQ(binding_watch_row, nullptr);
    keys({ENTER});
    EXPECT_EQ(binding_watch_row, &cfg_throttle_key);
    controls_watch_end();
    EXPECT_EQ(binding_watch_row, nullptr);
    at(MENU_CONTROLS, 19);
    keys({KEYPAD_ENTER});
    EXPECT_EQ(binding_watch_row, &cfg_console_key);  // "Chat"
    controls_watch_end();
}

TEST_F(setup_menus, a_row_is_rebound_through_the_watch_to_the_next_key_which_clears_its_axis)
{
    window *w = (window *)calloc(1, sizeof(window));
    uint32_t q = 0;
    ASSERT_EQ(vorn_key_from_name(w, &q, "q"), 1);
    // The row starts with an axis and no key, so the capture has to both fill in one and clear the
    // other.
    cfg_lean_forward_key.key_name = nullptr;
    cfg_lean_forward_key.axis_name = "Pad axis 1";
    at(MENU_CONTROLS, 11);  // "Lean Forward"
    keys({ENTER});
    ASSERT_EQ(binding_watch_row, &cfg_lean_forward_key);
    // The event is consumed, which the 1 reports, and it ends the watch without a call to
    // controls_watch_end.
    EXPECT_EQ(controls_watch_event(w, q, 1), 1);
    EXPECT_EQ(binding_watch_row, nullptr);
    EXPECT_STREQ(cfg_lean_forward_key.key_name, "Q");
    EXPECT_EQ(cfg_lean_forward_key.axis_name, nullptr);
    free(w);
}

TEST_F(setup_menus, graphics_rows_set_their_records_and_roost_density_at_once)
{
    at(MENU_GRAPHICS, 11);
    cfg_roost_density.value = 500;
    keys({RIGHT});
    EXPECT_EQ(cfg_roost_density.value, 510);
    EXPECT_EQ(roost_frequency, 510);
    at(MENU_GRAPHICS, 15);
    cfg_fov.value = 60;
    keys({LEFT});
    EXPECT_EQ(cfg_fov.value, 59);
    at(MENU_GRAPHICS, 0);
    keys({ENTER});
    EXPECT_EQ(menu_screen, MENU_MAIN);
}

TEST_F(setup_menus, every_item_of_every_page_is_drawn_where_the_mouse_can_point_at_it)
{
    const int pages[] = {MENU_BIKE_SETUP, MENU_SUSPENSION, MENU_STABILITY, MENU_CONTROLS, MENU_GRAPHICS};
    for (int page : pages) {
        at(page, 0);
        menu_draw();
        const ui_rect *const *rects = menu_hover_lists[page];
        ASSERT_NE(rects, nullptr);
        int n = 0;
        // The list ends at a null pointer, so n is also the number of items.
        for (; rects[n]; n++) {
            EXPECT_LT(rects[n]->x0, rects[n]->x1) << page << " item " << n;
            EXPECT_GE(rects[n]->x0, 0) << page << " item " << n;
            EXPECT_LE(rects[n]->x1, screen_width + 1) << page << " item " << n;
        }
        EXPECT_GT(n, 1) << page;
    }

    // A click on the "Rear Brake" row starts its capture, which the row then shows.
    at(MENU_CONTROLS, 3);
    menu_draw();
    mouse_at(&cfg_rear_brake_key.rect, 2, 2);
    keys({CLICK});
    EXPECT_EQ(binding_watch_row, &cfg_rear_brake_key);
    controls_watch_end();
}

TEST_F(setup_menus, no_two_items_of_a_page_overlap_and_the_bike_column_starts_beside_the_third_button)
{
    const int pages[] = {MENU_BIKE_SETUP, MENU_SUSPENSION, MENU_STABILITY, MENU_CONTROLS, MENU_GRAPHICS};
    for (int page : pages) {
        at(page, 0);
        menu_draw();
        const ui_rect *const *rects = menu_hover_lists[page];
        for (int i = 0; rects[i]; i++)
            for (int j = i + 1; rects[j]; j++) {
                const ui_rect *one = rects[i], *two = rects[j];
                // Two rectangles are apart if one lies wholly to one side of the other. Touching
                // edges count as apart: an x1 of 100 beside an x0 of 100 passes.
                int apart = one->x1 <= two->x0 || two->x1 <= one->x0 || one->y1 <= two->y0 || two->y1 <= one->y0;
                EXPECT_TRUE(apart) << "page " << page << " items " << i << " and " << j;
            }
    }
    at(MENU_BIKE_SETUP, 0);
    menu_draw();
    float unit = (float)screen_height / 32;  // the page is 32 units high
    const ui_rect *third_button = menu_hover_lists[MENU_BIKE_SETUP][2];
    EXPECT_EQ(menu_hover_lists[MENU_BIKE_SETUP][3], &cfg_bike.rect);
    // For a screen 768 high a unit is 24 pixels, so the bike row must start 21 pixels from the
    // third button, give or take 1.5 for rounding.
    EXPECT_NEAR(third_button->y0 - cfg_bike.rect.y0, 0.875f * unit, 1.5f);
}

// The display request the switch button leaves in the SDL queue: code and packed size.
static int requested_mode(int *size)
{
    SDL_Event e;
    uint32_t type = vorn_window_message_event();
    int code = 0;
    // Takes every queued request of this type off the queue and keeps the last. With none queued
    // it returns 0 and leaves size untouched.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, type, type) == 1) {
        code = e.user.code;
        *size = (int)(intptr_t)e.user.data2;
    }
    return code;
}

TEST_F(setup_menus, switching_the_mode_requests_the_window_size_or_the_entrys_fullscreen_size)
{
    window *saved = game_window;
    game_window = (window *)calloc(1, sizeof(window));
    // Static because video_mode_sizes still points here after the test returns.
    static int sizes[2][2] = {{0, 0}, {0, 0}};
    video_mode_sizes = sizes;
    cfg_xres = 800;
    cfg_yres = 600;
    int size = -1;
    // Empties the queue first, so a request left from earlier can't pass for one made below.
    requested_mode(&size);
    struct {
        // The size packs width into the high 16 bits and height into the low ones: 800 by 600
        // becomes 52429400. Entry 0 takes its size from the table above, hence 0.
        int entry, code, size;
    } cases[] = {{1, VORN_WM_WINDOWED, 800 << 16 | 600}, {0, VORN_WM_FULLSCREEN, 0}};
    for (auto &c : cases) {
        cfg_video_mode.current = c.entry;
        at(MENU_GRAPHICS, 2);
        keys({ENTER});
        EXPECT_EQ(requested_mode(&size), c.code) << c.entry;
        EXPECT_EQ(size, c.size) << c.entry;
        EXPECT_EQ(video_mode_opened, c.entry);
    }
    free(game_window);
    game_window = saved;
}

// A pad with a pedal resting fully down on axis 1.
static int pad_axes[3] = {0, 32767, -200};
static int pad_ok(input_device *) { return 1; }
static void pad_close(input_device *) {}
// The index must be 0 to 2, as nothing checks it against the array.
static int pad_read(input_device *, int index) { return pad_axes[index]; }
static void pad_nothing(input_device *) {}
static const input_device_ops PAD_OPS = {pad_ok, pad_ok, pad_close, pad_read, pad_nothing, pad_nothing};

TEST_F(setup_menus, the_capture_opens_every_centred_axis_and_leaves_out_a_pedal_held_down)
{
    window *saved = game_window;
    window *w = (window *)calloc(1, sizeof(window));
    // The zeroed window has no element size, so the list being built is told here that it holds
    // string pointers.
    w->axis_names_building.elem_size = sizeof(const char *);
    input_device *d = (input_device *)calloc(1, sizeof(input_device));
    *d = input_device{nullptr, nullptr, "Pad", vorn_input_device_code(w, "Pad"), 0, 0, 0, 3, &PAD_OPS};
    vorn_input_add_device(w, d);
    static const char *names[] = {"Pad axis 0", "Pad axis 1", "Pad axis 2", nullptr};
    w->axis_names = names;
    game_window = w;
    // The resting values decide the outcome: 0 and -200 count as centred, while 32767 is full
    // travel and is left out.
    menu_watch_axes(&cfg_throttle_key);
    EXPECT_EQ(binding_watch_row, &cfg_throttle_key);
    ASSERT_NE(watched_axis_names, nullptr);
    int n = 0;
    while (watched_axis_names[n])
        n++;
    // The pedal keeps its place in the name list, so names and axes share an index and the entry
    // for axis 1 is simply null.
    ASSERT_EQ(n, 3);
    EXPECT_NE(watched_axes[0], nullptr);
    EXPECT_EQ(watched_axes[1], nullptr);
    EXPECT_NE(watched_axes[2], nullptr);
    // The watch ends while the window and its device still exist; both are taken down below.
    controls_watch_end();
    EXPECT_EQ(binding_watch_row, nullptr);
    game_window = saved;
    w->axis_names = nullptr;  // the test's own static list
    vorn_input_close_devices(w);
    free(d);
    free(w);
}
