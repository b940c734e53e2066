// tests/gfx/image_test.cpp
#include "gfx/image.h"
#include "gfx/png_file.h"
#include "tests/gfx/gfx_fixture.h"
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// Reads bytes through ppm_read after its magic word, as the callers do.
static int read_ppm(const std::string &bytes, unsigned char **pixels, int *w, int *h)
{
    // The reader's result comes back through read_bytes, which gives -1 when the stream does not
    // open, so a lost temporary file matches neither the 0 nor the 1 that the tests expect.
    return read_bytes(bytes, [&](stream *s) {
        char magic[16];
        // At most 15 characters plus the terminator fit the 16 bytes. An empty file has no word to
        // read and counts as a refusal (0).
        if (stream_scanf(s, "%15s", magic) != 1)
            return 0;
        return ppm_read(magic, s, pixels, w, h);
    });
}

// depth is the number of channels wanted in memory, independent of the file's own: W6 holds three
// per pixel and W7 four.
static int read_pred(const std::string &bytes, unsigned char **pixels, int *w, int *h, int depth)
{
    return read_bytes(bytes, [&](stream *s) {
        char magic[16];
        if (stream_scanf(s, "%15s", magic) != 1)
            return 0;
        return pred_image_read(magic, s, pixels, w, h, depth);
    });
}

TEST(image, chain_holds_every_level_down_to_one_pixel)
{
    // Each side halves, rounding down but never below 1. 4 x 2 gives 8 + 2 + 1 = 11, and 3 x 5
    // gives 3 x 5, 1 x 2 and 1 x 1, which is 18.
    struct { int w, h; size_t pixels; } cases[] = {
        {4, 2, 11}, {1, 1, 1}, {2, 2, 5}, {256, 4, 1407}, {64, 16, 1367}, {1, 8, 15}, {3, 5, 15 + 2 + 1},
    };
    for (auto &c : cases)
        EXPECT_EQ(image_chain_pixels(c.w, c.h), c.pixels) << c.w << "x" << c.h;
}

TEST(image, rgba_reduction_weights_colour_by_alpha)
{
    // The last case works out as (200 x 100 + 100 x 50) / 150 = 166 for red and (100 + 50) / 4 =
    // 37 for alpha, both with the fraction dropped.
    struct { unsigned char block[16]; int flags; unsigned char out[4]; } cases[] = {
        // three transparent red and one opaque blue: blue, alpha 255 / 4 or the largest
        {{255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255}, 0, {0, 0, 255, 63}},
        {{255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255}, IMAGE_MAX_ALPHA, {0, 0, 255, 255}},
        // all opaque and all transparent average plainly
        {{10, 20, 30, 255, 11, 21, 31, 255, 12, 22, 32, 255, 13, 23, 33, 255}, 0, {11, 21, 31, 255}},
        {{10, 20, 30, 0, 11, 21, 31, 0, 12, 22, 32, 0, 13, 23, 33, 0}, IMAGE_MAX_ALPHA, {11, 21, 31, 0}},
        // weights 100 and 50 of 200 and 100
        {{200, 0, 0, 100, 100, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0}, 0, {166, 0, 0, 37}},
    };
    for (auto &c : cases) {
        // The reduced level is written directly behind its source, so the buffer needs 16 bytes
        // for the 2 x 2 block and 4 more for the one pixel made from it.
        unsigned char level[20] = {};
        memcpy(level, c.block, 16);
        image_reduce(level, 2, 2, 4, c.flags);
        EXPECT_EQ(std::vector<int>(level + 16, level + 20), std::vector<int>(c.out, c.out + 4));
    }
}

TEST(image, a_row_or_column_reduces_by_pairs)
{
    // RGBA row of 4: pairs (opaque 100, transparent 0) and (two opaque)
    unsigned char row[24] = {100, 100, 100, 255, 0, 0, 0, 0, 10, 20, 30, 255, 30, 40, 50, 255};
    // With a height of 1 only two pixels go into each result: the first alpha is 255 / 2 = 127,
    // not a quarter of 255. Its colour stays 100 because the transparent black pixel has no
    // weight.
    image_reduce(row, 4, 1, 4, 0);
    EXPECT_EQ(std::vector<int>(row + 16, row + 24), (std::vector<int>{100, 100, 100, 127, 20, 30, 40, 255}));
    unsigned char column[12] = {100, 100, 100, 255, 0, 0, 0, 0};
    image_reduce(column, 1, 2, 4, IMAGE_MAX_ALPHA);
    EXPECT_EQ(std::vector<int>(column + 8, column + 12), (std::vector<int>{100, 100, 100, 255}));
    // Without an alpha channel the average is plain and rounds down: (10 + 21) / 2 = 15, (20 + 41)
    // / 2 = 30, (30 + 61) / 2 = 45.
    unsigned char rgb[9] = {10, 20, 30, 21, 41, 61};
    image_reduce(rgb, 2, 1, 3, 0);
    EXPECT_EQ(std::vector<int>(rgb + 6, rgb + 9), (std::vector<int>{15, 30, 45}));
}

TEST(image, ppm_scales_by_its_maximum_and_builds_the_chain)
{
    unsigned char *p = nullptr;
    int w = 0, h = 0;
    // The pixel bytes include a zero, so they are given with an explicit length; as a plain
    // literal the string would end at that byte.
    std::string p6 = std::string("P6\n# made by hand\n2 # width\n1\n15\n") + std::string("\x0f\x07\x00\x07\x07\x0f", 6);
    ASSERT_EQ(read_ppm(p6, &p, &w, &h), 1);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    // With a maximum of 15, 7 becomes 7 x 255 / 15 = 119. The last three values are the 1 x 1
    // level, averaged after scaling: (255 + 119) / 2 = 187, 119, and 255 / 2 = 127.
    EXPECT_EQ(std::vector<int>(p, p + 9), (std::vector<int>{255, 119, 0, 119, 119, 255, 187, 119, 127}));
    free(p);

    // Comments may also stand between the numbers of a text picture. The closing 2, 3, 4 are 2.5,
    // 3.5 and 4.5 rounded down.
    ASSERT_EQ(read_ppm("P3\n# comment\n1 2\n# another\n255\n1 2 3\n# mid\n4 5 6\n", &p, &w, &h), 1);
    EXPECT_EQ(std::vector<int>(p, p + 9), (std::vector<int>{1, 2, 3, 4, 5, 6, 2, 3, 4}));
    free(p);
}

TEST(image, pgm_reads_grey_without_a_chain)
{
    unsigned char *p = nullptr;
    int w = 0, h = 0;
    // pgm_read takes the stream from its very start and checks the magic word itself, unlike
    // ppm_read, which is handed the word already read.
    ASSERT_EQ(read_bytes("P5 3 1 255\n" + std::string("\x00\x80\xff", 3),
                         [&](stream *s) { return pgm_read(s, &p, &w, &h); }), 1);
    EXPECT_EQ(std::vector<int>(p, p + 3), (std::vector<int>{0, 128, 255}));
    free(p);
    // 50 of 100 is 127.5, which is cut to 127.
    ASSERT_EQ(read_bytes("P2\n2 1\n100\n50 100\n", [&](stream *s) { return pgm_read(s, &p, &w, &h); }), 1);
    EXPECT_EQ(std::vector<int>(p, p + 2), (std::vector<int>{127, 255}));
    free(p);
    EXPECT_EQ(read_bytes("P6 1 1 255\n\x01\x02\x03", [&](stream *s) { return pgm_read(s, &p, &w, &h); }), 0);
}

TEST(image, predictive_images_decode_their_residuals)
{
    unsigned char *p = nullptr;
    int w = 0, h = 0;
    // The first pixel has no neighbours and is stored as it is; the second adds its residuals to
    // the pixel on its left, 10 + 5 = 15.
    ASSERT_EQ(read_pred("W6 2 1\n" + std::string("\x0a\x14\x1e\x05\x05\x05", 6), &p, &w, &h, 3), 1);
    EXPECT_EQ(std::vector<int>(p, p + 6), (std::vector<int>{10, 20, 30, 15, 25, 35}));
    free(p);

    ASSERT_EQ(read_pred("W6 3 2\n" + std::string(18, '\0'), &p, &w, &h, 3), 1);
    // Zero residuals must give zeros in the smaller level as well: 3 x 2 has 6 + 1 pixels, so 21
    // bytes are compared.
    EXPECT_EQ(std::vector<int>(p, p + image_chain_pixels(3, 2) * 3), std::vector<int>(image_chain_pixels(3, 2) * 3, 0));
    free(p);

    // 2 x 2 "W7": (0,0) = 200; right and below predict 200 (+50); the last pixel predicts
    // 250 + 250 - 200 clamped to 255, and its residual 1 wraps to 0.
    std::string residuals = {'\xc8', 1, 2, 3, '\x32', 0, 0, 0, '\x32', 0, 0, 0, 1, 0, 0, 0};
    // Every channel is predicted on its own as left + above - diagonal. The second one gives 1 + 1
    // - 1 = 1 with residual 0, while the first clamps its prediction before adding the residual in
    // 8 bits.
    ASSERT_EQ(read_pred("W7 2 2\n" + residuals, &p, &w, &h, 4), 1);
    EXPECT_EQ(std::vector<int>(p, p + 16),
              (std::vector<int>{200, 1, 2, 3, 250, 1, 2, 3, 250, 1, 2, 3, 0, 1, 2, 3}));
    free(p);

    // Three channels into four: alpha stays 0. Four into three: the fourth is skipped.
    ASSERT_EQ(read_pred("W6 2 1\n" + std::string("\x0a\x14\x1e\x05\x05\x05", 6), &p, &w, &h, 4), 1);
    EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{10, 20, 30, 0, 15, 25, 35, 0}));
    free(p);
    // The bytes 0x63 and 0x01 belong to the fourth channel. They must still be consumed, or the
    // second pixel would start one byte early.
    ASSERT_EQ(read_pred("W7 2 1\n" + std::string("\x0a\x14\x1e\x63\x05\x05\x05\x01", 8), &p, &w, &h, 3), 1);
    EXPECT_EQ(std::vector<int>(p, p + 6), (std::vector<int>{10, 20, 30, 15, 25, 35}));
    free(p);
}

TEST(image, bad_headers_are_refused_without_pixels)
{
    // A null message means the header is refused silently. 16384 is the largest side allowed, so
    // the 16384 x 16384 cases pass the size check and fail on the amount of data instead.
    struct { const char *bytes; const char *message; } cases[] = {
        {"P6 4 4 0\n", "Bad image: maximum value 0\n"},
        {"P3 2 2 0\n1 1 1\n", "Bad image: maximum value 0\n"},
        {"P6 16385 1 255\n", "Bad image size 16385 x 1\n"},
        {"P6 1 16385 255\n", "Bad image size 1 x 16385\n"},
        {"P6 65536 65536 255\n", "Bad image size 65536 x 65536\n"},
        {"P6 99999999999 1 255\n", "Bad image size 1215752191 x 1\n"},  // wraps in 32 bits
        {"P6 0 4 255\n", "Bad image size 0 x 4\n"},
        {"W6 20000 20000\n", "Bad image size 20000 x 20000\n"},
        // A header of a few bytes made the reader allocate and clear about a gigabyte.
        {"P6 16384 16384 255\n", "Bad image: 16384 x 16384 is more than the file holds\n"},
        {"P3 16384 16384 255\n1 2 3\n", "Bad image: 16384 x 16384 is more than the file holds\n"},
        {"W7 16384 16384\n", "Bad image: 16384 x 16384 is more than the file holds\n"},
        {"W6 1000 1000\n\1\2\3", "Bad image: 1000 x 1000 is more than the file holds\n"},
        {"P6 -3 2 255\n", nullptr},
        {"P6 3 2 -1\n", nullptr},
        {"P6 3\n", nullptr},
        {"W6 -1 2\n", nullptr},
        {"W6 3\n", nullptr},
        {"W5 1 1\n\0\0\0", nullptr},
        {"P7 1 1 255\n\0\0\0", nullptr},
    };
    for (auto &c : cases) {
        // A known line is printed first, so a silent refusal can be told from one that repeats the
        // message of the previous case.
        console_print("-");
        unsigned char *p = nullptr;
        int w = 0, h = 0;
        // The first two characters pick the reader: W6 is read into three channels, any other W
        // word into four, and the rest goes to the PPM reader. Unknown words such as W5 and P7
        // thus reach a reader that has to refuse them.
        int ok = c.bytes[1] == '6' && c.bytes[0] == 'W' ? read_pred(c.bytes, &p, &w, &h, 3)
                 : c.bytes[0] == 'W'                    ? read_pred(c.bytes, &p, &w, &h, 4)
                                                        : read_ppm(c.bytes, &p, &w, &h);
        EXPECT_EQ(ok, 0) << c.bytes;
        // A refusal leaves the caller's pointer null, so there is nothing to free.
        EXPECT_EQ(p, nullptr) << c.bytes;
        EXPECT_EQ(last_console_line(), c.message ? c.message : "-") << c.bytes;
    }
    unsigned char *p = nullptr;
    int w, h;
    console_print("-");
    EXPECT_EQ(read_bytes("P5 2 2 0\n", [&](stream *s) { return pgm_read(s, &p, &w, &h); }), 0);
    EXPECT_EQ(last_console_line(), "Bad image: maximum value 0\n");
    EXPECT_EQ(read_bytes("P5 16384 16384 255\n", [&](stream *s) { return pgm_read(s, &p, &w, &h); }), 0);
    EXPECT_EQ(last_console_line(), "Bad image: 16384 x 16384 is more than the file holds\n");
    EXPECT_EQ(p, nullptr);
}

TEST(image, a_short_file_keeps_what_it_has)
{
    unsigned char *p = nullptr;
    int w = 0, h = 0;
    // Four of twelve bytes are enough for success here, unlike the huge sizes refused above; the
    // pixels that are missing read as 0.
    ASSERT_EQ(read_ppm("P6 2 2 255\n" + std::string("\x10\x20\x30\x40", 4), &p, &w, &h), 1);
    EXPECT_EQ(std::vector<int>(p, p + 12), (std::vector<int>{16, 32, 48, 64, 0, 0, 0, 0, 0, 0, 0, 0}));
    free(p);
    // Missing residuals count as 0, so the second pixel repeats the prediction from its left
    // neighbour instead of turning black.
    ASSERT_EQ(read_pred("W6 2 2\n" + std::string("\x10\x20\x30", 3), &p, &w, &h, 3), 1);
    EXPECT_EQ(std::vector<int>(p, p + 6), (std::vector<int>{16, 32, 48, 16, 32, 48}));
    free(p);
}

TEST(image, rgb_reader_takes_netpbm_and_predictive_images)
{
    struct { std::string bytes; int ok; int first; } cases[] = {
        {"P6 1 1 255\n\x05\x06\x07", 1, 5},
        {"P3 1 1 255\n9 8 7", 1, 9},
        {"W6 1 1\n\x11\x12\x13", 1, 0x11},
        {"W7 1 1\n\x21\x22\x23\x24", 1, 0x21},
        {"P5 1 1 255\n\x01", 0, 0},
        {"", 0, 0},
    };
    for (auto &c : cases) {
        unsigned char *p = nullptr;
        int w = 0, h = 0;
        EXPECT_EQ(read_bytes(c.bytes, [&](stream *s) { return image_read_rgb(s, &p, &w, &h); }), c.ok) << c.bytes;
        // Refused cases leave the pointer null; the free below accepts that.
        if (p) {
            EXPECT_EQ(p[0], c.first) << c.bytes;
        }
        free(p);
    }
}

TEST(image, rgba_reader_widens_rgb_png_and_falls_back_to_predictive)
{
    unsigned char *p = nullptr;
    int w = 0, h = 0;
    // A PNG without alpha becomes opaque (255), whereas a W6 picture widened to four channels
    // keeps alpha 0.
    ASSERT_EQ(image_read_rgba(fixture_png("rgb8.png").c_str(), &p, &w, &h), 1);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(std::vector<int>(p, p + 16),
              (std::vector<int>{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255}));
    free(p);

    std::string w7 = picture_file("font.w7", "W7 1 2\n" + std::string("\x01\x02\x03\x04\x01\x01\x01\x01", 8));
    ASSERT_EQ(image_read_rgba(w7.c_str(), &p, &w, &h), 1);
    // The second pixel is the one above plus 1. In the reduced level the colours are weighted by
    // alphas 4 and 5, red being (1 x 4 + 2 x 5) / 9 = 1, and alpha is the plain average 9 / 2 = 4.
    EXPECT_EQ(std::vector<int>(p, p + 12), (std::vector<int>{1, 2, 3, 4, 2, 3, 4, 5, 1, 2, 3, 4}));
    free(p);

    std::string ppm = picture_file("font.ppm", "P6 1 1 255\n\x01\x02\x03");
    // The RGBA reader refuses a PPM, although image_read_rgb takes the same format.
    EXPECT_EQ(image_read_rgba(ppm.c_str(), &p, &w, &h), 0);
    EXPECT_EQ(image_read_rgba(test_path("missing.png").c_str(), &p, &w, &h), 0);
}

TEST(image, top_level_reader_gives_level_zero_of_the_chained_read)
{
    // A short file, a 3 x 2 picture (odd side) and every magic the reader takes.
    const std::string cases[] = {
        std::string("P6 3 2 255\n") + "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12",
        "P3 2 2 15\n1 2 3 4 5 6 7 8 9 10 11 12",
        std::string("W6 3 2\n") + "\x10\x20\x30\x01\x02\x03\xf0\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f",
        std::string("W7 2 2\n") + "\x10\x20\x30\x40\x01\x02\x03\x04",
        "P6 2 2 255\n\x01\x02",
        "P5 1 1 255\n\x01",
    };
    for (auto &bytes : cases) {
        unsigned char *chained = nullptr, *top = nullptr;
        // The sizes start out different, so a top-level read that succeeds without setting them
        // fails the comparison below.
        int w = 0, h = 0, tw = -1, th = -1;
        int ok = read_bytes(bytes, [&](stream *s) { return image_read_rgb(s, &chained, &w, &h); });
        // Both readers must also agree on refusal, as for the P5 case.
        EXPECT_EQ(read_bytes(bytes, [&](stream *s) { return image_read_rgb_top(s, &top, &tw, &th); }), ok) << bytes;
        if (ok && top) {
            ASSERT_EQ(tw, w);
            ASSERT_EQ(th, h);
            // Only w x h x 3 bytes are compared, because the chained buffer goes on with the
            // smaller levels.
            EXPECT_EQ(std::memcmp(top, chained, (size_t)w * h * 3), 0) << bytes;
        }
        free(chained);
        free(top);
    }
}
