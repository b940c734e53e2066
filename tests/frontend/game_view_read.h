// tests/frontend/game_view_read.h: the frame of the game loop's current view, drawn as the
// loop draws it and read back before the swap.
#pragma once
#include "frontend/frame_loop.h"
#include "frontend/frame_loop.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/scene.h"
#include "gfx/gl_ext.h"
#include "platform/vorn_window.h"
#include <cstring>
#include <vector>

// Top row first; raw keeps the bottom-up rows. Empty when the window gives no frame.
inline std::vector<unsigned char> game_view_read(int *w, int *h, std::vector<unsigned char> *raw, int with_menu = 0)
{
    frame_info *f = vorn_gl_begin_frame(game_window);
    if (!f)
        return {};
    screen_width = *w = f->width;
    screen_height = *h = f->height;
    scene_set_projection((float)*w, (float)*h);
    frame_view_draw(&game_loop);
    if (with_menu)
        menu_draw();
    std::vector<unsigned char> rows((size_t)*w * *h * 3), flipped(rows.size());
    glReadPixels(0, 0, *w, *h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    vorn_gl_end_frame(game_window);
    *raw = rows;
    for (int y = 0; y < *h; y++)
        memcpy(&flipped[(size_t)y * *w * 3], &rows[(size_t)(*h - 1 - y) * *w * 3], (size_t)*w * 3);
    return flipped;
}

// The scene from a camera, raw rows (bottom first), read after the last of frames frames (the
// ground texture rings fill in one tile a frame); empty when the window gives no frame.
inline std::vector<unsigned char> scene_view_read(const float position[3], const float orientation[9], int w, int h,
                                                  int frames = 1)
{
    std::vector<unsigned char> px((size_t)w * h * 3);
    for (int i = 0; i < frames; i++) {
        frame_info *f = vorn_gl_begin_frame(game_window);
        if (!f)
            return {};
        screen_width = w;
        screen_height = h;
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene_draw(position, orientation, -1);
        if (i == frames - 1)
            glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        vorn_gl_end_frame(game_window);
    }
    return px;
}
