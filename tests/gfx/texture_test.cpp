// tests/gfx/texture_test.cpp: upload, resampling, detail drop and the cache, under Xvfb.
#include "gfx/image.h"
#include "gfx/png_file.h"
#include "gfx/texture.h"
#include "core/game_state.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/gfx/gl_fixture.h"
#include <gtest/gtest.h>
#include <vector>

// A w x h chain whose level k is filled with the byte 10 k + 1.
static std::vector<unsigned char> level_chain(int w, int h, int depth)
{
    // The buffer holds all levels end to end, so image_chain_pixels must count the same halving as
    // the loop below, or the fills would run past the end.
    std::vector<unsigned char> chain(image_chain_pixels(w, h) * depth);
    size_t at = 0;
    for (int k = 0;; k++) {
        size_t bytes = (size_t)w * h * depth;
        std::fill(chain.begin() + at, chain.begin() + at + bytes, (unsigned char)(10 * k + 1));
        at += bytes;
        // Tested after the fill, so that the 1 x 1 level is written too before the loop ends.
        if (w == 1 && h == 1)
            break;
        // A side that has reached 1 stays there while the other goes on halving: 256 x 4 goes to
        // 128 x 2, 64 x 1, 32 x 1 and so on.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return chain;
}

// Gives 0 for a level that was not uploaded, which the tests use to find the end of a chain. It
// leaves the texture bound, and level_pixels relies on that.
static int level_side(int id, int level, GLenum which)
{
    glBindTexture(GL_TEXTURE_2D, id);
    GLint side = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &side);
    return side;
}

// Level k of texture id as RGB or RGBA bytes.
static std::vector<unsigned char> level_pixels(int id, int level, int depth)
{
    int w = level_side(id, level, GL_TEXTURE_WIDTH), h = level_side(id, level, GL_TEXTURE_HEIGHT);
    std::vector<unsigned char> out((size_t)w * h * depth);
    // Reads from the texture that level_side has just bound. The buffer has no room for row
    // padding, so a 1 x 4 RGB level, with rows of 3 bytes, fits only while the pack alignment is
    // 1.
    glGetTexImage(GL_TEXTURE_2D, level, depth == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, out.data());
    return out;
}

static int tex_parameter(int id, GLenum which)
{
    glBindTexture(GL_TEXTURE_2D, id);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
    return value;
}

// Writes a binary P6 picture with every channel of every pixel equal to fill. Exactly one
// whitespace byte ends the header, so a fill such as 9, a tab, still counts as pixel data.
static std::string ppm_file(const char *name, int w, int h, unsigned char fill)
{
    return picture_file(name, "P6 " + std::to_string(w) + " " + std::to_string(h) + " 255\n" +
                                  std::string((size_t)w * h * 3, (char)fill));
}

TEST(texture, upload_sends_every_level_from_its_own_place_in_the_chain)
{
    GL_TEST_WINDOW();
    std::vector<unsigned char> chain = level_chain(256, 4, 3);
    // Zeroed so that the total below is this upload's alone.
    texture_memory = 0;
    int id = texture_upload(chain.data(), 256, 4, 3, 0, 0);
    ASSERT_NE(id, 0);
    // The nine levels hold 1024 + 256 + 64 + 32 + 16 + 8 + 4 + 2 + 1 = 1407 pixels of 3 bytes.
    EXPECT_EQ(texture_memory, 1407ul * 3);
    int sides[9][2] = {{256, 4}, {128, 2}, {64, 1}, {32, 1}, {16, 1}, {8, 1}, {4, 1}, {2, 1}, {1, 1}};
    for (int k = 0; k < 9; k++) {
        EXPECT_EQ(level_side(id, k, GL_TEXTURE_WIDTH), sides[k][0]) << k;
        EXPECT_EQ(level_side(id, k, GL_TEXTURE_HEIGHT), sides[k][1]) << k;
        std::vector<unsigned char> got = level_pixels(id, k, 3);
        // The first and last bytes must both carry this level's value; an upload starting at the
        // wrong offset would pick up a neighbouring level's bytes at one end or both.
        EXPECT_EQ(got.front(), 10 * k + 1) << k;
        EXPECT_EQ(got.back(), 10 * k + 1) << k;
    }
    EXPECT_EQ(level_side(id, 9, GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(tex_parameter(id, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(tex_parameter(id, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

TEST(texture, rows_of_odd_byte_widths_arrive_unpadded)
{
    // A 1 x 4 RGB picture has rows of 3 bytes: read with the default 4-byte row alignment the
    // rows would shift and the upload would read past the chain.
    GL_TEST_WINDOW();
    // The chain is 4 + 2 + 1 = 7 pixels, 21 bytes, and its bytes all differ, so a shift of even
    // one byte shows.
    std::vector<unsigned char> chain(image_chain_pixels(1, 4) * 3);
    for (size_t i = 0; i < chain.size(); i++)
        chain[i] = (unsigned char)(i * 7 + 1);
    int id = texture_upload(chain.data(), 1, 4, 3, 0, 0);
    ASSERT_NE(id, 0);
    std::vector<unsigned char> level0 = level_pixels(id, 0, 3), level1 = level_pixels(id, 1, 3);
    EXPECT_EQ(level0, std::vector<unsigned char>(chain.begin(), chain.begin() + 12));
    // Level 1 is 1 x 2, so its 6 bytes follow directly after the 12 of level 0.
    EXPECT_EQ(level1, std::vector<unsigned char>(chain.begin() + 12, chain.begin() + 18));
}

TEST(texture, repeat_flags_ride_in_bit_sixteen)
{
    GL_TEST_WINDOW();
    std::vector<unsigned char> chain = level_chain(4, 4, 4);
    struct { int wflag, hflag; int s, t; } cases[] = {
        {0, 0, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {TEXTURE_REPEAT, 0, GL_REPEAT, GL_CLAMP_TO_EDGE},
        {0, TEXTURE_REPEAT, GL_CLAMP_TO_EDGE, GL_REPEAT},
        {TEXTURE_REPEAT, TEXTURE_REPEAT, GL_REPEAT, GL_REPEAT},
    };
    for (auto &c : cases) {
        // Both creators take the same flagged sides: the width's flag sets wrapping in s, the
        // height's in t. The width read back must be a plain 4, so the flag has to be split off
        // before the side is used.
        for (int scaled = 0; scaled < 2; scaled++) {
            int id = scaled ? texture_create_scaled(chain.data(), 4 | c.wflag, 4 | c.hflag, 4, 0)
                            : texture_create(chain.data(), 4 | c.wflag, 4 | c.hflag, 4);
            EXPECT_EQ(tex_parameter(id, GL_TEXTURE_WRAP_S), c.s);
            EXPECT_EQ(tex_parameter(id, GL_TEXTURE_WRAP_T), c.t);
            EXPECT_EQ(level_side(id, 0, GL_TEXTURE_WIDTH), 4);
        }
    }
}

TEST(texture, border_colour_is_the_commonest_edge_colour_of_rgb)
{
    GL_TEST_WINDOW();
    struct { std::vector<unsigned char> level0; int w, h, depth; float border[4]; } cases[] = {
        // red edge around a blue centre
        {{255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0},
         3, 3, 3, {1, 0, 0, 0}},
        // equal counts: the lower blue level wins, then the lower red level
        {{255, 0, 0, 0, 0, 255}, 2, 1, 3, {1, 0, 0, 0}},
        {{255, 0, 0, 0, 255, 0}, 2, 1, 3, {0, 1, 0, 0}},
        // 254 is level 6 of 7
        {{254, 254, 36, 254, 254, 36}, 2, 1, 3, {6 / 7.0f, 6 / 7.0f, 0, 0}},
        // RGBA is always transparent black
        {{255, 0, 0, 255, 255, 0, 0, 255}, 2, 1, 4, {0, 0, 0, 0}},
    };
    for (auto &c : cases) {
        std::vector<unsigned char> chain(image_chain_pixels(c.w, c.h) * c.depth);
        std::copy(c.level0.begin(), c.level0.end(), chain.begin());
        // Only level 0 is given by the case; the smaller levels must be filled in before the
        // upload sends the whole chain.
        image_build_mips(chain.data(), c.w, c.h, c.depth, 0);
        int id = texture_upload(chain.data(), c.w, c.h, c.depth, 0, 0);
        // Starts at a value no case expects, so a query that writes nothing fails the comparison.
        float border[4] = {-1, -1, -1, -1};
        glBindTexture(GL_TEXTURE_2D, id);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
        // The expected colours fit channel * 7 / 255 rounded down: 254 gives 6 and 36 gives 0,
        // while 255 gives the full 7. Alpha is 0 even for RGB pictures.
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(border[i], c.border[i], 1e-3) << c.w << "x" << c.h << " channel " << i;
    }
}

TEST(texture, detail_drops_top_levels_while_both_sides_exceed_128)
{
    GL_TEST_WINDOW();
    // Detail is an upper limit on the levels dropped. 1024 x 512 with detail 3 goes to 512 x 256
    // and 256 x 128, then stops after two because 128 does not exceed 128. 128 x 1024 loses none,
    // as its width is already at the limit.
    struct { int w, h, detail, top_w, top_h, dropped; } cases[] = {
        {1024, 512, 3, 256, 128, 2},
        {256, 256, 5, 128, 128, 1},
        {128, 1024, 2, 128, 1024, 0},
        {512, 512, 0, 512, 512, 0},
    };
    for (auto &c : cases) {
        std::vector<unsigned char> chain = level_chain(c.w, c.h, 3);
        texture_memory = 0;
        int id = texture_create_scaled(chain.data(), c.w, c.h, 3, c.detail);
        EXPECT_EQ(level_side(id, 0, GL_TEXTURE_WIDTH), c.top_w) << c.w << "x" << c.h;
        EXPECT_EQ(level_side(id, 0, GL_TEXTURE_HEIGHT), c.top_h) << c.w << "x" << c.h;
        // The fill byte names the source level that became the top: two levels dropped gives 21.
        EXPECT_EQ(level_pixels(id, 0, 3).front(), 10 * c.dropped + 1) << c.w << "x" << c.h;
        // Only the levels that were kept count as texture memory.
        EXPECT_EQ(texture_memory, image_chain_pixels(c.top_w, c.top_h) * 3) << c.w << "x" << c.h;
    }
}

TEST(texture, a_png_of_other_sides_is_sampled_up_to_powers_of_two)
{
    GL_TEST_WINDOW();
    const int w = 100, h = 60;
    std::vector<unsigned char> rows((size_t)w * h * 3);
    for (int y = 0; y < h; y++)  // the writer takes rows bottom-up: picture row y is memory row h - 1 - y
        for (int x = 0; x < w; x++) {
            unsigned char *p = &rows[((size_t)(h - 1 - y) * w + x) * 3];
            // Each texel stores its own picture column and row, both below 256, so a sample read
            // back tells exactly where it was taken from.
            p[0] = (unsigned char)x;
            p[1] = (unsigned char)y;
            p[2] = 7;
        }
    std::string path = test_path("odd.png");
    ASSERT_EQ(png_write_rgb(path.c_str(), rows.data(), w, h), 1);
    int id = texture_get(path.c_str());
    ASSERT_NE(id, 0);
    EXPECT_EQ(last_console_line(), "Warning: Non power of 2 texture '" + path + "'");
    EXPECT_EQ(level_side(id, 0, GL_TEXTURE_WIDTH), 128);
    EXPECT_EQ(level_side(id, 0, GL_TEXTURE_HEIGHT), 64);
    std::vector<unsigned char> top = level_pixels(id, 0, 3);
    int samples[][2] = {{0, 0}, {127, 63}, {64, 32}, {5, 40}, {127, 0}};
    for (auto &s : samples) {
        const unsigned char *p = &top[((size_t)s[1] * 128 + s[0]) * 3];
        // Samples are picked, not blended: texel 64, 32 comes from column 64 * 100 / 128 = 50 and
        // row 32 * 60 / 64 = 30. Row 0 of the texture is the top row of the picture.
        EXPECT_EQ(p[0], s[0] * w / 128) << s[0] << "," << s[1];
        EXPECT_EQ(p[1], s[1] * h / 64) << s[0] << "," << s[1];
        EXPECT_EQ(p[2], 7);
    }
    EXPECT_EQ(level_side(id, 7, GL_TEXTURE_WIDTH), 1);  // a whole chain of the new size
}

TEST(texture, every_reader_is_tried_by_its_first_word)
{
    GL_TEST_WINDOW();
    // The ends of the names choose the wrapping: -repeat sets both directions, -hrepeat only s and
    // -vrepeat only t. In -repeatx the extra letter means that neither is set.
    struct { const char *name; std::string bytes; int w, depth, s, t; } cases[] = {
        {"a.w6", "W6 2 2\n" + std::string(12, '\x10'), 2, 3, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {"b-repeat.w7", "W7 4 2\n" + std::string(32, '\x01'), 4, 4, GL_REPEAT, GL_REPEAT},
        {"c-hrepeat.ppm", "P6 2 2 255\n" + std::string(12, '\x40'), 2, 3, GL_REPEAT, GL_CLAMP_TO_EDGE},
        {"d-vrepeat.ppm", "P3 1 1 255\n1 2 3\n", 1, 3, GL_CLAMP_TO_EDGE, GL_REPEAT},
        {"e.png", test_read_file(fixture_png("palette_trns.png")), 4, 4, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {"f-repeatx.ppm", "P6 2 2 255\n" + std::string(12, '\x40'), 2, 3, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
    };
    for (auto &c : cases) {
        std::string path = picture_file(c.name, c.bytes);
        int id = texture_get(path.c_str());
        ASSERT_NE(id, 0) << c.name;
        EXPECT_EQ(level_side(id, 0, GL_TEXTURE_WIDTH), c.w) << c.name;
        GLint format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        // The internal format may be reported as GL_RGBA or as the old component count 4; either
        // one means that alpha was kept.
        EXPECT_EQ(format == GL_RGBA || format == 4, c.depth == 4) << c.name;
        EXPECT_EQ(tex_parameter(id, GL_TEXTURE_WRAP_S), c.s) << c.name;
        EXPECT_EQ(tex_parameter(id, GL_TEXTURE_WRAP_T), c.t) << c.name;
        EXPECT_STREQ(texture_name(id), path.c_str());
    }
}

TEST(texture, the_cache_answers_by_name_and_full_detail_shares_the_entry)
{
    GL_TEST_WINDOW();
    // Requests without a leading "!" now lose one top level, so 512 becomes 256.
    model_texture_skip = 1;
    std::string a = ppm_file("a.ppm", 512, 512, 3), b = ppm_file("b.ppm", 512, 512, 4);

    // The "!" asks for full detail but is not part of the cached name, so the plain request that
    // follows finds this entry and adds no memory.
    int full = texture_get(("!" + a).c_str());
    unsigned long memory = texture_memory;
    EXPECT_EQ(texture_get(a.c_str()), full);
    EXPECT_EQ(texture_memory, memory);
    EXPECT_EQ(level_side(full, 0, GL_TEXTURE_WIDTH), 512);

    int reduced = texture_get(b.c_str());
    // The first load decides the detail: asking for full detail later returns the 256 texture
    // already cached instead of loading it again.
    EXPECT_EQ(texture_get(("!" + b).c_str()), reduced);
    EXPECT_EQ(level_side(reduced, 0, GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(texture_cache.count, 2);
    EXPECT_STREQ(texture_name(full), a.c_str());
    EXPECT_EQ(texture_name(12345), nullptr);

    // Another case of the same name: the cached one, with a warning, and no file read.
    std::string upper = test_path("A.PPM");
    EXPECT_EQ(texture_get(upper.c_str()), full);
    EXPECT_EQ(last_console_line(), "Warning: case mismatch on '" + upper + "'");
    EXPECT_EQ(texture_cache.count, 2);
}

TEST(texture, a_track_change_deletes_only_what_the_new_track_did_not_ask_for)
{
    GL_TEST_WINDOW();
    // The purge's "deleting tid" line is checked below with this level set.
    debug_level = 1;
    std::string menu = ppm_file("menu.ppm", 8, 8, 1), old_only = ppm_file("old.ppm", 8, 8, 2),
                shared = ppm_file("shared.ppm", 16, 16, 3);
    int menu_id = texture_get(menu.c_str());  // before any track: generation 0

    texture_generation = 1;
    texture_memory = 0;
    int old_id = texture_get(old_only.c_str());
    int shared_id = texture_get(shared.c_str());
    texture_purge();  // the race reset right after the load: nothing is older
    EXPECT_EQ(texture_cache.count, 3);

    texture_generation = 2;
    texture_memory = 0;
    // Being asked for again moves the entry to generation 2, which is what saves it from the next
    // purge, while the old-only texture stays at 1.
    EXPECT_EQ(texture_get(shared.c_str()), shared_id);
    EXPECT_EQ(texture_memory, image_chain_pixels(16, 16) * 3);  // counted again for the new track
    // A generation 0 entry keeps its 0 when asked for again. Were it moved to 2, the purge in
    // generation 3 would delete it along with the shared one.
    EXPECT_EQ(texture_get(menu.c_str()), menu_id);
    EXPECT_EQ(texture_memory, image_chain_pixels(16, 16) * 3);  // generation 0 adds nothing
    texture_purge();

    EXPECT_EQ(texture_cache.count, 2);
    EXPECT_EQ(texture_name(old_id), nullptr);
    // Dropping the cache entry is not enough; the GL texture itself must be gone too.
    EXPECT_FALSE(glIsTexture(old_id));
    EXPECT_TRUE(glIsTexture(shared_id));
    EXPECT_TRUE(glIsTexture(menu_id));
    EXPECT_EQ(last_console_line(), "deleting tid " + std::to_string(old_id) + " (" + old_only + ")");
    EXPECT_STREQ(texture_name(shared_id), shared.c_str());

    texture_generation = 3;
    // Nothing was requested in generation 3, so the shared texture, last asked for in 2, goes and
    // only the menu's remains.
    texture_purge();
    EXPECT_EQ(texture_cache.count, 1);
    EXPECT_STREQ(texture_name(menu_id), menu.c_str());
}

TEST(texture, what_cannot_be_read_gives_zero_and_is_not_cached)
{
    GL_TEST_WINDOW();
    std::string missing = test_path("missing.ppm");
    debug_level = 0;
    // A marker line: if it is still the last one after the call, the failed load printed nothing
    // at this debug level.
    console_print("-");
    EXPECT_EQ(texture_get(missing.c_str()), 0);
    EXPECT_EQ(last_console_line(), "-");
    debug_level = 1;
    EXPECT_EQ(texture_get(missing.c_str()), 0);
    EXPECT_EQ(last_console_line(), "Can't open texture \"" + missing + "\"");

    console_print("-");
    // Each entry breaks in its own way. zero.ppm, for one, has the full 12 bytes for 2 x 2 pixels,
    // so its maximum value of 0 is what must be refused.
    struct { const char *name; std::string bytes; } cases[] = {
        {"empty.ppm", ""},
        {"words.ppm", "hello world"},
        {"zero.ppm", "P6 2 2 0\n123456789012"},
        {"anim.seq", "ANIM1 2 1 32 1 0 0 W7 1"},  // its one picture is cut short
        {"cut.png", test_read_file(fixture_png("rgb16.png")).substr(0, 50)},
    };
    for (auto &c : cases)
        EXPECT_EQ(texture_get(picture_file(c.name, c.bytes).c_str()), 0) << c.name;
    // A failure must leave no entry behind, or the later request for missing.ppm could be answered
    // with 0 from the cache.
    EXPECT_EQ(texture_cache.count, 0);

    // Creates the file under the very name that failed twice above.
    ppm_file("missing.ppm", 2, 2, 9);
    EXPECT_NE(texture_get(missing.c_str()), 0);  // a later request tries the file again
    EXPECT_EQ(texture_cache.count, 1);

    unsigned long memory = texture_memory;
    EXPECT_EQ(texture_from_text("12", 128, 128), 0);  // no font yet to paint with
    // Giving up for want of a font must happen without adding to the memory count.
    EXPECT_EQ(texture_memory, memory);
}
