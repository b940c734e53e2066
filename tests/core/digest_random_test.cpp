// tests/core/digest_random_test.cpp: RIPEMD-160 and MT19937 against their published values.
#include "core/random.h"
#include "core/ripemd160.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Hashes text in pieces of a chosen size and returns the hex digest, which lets the RIPEMD-160
// tests compare known results and different ways of cutting the same input. A digest takes init,
// any number of updates and then final, after which the state's digest bytes can be read. The
// random tests instead share one generator inside the program, so each sequence starts with
// random_seed.
static std::string digest_of(const std::string &text, int piece)
{
    ripemd160_state s;
    ripemd160_init(&s);
    // The last piece may be shorter, and an empty text makes no update call at all. The piece size
    // must be above 0 or the loop would not advance.
    for (size_t at = 0; at < text.size(); at += piece)
        ripemd160_update(&s, text.data() + at, (int)std::min(text.size() - at, (size_t)piece));
    ripemd160_final(&s);
    // 20 digest bytes give 40 hex digits, plus the terminator.
    char hex[41];
    digest_to_hex(s.digest, hex);
    return hex;
}

TEST(ripemd160, matches_the_published_vectors)
{
    // The 56-byte text leaves no room for the padding and length in its 64-byte block, so a second
    // one is needed. The million letters fill exactly 15625 blocks.
    struct { std::string input; const char *digest; } cases[] = {
        {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
        {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
        {std::string(1000000, 'a'), "52783243c1697bdbe16d37f97f68f08325dc1528"},
    };
    for (auto &c : cases)
        EXPECT_EQ(digest_of(c.input, 1 << 30), c.digest) << c.input.substr(0, 20);
}

TEST(ripemd160, pieces_give_the_same_digest_as_one_whole)
{
    std::string mib(1048576, '\0');
    // The shifted term changes the pattern every 512 bytes, so neighbouring stretches differ and a
    // skipped or repeated block would show.
    for (size_t i = 0; i < mib.size(); i++)
        mib[i] = (char)(i * 31 + (i >> 9));
    std::string whole = digest_of(mib, 1 << 30);
    EXPECT_EQ(digest_of(mib, 256), whole);
    // 63 is one less than a block, so the block boundary falls at a different place in successive
    // pieces.
    EXPECT_EQ(digest_of(mib, 63), whole);
    EXPECT_EQ(digest_of(mib, 1), digest_of(mib.substr(0, 1048576), 64));
}

TEST(ripemd160, hex_text_matches_in_either_case_and_nothing_else)
{
    ripemd160_state s;
    ripemd160_init(&s);
    ripemd160_update(&s, "abc", 3);
    ripemd160_final(&s);
    EXPECT_EQ(digest_matches_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", s.digest), 1);
    EXPECT_EQ(digest_matches_hex("8EB208F7E05D987A9B044A8E98C6B087F15A0BFC", s.digest), 1);
    // Near misses: a wrong last digit, 39 digits, no digits, and a character that is not hex.
    EXPECT_EQ(digest_matches_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfd", s.digest), 0);
    EXPECT_EQ(digest_matches_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bf", s.digest), 0);
    EXPECT_EQ(digest_matches_hex("", s.digest), 0);
    EXPECT_EQ(digest_matches_hex("ze", s.digest), 0);
}

TEST(random, seed_5489_gives_the_reference_outputs)
{
    random_seed(5489);
    const uint32_t want[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    for (uint32_t w : want)
        EXPECT_EQ(random_next(), w);
    // The 10000th output of the reference generator for its default seed.
    random_seed(5489);
    // Seeding again restarts the count; otherwise the five outputs drawn above would shift the
    // result.
    uint32_t v = 0;
    for (int i = 0; i < 10000; i++)
        v = random_next();
    EXPECT_EQ(v, 4123659995u);
}

TEST(random, the_same_seed_repeats_the_sequence)
{
    random_seed(1234);
    std::vector<uint32_t> a;
    // 700 draws pass the generator's 624-word state, so the repeat also covers its regeneration.
    for (int i = 0; i < 700; i++)
        a.push_back(random_next());
    random_seed(1234);
    for (int i = 0; i < 700; i++)
        EXPECT_EQ(random_next(), a[i]);
    random_seed(1235);
    EXPECT_NE(random_next(), a[0]);
}
