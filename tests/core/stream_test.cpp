// tests/core/stream_test.cpp
#include "core/search_path.h"
#include "core/stream.h"
#include "tests/core/data_fixture.h"
#include "tests/test_env.h"
#include <filesystem>
#include <gtest/gtest.h>

// Checks the reading and writing of streams over plain files, gzip files and archive members. The
// tests put known bytes in the home or user folder, open them mostly through an "@" path, and
// compare what the stream delivers with what went in. An "@" write lands in the user folder, while
// "@" reads also find files in the home folder, the ".gz" twin of a name, and members of an
// archive there. Most reads go through one helper that takes a chunk size, so that chunk edges can
// be made to fall inside records, windows and limits.
static std::string user_file(const std::string &name) { return test_path("xdg/Qorvane/") + name; }
static std::string home_file(const std::string &name) { return test_path("home/") + name; }

// Everything that stream_read gives, n bytes at a time.
static std::string read_all(stream *s, int n = 4096)
{
    std::string out;
    std::vector<char> buffer(n);
    // Zero and negative results both end the loop, so damaged data look here like a plain end;
    // tests that care compare the bytes received.
    for (int got; (got = stream_read(s, buffer.data(), n)) > 0;)
        out.append(buffer.data(), got);
    return out;
}

// Where two byte strings first differ; -1 when they are equal (big strings are not printed).
static long first_difference(const std::string &a, const std::string &b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i])
            return (long)i;
    // When one string is the start of the other, they differ at the shorter length: "ab" against
    // "abc" gives 2.
    return a.size() == b.size() ? -1 : (long)n;
}

static std::string read_path(const char *path)
{
    stream *s = stream_open(path, "rb");
    // A refused open gives a text of its own, so it cannot be mistaken for an empty file.
    if (!s)
        return "<none>";
    std::string out = read_all(s);
    stream_close(s);
    return out;
}

TEST(stream, writes_into_the_user_folder_making_its_folders_and_reads_back)
{
    stream *s = stream_open("@demos/default.qvdemo", "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stream_putc(s, 'Q'), 1);
    stream_puts(s, "V line\n");
    EXPECT_EQ(stream_write(s, "xyz", 3), 3);
    stream_printf(s, "%d-%s\n", 42, "end");
    stream_close(s);
    // Read from the disk without a stream, so that a fault shared by stream writes and stream
    // reads cannot hide.
    EXPECT_EQ(test_read_file(user_file("demos/default.qvdemo")), "QV line\nxyz42-end\n");
    EXPECT_EQ(read_path("@demos/default.qvdemo"), "QV line\nxyz42-end\n");
    EXPECT_EQ(stream_open("@no/such/file", "rb"), nullptr);
    // The write above made this folder, so the name does exist and the refusal is down to its
    // kind.
    EXPECT_EQ(stream_open("@demos", "rb"), nullptr) << "a folder is not a file";
}

TEST(stream, reads_lines_like_the_runtime)
{
    test_write_file(home_file("lines"), "first\nsecond line\nlast");
    stream *s = stream_open("@lines", "r");
    ASSERT_NE(s, nullptr);
    // Eight bytes leave room for seven and the terminator: "first\n" fits, while "second line\n"
    // comes in two parts, "second " and "line\n".
    char b[8];
    ASSERT_NE(stream_gets(s, b, sizeof b), nullptr);
    EXPECT_STREQ(b, "first\n");
    ASSERT_NE(stream_gets(s, b, sizeof b), nullptr);
    EXPECT_STREQ(b, "second ") << "at most size - 1 bytes";
    ASSERT_NE(stream_gets(s, b, sizeof b), nullptr);
    EXPECT_STREQ(b, "line\n");
    // One byte taken on its own must be missing from the next line read, which also has no line
    // feed because the file ends without one.
    EXPECT_EQ(stream_getc(s), 'l');
    ASSERT_NE(stream_gets(s, b, sizeof b), nullptr);
    EXPECT_STREQ(b, "ast");
    EXPECT_EQ(stream_gets(s, b, sizeof b), nullptr);
    EXPECT_EQ(stream_getc(s), -1);
    EXPECT_EQ(stream_read(s, b, 4), 0);
    stream_close(s);
}

TEST(stream, reads_the_gz_twin_inflated_and_a_gz_name_raw)
{
    std::string text = "grass 0.9 0.1\nmud 0.6 0.3\n";
    std::string packed = fixture_gzip(text);
    test_write_file(home_file("tracks/hill/tileinfo.gz"), packed);
    // No plain file of this name exists, so the ".gz" beside it is opened and inflated. Asking for
    // the ".gz" name itself gives the packed bytes, and a full path finds the twin just as an "@"
    // path does.
    EXPECT_EQ(read_path("@tracks/hill/tileinfo"), text);
    EXPECT_EQ(read_path("@tracks/hill/tileinfo.gz"), packed);
    EXPECT_EQ(read_path(home_file("tracks/hill/tileinfo").c_str()), text);
}

TEST(stream, accepts_every_optional_gzip_header_part_and_refuses_bad_headers)
{
    std::string text = "header parts\n";
    // The flags are those of the gzip header: 2 a header checksum, 4 an extra field, 8 a name, 16
    // a comment; bits 5 to 7 are reserved. The "_past_fill" rows set one flag on a bare 10-byte
    // header and then break off inside that part: the extra field claims 0x7fff bytes and has 3.
    struct {
        const char *name;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"plain", fixture_gzip(text), true},
        {"all_parts", fixture_gzip(text, 2 | 4 | 8 | 16, std::string(300, 'e'), "name.txt", "a comment"), true},
        {"reserved_bit_5", fixture_gzip(text, 32), false},
        {"reserved_bit_7", fixture_gzip(text, 128), false},
        {"magic", "\x1f\x8c" + fixture_gzip(text).substr(2), false},
        {"method", fixture_gzip(text).replace(2, 1, 1, 7), false},
        {"short", fixture_gzip(text).substr(0, 9), false},
        {"extra_past_fill", fixture_gzip(text).substr(0, 10).replace(3, 1, 1, 4) + "\xff\x7f" + "abc", false},
        {"name_past_fill", fixture_gzip(text).substr(0, 10).replace(3, 1, 1, 8) + "no end", false},
        {"crc_past_fill", fixture_gzip(text).substr(0, 10).replace(3, 1, 1, 2) + "\x01", false},
    };
    for (auto &c : cases) {
        test_write_file(home_file(std::string(c.name) + ".gz"), c.bytes);
        std::string path = std::string("@") + c.name;
        stream *s = stream_open(path.c_str(), "rb");
        // A bad header must show at the open, before any byte is delivered.
        EXPECT_EQ(s != nullptr, c.opens) << c.name;
        if (s) {
            EXPECT_EQ(read_all(s), text) << c.name;
            stream_close(s);
        }
    }
}

TEST(stream, gzip_reads_span_window_and_input_refills_without_loss)
{
    // 39-byte records, as a demo file has them, over many window refills.
    std::string records;
    for (int i = 0; i < 3000; i++) {
        // 6 digits, a colon, 31 digits and a line feed make 39 bytes, and the terminator fills the
        // 40th.
        char r[40];
        snprintf(r, sizeof r, "%06d:%031d\n", i, i * 7919);
        records += r;
    }
    ASSERT_EQ(records.size(), 3000u * 39);
    test_write_file(home_file("demos/race.qvdemo.gz"), fixture_gzip(records));
    stream *s = stream_open("@demos/race.qvdemo", "rb");
    ASSERT_NE(s, nullptr);
    // Read one record at a time: 39 divides no power of two, so records lie across the edges of
    // blocks of such sizes.
    EXPECT_EQ(first_difference(read_all(s, 39), records), -1);
    stream_close(s);

    // Incompressible bytes: the compressed data span several 16 KiB input blocks.
    std::string noise = fixture_noise(100000, 7);
    test_write_file(home_file("noise.gz"), fixture_gzip(noise));
    s = stream_open("@noise", "rb");
    ASSERT_NE(s, nullptr);
    std::string got;
    // The size is tested before stream_getc is called; the other way round, the byte after the
    // first 1000 would be read and lost. The larger reads then go on where the single bytes
    // stopped.
    for (int c; got.size() < 1000 && (c = stream_getc(s)) >= 0;)
        got += (char)c;
    got += read_all(s, 5000);
    EXPECT_EQ(first_difference(got, noise), -1);
    // The position counts inflated bytes, not the packed ones read from the file.
    EXPECT_EQ(s->position, 100000);
    stream_close(s);
}

TEST(stream, damaged_or_cut_deflate_data_end_the_read)
{
    // A byte-aligned first half, then a block of the reserved type: inflation fails there.
    std::string text;
    for (int i = 0; i < 20000; i++)
        text += "dirt " + std::to_string(i % 97) + "\n";
    std::string half = text.substr(0, text.size() / 2);
    // A full flush ends the block on a byte boundary, so whatever is appended is read as the start
    // of a new block. Bytes of 0xff then give the block type 3, which deflate reserves.
    std::string first = fixture_deflate(half, Z_FULL_FLUSH);
    std::string header = fixture_gzip("").substr(0, 10);
    std::string good = fixture_gzip(text);
    struct {
        const char *name;
        std::string bytes;
        // 0 leaves the exact amount open, since a cut inside a block may come after some bytes
        // have already been delivered.
        size_t delivered;
    } cases[] = {
        {"bad_block_at_start", header + std::string(4000, '\xff'), 0},
        {"bad_block_midway", header + first + std::string(40000, '\xff'), half.size()},
        {"cut_short", header + first, half.size()},
        {"cut_inside_a_block", good.substr(0, good.size() / 3), 0},
    };
    for (auto &c : cases) {
        test_write_file(home_file(std::string(c.name) + ".gz"), c.bytes);
        stream *s = stream_open((std::string("@") + c.name).c_str(), "rb");
        // The gzip header is whole in every row, so the open succeeds and the damage shows only
        // while reading.
        ASSERT_NE(s, nullptr) << c.name;
        std::string got = read_all(s, 777);
        if (c.delivered) {
            EXPECT_EQ(got.size(), c.delivered) << c.name;
        }
        EXPECT_LT(got.size(), text.size()) << c.name;
        // However much arrived, it must be an exact beginning of the text; no wrong byte may come
        // out before the failure.
        EXPECT_EQ(first_difference(got, text.substr(0, got.size())), -1) << c.name;
        char b[16];
        EXPECT_EQ(stream_read(s, b, sizeof b), 0) << c.name << ": the stream stays at its end";
        EXPECT_EQ(stream_getc(s), -1) << c.name;
        stream_close(s);
    }
}

TEST(stream, archive_members_stop_at_their_size_and_seek_within_it)
{
    std::string second = fixture_gzip("inflated member\n");
    // The members hold unlike bytes, so a read that ran past the end of one would show at once.
    test_write_file(home_file("data.qva"),
                    fixture_archive({{"a/first", "0123456789"}, {"a/second.gz", second}, {"a/third", "after"}}));
    stream *s = stream_open("@a/first", "rb");
    ASSERT_NE(s, nullptr);
    char b[64];
    EXPECT_EQ(stream_read(s, b, sizeof b), 10);
    EXPECT_EQ(std::string(b, 10), "0123456789");
    EXPECT_EQ(stream_getc(s), -1);
    // Reading to the end does not close the way back: a seek inside the member makes its bytes
    // available again, here "6789" from offset 6.
    EXPECT_EQ(stream_seek(s, 6), 1);
    EXPECT_EQ(stream_read(s, b, sizeof b), 4);
    EXPECT_EQ(std::string(b, 4), "6789");
    // Valid offsets run from 0 to the length less one, so 10 is refused for a member of 10 bytes.
    // The refusals leave the stream usable, as the next seek shows.
    EXPECT_EQ(stream_seek(s, 10), 0) << "at the length";
    EXPECT_EQ(stream_seek(s, -1), 0);
    EXPECT_EQ(stream_seek(s, 0), 1);
    EXPECT_EQ(stream_getc(s), '0');
    stream_close(s);

    // The inflation stops at the end of the deflate data, though "after" follows directly.
    s = stream_open("@a/second", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(read_all(s), "inflated member\n");
    EXPECT_EQ(stream_seek(s, 0), 0) << "gzip streams do not seek";
    stream_close(s);
    EXPECT_EQ(read_path("@a/third"), "after");
}

TEST(stream, read_after_a_pushed_back_byte_counts_it_within_n)
{
    test_write_file(home_file("push"), "abcdef");
    stream *s = stream_open("@push", "rb");
    ASSERT_NE(s, nullptr);
    // Set by hand to stand for a byte that a scan looked at and handed back. It fills one of the
    // three places asked for, so the file supplies only "ab".
    s->pushback = 'Z';
    char b[8] = {};
    EXPECT_EQ(stream_read(s, b, 3), 3);
    EXPECT_EQ(std::string(b, 3), "Zab");
    EXPECT_EQ(stream_read(s, b, 0), 0);
    EXPECT_EQ(stream_read(s, b, 8), 4);
    EXPECT_EQ(std::string(b, 4), "cdef");
    // The stream is at its end by now. If the seek kept this byte, the next stream_getc would give
    // 'Y' instead of the 'b' at offset 1.
    s->pushback = 'Y';
    EXPECT_EQ(stream_seek(s, 1), 1);
    EXPECT_EQ(stream_getc(s), 'b') << "a seek drops the pushback";
    stream_close(s);
}

TEST(stream, an_at_path_too_long_to_join_never_opens_a_shorter_one)
{
    // The user folder joined with rel passes 511 characters; the cut path exists.
    std::string folder = test_path("xdg/Qorvane/");
    std::string rel;
    // Split into folders of 50 characters, because file systems limit the length of a single name
    // as well as that of the path.
    while (folder.size() + rel.size() < 400)
        rel += std::string(50, 'd') + "/";
    // Fills the path up to exactly PATH_MAX_LENGTH, the longest that still opens; one more 'g'
    // makes it too long, and cutting that off would give this very file.
    std::string base = rel + std::string(PATH_MAX_LENGTH - folder.size() - rel.size(), 'f');
    ASSERT_EQ((folder + base).size(), (size_t)PATH_MAX_LENGTH);
    test_write_file(folder + base, "cut");
    std::string longer = "@" + base + "g";
    EXPECT_EQ(read_path(("@" + base).c_str()), "cut");
    EXPECT_EQ(stream_open(longer.c_str(), "rb"), nullptr);
    // A write goes on to the shorter installation folder, never to the cut path.
    if (stream *s = stream_open(longer.c_str(), "wb"))
        stream_close(s);
    // Opening the cut path for writing would have emptied the file, even with nothing written.
    EXPECT_EQ(test_read_file(folder + base), "cut");
}

// A limited read delivers no more than the limit, and says whether the data went on: a plain
// file and an archive member are known at once, before a byte is read, a gzip file (whose
// size tells nothing) once its inflated bytes pass the limit.
TEST(stream, a_limit_ends_the_reads_and_tells_a_file_that_goes_on)
{
    // The rows sit one below, at and one above this number, where a comparison off by one would
    // show.
    const int MOST = 1000;
    std::string gzip_bomb = fixture_gzip(std::string(4 << 20, '\0'));  // 4 MB from a few KB
    test_write_file(home_file("data.qva"),
                    fixture_archive({{"small", std::string(MOST, 'm')}, {"big", std::string(MOST + 1, 'm')},
                                     {"bomb.gz", gzip_bomb}}));
    struct {
        const char *path;
        std::string bytes;  // written as a plain file, or its ".gz" twin, when not empty
        int gzip;
        int past;
        // What is known to be too long from its size delivers nothing, while gzip data deliver the
        // full 1000 bytes before the excess is noticed.
        size_t delivered;
    } cases[] = {
        {"@plain_below", std::string(MOST - 1, 'p'), 0, 0, MOST - 1},
        {"@plain_at", std::string(MOST, 'p'), 0, 0, MOST},
        {"@plain_above", std::string(MOST + 1, 'p'), 0, 1, 0},
        {"@gzip_at", std::string(MOST, 'g'), 1, 0, MOST},
        {"@gzip_above", std::string(MOST + 1, 'g'), 1, 1, MOST},
        {"@gzip_far_above", std::string(3 << 20, 'g'), 1, 1, MOST},
        {"@small", "", 0, 0, MOST},
        {"@big", "", 0, 1, 0},
        {"@bomb", "", 0, 1, MOST},
    };
    for (auto &c : cases) {
        // The path loses its "@" to become a file name in the user folder. Rows without bytes name
        // members of the archive written above.
        if (!c.bytes.empty())
            test_write_file(user_file(c.path + 1) + (c.gzip ? ".gz" : ""), c.gzip ? fixture_gzip(c.bytes) : c.bytes);
        stream *s = stream_open(c.path, "rb");
        ASSERT_NE(s, nullptr) << c.path;
        stream_limit(s, MOST);
        // 300 does not divide 1000, so the fourth read must be cut to 100 bytes to stop at the
        // limit.
        std::string got = read_all(s, 300);
        EXPECT_EQ(stream_getc(s), -1) << c.path;
        // Asked after the reads, since for gzip data the answer is known only once inflation has
        // reached the limit.
        EXPECT_EQ(stream_past_limit(s), c.past) << c.path;
        EXPECT_EQ(got.size(), c.delivered) << c.path;
        stream_close(s);
    }
    // A sparse file of 1 GB is refused before anything of it is read.
    std::string huge = user_file("huge");
    test_write_file(huge, "");
    // Growing the file by its size alone writes no data, which keeps the test quick and the disk
    // free.
    std::filesystem::resize_file(huge, 1LL << 30);
    stream *s = stream_open("@huge", "rb");
    ASSERT_NE(s, nullptr);
    stream_limit(s, STREAM_SETTINGS_MOST);
    // Asked before any read this time: the size of a plain file is enough for the answer.
    EXPECT_EQ(stream_past_limit(s), 1);
    EXPECT_EQ(stream_getc(s), -1);
    stream_close(s);
}
