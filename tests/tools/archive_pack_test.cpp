// tests/tools/archive_pack_test.cpp: the data tool's archive and gzip output.
#include "tools/archive_pack.h"
#include "tools/content.h"
#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

// Checks the packed archive byte for byte on a small set, inflates gzip output with zlib to
// compare it with its source, and packs all generated content twice to show that the result does
// not vary.
TEST(archive_pack, header_lists_sizes_and_names_then_the_data_follow)
{
    data_set set;
    data_set_add_text(&set, "b/two.txt", "22");
    data_set_add_text(&set, "a.txt", "1");
    data_set_add_text(&set, "b/two.txt", "second");  // replaces
    data_set_sort(&set);
    std::vector<uint8_t> bytes = archive_pack(&set);
    // The entries come out sorted by name, each with its size ("second" is 6 bytes), then a "-"
    // line, then the data joined without separators.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1 a.txt\n6 b/two.txt\n-\n1second");
}

TEST(archive_pack, gzip_members_inflate_back_and_carry_no_time)
{
    std::string text;
    for (int i = 0; i < 5000; i++)
        text += std::to_string(i * i) + " ";
    std::vector<uint8_t> gz = data_gzip(text.data(), text.size());
    ASSERT_GT(gz.size(), 18u);
    EXPECT_EQ(gz[0], 0x1F);
    EXPECT_EQ(gz[1], 0x8B);
    EXPECT_EQ(gz[3], 0);  // no name, no extra field
    EXPECT_EQ(gz[4] | gz[5] | gz[6] | gz[7], 0);
    z_stream z = {};
    // Negative window bits mean raw deflate, so the input starts after the 10-byte gzip header;
    // inflate stops before the 8-byte trailer.
    inflateInit2(&z, -15);
    // The spare 10 bytes let output longer than the text show up as a difference.
    std::string out(text.size() + 10, '\0');
    z.next_in = gz.data() + 10;
    z.avail_in = (uInt)gz.size() - 10;
    z.next_out = (Bytef *)out.data();
    z.avail_out = (uInt)out.size();
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(out, text);
}

TEST(archive_pack, all_content_is_the_same_bytes_every_run)
{
    data_set first, second;
    content_make_all(&first);
    content_make_all(&second);
    EXPECT_EQ(archive_pack(&first), archive_pack(&second));
    for (size_t i = 1; i < first.files.size(); i++)
        EXPECT_LT(first.files[i - 1].name, first.files[i].name);  // sorted, no name twice
}
