// tests/gfx/gl_fixture.h: a real window with an OpenGL context (Mesa under Xvfb), its
// extensions loaded, and pixel readback.
#pragma once
#include "gfx/gl_ext.h"
#include "platform/vorn_window.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

constexpr int GL_TEST_SIZE = 64;

// Opens the window (the test's process closes it on exit) and loads the extensions; null
// without a display.
inline window *gl_test_open(void)
{
    const char *display = getenv("DISPLAY");
    if (!display || !*display)
        return nullptr;
    window *w = vorn_gl_open("Qorvane", GL_TEST_SIZE, GL_TEST_SIZE, 32, 8, 24, 0, 0);
    if (!w)
        return nullptr;
    gl_extensions_init();
    glViewport(0, 0, GL_TEST_SIZE, GL_TEST_SIZE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    return w;
}

#define GL_TEST_WINDOW()                                                   \
    window *gl_window = gl_test_open();                                    \
    if (!gl_window)                                                        \
        GTEST_SKIP() << "needs a display with OpenGL (run under xvfb-run)"; \
    (void)gl_window

inline std::vector<int> gl_pixel(int x, int y)
{
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

// Channels within tolerance of the expected values (0..255).
inline ::testing::AssertionResult pixel_near(const std::vector<int> &got, const std::vector<int> &want, int tolerance)
{
    for (size_t i = 0; i < want.size(); i++)
        if (abs(got[i] - want[i]) > tolerance)
            return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(got) << ", want "
                                                 << ::testing::PrintToString(want);
    return ::testing::AssertionSuccess();
}
