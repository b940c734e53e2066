// tests/editor/editor_game_fixture.h: the game started with "--editor" on a track, driven
// through its own event ring and a real pointer on the test's X server.
#pragma once
#include "editor/editor_controls.h"
#include "editor/editor_input.h"
#include "editor/editor_session.h"
#include "editor/editor_view.h"
#include "frontend/frame_loop.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/menu.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "gfx/menu_items.h"
#include "platform/vorn_events.h"
#include "platform/vorn_input.h"
#include "platform/vorn_window_record.h"
#include "terrain/terrain.h"
#include "track/track.h"
#include "tests/test_env.h"
#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct editor_game : testing::Test {
    static constexpr int WIDTH = 400, HEIGHT = 300;

    void start(const char *track)
    {
        test_use_game_data();
        cfg_video_mode.current = 1;  // windowed
        editor_install();
        editor_frame_install();
        editor_controls_defaults();
        std::string w = std::to_string(WIDTH), h = std::to_string(HEIGHT);
        const char *args[] = {"qorvane", "--editor", "--track", track, "--nosound",
                              "--width", w.c_str(), "--height", h.c_str(), "--lock-fps", "128"};
        ASSERT_EQ(game_start(11, const_cast<char **>(args)), -1);
        ASSERT_STREQ(current_track, track);
        ASSERT_NE(editor_terrain, nullptr);
        menu_screen = MENU_NONE;
        frames(2);
    }
    void TearDown() override
    {
        if (game_window)
            game_stop();
    }

    static void frames(int n)
    {
        for (int i = 0; i < n; i++)
            ASSERT_EQ(frame_once(&game_loop), 1);
    }
    static void push(uint32_t code, int pressed = 1) { vorn_event_push_now(game_window, code, pressed); }
    // A typed character, then one frame (one tick at 128 frames a second) to take it.
    static void type(uint32_t code)
    {
        push(code);
        frames(1);
    }
    static uint32_t click_code(void) { return (uint32_t)menu_nav_keys[MENU_NAV_CLICK]; }
    void enter_editor(void)
    {
        type(9);
        ASSERT_EQ(game_loop.view, VIEW_EDITOR);
    }

    // Moves the real pointer and waits until the game's cursor reads it.
    static void point_at(int x, int y)
    {
        int reached = test_wait_until(
            [&] {
                SDL_WarpMouseInWindow(game_window->handle, x, y);
                SDL_Delay(5);
                frames(1);
                return cursor_x == x && cursor_y == y;
            },
            0);
        if (!reached)
            FAIL() << "the pointer never reached " << x << "," << y;
    }
    // The window pixel of a world point in the editor view.
    static void world_to_screen(float x, float z, int *px, int *py)
    {
        float shown = editor_terrain->field_size / exp2f((float)editor_zoom.value);
        *px = (int)lroundf((x - editor_view_centre[0]) / shown * (float)screen_height) + screen_width / 2;
        *py = (int)lroundf((z - editor_view_centre[1]) / shown * (float)screen_height) + screen_height / 2;
    }
    static void point_at_world(float x, float z)
    {
        int px, py;
        world_to_screen(x, z, &px, &py);
        point_at(px, py);
    }
    // The middle of a control as the next frame draws it.
    static void point_at_rect(const ui_rect &r)
    {
        frames(1);
        ASSERT_GT(r.x1, r.x0) << "the control is not shown";
        point_at((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    }
    // A left press held for some ticks, then the release.
    static void left_stroke(int held_frames)
    {
        push(click_code(), 1);
        frames(held_frames);
        push(click_code(), 0);
        frames(1);
    }
    static void click_rect(const ui_rect &r)
    {
        point_at_rect(r);
        left_stroke(1);
    }
    static std::vector<float> heights(void)
    {
        const terrain *t = editor_terrain;
        return std::vector<float>(t->heights, t->heights + (size_t)t->side * t->side);
    }
    static std::vector<uint8_t> shading(void)
    {
        const terrain *t = editor_terrain;
        return std::vector<uint8_t>(t->shading, t->shading + (size_t)t->side * t->side * 3);
    }
};
