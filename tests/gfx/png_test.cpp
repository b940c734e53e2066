// tests/gfx/png_test.cpp
#include "gfx/image.h"
#include "gfx/png_file.h"
#include "tests/gfx/gfx_fixture.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>
#include <zlib.h>

// Reads fixture pictures into byte samples and compares them with known values, writes pictures
// and reads them back, and feeds the readers damaged files. Pixels returned by the main reader are
// owned by a small holder that frees them when it goes out of scope; 16-bit samples are freed by
// hand. Written files are also decoded by a Python script, so a mistake shared by the reader and
// the writer would still show, and those tests are skipped when it gives no samples. Refusals are
// checked through the return value and often through the last console line as well.
struct png_picture {
    unsigned char *pixels = nullptr;
    int width = 0, height = 0, depth = 0;
    ~png_picture() { free(pixels); }
    std::vector<int> at(size_t from, size_t count) const
    {
        return std::vector<int>(pixels + from, pixels + from + count);
    }
};

// Nothing here frees pixels that p already holds, so use a fresh holder for each read that may
// succeed.
static int read_png(const std::string &path, png_picture *p)
{
    return png_read(path.c_str(), &p->pixels, &p->width, &p->height, &p->depth);
}

// The samples of a PNG as Python's own decoder reads them; empty without python3.
static std::vector<long> python_samples(const std::string &path, std::string *header)
{
    // The path is quoted for the shell so that spaces survive, and error output is thrown away. A
    // missing python3 then shows only as a failing exit status.
    std::string command = std::string("python3 ") + QV_TEST_SOURCE_DIR + "/tests/gfx/png_fixtures.py dump '" + path +
                          "' 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    std::vector<long> samples;
    if (!pipe)
        return samples;
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    // A non-zero status discards whatever was printed, so callers see either a full decode or an
    // empty list.
    if (pclose(pipe) != 0)
        return samples;
    std::istringstream lines(out);
    // The first line describes the picture and is kept as text for comparison; the rest is read as
    // numbers, with line breaks counting as spaces.
    std::getline(lines, *header);
    for (long v; lines >> v;)
        samples.push_back(v);
    return samples;
}

TEST(png, palette_with_transparency_reads_as_rgba)
{
    png_picture p;
    ASSERT_EQ(read_png(fixture_png("palette_trns.png"), &p), 1);
    EXPECT_EQ(p.depth, 4);
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(p.height, 2);
    // These 16 bytes are the four pixels of the top row. Transparency is taken per palette entry,
    // hence alphas of 255, 0, 128 and 255.
    EXPECT_EQ(p.at(0, 16), (std::vector<int>{255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128, 255, 0, 0, 255}));
}

TEST(png, colour_types_and_depths_arrive_as_eight_bit_rgb_or_rgba)
{
    struct { const char *file; int depth; std::vector<int> first; } cases[] = {
        {"rgb16.png", 3, {0x12, 0xAB, 0xFF, 0, 0xFF, 0x80, 0, 0, 0}},
        {"rgb8.png", 3, {10, 20, 30, 40, 50, 60}},
        {"grey8.png", 3, {0, 0, 0, 1, 1, 1, 128, 128, 128}},
        {"grey16.png", 3, {0, 0, 0, 0, 0, 0, 0x12, 0x12, 0x12}},
        {"grey_alpha.png", 4, {100, 100, 100, 255, 200, 200, 200, 0}},
    };
    for (auto &c : cases) {
        // Declared inside the loop so that the pixels of each case are freed before the next read.
        png_picture p;
        ASSERT_EQ(read_png(fixture_png(c.file), &p), 1) << c.file;
        EXPECT_EQ(p.depth, c.depth) << c.file;
        // Sixteen-bit samples keep their high byte: grey 0x1234 arrives as 0x12, repeated for red,
        // green and blue.
        EXPECT_EQ(p.at(0, c.first.size()), c.first) << c.file;
    }
}

TEST(png, the_chain_follows_level_zero)
{
    png_picture p;
    // Level zero takes 2 x 2 pixels of 3 bytes, so the next level begins at byte 12 of the same
    // buffer.
    ASSERT_EQ(read_png(fixture_png("rgb8.png"), &p), 1);
    // 2 x 2 then the 1 x 1 average
    EXPECT_EQ(p.at(12, 3), (std::vector<int>{55, 65, 75}));
}

TEST(png, max_alpha_key_in_a_later_text_chunk_keeps_the_largest_alpha)
{
    png_picture plain, max;
    ASSERT_EQ(read_png(fixture_png("plain_alpha.png"), &plain), 1);
    ASSERT_EQ(read_png(fixture_png("max_alpha.png"), &max), 1);
    // Both files have the same colour at this place. Only the alpha differs: 63 without the key
    // and 255 with it.
    EXPECT_EQ(plain.at(16, 4), (std::vector<int>{0, 0, 255, 63}));
    EXPECT_EQ(max.at(16, 4), (std::vector<int>{0, 0, 255, 255}));
}

TEST(png, custom_mips_are_cut_from_the_lower_third)
{
    png_picture p;
    ASSERT_EQ(read_png(fixture_png("custom_mips.png"), &p), 1);
    EXPECT_EQ(p.width, 64);
    EXPECT_EQ(p.height, 64);
    // level k was painted (k * 20, 255 - k * 20, k) by the fixture maker
    size_t offset = 0;
    int w = 64, h = 64;
    // The offset counts pixels from the start of the buffer, since the levels lie one after
    // another without gaps: 4096 for 64 x 64, then 1024, 256 and so on down to 1, which makes
    // 5461.
    for (int k = 0;; k++) {
        size_t pixels = (size_t)w * h;
        // The first and the last pixel of each level are compared, so a level that starts or ends
        // one pixel off would show the colour of its neighbour.
        EXPECT_EQ(p.at(offset * 3, 3), (std::vector<int>{k * 20, 255 - k * 20, k})) << k;
        EXPECT_EQ(p.at((offset + pixels - 1) * 3, 3), (std::vector<int>{k * 20, 255 - k * 20, k})) << k;
        offset += pixels;
        if (w == 1 && h == 1)
            break;
        // A side that has reached 1 stays there. The loop ends only after the 1 x 1 level has been
        // checked.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    EXPECT_EQ(offset, image_chain_pixels(64, 64));
}

TEST(png, custom_mips_of_a_bad_height_warn_and_come_back_as_read)
{
    png_picture p;
    // A height that does not fit is no failure: the read still returns 1 and the picture keeps its
    // full 100 rows.
    ASSERT_EQ(read_png(fixture_png("custom_bad.png"), &p), 1);
    EXPECT_EQ(p.width, 64);
    EXPECT_EQ(p.height, 100);
    EXPECT_NE(last_console_line().find("Warning: Invalid height for custom MIP map in '"), std::string::npos);
    EXPECT_EQ(p.at(image_chain_pixels(64, 100) * 3 - 3, 3), (std::vector<int>{9, 9, 9}));  // a chain was built
}

TEST(png, custom_mips_that_leave_the_picture_are_not_cut)
{
    png_picture p;
    // A marker line, so that the warning found below must come from this read and not from an
    // earlier one.
    console_print("-");
    ASSERT_EQ(read_png(fixture_png("custom_narrow.png"), &p), 1);
    EXPECT_EQ(p.width, 1);
    EXPECT_EQ(p.height, 96);
    EXPECT_NE(last_console_line().find("Warning: Invalid height for custom MIP map in '"), std::string::npos);
    EXPECT_EQ(p.at(image_chain_pixels(1, 96) * 3 - 3, 3), (std::vector<int>{5, 5, 5}));
}

TEST(png, grey16_reader_widens_eight_bit_and_keeps_sixteen)
{
    struct { const char *file; std::vector<int> samples; } cases[] = {
        {"grey8.png", {0, 257, 32896, 65535}},
        {"grey16.png", {0, 1, 0x1234, 0x8000, 0xFFFE, 0xFFFF}},
        {"rgb8.png", {18 * 257, 48 * 257, 78 * 257, 108 * 257}},  // grey by the default weights, widened
    };
    // Eight bits are widened by 257, which maps 255 to 65535 exactly and 128 to 32896. Only the
    // colour file, known by the r its name begins with, may be off by 257, one eight-bit step,
    // because its grey is a rounded weighted sum.
    for (auto &c : cases) {
        unsigned short *s = nullptr;
        int w = 0, h = 0;
        ASSERT_EQ(png_read_grey16(fixture_png(c.file).c_str(), &s, &w, &h), 1) << c.file;
        ASSERT_EQ((size_t)w * h, c.samples.size()) << c.file;
        for (size_t i = 0; i < c.samples.size(); i++)
            EXPECT_NEAR(s[i], c.samples[i], c.file[0] == 'r' ? 257 : 0) << c.file << " " << i;
        free(s);
    }
}

TEST(png, grey16_written_reads_back_here_and_in_python)
{
    const int w = 5, h = 3;
    unsigned short samples[w * h];
    // The largest value is 14 x 4099 + 3 = 57389, so the cast never wraps. The high and low bytes
    // mostly differ, which would reveal swapped bytes.
    for (int i = 0; i < w * h; i++)
        samples[i] = (unsigned short)(i * 4099 + 3);
    std::string path = test_path("height.png");
    ASSERT_EQ(png_write_grey16(path.c_str(), samples, w, h), 1);

    unsigned short *back = nullptr;
    int bw = 0, bh = 0;
    ASSERT_EQ(png_read_grey16(path.c_str(), &back, &bw, &bh), 1);
    ASSERT_EQ(bw, w);
    ASSERT_EQ(bh, h);
    EXPECT_EQ(std::vector<int>(back, back + w * h), std::vector<int>(samples, samples + w * h));
    free(back);

    std::string header;
    std::vector<long> decoded = python_samples(path, &header);
    // The skip comes after the checks with the project's own reader, so those run even without
    // python3.
    if (decoded.empty())
        GTEST_SKIP() << "python3 is not available";
    // Width, height, 16 bits a sample and PNG colour type 0, which is grey.
    EXPECT_EQ(header, "5 3 16 0");
    EXPECT_EQ(std::vector<long>(samples, samples + w * h), decoded);
}

TEST(png, rgb_is_written_from_bottom_up_rows)
{
    const int w = 3, h = 2;
    // memory row 0 is the bottom of the picture
    unsigned char pixels[w * h * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    std::string path = test_path("shot.png");
    // The writer turns the rows over: 10 to 18, the second row in memory, becomes the top row of
    // the file, and 1 to 9 goes last.
    ASSERT_EQ(png_write_rgb(path.c_str(), pixels, w, h), 1);

    png_picture p;
    ASSERT_EQ(read_png(path, &p), 1);
    EXPECT_EQ(p.at(0, 18), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    std::string header;
    std::vector<long> decoded = python_samples(path, &header);
    if (decoded.empty())
        GTEST_SKIP() << "python3 is not available";
    EXPECT_EQ(header, "3 2 8 2");
    EXPECT_EQ(decoded, (std::vector<long>{10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(png, a_file_that_ends_early_is_refused_with_a_message)
{
    std::string whole = test_read_file(fixture_png("custom_mips.png"));
    ASSERT_GT(whole.size(), 100u);
    // The signature is 8 bytes and the header chunk 25, so 9 and 20 cut into the header and 33
    // falls right behind it. The end chunk is 12 bytes: the cut at size - 13 also takes the last
    // byte of the chunk before it, and size - 1 removes only the last byte of the file.
    size_t cuts[] = {9, 20, 33, 60, whole.size() / 2, whole.size() - 13, whole.size() - 1};
    for (size_t cut : cuts) {
        std::string path = picture_file("cut.png", whole.substr(0, cut));
        console_print("-");
        png_picture p;
        EXPECT_EQ(read_png(path, &p), 0) << cut;
        // A refused read leaves the pointer null, so the holder has nothing to free.
        EXPECT_EQ(p.pixels, nullptr) << cut;
        EXPECT_NE(last_console_line().find("the PNG ends early"), std::string::npos) << cut;
        unsigned short *s = nullptr;
        int w, h;
        EXPECT_EQ(png_read_grey16(path.c_str(), &s, &w, &h), 0) << cut;
        EXPECT_EQ(s, nullptr) << cut;
    }
}

// Builds one chunk: length, type, data, checksum. Both numbers are written highest byte first. The
// checksum covers the type and the data but not the length, and type has to supply four
// characters.
static std::string png_chunk(const char *type, const std::string &data)
{
    std::string body = std::string(type, 4) + data;
    uint32_t crc = (uint32_t)crc32(0, (const Bytef *)body.data(), (uInt)body.size());
    std::string out;
    // The outer loop runs once and only gives the length a name of fixed width, so that it can be
    // shifted like the checksum.
    for (uint32_t v : {(uint32_t)data.size()})
        for (int i = 3; i >= 0; i--)
            out += (char)(v >> (8 * i) & 255);
    out += body;
    for (int i = 3; i >= 0; i--)
        out += (char)(crc >> (8 * i) & 255);
    return out;
}

// A 16384 x 16384 RGBA header in a file of a hundred bytes: its few compressed bytes can never
// fill the gigabyte that the picture and its chain would take.
TEST(png, a_picture_larger_than_its_data_can_fill_is_refused_before_allocating)
{
    // Each side is 0x00004000 = 16384; then come 8 bits a sample, colour type 6 for RGBA, and
    // three zero bytes.
    std::string ihdr = {0, 0, 0x40, 0, 0, 0, 0x40, 0, 8, 6, 0, 0, 0};
    std::string idat = {0x78, (char)0x9c, 0x63, 0, 0, 0, 1, 0, 1};
    // The chunks carry matching checksums, so the refusal comes from the size and not from damage.
    std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", idat) +
                        png_chunk("IEND", "");
    std::string path = picture_file("vast.png", bytes);
    png_picture p;
    console_print("-");
    EXPECT_EQ(read_png(path, &p), 0);
    EXPECT_EQ(p.pixels, nullptr);
    EXPECT_EQ(last_console_line(), "Bad image: 16384 x 16384 is more than the file holds\n");
}

TEST(png, bad_files_are_refused)
{
    png_picture p;
    console_print("-");
    EXPECT_EQ(read_png(fixture_png("huge.png"), &p), 0);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(last_console_line().rfind("Bad image size 20000 x 2", 0), 0u);

    std::string damaged = test_read_file(fixture_png("rgb8.png"));
    damaged[40] ^= 0x55;  // inside the picture data: the checksum no longer matches
    // A different picture format, an empty file, a signature cut short, and a PNG with one altered
    // byte. The holder can be reused here because each of these reads fails and leaves it empty.
    struct { std::string bytes; } cases[] = {{"P6 1 1 255\n\1\2\3"}, {""}, {"\x89PNG\r\n"}, {damaged}};
    for (auto &c : cases) {
        std::string path = picture_file("bad.png", c.bytes);
        EXPECT_EQ(read_png(path, &p), 0);
    }
    EXPECT_EQ(read_png(test_path("none.png"), &p), 0);
    unsigned short one = 1;
    // With a plain file where a folder is needed, the path below it cannot be opened for writing.
    test_write_file(test_path("plain"), "a file, not a folder");
    EXPECT_EQ(png_write_grey16(test_path("plain/x.png").c_str(), &one, 1, 1), 0);
    EXPECT_EQ(png_write_grey16(test_path("empty.png").c_str(), &one, 0, 1), 0);
}

TEST(png, a_picture_that_cannot_be_written_whole_is_reported)
{
    std::vector<unsigned char> rgb(64 * 64 * 3, 200);
    // On Linux this device opens normally but fails each write for lack of space. Opening it first
    // tells a system without the device from a writer that reports failure.
    FILE *full = fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    fclose(full);
    EXPECT_EQ(png_write_rgb("/dev/full", rgb.data(), 64, 64), 0);  // a full disk
    // The same pixels go to an ordinary file, which shows that the failure above was due to the
    // target.
    EXPECT_EQ(png_write_rgb(test_path("fine.png").c_str(), rgb.data(), 64, 64), 1);
}
