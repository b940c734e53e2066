// tests/gfx/font_fixture.h: font images drawn in the test (opaque RGB PNG pictures, marker
// colour at the top-left) and a projection of one window pixel per unit.
#pragma once
#include <GL/gl.h>
#include <string>
#include <vector>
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

// Window pixels as units, origin at the bottom-left, for a GL_TEST_SIZE window.
inline void pixel_projection(int size)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, size, 0, size, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}
