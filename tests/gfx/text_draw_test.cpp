// tests/gfx/text_draw_test.cpp: text quads land where text_width says, shadows and placing,
// under Xvfb with read-back.
#include <gtest/gtest.h>
#include "gfx/font.h"
#include "tests/gfx/font_fixture.h"
#include "tests/gfx/gl_fixture.h"
#include "tests/test_env.h"

static int lit(int x, int y)
{
    return gl_pixel(x, y)[0] > 200;
}

TEST(text_draw, nothing_is_drawn_before_the_fonts_are_loaded)
{
    TEST_IN_OWN_PROCESS();  // the fonts load once per process
    GL_TEST_WINDOW();
    pixel_projection(GL_TEST_SIZE);
    glScalef(16, 16, 1);
    text_draw_white("!!!!");
    EXPECT_FALSE(lit(8, 8));
}

TEST(text_draw, quads_cover_the_measured_width_one_unit_high)
{
    GL_TEST_WINDOW();
    font_test_load_two_cells();
    ASSERT_NE(font_main.texture, 0);
    EXPECT_EQ(font_numbers.pixels, nullptr);  // an unreadable image leaves its font cleared
    EXPECT_FLOAT_EQ(text_width("!\x7f\"!"), 1 + 2.0f / 3.0f + 0.5f + 1);
    EXPECT_FLOAT_EQ(text_width("#$%"), 2.5f);  // "#" takes the first cell again

    pixel_projection(GL_TEST_SIZE);
    glTranslatef(4, 16, 0);
    glScalef(16, 16, 1);
    text_draw_white("!\x7f!");  // "!" over x 4..20, a blank 2/3 wide, "!" over 30.67..46.67
    EXPECT_TRUE(lit(6, 20));
    EXPECT_TRUE(lit(19, 20));
    EXPECT_FALSE(lit(25, 20));  // the character without a cell shows as a blank
    EXPECT_TRUE(lit(32, 20));
    EXPECT_TRUE(lit(45, 20));
    EXPECT_FALSE(lit(48, 20));
    EXPECT_FALSE(lit(10, 14));   // the line runs from y to y + 1 only
    EXPECT_FALSE(lit(10, 33));
    EXPECT_TRUE(lit(10, 30));

    // A second line starts again at x 0, one unit lower.
    pixel_projection(GL_TEST_SIZE);
    glTranslatef(0, 32, 0);
    glScalef(16, 16, 1);
    text_draw(1, 1, 1, 1, "\"\"\"\n!");
    EXPECT_TRUE(lit(20, 40));
    EXPECT_FALSE(lit(26, 40));
    EXPECT_TRUE(lit(4, 20));
    EXPECT_FALSE(lit(20, 20));
}

TEST(text_draw, placed_variants_and_the_shadow)
{
    GL_TEST_WINDOW();
    font_test_load_two_cells();
    // Right-aligned: the text ends at x_right = 3 units (48 pixels).
    pixel_projection(GL_TEST_SIZE);
    glScalef(16, 16, 1);
    text_draw_right_shadowed(1, 1, 1, 1, 3, "!\"");
    EXPECT_FALSE(lit(22, 8));
    EXPECT_TRUE(lit(26, 8));
    EXPECT_TRUE(lit(46, 8));
    EXPECT_FALSE(lit(50, 8));

    // Centred between 0 and 4 units: 1.5 units wide, so from 1.25 to 2.75 (20..44 pixels).
    pixel_projection(GL_TEST_SIZE);
    glScalef(16, 16, 1);
    text_draw_centred(1, 1, 1, 1, 0, 4, "\"!");
    EXPECT_FALSE(lit(18, 8));
    EXPECT_TRUE(lit(22, 8));
    EXPECT_TRUE(lit(42, 8));
    EXPECT_FALSE(lit(46, 8));

    // The shadow: black at half alpha, 1/16 unit right and down; the caller's matrix is kept.
    pixel_projection(GL_TEST_SIZE, 0.5f);
    glTranslatef(16, 16, 0);
    glScalef(32, 32, 1);
    text_draw_white_shadowed("!");  // 32 pixels per unit: the shadow is 2 pixels off
    EXPECT_TRUE(pixel_near(gl_pixel(30, 15), {64, 64, 64}, 3));   // shadow only, below the text
    EXPECT_TRUE(pixel_near(gl_pixel(49, 30), {64, 64, 64}, 3));   // right of it
    EXPECT_TRUE(pixel_near(gl_pixel(30, 30), {255, 255, 255}, 3));
    EXPECT_TRUE(pixel_near(gl_pixel(30, 12), {128, 128, 128}, 3));
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 16);
    EXPECT_FLOAT_EQ(m[0], 32);
}
