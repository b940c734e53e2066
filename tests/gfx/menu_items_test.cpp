// tests/gfx/menu_items_test.cpp: keys and characters on choices, numbers and text lines, and
// the settings taken from text.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "gfx/menu_items.h"

// Feeds key codes and strings to menu items and checks the value, caret and return code that each
// one leaves. The codes here lie above the character range, so they cannot be mistaken for typed
// text. They mean something only once bind_keys has put them into the shared menu_nav_keys table,
// so each test that sends keys calls it first. The items live in the tests themselves, and the
// handlers change them through a pointer.
static const int LEFT = 2001, RIGHT = 2002, ENTER = 2003, KEYPAD_ENTER = 2004;

static void bind_keys(void)
{
    menu_nav_keys[MENU_NAV_LEFT] = LEFT;
    menu_nav_keys[MENU_NAV_RIGHT] = RIGHT;
    menu_nav_keys[MENU_NAV_ENTER] = ENTER;
    menu_nav_keys[MENU_NAV_KEYPAD_ENTER] = KEYPAD_ENTER;
}

TEST(menu_choice, steps_and_wraps_both_ways)
{
    bind_keys();
    static const char *const names[] = {"Novice", "Amateur", "Expert"};
    menu_choice c = {"Robot Skill", names, 3, 2, {-1, -1, -1, -1}};
    // Enter steps forward like the right key: from the last index 2 it wraps to 0, and the left
    // key then wraps back to 2.
    EXPECT_EQ(menu_choice_event(&c, ENTER), 1);
    EXPECT_EQ(c.current, 0);
    EXPECT_EQ(menu_choice_event(&c, LEFT), 1);
    EXPECT_EQ(c.current, 2);
    // Three forward steps over three names go full circle, 2 to 0 to 1 to 2, so a key that did
    // nothing would leave another index.
    for (int code : {RIGHT, KEYPAD_ENTER, (int)' '})
        menu_choice_event(&c, code);
    EXPECT_EQ(c.current, 2);
    EXPECT_EQ(menu_choice_event(&c, 'x'), 0);
    EXPECT_EQ(c.current, 2);

    EXPECT_EQ(menu_choice_select(&c, "Amateur"), 1);
    EXPECT_EQ(c.current, 1);
    EXPECT_EQ(menu_choice_select(&c, "amateur"), 0);  // byte for byte
    EXPECT_EQ(menu_choice_select(&c, "Amateur "), 0);
    EXPECT_EQ(c.current, 1);
    // With no names there is nothing to compare and no count to wrap by; the index has to stay 0.
    menu_choice none = {"Empty", nullptr, 0, 0, {}};
    EXPECT_EQ(menu_choice_select(&none, ""), 0);
    menu_choice_event(&none, ENTER);
    EXPECT_EQ(none.current, 0);
}

TEST(menu_number, keys_step_in_single_precision_within_the_range)
{
    bind_keys();
    // The numbers are the value 0, the step 0.1 and the limits 0 and 1.
    menu_number n = {"Preload", 0, 0.1, 0, 1, {}, 0, 0};
    menu_number_event(&n, RIGHT);
    EXPECT_EQ(n.value, (double)0.1f);
    // More presses than the range has steps: the value must stop at exactly 1.0, and each value on
    // the way must survive a round trip through float.
    for (int i = 0; i < 20; i++) {
        menu_number_event(&n, RIGHT);
        EXPECT_EQ(n.value, (double)(float)n.value);
    }
    EXPECT_EQ(n.value, 1.0);
    menu_number_event(&n, LEFT);
    EXPECT_EQ(n.value, (double)(float)(1.0 - 0.1));
    EXPECT_EQ(menu_number_event(&n, 'a'), 0);

    struct {
        const char *text;
        int ok;
        double value;
    } parses[] = {{"0.25", 1, 0.25}, {"7", 1, 1}, {"-3x", 1, 0}, {"abc", 0, 0}, {"", 0, 0},
                 {"nan", 0, 0}, {"-nan", 0, 0}, {"inf", 1, 1}, {"-inf", 1, 0}};
    for (const auto &p : parses) {
        // 0.5 is none of the results in the table, so a refused text shows as an unchanged value.
        n.value = 0.5;
        EXPECT_EQ(menu_number_parse(&n, p.text), p.ok) << p.text;
        EXPECT_EQ(n.value, p.ok ? p.value : 0.5) << p.text;
    }
    menu_number odd = {"Odd", 0, 1, 0.1, 0.3, {}, 0, 0};
    menu_number_parse(&odd, "5");
    // As a double, 0.3f is slightly more than 0.3, so the stored value may lie just above the
    // limit as written.
    EXPECT_EQ(odd.value, (double)0.3f);  // the limits rounded to single precision too
}

// insert is 1 to push the following characters right and 0 to overwrite the one at the caret.
struct text_case {
    const char *start;
    int caret, insert;
    int code;
    const char *result;
    int caret_after;
};

TEST(menu_text, editing_keys_on_a_line_of_at_most_five)
{
    bind_keys();
    text_case cases[] = {
        {"abc", 0, 1, 8, "abc", 0},            // backspace at 0
        {"abc", 3, 1, 127, "abc", 3},          // delete at the end
        {"abc", 2, 1, 8, "ac", 1},
        {"abc", 1, 1, 127, "ac", 1},
        {"abc", 1, 1, 'X', "aXbc", 2},
        {"abc", 3, 1, 'X', "abcX", 4},
        {"abcde", 2, 1, 'X', "abXcd", 3},      // a full text drops its last character
        {"abcde", 5, 1, 'X', "abcde", 5},      // at the maximum length typing is ignored
        {"abc", 1, 0, 'X', "aXc", 2},          // overwrite
        {"abc", 3, 0, 'X', "abcX", 4},
        {"abc", 0, 1, LEFT, "abc", 0},
        {"abc", 3, 1, RIGHT, "abc", 3},
        {"abc", 1, 1, RIGHT, "abc", 2},
        {"abc", 1, 1, 300, "abc", 1},          // not a character
        {"abc", 1, 1, 7, "abc", 1},
        {"ab", 9, 1, 300, "ab", 9},            // an ignored code leaves even a stray caret
        {"ab", 9, 1, 'X', "abX", 3},           // a caret left past the end types at the end
        {"abc", 2, 1, MENU_CODE_HOME, "abc", 0},
        {"abc", 0, 1, MENU_CODE_END, "abc", 3},
        {"abc", 1, 1, MENU_CODE_DELETE, "ac", 1},
        {"abc", 3, 1, MENU_CODE_DELETE, "abc", 3},  // delete at the end changes nothing
    };
    for (const auto &c : cases) {
        // Five characters and a terminator; the item only points at this buffer, so it can be
        // filled after the item is set up.
        char buffer[6] = {};
        menu_text t = {"Name", 5, buffer, c.caret, c.insert, {}, 0};
        strcpy(buffer, c.start);
        menu_text_event(&t, c.code);
        EXPECT_STREQ(buffer, c.result) << c.start << " code " << c.code;
        EXPECT_EQ(t.caret, c.caret_after) << c.start << " code " << c.code;
        // The last byte must remain the terminator whatever the key did.
        EXPECT_EQ(buffer[5], 0);
    }
}

TEST(menu_text, set_copies_at_most_the_maximum_and_clears_the_rest)
{
    char buffer[6];
    // Filled with a visible character, so any byte left uncleared shows up.
    memset(buffer, 'z', sizeof buffer);
    menu_text t = {"Name", 5, buffer, 0, 1, {}, 0};
    // Text that is too long is cut and still reported as success.
    EXPECT_EQ(menu_text_set(&t, "abcdefgh"), 1);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(menu_text_set(&t, "ab"), 1);
    // All six bytes are compared, since a string comparison would stop at the first zero and miss
    // a leftover "de" from the earlier text.
    EXPECT_EQ(std::string(buffer, 6), std::string("ab\0\0\0\0", 6));
}
