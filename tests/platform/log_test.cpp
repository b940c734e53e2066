// tests/platform/log_test.cpp: the log file's naming, modes and line prefix.
#include "platform/vorn_log.h"
#include "tests/test_env.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Checks where the log goes, how an existing file is treated and what each line starts with. The
// destination is settled by the first message of a process, either from the VORN_LOGFILE variable
// or from that message's own text, and then stays fixed. Every test but the prefix one therefore
// runs in its own process and sets or clears the variable before logging. Lines carry the time, so
// most checks search the file for the text after the prefix. The later tests put a link, a FIFO or
// an unwritable file at the log's path.
TEST(vorn_log, naming_message_opens_the_file_and_is_not_written)
{
    TEST_IN_OWN_PROCESS();
    unsetenv("VORN_LOGFILE");
    std::string path = test_path("x/lastlog.txt");
    test_write_file(path, "");
    // Passing the name through "%s" keeps a percent sign in the path from being read as a format,
    // and shows that the name is looked for in the finished text.
    vorn_log("%s", ("VORN_LOGFILE=" + path).c_str());
    vorn_log("hello %d\n", 7);
    std::string text = test_read_file(path);
    // "] " ends the time prefix, so this match doesn't depend on the time and still shows that the
    // text follows the prefix directly.
    EXPECT_NE(text.find("] Logfile \"" + path + "\" opened\n"), std::string::npos) << text;
    // Written by the log itself on opening; the test never sends it.
    EXPECT_NE(text.find("] VORN 0.31\n"), std::string::npos);
    EXPECT_NE(text.find("] hello 7\n"), std::string::npos);
    EXPECT_EQ(text.find("VORN_LOGFILE="), std::string::npos);
}

TEST(vorn_log, the_variable_beats_a_naming_message)
{
    TEST_IN_OWN_PROCESS();
    std::string env_path = test_path("env.txt"), named = test_path("named.txt");
    setenv("VORN_LOGFILE", env_path.c_str(), 1);
    // Both names are on offer at the first message, the only moment when the choice is made.
    vorn_log("%s", ("VORN_LOGFILE=" + named).c_str());
    vorn_log("after\n");
    EXPECT_NE(test_read_file(env_path).find("] after\n"), std::string::npos);
    // This file was never created, and a missing file reads back as empty.
    EXPECT_EQ(test_read_file(named), "");
}

TEST(vorn_log, double_angle_appends)
{
    TEST_IN_OWN_PROCESS();
    std::string path = test_path("log.txt");
    test_write_file(path, "old line\n");
    // The angle brackets choose the mode and are taken off the path, as the "opened" line checked
    // below shows.
    setenv("VORN_LOGFILE", (">>" + path).c_str(), 1);
    vorn_log("new\n");
    std::string text = test_read_file(path);
    // rfind from position 0 can match only at the start, so the old text must still come first,
    // with the new lines after it.
    EXPECT_EQ(text.rfind("old line\n", 0), 0u) << text;
    EXPECT_NE(text.find("Logfile \"" + path + "\" opened"), std::string::npos);
    EXPECT_NE(text.find("] new\n"), std::string::npos);
}

TEST(vorn_log, single_angle_rewrites)
{
    TEST_IN_OWN_PROCESS();
    std::string path = test_path("log.txt");
    test_write_file(path, "old line\n");
    // One angle bracket behaves like a bare path: the old contents go.
    setenv("VORN_LOGFILE", (">" + path).c_str(), 1);
    vorn_log("new\n");
    std::string text = test_read_file(path);
    EXPECT_EQ(text.find("old line"), std::string::npos);
    EXPECT_NE(text.find("] new\n"), std::string::npos);
}

TEST(vorn_log, no_prefix_rewrites)
{
    TEST_IN_OWN_PROCESS();
    std::string path = test_path("log.txt");
    test_write_file(path, "old line\n");
    setenv("VORN_LOGFILE", path.c_str(), 1);
    vorn_log("new\n");
    EXPECT_EQ(test_read_file(path).find("old line"), std::string::npos);
}

TEST(vorn_log, without_a_name_nothing_is_ever_written)
{
    TEST_IN_OWN_PROCESS();
    unsetenv("VORN_LOGFILE");
    std::string path = test_path("late.txt");
    // With no variable and no name in it, this first message settles that the process has no log,
    // so the name that follows comes too late.
    vorn_log("first message\n");
    vorn_log("%s", ("VORN_LOGFILE=" + path).c_str());
    vorn_log("more\n");
    EXPECT_EQ(test_read_file(path), "");
}

TEST(vorn_log, prefix_reads_hours_minutes_seconds_hundredths)
{
    // 3725 s is 1 h, 2 min and 5 s. Hundredths are cut, not rounded, so 999000 microseconds give
    // .99 and never carry into the seconds. Hours have no upper limit: 360000 s reads 100.
    struct { int s, u; const char *text; } cases[] = {
        {3725, 500000, "[1:02:05.50] "},
        {0, 0, "[0:00:00.00] "},
        {59, 999000, "[0:00:59.99] "},
        {360000, 10000, "[100:00:00.01] "},
    };
    for (auto &c : cases) {
        char buffer[64];
        vorn_log_format_prefix(buffer, sizeof buffer, c.s, c.u);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(vorn_log, error_is_logged_and_remembered)
{
    TEST_IN_OWN_PROCESS();
    std::string path = test_path("log.txt");
    setenv("VORN_LOGFILE", path.c_str(), 1);
    // The text given before any error has been recorded.
    EXPECT_STREQ(vorn_log_last_error(), "Unknown");
    vorn_log_error("disk on fire");
    // Remembered as passed in; the "Error: " in front and the line end exist only in the file.
    EXPECT_STREQ(vorn_log_last_error(), "disk on fire");
    EXPECT_NE(test_read_file(path).find("] Error: disk on fire\n"), std::string::npos);
}

TEST(vorn_log, a_link_planted_as_the_named_log_is_replaced_not_followed)
{
    TEST_IN_OWN_PROCESS();
    unsetenv("VORN_LOGFILE");
    std::string outside = test_path("outside.txt"), path = test_path("lastlog.txt");
    test_write_file(outside, "mine\n");
    // Opening the path in the ordinary way would follow the link and overwrite the file outside.
    std::filesystem::create_symlink(outside, path);
    vorn_log("%s", ("VORN_LOGFILE=" + path).c_str());
    vorn_log("hello\n");
    EXPECT_EQ(test_read_file(outside), "mine\n");
    // The link itself must be gone, with a real file in its place.
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_NE(test_read_file(path).find("hello"), std::string::npos);
}

TEST(vorn_log, a_fifo_planted_as_the_named_log_is_replaced_not_waited_on)
{
    TEST_IN_OWN_PROCESS();
    unsetenv("VORN_LOGFILE");
    std::string path = test_path("fifo/lastlog.txt");
    std::filesystem::create_directories(test_path("fifo"));
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    alarm(300);  // an open waiting for a reader would hang the test: a guard, not a measure
    vorn_log("%s", ("VORN_LOGFILE=" + path).c_str());
    vorn_log("hello\n");
    // Cancels the pending alarm, which would otherwise end the process during the checks.
    alarm(0);
    // symlink_status looks at the path itself, so a link to a regular file would not pass.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
    EXPECT_NE(test_read_file(path).find("] hello\n"), std::string::npos);
}

// The driver's list of extensions runs past the buffer: what is logged next still starts a
// line of its own, where a reader of the log looks for it.
TEST(vorn_log, a_message_cut_to_the_buffer_keeps_its_line_end)
{
    TEST_IN_OWN_PROCESS();  // the log opens once a process
    std::string path = test_path("long.txt");
    setenv("VORN_LOGFILE", path.c_str(), 1);
    vorn_log("GL_EXTENSIONS: %s\n", std::string(9000, 'x').c_str());
    vorn_log("Demo \"%s\" is damaged: %s\n", "demos/a.qvdemo", "no header");
    std::string text = test_read_file(path);
    std::vector<std::string> lines;
    // Splits the log into lines. A last line without an end takes the rest of the text, and a
    // final newline adds no empty line, so lines.back() is the last entry either way.
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
    }
    // The checks below read the last line and the one before it.
    ASSERT_GE(lines.size(), 2u) << text.substr(0, 200);
    const std::string &last = lines.back();
    ASSERT_NE(last.find("] "), std::string::npos);
    EXPECT_EQ(last[0], '[');
    EXPECT_EQ(last.substr(last.find("] ") + 2), "Demo \"demos/a.qvdemo\" is damaged: no header");
    // Both searches must land on the same place: the long message starts right after its own
    // prefix.
    EXPECT_EQ(lines[lines.size() - 2].find("GL_EXTENSIONS: xxx"), lines[lines.size() - 2].find("] ") + 2);
    unsetenv("VORN_LOGFILE");
}

// A log the user can't write (root's after a run as root, or mode 000) left the run with no
// log and no word: it is said on stderr, and the file is left as it is.
TEST(vorn_log, a_named_log_the_user_cannot_write_is_said_on_stderr)
{
    TEST_IN_OWN_PROCESS();  // the log opens once a process
    unsetenv("VORN_LOGFILE");
    const std::string path = test_path("lastlog.txt"), said = test_path("stderr.txt");
    for (const test_unreadable_kind &k : TEST_UNREADABLE_KINDS) {
        std::vector<std::string> roots;
        // Skipping leaves the whole test, including the kinds not yet tried.
        if (!test_plant_unreadable(path, "the last run's\n", k.root_owned, &roots))
            GTEST_SKIP() << k.name << ": only root can make a file of root's";
        // Root is not held back by permission bits, so the write has to be tried without root's
        // rights.
        TEST_AS_NOBODY(roots, k.name, [&] {
            std::string out;
            // Descriptor 2 is pointed at a file so that the warning can be read back. O_TRUNC
            // clears what the previous kind left, since the text is compared whole.
            int fd = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0)
                return std::string("no stderr file: ") + strerror(errno);
            vorn_log("%s", ("VORN_LOGFILE=" + path).c_str());
            vorn_log("hello\n");
            std::string text = test_read_file(said);
            std::string line = "Can't write the log '" + path + "': " + strerror(EACCES) + "; this run has no log\n";
            // Two messages were logged but exactly one line is allowed: the warning comes once and
            // neither message is printed in its place.
            TEST_CHILD_CHECK(out, text == line, text);
            return out;
        });
        // Gives the owner read access again, so that the contents can be compared.
        chmod(path.c_str(), 0600);
        EXPECT_EQ(test_read_file(path), "the last run's\n") << k.name;
    }
}
