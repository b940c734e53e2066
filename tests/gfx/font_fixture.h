// tests/gfx/font_fixture.h: font images drawn in the test (opaque RGB PNG pictures, marker
// colour at the top-left) and a projection of one window pixel per unit.
#pragma once
#include <GL/gl.h>
#include <string>
#include <vector>
#include "gfx/font.h"
#include "gfx/png_file.h"
#include "tests/test_env.h"

constexpr unsigned char FONT_MARKER[3] = {255, 0, 255};

struct font_picture {
    int width, height;
    std::vector<unsigned char> rgb;  // rows top first

    font_picture(int w, int h) : width(w), height(h), rgb((size_t)w * h * 3, 0) {}
    void set(int x, int y, const unsigned char c[3])
    {
        for (int i = 0; i < 3; i++)
            rgb[((size_t)y * width + x) * 3 + i] = c[i];
    }
    void marker(int x, int y) { set(x, y, FONT_MARKER); }
    void fill(int x0, int y0, int x1, int y1, const unsigned char c[3])
    {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                set(x, y, c);
    }
    // Written through the game's writer, which takes its rows bottom-up.
    std::string write(const char *name) const
    {
        std::vector<unsigned char> flipped(rgb.size());
        size_t row = (size_t)width * 3;
        for (int y = 0; y < height; y++)
            std::copy(rgb.begin() + y * row, rgb.begin() + (y + 1) * row, flipped.begin() + (height - 1 - y) * row);
        std::string path = test_path(name);
        png_write_rgb(path.c_str(), flipped.data(), width, height);
        return path;
    }
};

// font_main (through font_load_all) from a 32 x 16 picture: "!" a solid white 16 x 16 cell
// (advance 1), '"' a solid 8 x 16 one (advance 0.5); the rest of "!".."~" wraps around onto
// these two, and characters outside that list (DEL) have no cell. No number fonts.
inline void font_test_load_two_cells(void)
{
    static const unsigned char WHITE[3] = {255, 255, 255};
    font_picture p(32, 16);
    p.fill(0, 0, 24, 16, WHITE);
    p.marker(0, 0);
    p.marker(16, 0);
    p.marker(24, 0);
    p.write("home/font.png");
    test_write_file(test_path("home/numbers.png"), "not a picture");
    font_load_all();
}

// Window pixels as units, origin at the bottom-left, for a GL_TEST_SIZE window, cleared to grey.
inline void pixel_projection(int size, float grey = 0)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, size, 0, size, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(grey, grey, grey, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}
