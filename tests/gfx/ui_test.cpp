// tests/gfx/ui_test.cpp: the overlay frames, strict rectangles, boxes that grow to their text,
// and widgets answering the mouse where they were drawn.
#include <gtest/gtest.h>
#include "gfx/view_state.h"
#include "gfx/font.h"
#include "gfx/menu_items.h"
#include "gfx/ui.h"
#include "tests/gfx/font_fixture.h"
#include "tests/gfx/gl_fixture.h"

static void set_view(float hw, float hh, int width, int height)
{
    view_half_width = hw;
    view_half_height = hh;
    screen_width = width;
    screen_height = height;
}

static void model_view_origin(float out[3])
{
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    out[0] = m[12];
    out[1] = m[13];
    out[2] = m[14];
}

TEST(ui_begin, the_menu_frame_keeps_a_centred_4_by_3_area)
{
    GL_TEST_WINDOW();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    float pen[2], scale[2], origin[3];

    // Exactly 4:3: the narrow branch, which the wide one would match.
    set_view(1, 0.75f, 640, 480);
    ui_begin(20, 1, -2, pen, scale);
    model_view_origin(origin);
    EXPECT_NEAR(origin[0], -1 + 0.075f, 1e-6);
    EXPECT_NEAR(origin[1], 0.75f - 0.15f, 1e-6);
    EXPECT_FLOAT_EQ(origin[2], -1);
    EXPECT_FLOAT_EQ(pen[0], 1);
    EXPECT_FLOAT_EQ(pen[1], -2);
    EXPECT_FLOAT_EQ(scale[0], 24);
    EXPECT_FLOAT_EQ(scale[1], -24);
    ui_end();

    // Twice as wide: the area is 640 pixels centred in 1280, so the pen starts 320 / 24 units in.
    set_view(2, 0.75f, 1280, 480);
    ui_begin(20, 1, -2, pen, scale);
    model_view_origin(origin);
    EXPECT_NEAR(origin[0], -1 + 0.075f, 1e-6);
    EXPECT_NEAR(pen[0], 1 + 320.0f / 24, 1e-5);
    EXPECT_FLOAT_EQ(pen[1], -2);
    EXPECT_FLOAT_EQ(scale[0], 24);
    ui_end();

    // Taller than 4:3: full width, the pen moved down by the band above the area.
    set_view(1, 1, 640, 640);
    ui_begin(20, 0, 0, pen, scale);
    EXPECT_NEAR(pen[1], -0.25f * (20 * 4.0f / 3) / 2, 1e-5);
    ui_translate(pen, scale, 2, -1);
    EXPECT_NEAR(pen[0], 2, 1e-6);
    EXPECT_NEAR(pen[1], -0.25f * (20 * 4.0f / 3) / 2 - 1, 1e-5);
    ui_end();

    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 0);  // every begin was popped
    ui_begin_lines(10);
    model_view_origin(origin);
    EXPECT_NEAR(origin[0], -1, 1e-6);
    EXPECT_NEAR(origin[1], 1 - 0.2f, 1e-6);
    ui_end();
}

TEST(ui_rect, points_count_only_strictly_inside)
{
    ui_rect a = {10, 20, 30, 40}, b = {0, 0, 100, 100}, none;
    ui_rect_clear(&none);
    struct {
        int x, y, in_a;
    } cases[] = {{11, 21, 1}, {29, 39, 1}, {10, 30, 0}, {30, 30, 0}, {20, 20, 0}, {20, 40, 0}, {5, 5, 0}};
    const ui_rect *list[] = {&none, &a, &b, nullptr};
    for (const auto &c : cases) {
        cursor_x = c.x;
        cursor_y = c.y;
        EXPECT_EQ(ui_mouse_in_rect(&a), c.in_a) << c.x << "," << c.y;
        EXPECT_EQ(ui_rect_under_mouse(list), c.in_a ? 1 : 2) << c.x << "," << c.y;
    }
    cursor_x = cursor_y = -1;
    EXPECT_FALSE(ui_mouse_in_rect(&none));
    EXPECT_EQ(ui_rect_under_mouse(list), -1);
    const ui_rect *empty[] = {nullptr};
    EXPECT_EQ(ui_rect_under_mouse(empty), -1);
}

TEST(menu_button, answers_a_click_strictly_inside_where_it_was_drawn)
{
    GL_TEST_WINDOW();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    menu_nav_keys[MENU_NAV_CLICK] = 1000;
    menu_nav_keys[MENU_NAV_ENTER] = 1001;
    set_view(1, 0.75f, 640, 480);
    float pen[2], scale[2];
    menu_button button = {"Start", {-1, -1, -1, -1}};
    ui_begin(20, 0, 0, pen, scale);
    ui_translate(pen, scale, 1, -3);
    menu_button_draw(&button, 1, pen, scale, 4, 0.5f);
    ui_end();
    // 24 pixels per unit: x 24..120, y 48 (top) to 72.
    EXPECT_EQ(button.rect.x0, 24);
    EXPECT_EQ(button.rect.y0, 48);
    EXPECT_EQ(button.rect.x1, 120);
    EXPECT_EQ(button.rect.y1, 72);
    struct {
        int x, y, activated;
    } clicks[] = {{25, 49, 1}, {119, 71, 1}, {24, 60, 0}, {120, 60, 0}, {60, 48, 0}, {60, 72, 0}, {300, 300, 0}};
    for (const auto &c : clicks) {
        cursor_x = c.x;
        cursor_y = c.y;
        EXPECT_EQ(menu_button_activated(&button, 1000), c.activated) << c.x << "," << c.y;
        EXPECT_EQ(menu_button_activated(&button, 1001), 1);  // keys do not need the mouse
        EXPECT_EQ(menu_button_activated(&button, ' '), 1);
        EXPECT_EQ(menu_button_activated(&button, 'x'), 0);
    }
}

TEST(menu_number, a_click_near_the_bar_sets_the_value_on_its_step)
{
    GL_TEST_WINDOW();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    menu_nav_keys[MENU_NAV_CLICK] = 1000;
    set_view(1, 0.75f, 640, 480);
    float pen[2], scale[2];
    menu_number n = {"Laps", 3, 1, 0, 10, {}, 0, 0};
    ui_begin(20, 0, 0, pen, scale);
    ui_translate(pen, scale, 1, -3);
    menu_number_draw(&n, 0, pen, scale, 15, 0, 0.5f);
    ui_end();
    // The bar runs from 7.5 + 1/8 units in to the item's end: (1 + 7.625) and 16 units.
    EXPECT_EQ(n.bar_x0, 207);
    EXPECT_EQ(n.bar_x1, 384);
    EXPECT_EQ(n.rect.x1, 384);
    cursor_y = 60;
    struct {
        int x, code;
        double value;
    } cases[] = {
        {187, 1000, 3},   // 20 pixels left of the bar: nothing
        {197, 1000, 0},   // 10 pixels left: the minimum
        {295, 1000, 5},   // the middle, on the step
        {300, 16, 5},     // held button
        {340, 16, 8},
        {383, 1000, 10},
        {290, 1001, 10},  // another code
    };
    for (const auto &c : cases) {
        cursor_x = c.x;
        menu_number_event(&n, c.code);
        EXPECT_DOUBLE_EQ(n.value, c.value) << c.x;
    }
    cursor_y = 40;  // above the item
    cursor_x = 295;
    EXPECT_EQ(menu_number_event(&n, 1000), 0);
    EXPECT_DOUBLE_EQ(n.value, 10);
}

// Opaque red box, blue text, with the two-cell font of the text tests.
TEST(ui_draw_box, a_box_grows_to_its_text_and_aligns_it)
{
    GL_TEST_WINDOW();
    font_test_load_two_cells();
    ASSERT_NE(font_main.texture, 0);
    const ui_colour red = {1, 0, 0, 1}, blue = {0, 0, 1, 1};

    pixel_projection(GL_TEST_SIZE);
    glTranslatef(8, 8, 0);
    glScalef(8, 8, 1);
    ui_draw_box("!!!", blue, red, 1, 0);  // 3 units of text in a box asked to be 1 wide
    EXPECT_TRUE(pixel_near(gl_pixel(8 + 20, 12), {0, 0, 255}, 8));
    EXPECT_TRUE(pixel_near(gl_pixel(8 + 24, 12), {255, 0, 0}, 8));  // the right bar, 1/8 unit
    EXPECT_TRUE(pixel_near(gl_pixel(8 + 26, 12), {0, 0, 0}, 8));
    EXPECT_TRUE(pixel_near(gl_pixel(7, 12), {255, 0, 0}, 8));

    pixel_projection(GL_TEST_SIZE);
    glTranslatef(8, 8, 0);
    glScalef(8, 8, 1);
    ui_draw_box("!", blue, red, 5, 1);  // right-aligned: the text from 4 to 5 units
    EXPECT_TRUE(pixel_near(gl_pixel(8 + 4, 12), {255, 0, 0}, 8));
    EXPECT_TRUE(pixel_near(gl_pixel(8 + 37, 12), {0, 0, 255}, 8));
    EXPECT_TRUE(pixel_near(gl_pixel(8 + 31, 12), {255, 0, 0}, 8));
}

TEST(menu_text, the_caret_block_sits_after_the_text_before_it)
{
    GL_TEST_WINDOW();
    font_test_load_two_cells();
    char buffer[8] = "!\"";
    menu_text item = {"Name", 7, buffer, 2, 1, {}, 0};
    float pen[2] = {0, 0}, scale[2] = {4, -4};
    struct {
        int caret, focused;
        int grey;  // the caret's 128 where the block should be, else the box's 184
    } cases[] = {{2, 1, 128}, {3, 1, 184}, {2, 0, 0}};  // a caret past the end draws no block
    for (const auto &c : cases) {
        item.caret = c.caret;
        pixel_projection(GL_TEST_SIZE);
        glTranslatef(0, 8, 0);
        glScalef(4, 4, 1);
        menu_text_draw(&item, c.focused, pen, scale, 10, 0, 0.5f);
        // The text box starts 5 1/8 units in; at the end the block covers 1.5..2.5 past that.
        int box = c.focused ? 184 : 32;  // unfocused: the item colour, 0.5 at alpha 0.25
        int want = c.focused ? c.grey : box;
        EXPECT_TRUE(pixel_near(gl_pixel(28, 10), {want, want, want}, 4)) << c.caret << " " << c.focused;
        EXPECT_TRUE(pixel_near(gl_pixel(32, 10), {box, box, box}, 4)) << c.caret << " " << c.focused;
    }
    EXPECT_EQ(item.rect.x1, 40);
}

TEST(menu_text, a_field_entered_anew_puts_its_caret_at_the_end)
{
    GL_TEST_WINDOW();
    font_test_load_two_cells();
    char buffer[8] = "!\"!";
    menu_text item = {"Name", 7, buffer, 0, 1, {}, 0};
    float pen[2] = {0, 0}, scale[2] = {4, -4};
    struct { int focused, caret_before, caret_after; } steps[] = {
        {0, 0, 0},  // not focused: left alone
        {1, 0, 3},  // entered: at the end
        {1, 1, 1},  // still focused: where the player moved it
        {0, 1, 1},
        {1, 1, 3},  // entered again
    };
    for (const auto &s : steps) {
        item.caret = s.caret_before;
        pixel_projection(GL_TEST_SIZE);
        menu_text_draw(&item, s.focused, pen, scale, 10, 0, 0.5f);
        EXPECT_EQ(item.caret, s.caret_after) << s.focused << " " << s.caret_before;
    }
}

TEST(ui_fill_rect, fills_whatever_order_the_corners_come_in_with_back_faces_culled)
{
    GL_TEST_WINDOW();
    struct { float x0, y0, x1, y1; } cases[] = {
        {8, 8, 56, 56}, {8, 56, 56, 8}, {56, 8, 8, 56}, {56, 56, 8, 8},
    };
    for (const auto &c : cases) {
        pixel_projection(GL_TEST_SIZE, 1);
        glEnable(GL_CULL_FACE);
        ui_fill_rect(0, 0, 0, 0.75f, c.x0, c.y0, c.x1, c.y1);
        EXPECT_TRUE(pixel_near(gl_pixel(32, 32), {64, 64, 64}, 4)) << c.x0 << "," << c.y0;
        EXPECT_TRUE(pixel_near(gl_pixel(4, 4), {255, 255, 255}, 4));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));  // the 3-D scene still culls afterwards
    }
    glDisable(GL_CULL_FACE);
}
