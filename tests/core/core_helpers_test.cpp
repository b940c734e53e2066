// tests/core/core_helpers_test.cpp: growable array, heap sort, interned strings, console ring.
#include "core/console.h"
#include "core/growable_array.h"
#include "core/heap_sort.h"
#include "core/string_table.h"
#include "core/game_state.h"
#include "tests/test_env.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <gtest/gtest.h>
#include <vector>

// Exercises the shared containers, the sort, string interning and the console against small inputs
// with known results. Each array test runs create, fill, compare and free on its own arrays, while
// the console tests read globals: the ring position, the visible line count and the hide time, the
// last driven by setting game_time by hand. The expected slots hold if the ring stands at slot 0
// when a console test begins. Log checks read the text written alongside the ring, where lines are
// not shortened.
TEST(growable_array, doubles_its_capacity_on_the_seventeenth_element)
{
    growable_array a;
    growable_array_create(&a, sizeof(int));
    EXPECT_EQ(a.capacity, 16);
    for (int i = 0; i < 17; i++)
        ASSERT_EQ(growable_array_append(&a, &i), 1);
    EXPECT_EQ(a.capacity, 32);
    EXPECT_EQ(a.count, 17);
    EXPECT_EQ(*(int *)growable_array_at(&a, 16), 16);
    EXPECT_EQ(growable_array_at(&a, 17), nullptr);
    EXPECT_EQ(growable_array_at(&a, -1), nullptr);
    // A null source appends a zeroed element, so the 18th element, at index 17, reads back as 0.
    ASSERT_EQ(growable_array_append(&a, nullptr), 1);
    EXPECT_EQ(*(int *)growable_array_at(&a, 17), 0);
    growable_array_free(&a);
}

TEST(growable_array, insert_and_remove_keep_the_order)
{
    growable_array a;
    growable_array_create(&a, sizeof(int));
    for (int v : {10, 20, 30})
        growable_array_append(&a, &v);
    int v = 15;
    growable_array_insert(&a, 1, &v);
    v = 5;
    growable_array_insert(&a, 0, &v);
    v = 40;
    growable_array_insert(&a, 5, &v);  // at the end: an append
    std::vector<int> got((int *)a.data, (int *)a.data + a.count);
    EXPECT_EQ(got, (std::vector<int>{5, 10, 15, 20, 30, 40}));
    // The second index applies to the already shortened array: removing 0 leaves 10, 15, 20, 30,
    // 40, and index 4 is then the last element, 40.
    growable_array_remove(&a, 0);
    growable_array_remove(&a, 4);
    got.assign((int *)a.data, (int *)a.data + a.count);
    EXPECT_EQ(got, (std::vector<int>{10, 15, 20, 30}));
    growable_array_free(&a);
}

TEST(growable_array, a_failed_append_leaves_the_array_and_its_last_element)
{
    // A full array whose doubling asks for about 2^62 bytes: the reallocation fails, and
    // the insert must not move anything over the last element.
    char *data = (char *)malloc(4);
    data[0] = 'z';
    // The block really holds 4 bytes while count and capacity claim 2^30 elements of 2^31 - 1
    // bytes each. Any move of elements before the failed growth is noticed would touch memory far
    // outside it.
    growable_array big = {data, 1 << 30, 1 << 30, 0x7fffffff};
    char source[1] = {'n'};
    EXPECT_EQ(growable_array_insert(&big, 0, source), 0);
    EXPECT_EQ(big.count, 1 << 30);
    EXPECT_EQ(big.capacity, 1 << 30);
    EXPECT_EQ(big.data, (void *)data);
    EXPECT_EQ(data[0], 'z');
    // The failed growth left the old block in place, so the test still owns it.
    free(data);
}

// Subtraction gives the right sign as long as it can't overflow; the values sorted here lie
// between 0 and 22.
static int compare_int(const void *a, const void *b) { return *(const int *)a - *(const int *)b; }

TEST(heap_sort, sorts_ascending_for_every_small_size)
{
    // Size 0 is included, where the vector's data pointer may be null.
    for (int n = 0; n <= 40; n++) {
        std::vector<int> v(n);
        // 7919 leaves 7 modulo 23, so the values run 13, 20, 4, 11 and so on. They repeat from the
        // 24th element, which puts equal keys into the larger sizes.
        for (int i = 0; i < n; i++)
            v[i] = (i * 7919 + 13) % 23;
        std::vector<int> want = v;
        std::sort(want.begin(), want.end());
        heap_sort(v.data(), n, sizeof(int), compare_int);
        EXPECT_EQ(v, want) << n;
    }
}

TEST(heap_sort, moves_whole_elements_of_odd_sizes)
{
    // Seven chars without padding, so elements are not aligned to a word; checking the payload as
    // well as the key shows that whole records moved.
    struct rec { char key; char payload[6]; };
    rec r[5] = {{'d', "dddd"}, {'a', "aaaa"}, {'e', "eeee"}, {'b', "bbbb"}, {'c', "cccc"}};
    heap_sort(r, 5, sizeof(rec), [](const void *a, const void *b) {
        return ((const rec *)a)->key - ((const rec *)b)->key;
    });
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(r[i].key, 'a' + i);
        EXPECT_EQ(r[i].payload[0], 'a' + i);
    }
}

TEST(string_intern, equal_texts_share_one_copy)
{
    // Two arrays hold the same text at different addresses, so equal pointers can come only from
    // comparing the contents.
    char a[] = "abc", b[] = "abc";
    const char *p = string_intern(a);
    EXPECT_EQ(string_intern(b), p);
    EXPECT_NE(p, (const char *)a);
    EXPECT_NE(string_intern("abd"), p);
    for (int i = 0; i < 100; i++)
        string_intern(std::to_string(i).c_str());
    EXPECT_EQ(string_intern("abc"), p);
}

TEST(string_intern, kept_copies_stay_put_as_the_table_grows)
{
    std::vector<const char *> kept;
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; i++) {
        texts.push_back("statue_" + std::to_string(i * 7919) + ".mdl");
        kept.push_back(string_intern(texts.back().c_str()));
    }
    std::string long_name(100000, 'x');  // longer than any chunk
    const char *l = string_intern(long_name.c_str());
    EXPECT_EQ(string_intern("after the long one"), string_intern("after the long one"));
    // Runs after the oversized string, so it also covers what that one did to the storage: first
    // the bytes at the old address, then that a new lookup returns the same address.
    for (size_t i = 0; i < texts.size(); i++) {
        ASSERT_STREQ(kept[i], texts[i].c_str()) << i;
        ASSERT_EQ(string_intern(texts[i].c_str()), kept[i]) << i;
    }
    EXPECT_EQ(string_intern(long_name.c_str()), l);
    EXPECT_EQ(strlen(l), long_name.size());
    EXPECT_EQ(string_intern(""), string_intern(""));
}

TEST(console, the_ring_wraps_after_a_thousand_lines)
{
    for (int i = 0; i < 1000; i++)
        console_printf("line %d", i);
    // Line i went to slot i, and after slot 999 the position returns to 0; the next line replaces
    // the oldest.
    EXPECT_EQ(console_next, 0);
    EXPECT_STREQ(console_lines[999], "line 999");
    console_print("line 1000\n");
    EXPECT_EQ(console_next, 1);
    EXPECT_STREQ(console_lines[0], "line 1000\n");
}

TEST(console, long_lines_are_cut_in_the_ring_and_whole_in_the_log)
{
    std::string text(300, 'x');
    console_print(text.c_str());
    EXPECT_EQ(std::string(console_lines[0]), std::string(127, 'x'));
    EXPECT_NE(test_log_text().find(text + "\n"), std::string::npos);
}

TEST(console, each_message_gets_exactly_one_line_end_in_the_log)
{
    console_print("with end\n");
    console_print("without end");
    std::string text = test_log_text();
    // The bracket right after the line end is the start of the next message's prefix, so no second
    // line end was added.
    EXPECT_NE(text.find("] with end\n["), std::string::npos) << text;
    EXPECT_NE(text.find("] without end\n"), std::string::npos);
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

TEST(console, lines_show_two_seconds_then_leave_one_every_five)
{
    // Messages are printed at 100.0, 100.5 and so on up to 102.5; six are printed but the visible
    // count stops at 5.
    game_time = 100.0;
    for (int i = 0; i < 6; i++) {
        console_print("m");
        game_time += 0.5;
    }
    EXPECT_EQ(console_visible, 5);
    EXPECT_DOUBLE_EQ(console_hide_time, 104.5);  // 2 s after the last message
    game_time = 104.4;
    console_age();
    EXPECT_EQ(console_visible, 5);  // the last message is younger than 2 s
    game_time = 104.6;
    console_age();
    EXPECT_EQ(console_visible, 4);
    // The next deadline counts from the moment the line left, 104.6 + 5, not from the old deadline
    // of 104.5.
    EXPECT_DOUBLE_EQ(console_hide_time, 109.6);
    game_time = 109.5;
    console_age();
    EXPECT_EQ(console_visible, 4);
    game_time = 109.7;
    console_age();
    EXPECT_EQ(console_visible, 3);
}

TEST(growable_array, merging_sorted_ints_keeps_each_value_once_in_order)
{
    struct { std::vector<int> a, b, want; } cases[] = {
        {{}, {}, {}},
        {{1, 3, 5}, {}, {1, 3, 5}},
        {{}, {2, 4}, {2, 4}},
        {{1, 3, 5}, {2, 3, 6, 7}, {1, 2, 3, 5, 6, 7}},
        {{4, 4}, {4}, {4, 4}},  // repeats within one side stay; only shared values fold
    };
    for (auto &c : cases) {
        growable_array a, b, out;
        growable_array_create(&a, sizeof(int));
        growable_array_create(&b, sizeof(int));
        growable_array_create(&out, sizeof(int));
        for (int v : c.a)
            growable_array_append(&a, &v);
        for (int v : c.b)
            growable_array_append(&b, &v);
        // With 1, 3, 5 and 2, 3, 6, 7 the shared 3 is written once. With 4, 4 and 4 one pair folds
        // and the left side's second 4 remains.
        growable_array_merge_ints(&a, &b, &out);
        EXPECT_EQ(std::vector<int>((int *)out.data, (int *)out.data + out.count), c.want);
        growable_array_free(&a);
        growable_array_free(&b);
        growable_array_free(&out);
    }
}
