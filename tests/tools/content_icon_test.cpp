// tests/tools/content_icon_test.cpp: the desktop icons, read back by the game's own PNG reader.
#include "gfx/png_file.h"
#include "tests/test_env.h"
#include "tools/content.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

// Writes each icon size to the test's folder, reads it back as RGBA and checks its dimensions, its
// clear corners and how much of it is opaque or gold.
TEST(content_icon, each_size_is_square_rgba_with_clear_corners_round_the_titles_letter)
{
    for (int size : {48, 128, 256}) {
        std::vector<uint8_t> bytes = content_icon_png(size);
        std::string path = test_path(("icon-" + std::to_string(size) + ".png").c_str());
        test_write_file(path, std::string(bytes.begin(), bytes.end()));
        unsigned char *p = nullptr;
        int w = 0, h = 0, depth = 0;
        ASSERT_EQ(png_read(path.c_str(), &p, &w, &h, &depth), 1) << size;
        EXPECT_EQ(w, size);
        EXPECT_EQ(h, size);
        ASSERT_EQ(depth, 4);
        // Rows are packed without padding, 4 bytes a pixel: in the 48 icon, at(47, 47) is byte (47
        // * 48 + 47) * 4 = 9212.
        auto at = [&](int x, int y) { return p + ((size_t)y * w + x) * 4; };
        for (int corner : {0, size - 1})
            EXPECT_EQ(at(corner, corner)[3], 0) << size << " corner " << corner;
        int opaque = 0, letter = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                opaque += at(x, y)[3] == 255;
                letter += at(x, y)[0] > 200 && at(x, y)[2] < 100;  // the title's gold
            }
        // For size 48 that is more than 2073 of 2304 pixels opaque, and below, more than 115 in
        // gold.
        EXPECT_GT(opaque, size * size * 9 / 10) << size;
        EXPECT_GT(letter, size * size / 20) << size;
        // png_read hands over a new buffer for each size, and the test frees it.
        free(p);
    }
}
