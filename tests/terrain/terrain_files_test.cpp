// tests/terrain/terrain_files_test.cpp
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <zlib.h>
#include <GL/gl.h>
#include <algorithm>
#include <vector>
#include "core/game_state.h"
#include "core/ripemd160.h"
#include "core/stream.h"
#include "terrain/clipmap.h"
#include "terrain/decal.h"
#include "gfx/texture.h"
#include "gfx/png_file.h"
#include "terrain/terrain_files.h"
#include "tests/terrain/track_fixture.h"

// Exercises terrain_load and terrain_free against real files on disk. Most tests write a small
// track with write_track, replace or remove some of its files through the folder from home_track,
// then load it under the same name with an @ in front. The outcome is read from the fields of the
// terrain, from console text and from pixels fetched back from OpenGL, which is why a GL window is
// needed first. All tests share the one terrain below, and some load over a track that is still
// loaded. Console text piles up until console_clear, so a message check counts only for what was
// loaded since then.
static terrain *t = track_terrain;

// An empty string comes back empty: size() - 1 wraps to npos, which substr takes as the whole
// string.
static std::string without_last_byte(const std::string &s) { return s.substr(0, s.size() - 1); }

// The state wanted both after terrain_free and after a failed load: no storage left behind and no
// tile types counted, so a half-loaded track cannot be mistaken for a usable one.
static void expect_empty(void)
{
    EXPECT_EQ(t->heights, nullptr);
    EXPECT_EQ(t->shading, nullptr);
    EXPECT_EQ(t->tile_map, nullptr);
    EXPECT_EQ(t->node_split_dist_sq, nullptr);
    EXPECT_EQ(t->tile_type_count, 0);
}

TEST(terrain_files, loads_a_whole_track_with_inline_heights)
{
    NEED_GL_WINDOW();
    write_track("flat");
    ASSERT_EQ(terrain_load(t, "@flat"), 1);
    EXPECT_EQ(t->level_count, 7);
    // Seven levels give 2^7 = 128 tiles a side with two height cells each, so 256 cells and 257
    // vertices. At 2.0 between vertices the field is 512 wide, and a tile is 512 / 128 = 4.
    EXPECT_EQ(t->side, 257);
    EXPECT_FLOAT_EQ(t->field_size, 512.0f);
    EXPECT_FLOAT_EQ(t->tile_size, 4.0f);
    EXPECT_NEAR(terrain_height_at(t, 0.0f, 5.0f), 0.0f, 1e-5);
    EXPECT_NEAR(terrain_height_at(t, 512.0f, 5.0f), 16.0f, 1e-4);
    // The track is a ramp along x from 0 to 16. Its ends are the exact samples 0 and 65535, but
    // the middle, 8, would be sample 32767.5, which no 16-bit value holds, so two sample steps of
    // 16 / 65535 are allowed here.
    EXPECT_NEAR(terrain_height_at(t, 256.0f, 5.0f), 8.0f, 16.0f / 65535 * 2);
    EXPECT_EQ(t->shading[0], 100);
    EXPECT_EQ(t->shadows[1000], 0);
    EXPECT_EQ(t->tile_type_count, 1);
    EXPECT_EQ(t->change_counter, 1);
    EXPECT_EQ(t->error_pass_state.counter, 1) << "the first pass ran to completion";
    EXPECT_EQ(t->low_detail_count, 1);
    // The low-detail texture has one texel for each height cell and is 512 texels wide, so one
    // cell is 1 / 512 of it.
    EXPECT_FLOAT_EQ(t->low_detail_texcoord_scale, 1.0f / 512.0f);
    EXPECT_NE(t->low_detail_textures[0], 0u);
    for (int r = 0; r < CLIPMAP_RINGS; r++)
        EXPECT_NE(t->clipmap_tiles[r][15], 0u) << r;
    EXPECT_NE(t->coarse_tiles[3], 0u);
    // Only the low four bits are compared, so this says nothing about the bits above them.
    EXPECT_EQ(t->coarse_tile_dirty[0] & 15, 15);
    EXPECT_EQ(t->viewer_cell_x, VIEWER_CELL_NONE);
    EXPECT_EQ(t->decals.data, nullptr) << "no decals file: no storage";
    terrain_free(t);
    expect_empty();
}

TEST(terrain_files, heights_from_terrain_png_repeat_its_last_row_and_column)
{
    NEED_GL_WINDOW();
    write_track("png");
    std::string dir = home_track("png");
    // The header gives level count, vertex spacing, lowest and highest height. With no colon and
    // samples after it, the heights come from terrain.png, where 0 maps to 10.0 and 65535 to 20.0.
    test_write_file(dir + "/terrain.hf", "7 1.0 10.0 20.0\n");
    // A 3 x 2 picture: v = 65535 only at column 2 of row 1.
    unsigned short samples[6] = {0, 0, 0, 0, 0, 65535};
    ASSERT_TRUE(png_write_grey16((dir + "/terrain.png").c_str(), samples, 3, 2));
    ASSERT_EQ(terrain_load(t, "@png"), 1);
    EXPECT_FLOAT_EQ(t->heights[0], 10.0f);
    // Heights are stored row by row, so column 2 of row 1 is at side + 2.
    EXPECT_FLOAT_EQ(t->heights[1 * t->side + 2], 20.0f);
    EXPECT_FLOAT_EQ(t->heights[256 * t->side + 256], 20.0f) << "last row and column repeated";
    // Row 256 repeats picture row 1, whose column 1 is 0, so the height is the lowest one. Only
    // columns from 2 on take the bright sample.
    EXPECT_FLOAT_EQ(t->heights[256 * t->side + 1], 10.0f);

    std::filesystem::remove(dir + "/terrain.png");
    // This loads over the track loaded above without a terrain_free in between, so the old heights
    // must be replaced. Flat means the lowest height of the header, 10.0.
    ASSERT_EQ(terrain_load(t, "@png"), 1) << "a missing picture is a flat field";
    EXPECT_FLOAT_EQ(t->heights[256 * t->side + 256], 10.0f);
}

TEST(terrain_files, damaged_height_fields_fail_with_their_message)
{
    NEED_GL_WINDOW();
    // The header cases cover a missing field, text for a number, level counts outside 6 to 15, a
    // spacing of zero or less and a height that is not a number. The last two have a good header
    // but too few samples: one is cut at 1000 bytes in all, the other lacks just its final byte.
    struct { std::string hf; const char *message; } cases[] = {
        {"7 2.0 0.0", "Bad height field parameters"},
        {"seven", "Bad height field parameters"},
        {"5 2.0 0.0 1.0\n", "Bad height field parameters"},
        {"16 2.0 0.0 1.0\n", "Bad height field parameters"},
        {"-1 2.0 0.0 1.0\n", "Bad height field parameters"},
        {"7 0.0 0.0 1.0\n", "Bad height field parameters"},
        {"7 -2.0 0.0 1.0\n", "Bad height field parameters"},
        {"7 2.0 nan 1.0\n", "Bad height field parameters"},
        {hf_binary(7, 2.0f, 0.0f, 1.0f, [](int, int) { return 7u; }).substr(0, 1000), "Error reading heights"},
        {without_last_byte(hf_binary(7, 2.0f, 0.0f, 1.0f, [](int, int) { return 7u; })),
         "Error reading heights"},
    };
    for (auto &c : cases) {
        write_track("bad");
        test_write_file(home_track("bad") + "/terrain.hf", c.hf);
        console_clear();
        EXPECT_EQ(terrain_load(t, "@bad"), 0) << c.hf.substr(0, 20);
        EXPECT_TRUE(console_has(c.message)) << c.hf.substr(0, 20);
        // A bad header is followed by this general message too, so it is expected in each case and
        // not only for short samples.
        EXPECT_TRUE(console_has("Error reading heights")) << c.hf.substr(0, 20);
        expect_empty();
    }
}

// Every level count the terrain files allow is read: 6 to 12 load (6 is 64 x 64 tiles, the
// least the coarse tiles cover); 13 to 15 are sound files of a ground larger than the game
// loads, said as such and not as a damaged file.
TEST(terrain_files, grounds_of_six_to_twelve_levels_load_and_larger_ones_are_said_to_be)
{
    NEED_GL_WINDOW();
    write_track("six", 6);
    console_clear();
    ASSERT_EQ(terrain_load(t, "@six"), 1);
    EXPECT_EQ(t->level_count, 6);
    EXPECT_EQ(t->side, 129);
    EXPECT_FLOAT_EQ(t->field_size, 256.0f);
    EXPECT_EQ(t->low_detail_count, 1);
    EXPECT_EQ(terrain_coarse_count(t->level_count), 1);
    EXPECT_FLOAT_EQ(terrain_height_at(t, 255.0f, 10.0f), 16.0f * 127.5f / 128.0f);
    terrain_free(t);
    // These files end right after the colon. As no error about reading heights may appear, the
    // size must be refused before any sample is read.
    for (int n : {13, 14, 15}) {
        write_track("vast");
        test_write_file(home_track("vast") + "/terrain.hf", std::to_string(n) + " 2.0 0.0 1.0\n:");
        console_clear();
        EXPECT_EQ(terrain_load(t, "@vast"), 0) << n;
        // The tile count is 2^n: for n = 13 the text reads 13 levels (8192 x 8192 tiles).
        std::string said = "'vast': its ground of " + std::to_string(n) + " levels (" + std::to_string(1 << n) + " x " +
                           std::to_string(1 << n) + " tiles) is larger than the game loads: 6 to 12 levels (up to "
                           "4096 x 4096 tiles)";
        EXPECT_TRUE(console_has(said.c_str())) << n;
        EXPECT_FALSE(console_has("Bad height field parameters")) << n;
        EXPECT_FALSE(console_has("Error reading heights")) << n;
        expect_empty();
    }
}

TEST(terrain_files, damaged_ground_files_fail_with_their_message)
{
    NEED_GL_WINDOW();
    // Each case damages one file. The 256x257 picture is one column short of the 257 vertices, and
    // the tile map has 100 bytes where 128 x 128 = 16384 are needed.
    struct { const char *file; std::string bytes; const char *message; } cases[] = {
        {"shadingx2.ppm", "P9\n2 2\n255\n", "Error reading shading"},
        {"shadingx2.ppm", ppm(256, 257, 1, 2, 3), "Bad shading dimensions (256x257)"},
        {"texturelist", "", "No ground tile types"},
        {"tilemap", std::string(100, '\0'), "Error reading tilemap"},
        {"shadows.pgm", "P7\n4 4\n255\n", "Error reading shadows"},
        {"tileinfo", "texture @dirt.png\n", "No ground tile types"},
    };
    for (auto &c : cases) {
        // The track is written anew for each case, or the damaged shading of the first would fail
        // the load before the later files could give their own messages.
        write_track("worn");
        test_write_file(home_track("worn") + "/" + c.file, c.bytes);
        console_clear();
        EXPECT_EQ(terrain_load(t, "@worn"), 0) << c.file;
        EXPECT_TRUE(console_has(c.message)) << c.file << ": " << c.message;
        expect_empty();
    }
    // Missing files: the shading's fallback and the tile map are reported by name.
    write_track("bare");
    std::filesystem::remove(home_track("bare") + "/shadingx2.ppm");
    console_clear();
    EXPECT_EQ(terrain_load(t, "@bare"), 0);
    // With both names missing, the message names shading.ppm, the one tried last.
    EXPECT_TRUE(console_has("Can't open '@bare/shading.ppm'"));
    write_track("bare");
    std::filesystem::remove(home_track("bare") + "/tilemap");
    EXPECT_EQ(terrain_load(t, "@bare"), 0);
    EXPECT_TRUE(console_has("Can't open '@bare/tilemap'"));
    // The tile map is still missing here, yet the texture list is the file reported, so the list
    // is opened before the map. The console is not cleared between these loads; each check looks
    // for a different file name, so an earlier message cannot satisfy it.
    std::filesystem::remove(home_track("bare") + "/texturelist");
    EXPECT_EQ(terrain_load(t, "@bare"), 0);
    EXPECT_TRUE(console_has("Can't open '@bare/texturelist'"));
    EXPECT_EQ(terrain_load(t, "@nowhere"), 0);
    EXPECT_TRUE(console_has("Can't open '@nowhere/terrain.hf'"));
    // Shadows of the wrong size go to the log only, and fail the load.
    write_track("bare");
    test_write_file(home_track("bare") + "/shadows.pgm", "P5\n2 2\n255\n\1\2\3\4");
    EXPECT_EQ(terrain_load(t, "@bare"), 0);
}

TEST(terrain_files, shading_shadows_and_tile_map_bytes)
{
    NEED_GL_WINDOW();
    write_track("look");
    std::string dir = home_track("look");
    std::filesystem::remove(dir + "/shadingx2.ppm");
    // One colour for each of the 257 x 257 vertices. The odd values 201 and 3 show that halving
    // rounds down, to 100 and 1.
    test_write_file(dir + "/shading.ppm", ppm(257, 257, 201, 100, 3));
    std::string shadows = "P5\n257 257\n255\n" + std::string(257 * 257, (char)55);
    test_write_file(dir + "/shadows.pgm", shadows);
    std::string list;
    for (int k = 0; k < 12; k++)
        list += "0.8 2 3 t" + std::to_string(k) + ".png\n";
    test_write_file(dir + "/texturelist", list);
    std::string map(128 * 128, '\3');
    // Twelve tile types have indices 0 to 11, so 200 is out of range and must be clamped to 11,
    // while its neighbour 3 stays as it is.
    map[5] = (char)200;
    test_write_file(dir + "/tilemap", map);
    ASSERT_EQ(terrain_load(t, "@look"), 1);
    EXPECT_EQ(t->shading[0], 100) << "full intensity halved";
    EXPECT_EQ(t->shading[1], 50);
    EXPECT_EQ(t->shading[2], 1);
    // Shadows are stored inverted: the picture's 55 becomes 255 - 55 = 200.
    EXPECT_EQ(t->shadows[77], 200);
    EXPECT_EQ(t->tile_map[5], 11);
    EXPECT_EQ(t->tile_map[6], 3);
    EXPECT_EQ(t->tile_type_count, 12);
    // "shadingx2.ppm" wins over "shading.ppm".
    test_write_file(dir + "/shadingx2.ppm", ppm(257, 257, 7, 8, 9));
    ASSERT_EQ(terrain_load(t, "@look"), 1);
    // Values from shadingx2.ppm are kept as they are, so 7 is not halved to 3.
    EXPECT_EQ(t->shading[0], 7);
}

TEST(terrain_files, gzip_compressed_files_load_like_plain_ones)
{
    NEED_GL_WINDOW();
    write_track("packed");
    std::string dir = home_track("packed");
    for (const char *name : {"terrain.hf", "tilemap"}) {
        std::string plain = test_read_file(dir + "/" + name);
        gzFile gz = gzopen((dir + "/" + name + ".gz").c_str(), "wb");
        ASSERT_NE(gz, nullptr);
        gzwrite(gz, plain.data(), (unsigned)plain.size());
        gzclose(gz);
        // With the plain file gone, the load can succeed only by finding the .gz file and
        // unpacking it.
        std::filesystem::remove(dir + "/" + name);
    }
    ASSERT_EQ(terrain_load(t, "@packed"), 1);
    EXPECT_NEAR(terrain_height_at(t, 512.0f, 0.0f), 16.0f, 1e-4);
}

TEST(terrain_files, the_default_tracks_load_without_warnings)
{
    // Copied into a string at once, because the pointer from getenv may not outlive a change to
    // the environment. The variable must be set, since a string cannot be built from null.
    std::string own_home = getenv("QV_HOME");
    test_use_game_data();
    NEED_GL_WINDOW();
    for (const char *id : {"testfield", "rabbithill"}) {
        std::string folder = std::string("@") + id;
        // Opened only to see whether the track exists, so a missing one is passed over instead of
        // failing the test.
        stream *s = track_file_open(folder.c_str(), "terrain.hf", "rb", 0);
        if (!s)
            continue;  // the data tool has not made it
        stream_close(s);
        console_clear();
        ASSERT_EQ(terrain_load(t, folder.c_str()), 1) << id;
        EXPECT_GE(t->level_count, 7) << id;
        EXPECT_LE(t->level_count, 10) << id;
        EXPECT_GE(t->tile_type_count, 1) << id;
        EXPECT_FALSE(console_has("warning")) << id;
        EXPECT_FALSE(console_has("Error")) << id;
        // Checks one vertex in 31. The step does not divide the side of a 7 to 10 level ground, so
        // the columns visited shift from row to row. A height that is not a number fails both
        // comparisons and is caught as well.
        for (int k = 0; k < t->side * t->side; k += 31)
            ASSERT_TRUE(t->heights[k] >= t->min_height && t->heights[k] <= t->max_height) << id << " " << k;
    }
    setenv("QV_HOME", own_home.c_str(), 1);  // later tests of this process write there
}

// Reads the full-size image of a texture as RGB bytes, row by row, so channel c of pixel (x, y) is
// at (y * w + x) * 3 + c. The given w and h must be the texture's real size, because GL writes the
// whole image whatever the buffer holds.
static std::vector<unsigned char> texture_level0(unsigned int id, int w, int h)
{
    std::vector<unsigned char> pixels((size_t)w * h * 3);
    glBindTexture(GL_TEXTURE_2D, id);
    // By default GL pads each row to a multiple of four bytes, which would shift the pixels and
    // overrun the buffer for widths where w * 3 is not such a multiple.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

TEST(terrain_files, placeholders_and_low_detail_textures_show_what_they_should)
{
    NEED_GL_WINDOW();
    write_track("look");
    std::string dir = home_track("look");
    std::string shading = ppm(257, 257, 20, 40, 60);
    // The last three bytes of the file are the colour of the last vertex, so this changes its red
    // alone.
    shading[shading.size() - 3] = (char)200;  // vertex (256, 256)
    test_write_file(dir + "/shadingx2.ppm", shading);
    ASSERT_EQ(terrain_load(t, "@look"), 1);
    int s = t->clipmap_tile_size;
    // The pixel positions below assume this size, so the test stops here if it differs.
    ASSERT_EQ(s, 128);
    // Ring 1: blocks of 32 pixels, white squares at grey 212; the block at (0, 0) black.
    std::vector<unsigned char> ring1 = texture_level0(t->clipmap_tiles[1][5], s, s);
    EXPECT_EQ(ring1[0], 0);
    EXPECT_EQ(ring1[(0 * s + 32) * 3], 212);
    EXPECT_EQ(ring1[(32 * s + 32) * 3], 0);
    // Row 33 and column 5 lie in block (0, 1), next to the black corner block. The + 2 reads blue,
    // to show that the square is grey and not tinted.
    EXPECT_EQ(ring1[(33 * s + 5) * 3 + 2], 212);
    std::vector<unsigned char> coarse = texture_level0(t->coarse_tiles[0], s, s);
    EXPECT_EQ(*std::max_element(coarse.begin(), coarse.end()), 0) << "coarse tiles start black";
    // The one low-detail texture: 512 x 512, 32 cells of margin, clamped to the field.
    std::vector<unsigned char> low = texture_level0(t->low_detail_textures[0], 512, 512);
    EXPECT_EQ(low[0], 20);
    // Texel 32 is vertex 0 after the margin, here checked in green. Vertex 256 is then texel 32 +
    // 256 = 288, and texel 0, inside the margin, repeats vertex 0.
    EXPECT_EQ(low[(32 * 512 + 32) * 3 + 1], 40);
    EXPECT_EQ(low[((32 + 256) * 512 + 32 + 256) * 3], 200);
    EXPECT_EQ(low[(511 * 512 + 511) * 3], 200) << "beyond the field: the last vertex";
}

// Lists the texture ids ring by ring and then the m x m coarse tiles. The fixed order lets two
// lists compare equal only if each texture is in its old place. The terrain must be loaded, as the
// coarse count comes from its level count.
static std::vector<unsigned int> checker_ids(void)
{
    std::vector<unsigned int> ids(&t->clipmap_tiles[0][0], &t->clipmap_tiles[0][0] + CLIPMAP_RINGS * CLIPMAP_RING_TILES);
    int m = terrain_coarse_count(t->level_count);
    ids.insert(ids.end(), t->coarse_tiles, t->coarse_tiles + m * m);
    return ids;
}

static int texture_width(unsigned int id)
{
    GLint w = 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glBindTexture(GL_TEXTURE_2D, 0);
    return w;
}

TEST(terrain_files, untouched_checker_tiles_serve_the_next_load_of_the_same_kind)
{
    NEED_GL_WINDOW();
    write_track("again");
    texture_memory = 0;
    ASSERT_EQ(terrain_load(t, "@again"), 1);
    unsigned long memory = texture_memory;
    std::vector<unsigned int> first = checker_ids();
    terrain_free(t);
    // Reset before both loads, so that the two totals can be compared directly.
    texture_memory = 0;
    ASSERT_EQ(terrain_load(t, "@again"), 1);
    EXPECT_EQ(texture_memory, memory) << "counted as if uploaded";
    EXPECT_EQ(checker_ids(), first) << "kept, each in its place";
    int s = t->clipmap_tile_size;
    std::vector<unsigned char> ring1 = texture_level0(t->clipmap_tiles[1][5], s, s);
    // Equal ids do not tell what a texture shows, so a pixel is read to see that the checker is
    // still there.
    EXPECT_EQ(ring1[(0 * s + 32) * 3], 212);
    // Drawn into: the next load makes them anew, black again.
    ground_tile_render(t, t->coarse_tiles[0], 0, 0, 64);
    std::vector<unsigned char> drawn = texture_level0(t->coarse_tiles[0], s, s);
    // Without a visible drawing first, the black tile found after the next load would prove
    // nothing.
    ASSERT_GT(*std::max_element(drawn.begin(), drawn.end()), 0);
    terrain_free(t);
    ASSERT_EQ(terrain_load(t, "@again"), 1);
    std::vector<unsigned char> coarse = texture_level0(t->coarse_tiles[0], s, s);
    EXPECT_EQ(*std::max_element(coarse.begin(), coarse.end()), 0) << "a fresh black tile";
    // Another tile size: new tiles of that size.
    terrain_free(t);
    // The size is a global that other tests load with, so it is put back at the end.
    int size = ground_texture_size;
    ground_texture_size = 64;
    ASSERT_EQ(terrain_load(t, "@again"), 1);
    for (unsigned int id : checker_ids())
        ASSERT_EQ(texture_width(id), 64);
    terrain_free(t);
    ground_texture_size = size;
}

TEST(terrain_files, the_super_debug_log_holds_the_digest_of_the_height_samples)
{
    NEED_GL_WINDOW();
    write_track("hashed");
    std::string hf = test_read_file(home_track("hashed") + "/terrain.hf");
    // The digest covers only the bytes after the colon, without the header.
    std::string samples = hf.substr(hf.find(':') + 1);
    ripemd160_state want;
    ripemd160_init(&want);
    ripemd160_update(&want, samples.data(), (int)samples.size());
    ripemd160_final(&want);
    // A digest of 20 bytes makes 40 hex digits, plus the closing zero.
    char hex[41];
    digest_to_hex(want.digest, hex);
    debug_level = 2;
    int loaded = terrain_load(t, "@hashed");
    // Reset before the result is checked, because a failed ASSERT leaves the test at once and the
    // level would stay raised for later tests.
    debug_level = 0;
    ASSERT_EQ(loaded, 1);
    // The line break in the search text means the digest must end its line in the log.
    EXPECT_NE(test_read_file(getenv("VORN_LOGFILE")).find(std::string(hex) + "\n"), std::string::npos) << hex;
}
