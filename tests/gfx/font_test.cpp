// tests/gfx/font_test.cpp: glyph cells found by markers, text widths, numbers painted into
// buffers, and the fonts the data tool makes.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "gfx/font.h"
#include "gfx/texture.h"
#include "tests/gfx/font_fixture.h"
#include "tests/gfx/gl_fixture.h"

static const unsigned char WHITE[3] = {255, 255, 255};

static void expect_glyph(const font &f, unsigned char c, float s0, float t0, float s1, float t1, float advance)
{
    EXPECT_FLOAT_EQ(f.glyph[c][0], s0) << c;
    EXPECT_FLOAT_EQ(f.glyph[c][1], t0) << c;
    EXPECT_FLOAT_EQ(f.glyph[c][2], s1) << c;
    EXPECT_FLOAT_EQ(f.glyph[c][3], t1) << c;
    EXPECT_FLOAT_EQ(f.advance[c], advance) << c;
}

static const unsigned char *pixel(const font &f, int x, int y)
{
    return f.pixels + ((size_t)y * f.width + x) * 4;
}

TEST(font_load, cells_run_from_marker_to_marker_and_wrap_to_the_top_row)
{
    // Row 0: cells 0..4, 4..10, 10..14; row 1 (from y 4): one cell 0..8.
    font_picture p(16, 8);
    p.fill(1, 1, 16, 8, WHITE);
    for (int x : {0, 4, 10, 14})
        p.marker(x, 0);
    p.marker(0, 4);
    p.marker(8, 4);
    font f;
    font_load(&f, p.write("cells.png").c_str(), "ABCD-E");
    ASSERT_NE(f.pixels, nullptr);
    EXPECT_EQ(f.texture, 0);
    expect_glyph(f, 'A', 0, 0, 0.25f, 0.5f, 1);
    expect_glyph(f, 'B', 0.25f, 0, 0.625f, 0.5f, 1.5f);
    expect_glyph(f, 'C', 0.625f, 0, 0.875f, 0.5f, 1);
    expect_glyph(f, 'D', 0, 0.5f, 0.5f, 1, 2);
    expect_glyph(f, '-', 0, 0, 0.25f, 0.5f, 1);  // past the last cell: the top row again
    expect_glyph(f, 'E', 0.25f, 0, 0.625f, 0.5f, 1.5f);
    EXPECT_FLOAT_EQ(f.advance[' '], f.advance['-']);
    EXPECT_FLOAT_EQ(f.advance['Z'], 2.0f / 3.0f);
    expect_glyph(f, 'Z', 0, 0, 0, 0, 2.0f / 3.0f);

    // Every marker is transparent white now; the ink around it is untouched.
    for (auto m : {std::pair{0, 0}, {4, 0}, {10, 0}, {14, 0}, {0, 4}, {8, 4}}) {
        const unsigned char *q = pixel(f, m.first, m.second);
        EXPECT_EQ(std::vector<int>(q, q + 4), (std::vector<int>{255, 255, 255, 0})) << m.first << "," << m.second;
    }
    EXPECT_EQ(pixel(f, 5, 1)[3], 255);
    EXPECT_EQ(pixel(f, 15, 0)[1], 0);  // black, not a marker: stays opaque black
    EXPECT_EQ(pixel(f, 15, 0)[3], 255);
    free(f.pixels);
}

TEST(font_load, a_top_row_without_cells_gives_the_first_character_the_second_row)
{
    font_picture p(8, 8);
    p.marker(0, 0);
    p.marker(0, 4);
    p.marker(4, 4);
    font f;
    font_load(&f, p.write("empty_top.png").c_str(), "0");
    ASSERT_NE(f.pixels, nullptr);
    expect_glyph(f, '0', 0, 0.5f, 0.5f, 1, 1);
    free(f.pixels);
}

TEST(font_load, an_unreadable_image_leaves_the_font_cleared)
{
    font f;
    memset(&f, 0x5A, sizeof f);
    font_load(&f, test_path("missing.png").c_str(), "0123");
    EXPECT_EQ(f.pixels, nullptr);
    EXPECT_EQ(f.texture, 0);
    expect_glyph(f, '0', 0, 0, 0, 0, 2.0f / 3.0f);
}

TEST(text_width, tabs_lines_and_characters_without_cells)
{
    // Before any font: 2/3 per character, the space included.
    EXPECT_FLOAT_EQ(text_width("ab c"), 4 * 2.0f / 3.0f);
    font saved = font_main;
    for (int c = 0; c < 256; c++)
        font_main.advance[c] = 0.5f;
    font_main.advance['W'] = 1.25f;
    const float T = 8 * 0.5f;
    struct {
        const char *text;
        float width;
    } cases[] = {
        {"", 0},
        {"\t", T},            // at 0 the tab still moves to the first stop
        {"WW\t", T},
        {"abcdefgh\t", 2 * T},  // exactly on a stop: the following one
        {"W\tW", T + 1.25f},
        {"WWWW\nab", 1.0f},     // the last line
        {"WWW\rW", 1.25f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(text_width(c.text), c.width) << c.text;
    font_main = saved;
}

// Number font: ten 10 x 20 cells, each filled with (tag, 10 + digit, 200).
static std::string digits_picture(const char *name, int cell, unsigned char tag)
{
    font_picture p(cell * 10 + 4, 20);
    for (int d = 0; d < 10; d++) {
        unsigned char c[3] = {tag, (unsigned char)(10 + d), 200};
        p.fill(d * cell, 0, (d + 1) * cell, 20, c);
        p.marker(d * cell, 0);
    }
    p.marker(cell * 10, 0);
    return p.write(name);
}

static std::vector<unsigned char> clear_buffer(int w, int h)
{
    std::vector<unsigned char> b((size_t)w * h * 4, 255);
    for (size_t i = 3; i < b.size(); i += 4)
        b[i] = 0;
    return b;
}

static std::vector<int> at(const std::vector<unsigned char> &b, int w, int x, int y)
{
    const unsigned char *p = &b[((size_t)y * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(text_render_pixels, centred_clipped_and_condensed_when_too_wide)
{
    std::vector<unsigned char> untouched = clear_buffer(40, 40), b = untouched;
    text_render_pixels(b.data(), 40, 40, 1, 1, 1, 1, "12");  // no font yet
    EXPECT_EQ(b, untouched);
    EXPECT_EQ(texture_from_text("12", 64, 64), 0);

    font_load(&font_numbers, digits_picture("numbers.png", 10, 100).c_str(), "0123456789");
    ASSERT_NE(font_numbers.pixels, nullptr);

    // "12" is 20 x 20: from (10, 10) to (30, 30) in a 40 x 40 buffer.
    text_render_pixels(b.data(), 40, 40, 1, 1, 1, 1, "12");
    EXPECT_EQ(at(b, 40, 11, 15), (std::vector<int>{100, 11, 200, 255}));
    EXPECT_EQ(at(b, 40, 29, 29), (std::vector<int>{100, 12, 200, 255}));
    EXPECT_EQ(at(b, 40, 10, 10), (std::vector<int>{255, 255, 255, 0}));  // the cleared marker
    EXPECT_EQ(at(b, 40, 9, 15), (std::vector<int>{255, 255, 255, 0}));
    EXPECT_EQ(at(b, 40, 30, 15), (std::vector<int>{255, 255, 255, 0}));
    EXPECT_EQ(at(b, 40, 15, 30), (std::vector<int>{255, 255, 255, 0}));

    // Characters other than digits add nothing.
    std::vector<unsigned char> other = untouched;
    text_render_pixels(other.data(), 40, 40, 1, 1, 1, 1, "1x2");
    EXPECT_EQ(other, b);

    // 40 pixels of digits into 36: within an eighth, so the wide font, clipped both sides.
    b = clear_buffer(36, 30);
    text_render_pixels(b.data(), 36, 30, 1, 1, 1, 1, "1234");
    EXPECT_EQ(at(b, 36, 0, 10), (std::vector<int>{100, 11, 200, 255}));
    EXPECT_EQ(at(b, 36, 35, 10), (std::vector<int>{100, 14, 200, 255}));

    // Into 33 without a condensed font: still the wide one.
    b = clear_buffer(33, 30);
    text_render_pixels(b.data(), 33, 30, 1, 1, 1, 1, "1234");
    EXPECT_EQ(at(b, 33, 0, 10)[0], 100);

    font_load(&font_numbers_condensed, digits_picture("condensed.png", 5, 50).c_str(), "0123456789");
    b = clear_buffer(33, 30);
    text_render_pixels(b.data(), 33, 30, 1, 1, 1, 1, "1234");
    EXPECT_EQ(at(b, 33, 5, 10), (std::vector<int>{255, 255, 255, 0}));  // starts at 16 - 10 = 6
    EXPECT_EQ(at(b, 33, 7, 10), (std::vector<int>{50, 11, 200, 255}));
    EXPECT_EQ(at(b, 33, 25, 10), (std::vector<int>{50, 14, 200, 255}));
    EXPECT_EQ(at(b, 33, 26, 10), (std::vector<int>{255, 255, 255, 0}));
}

TEST(text_render_pixels, tint_and_alpha_blend_over_the_buffer)
{
    font_picture p(14, 10);
    const unsigned char ink[3] = {200, 100, 50};
    p.fill(0, 0, 10, 10, ink);
    p.marker(0, 0);
    p.marker(10, 0);
    font_load(&font_numbers, p.write("one.png").c_str(), "7");
    std::vector<unsigned char> b = clear_buffer(10, 10);
    text_render_pixels(b.data(), 10, 10, 0.5f, 1, 0, 0.5f, "7");
    // sa = 0.5: red (200/255 x 0.5 x 0.5 + 0.5) x 255 = 177.5, alpha 0.25 x 255 = 63.75.
    EXPECT_EQ(at(b, 10, 5, 5), (std::vector<int>{177, 177, 127, 63}));
}

TEST(font_data, the_built_fonts_have_every_cell_and_paint_plates)
{
    GL_TEST_WINDOW();
    test_use_game_data();
    font_load_all();
    ASSERT_NE(font_main.texture, 0);
    EXPECT_EQ(font_main.pixels, nullptr);
    for (int c = '!'; c <= '~'; c++) {
        EXPECT_GT(font_main.glyph[c][2], font_main.glyph[c][0]) << (char)c;
        EXPECT_GT(font_main.glyph[c][3], font_main.glyph[c][1]) << (char)c;
        EXPECT_GT(font_main.advance[c], 0.1f) << (char)c;
        EXPECT_LT(font_main.advance[c], 1.0f) << (char)c;
    }
    EXPECT_GT(font_main.advance['W'], font_main.advance['i']);
    ASSERT_NE(font_numbers.pixels, nullptr);
    ASSERT_NE(font_numbers_condensed.pixels, nullptr);

    // Two digits fill a plate with the wide font and three with the condensed one, unclipped.
    for (const char *number : {"7", "42", "123"}) {
        std::vector<unsigned char> b = clear_buffer(128, 128);
        text_render_pixels(b.data(), 128, 128, 1, 1, 1, 1, number);
        int left = 128, right = -1;
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 128; x++)
                if (at(b, 128, x, y)[3] > 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_GT(left, 0) << number;
        EXPECT_LT(right, 127) << number;
        EXPECT_GT(right - left, 20 * (int)strlen(number)) << number;
    }
    EXPECT_NE(texture_from_text("42", 128, 128), 0);
}
