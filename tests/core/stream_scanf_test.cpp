// tests/core/stream_scanf_test.cpp
#include "core/stream.h"
#include "tests/core/data_fixture.h"
#include "tests/test_env.h"
#include <cmath>
#include <gtest/gtest.h>

// Checks stream_scanf on short texts, each written to a file of its own and opened as a stream.
// The tables pair a format and its data with the expected return value, the stored value and often
// the bytes left unread, so a scan that takes one byte too many is caught as well as a wrong
// number. The counter is the one state shared between tests: it rises with each file, so no two
// streams in a run use the same name. Scans and plain reads are mixed on one stream, because both
// must go on from the same byte.
static int file_number;

// A stream on the bytes, through an "@" path (gzip when asked).
static stream *open_text(const std::string &bytes, bool gzip = false)
{
    // A name used twice could leave the plain file of one call beside the ".gz" of another, and
    // the open below asks for the bare name in both cases.
    std::string name = "scan" + std::to_string(file_number++);
    test_write_file(test_path("home/") + name + (gzip ? ".gz" : ""), gzip ? fixture_gzip(bytes) : bytes);
    return stream_open(("@" + name).c_str(), "rb");
}

static std::string rest_of(stream *s)
{
    // Uses the stream up, since it runs to the first negative stream_getc; checks that depend on
    // the place in the data have to come before it.
    std::string out;
    for (int c; (c = stream_getc(s)) >= 0;)
        out += (char)c;
    return out;
}

TEST(stream_scanf, a_literal_that_does_not_match_returns_minus_one)
{
    // A mismatch does not undo what was stored before it: "%d,%d" on "4;5" stores 4, meets ';'
    // where ',' is due, and returns -1 with value still 4. Data that end inside the literal, as
    // "ct" does under "ct03 %d", give -1 too.
    struct {
        const char *format, *data;
        int result, value;
    } cases[] = {
        {"ct03 %d", "ct02 5", -1, 0},  {"ct03 %d", "ct03 7", 1, 7},  {"ct03 %d", "ct", -1, 0},
        {"%d,%d", "4;5", -1, 4},      {"%d%%", "9%", 1, 9},          {"%d%%", "9$", -1, 9},
        {"v%d", "", -1, 0},
    };
    for (auto &c : cases) {
        stream *s = open_text(c.data);
        ASSERT_NE(s, nullptr);
        int value = 0, other = 0;
        EXPECT_EQ(stream_scanf(s, c.format, &value, &other), c.result) << c.format << " on " << c.data;
        EXPECT_EQ(value, c.value) << c.format << " on " << c.data;
        stream_close(s);
    }
}

TEST(stream_scanf, the_comment_skipper_stops_at_the_line_feed)
{
    // The blank skips white space, %1[#] stores one '#', and %*[^\n] drops the rest of the line
    // without being counted. The result is therefore 1 for a comment, 0 for other data and -1 at
    // the end.
    const char *skip = " %1[#]%*[^\n]";
    char mark[2] = {};
    stream *s = open_text("# made by hand\nP3 # not a comment\n   ");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stream_scanf(s, skip, mark), 1);
    EXPECT_STREQ(mark, "#");
    EXPECT_EQ(stream_getc(s), '\n') << "left at the line feed";
    // Cleared so that the '#' of the first scan cannot pass for a result of the next one, which
    // must store nothing.
    mark[0] = 0;
    EXPECT_EQ(stream_scanf(s, skip, mark), 0);
    EXPECT_EQ(mark[0], 0);
    EXPECT_EQ(stream_getc(s), 'P') << "only white space consumed";
    char word[8];
    // Takes just the "3" of "P3" and stops at the blank, which puts the next skip right before a
    // '#' in the middle of a line.
    ASSERT_EQ(stream_scanf(s, "%7s", word), 1);
    EXPECT_EQ(stream_scanf(s, skip, mark), 1);
    EXPECT_EQ(stream_scanf(s, skip, mark), -1) << "at the end of the data";
    stream_close(s);
}

TEST(stream_scanf, counts_bytes_with_n_and_shares_the_pushback_with_plain_reads)
{
    // The same steps run on plain and on gzip data, as the looked-at byte has to survive in both.
    for (bool gzip : {false, true}) {
        stream *s = open_text("1.5 -2 3e2 name of it\nnext line\n", gzip);
        ASSERT_NE(s, nullptr);
        float x = 0, y = 0, z = 0;
        int n = -1;
        // The count is 3 + 1 + 2 + 1 + 3 + 1 = 11. The blank before %n must look at the 'n' of
        // "name" to know that the white space is over, yet that byte is not counted.
        EXPECT_EQ(stream_scanf(s, "%f %f %f %n", &x, &y, &z, &n), 3);
        EXPECT_FLOAT_EQ(x, 1.5f);
        EXPECT_FLOAT_EQ(y, -2.0f);
        EXPECT_FLOAT_EQ(z, 300.0f);
        EXPECT_EQ(n, 11) << "up to and including the blank after the third number";
        char b[8] = {};
        EXPECT_EQ(stream_read(s, b, 4), 4) << "the looked-at 'n' and three more";
        EXPECT_EQ(std::string(b, 4), "name");
        // 11 bytes from the scan and 4 from the read: the byte that was looked at and handed back
        // counts once.
        EXPECT_EQ(s->position, 15);
        char word[8];
        EXPECT_EQ(stream_scanf(s, "%s", word), 1);
        EXPECT_STREQ(word, "of");
        EXPECT_EQ(stream_getc(s), ' ');
        EXPECT_EQ(stream_scanf(s, "%2s", word), 1);
        char line[32];
        ASSERT_NE(stream_gets(s, line, sizeof line), nullptr);
        EXPECT_STREQ(line, "\n") << "the pushed-back line feed comes first";
        ASSERT_NE(stream_gets(s, line, sizeof line), nullptr);
        EXPECT_STREQ(line, "next line\n");
        EXPECT_EQ(stream_scanf(s, "%d", &n), -1);
        stream_close(s);
    }
}

TEST(stream_scanf, reads_integers_in_their_bases)
{
    // Only %i works out the base from the prefix: "0x1A" is 26 and "017" is 15, while "09" stops
    // after the 0 because 9 is no octal digit. %x takes no "0x", so it reads 0 and leaves "x1A".
    struct {
        const char *format, *data;
        // Numbers too large for an int keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1.
        // Where the result is 0 or -1 the value stays at the 0 it was set to.
        int result, value;
        // A sign once read is not given back, so "-x" leaves "x" though nothing was converted. It
        // counts in the width as well: "%3d" takes "-12" from "-12345".
        const char *rest;
    } cases[] = {
        {"%d", "-x", 0, 0, "x"},           {"%d", "+7;", 1, 7, ";"},          {"%d", "  \n-42 ", 1, -42, " "},
        {"%x", "0x1A", 1, 0, "x1A"},        {"%i", "0x1A.", 1, 26, "."},       {"%i", "017", 1, 15, ""},
        {"%i", "-0x10", 1, -16, ""},        {"%i", "09", 1, 0, "9"},           {"%i", "12", 1, 12, ""},
        {"%o", "178", 1, 15, "8"},          {"%x", "ffg", 1, 255, "g"},        {"%X", "-Ff", 1, -255, ""},
        {"%2d", "12345", 1, 12, "345"},     {"%3d", "-12345", 1, -12, "345"},  {"%d", "4294967297", 1, 1, ""},
        {"%d", "2147483648", 1, INT32_MIN, ""}, {"%d", "", -1, 0, ""},         {"%d", " \t\n", -1, 0, ""},
        {"%d", "abc", 0, 0, "abc"},         {"%y", "5", 0, 0, "5"},
    };
    for (auto &c : cases) {
        stream *s = open_text(c.data);
        ASSERT_NE(s, nullptr);
        int value = 0;
        EXPECT_EQ(stream_scanf(s, c.format, &value), c.result) << c.format << " on " << c.data;
        EXPECT_EQ(value, c.value) << c.format << " on " << c.data;
        EXPECT_EQ(rest_of(s), c.rest) << c.format << " on " << c.data;
        stream_close(s);
    }
    stream *s = open_text("70000 -3 5");
    short h = 0, g = 0;
    int n = 0, last = 0;
    // g is passed twice: %hi puts -3 there, then %hn overwrites it with the 8 bytes read so far.
    // The suppressed %*d takes the 5 without being counted, hence the result 2 and the final count
    // of 10.
    EXPECT_EQ(stream_scanf(s, "%hd %hi%hn %*d%n", &h, &g, &g, &n), 2);
    // The short keeps the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(h, (short)4464);
    EXPECT_EQ(g, 8) << "%hn stores the count into the short";
    EXPECT_EQ(n, 10);
    EXPECT_EQ(last, 0);
    stream_close(s);
}

TEST(stream_scanf, reads_floats_to_the_destination_width)
{
    struct {
        const char *data;
        int result;
        double value;
        // An exponent letter after digits is consumed even when no exponent follows, so "7east"
        // gives 7 and leaves "ast", and "2e+" leaves nothing. Without a digit before it the letter
        // stays: "+.e5" fails and leaves "e5".
        const char *rest;
    } cases[] = {
        {"0.1", 1, 0.1, ""},         {"-2.5E-3x", 1, -0.0025, "x"}, {".5", 1, 0.5, ""},
        {"1.2.3", 1, 1.2, ".3"},     {"1e", 1, 1.0, ""},           {"2e+", 1, 2.0, ""},
        {"7east", 1, 7.0, "ast"},    {"123456789012", 1, 123456789012.0, ""},
        {"0e99999", 1, 0.0, ""},     {"1e-400", 1, 0.0, ""},       {"-", 0, -1.0, ""},
        {".", 0, -1.0, ""},          {"+.e5", 0, -1.0, "e5"},      {"", -1, -1.0, ""},
        {"6.02214076e23", 1, 6.02214076e23, ""},
    };
    for (auto &c : cases) {
        stream *s = open_text(c.data);
        ASSERT_NE(s, nullptr);
        // Starts at -1, which the failing rows expect back, to show that a failed conversion
        // leaves the destination alone.
        double value = -1;
        EXPECT_EQ(stream_scanf(s, "%lf", &value), c.result) << c.data;
        EXPECT_DOUBLE_EQ(value, c.value) << c.data;
        EXPECT_EQ(rest_of(s), c.rest) << c.data;
        stream_close(s);
    }
    stream *s = open_text("0.1 1e4000 3.25 1e39");
    float f = 0, inf = 0;
    long double big = 0;
    double d = 0;
    // %3lf takes "3.2" from "3.25", and the literal 5 in the format then has to match the digit
    // left over. 1e4000 is beyond a double but must stay finite in the long double, while 1e39 is
    // too large for a float.
    EXPECT_EQ(stream_scanf(s, "%f %Lf %3lf5 %f", &f, &big, &d, &inf), 4);
    EXPECT_EQ(f, 0.1f);
    EXPECT_TRUE(std::isfinite(big) && big > 9e3999L && big < 1.1e4000L);
    EXPECT_DOUBLE_EQ(d, 3.2) << "the width cuts the field";
    EXPECT_TRUE(std::isinf(inf));
    stream_close(s);
}

// A 5000-digit mantissa overflowed the extended accumulator, and "e-5000" then made infinity
// times zero.
TEST(stream_scanf, long_mantissas_round_correctly_and_never_give_nan)
{
    // Lies exactly halfway between 1 and the next double, 1 + 2^-52, so the slightest error in the
    // digits tips it the wrong way.
    const std::string half_up = "1.00000000000000011102230246251565404236316680908203125";  // 1 + 2^-53
    struct {
        // The exponents cancel the long digit runs: 1 with 4999 zeros is 10^4999, and "e-5000"
        // brings it to 0.1. Neither half can be scaled on its own in a double without overflow or
        // underflow.
        std::string data;
        double value;
    } cases[] = {
        {"1" + std::string(4999, '0') + "e-5000", 0.1},
        {std::string(5000, '3') + "e-5000", 1.0 / 3},
        {"-" + std::string(5000, '9') + "e-5000", -1.0},
        {"0." + std::string(5000, '0') + "25e5001", 2.5},
        {std::string(5000, '7') + "e-9000", 0.0},
        {half_up, 1.0},                                            // a tie rounds to even
        {half_up + std::string(900, '0') + "1", 1.0000000000000002},  // a digit far behind breaks it
    };
    for (auto &c : cases) {
        stream *s = open_text(c.data.c_str());
        ASSERT_NE(s, nullptr);
        double value = -7;
        EXPECT_EQ(stream_scanf(s, "%lf", &value), 1) << c.data.substr(0, 40);
        EXPECT_EQ(value, c.value) << c.data.substr(0, 40);
        stream_close(s);
        // The first scan has used up the data, so the float needs a fresh stream.
        s = open_text(c.data.c_str());
        float f = -7;
        EXPECT_EQ(stream_scanf(s, "%f", &f), 1);
        EXPECT_EQ(f, (float)c.value) << c.data.substr(0, 40);
        stream_close(s);
    }
    stream *s = open_text((std::string(5000, '9') + " 1e99999").c_str());
    float huge = 0, inf = 0;
    EXPECT_EQ(stream_scanf(s, "%f %f", &huge, &inf), 2);
    EXPECT_TRUE(std::isinf(huge) && std::isinf(inf)) << "too large for any width, not NaN";
    stream_close(s);
}

TEST(stream_scanf, reads_words_characters_and_scan_sets)
{
    std::string word(3000, 'w');
    stream *s = open_text("  " + word + " ab\tcdef]a]b-c tail");
    ASSERT_NE(s, nullptr);
    // A bare %s has no bound, so the buffer must hold the whole word of 3000 bytes and its
    // terminator.
    std::vector<char> big(4000);
    char c3[4] = {}, small[8], set[16];
    EXPECT_EQ(stream_scanf(s, "%s", big.data()), 1);
    EXPECT_EQ(std::string(big.data()), word) << "a word of any length without a width";
    EXPECT_EQ(stream_scanf(s, "%c", c3), 1);
    EXPECT_EQ(c3[0], ' ') << "%c skips nothing";
    EXPECT_EQ(stream_scanf(s, "%3c", c3), 1);
    EXPECT_EQ(std::string(c3, 3), "ab\t");
    EXPECT_EQ(stream_scanf(s, "%3s", small), 1);
    EXPECT_STREQ(small, "cde");
    EXPECT_EQ(stream_scanf(s, "%[a-f]", small), 1);
    EXPECT_STREQ(small, "f");
    // A ']' that comes first belongs to the set instead of closing it, so the scan takes "]a]" and
    // stops at 'b'.
    EXPECT_EQ(stream_scanf(s, "%[]a]", set), 1);
    EXPECT_STREQ(set, "]a]");
    // The same holds after '^', and a '-' in last place stands for itself: the first set stops at
    // '-', the second takes "-c".
    EXPECT_EQ(stream_scanf(s, "%[^]-]%[c-]", small, set), 2);
    EXPECT_STREQ(small, "b");
    EXPECT_STREQ(set, "-c");
    EXPECT_EQ(stream_scanf(s, "%[x]", set), 0) << "a blank is not in the set";
    EXPECT_EQ(stream_scanf(s, " %*[a-z]%n", &small[0]), 0) << "suppressed and %n are not counted";
    EXPECT_EQ(stream_scanf(s, "%2c", c3), -1) << "the data end before the field";
    stream_close(s);

    s = open_text("xab");
    // Only "ab" is left for a field of three, so just the 'x' is counted.
    EXPECT_EQ(stream_scanf(s, "%c%3c", c3, c3 + 1), 1) << "the data end inside the second field";
    stream_close(s);
}

TEST(stream_scanf, reads_many_records_across_gzip_window_refills)
{
    std::string text;
    long long sum = 0;
    for (int i = 0; i < 5000; i++) {
        // The numbers grow from one digit to several, so the records differ in length and the
        // refills fall at varying places inside them.
        text += std::to_string(i * 37) + " " + "-" + std::to_string(i) + ".5\n";
        sum += i * 37;
    }
    stream *s = open_text(text, true);
    ASSERT_NE(s, nullptr);
    long long got = 0;
    int count = 0, a;
    float b;
    // Anything but two conversions ends the loop, a damaged record as much as the end of the data;
    // the count and the sum below tell the two apart.
    while (stream_scanf(s, "%d %f", &a, &b) == 2) {
        got += a;
        EXPECT_FLOAT_EQ(b, -count - 0.5f);
        count++;
    }
    EXPECT_EQ(count, 5000);
    EXPECT_EQ(got, sum);
    stream_close(s);
}
