// tests/platform/log_line_test.cpp: a log entry longer than the line buffer is cut, and still
// ends its line, so the next entry starts a line of its own.
#include "platform/vorn_log.h"
#include "tests/test_env.h"
#include <gtest/gtest.h>
#include <string>

TEST(vorn_log, a_cut_line_still_ends_its_line)
{
    const int SIZE = 4096;
    std::string long_text(20000, 'e'), fits(SIZE - 2, 'f');
    struct {
        const char *what;
        int format_ends_line;  // "%s\n" as in "GL_EXTENSIONS: %s\n", else "%s"
        std::string arg;
        std::string want;
    } cases[] = {
        {"the format ends the line", 1, long_text, std::string(SIZE - 2, 'e') + "\n"},
        // The text's own, as console lines come.
        {"the text ends the line", 0, long_text + "\n", std::string(SIZE - 2, 'e') + "\n"},
        {"one past the buffer", 1, fits + "g", fits + "\n"},
        {"exactly the buffer", 1, fits, fits + "\n"},
        // Part of a line stays part of a line.
        {"no line end", 0, long_text, std::string(SIZE - 1, 'e')},
        {"short", 1, "GL_VERSION: 2.1 Mesa", "GL_VERSION: 2.1 Mesa\n"},
    };
    for (auto &c : cases) {
        char text[SIZE];
        if (c.format_ends_line)
            vorn_log_format_text(text, SIZE, "%s\n", c.arg.c_str());
        else
            vorn_log_format_text(text, SIZE, "%s", c.arg.c_str());
        EXPECT_EQ(std::string(text), c.want) << c.what;
    }
}

TEST(vorn_log, the_entry_after_a_cut_line_starts_its_own_line)
{
    vorn_log("GL_EXTENSIONS: %s\n", std::string(10000, 'x').c_str());
    vorn_log("next entry\n");
    std::string text = test_log_text();
    ASSERT_NE(text.find("] next entry\n"), std::string::npos) << text.substr(0, 200);
    size_t cut = text.find("GL_EXTENSIONS: ");
    ASSERT_NE(cut, std::string::npos);
    size_t end = text.find('\n', cut);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.compare(end + 1, 1, "["), 0) << text.substr(end - 20, 60);
    EXPECT_LT(end - cut, 4096u);
}
