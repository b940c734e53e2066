// tests/test_env.h: each test gets its own temporary folder, user folder and QV_HOME, and the
// environment, working folder and search folders as the process started; the log is the
// process's (the game opens it once).
#pragma once
#include <csignal>
#include <functional>
#include <string>
#include <vector>
#include <sys/resource.h>

// How long a test waits on real time (another process, the X server, the audio thread) before
// it takes the wait for a hang: long past anything a busy machine takes, so it never decides
// a test that would pass.
constexpr int TEST_HANG_GUARD_MS = 600000;
constexpr int TEST_HANG_GUARD_S = TEST_HANG_GUARD_MS / 1000;
// Tries until done() gives 1, pausing pause_ms of real time between tries; 0 only after the
// hang guard.
int test_wait_until(const std::function<int(void)> &done, int pause_ms = 10);
// For a test that may block inside a library on another process (a window manager), where no
// wait of its own can be bounded: while it lives, a hang guard's time of real time ends the
// process with a line naming the test, instead of a hang for good.
struct test_hang_watch;
struct test_hang_guard {
    test_hang_watch *watch;
    test_hang_guard();
    ~test_hang_guard();
    test_hang_guard(const test_hang_guard &) = delete;
    test_hang_guard &operator=(const test_hang_guard &) = delete;
};

const std::string &test_dir(void);        // the test's temporary folder, with no trailing "/"
std::string test_path(const char *name);  // test_dir() + "/" + name
void test_use_game_data(void);            // QV_HOME becomes the built data folder
std::string test_log_text(void);          // what the log got since the test began
// For a test of what the game does once per process (the log opens at its first line): when
// other tests share the process, the test runs again alone in a new one, whose failures fail
// it, and ends here; alone, it goes on.
#define TEST_IN_OWN_PROCESS()       \
    do {                            \
        if (!test_own_process())    \
            return;                 \
    } while (0)
int test_own_process(void);  // 1: this process runs only the calling test

// What a folder's fixtures keep for every test of its program: begin runs before each test
// (after the fresh folder is made), end after it; either may be null. Called at start-up
// (from a folder's *_env.cpp); 1.
int test_env_hooks(void (*begin)(void), void (*end)(void));

// The test program's main and its listener call these:
void test_env_start(void);  // the process's folder, log and environment, before any test
void test_env_begin(void);  // a fresh folder, user folder and QV_HOME; the search path forgotten
void test_env_end(void);    // the environment, working folder and search path put back
void test_write_file(const std::string &path, const std::string &bytes);  // creates parent folders
std::string test_read_file(const std::string &path);
// Sets or clears the immutable flag of a file or folder, which holds also against root (who
// ignores permission bits); 0 where the file system or the privileges do not allow it.
int test_set_immutable(const std::string &path, int on);
// A mount namespace of this process alone (as root directly, else as the root of a user
// namespace), so a file system the test mounts never reaches the machine's own mounts. 0
// where neither is allowed (the test then cannot make its file system).
int test_own_mount_namespace(void);

// A user without root's reach over files (root reads a file of any mode): 65534, "nobody".
constexpr int TEST_NOBODY = 65534;
// Runs body in a child process as TEST_NOBODY, the test's folder and everything in it made
// theirs first (but the paths in roots, which stay root's) and the folders above it passable;
// the console ring is empty when body begins.
// The text body returns ("" when all held) comes back in *result, with a note when the child
// died. 0 with the reason in *why where no such user can be had; run by a user who is not
// root, body runs as that user, who has no root's reach either.
int test_as_nobody(const std::function<std::string(void)> &body, std::string *result, std::string *why,
                   const std::vector<std::string> &roots = {});
// A file of the user's that they can't read: root's with mode 600, as after one run as root
// (its path then goes in roots, for test_as_nobody), or their own with mode 000. 0 where it
// can't be made (only root makes a file of root's).
int test_plant_unreadable(const std::string &path, const std::string &bytes, int root_owned,
                          std::vector<std::string> *roots);
// The two kinds, for a table of cases.
struct test_unreadable_kind {
    const char *name;
    int root_owned;
};
constexpr test_unreadable_kind TEST_UNREADABLE_KINDS[] = {{"root's, mode 600", 1}, {"the user's, mode 000", 0}};

// In such a body, where gtest's checks do not reach the parent: a failed condition adds a line.
#define TEST_CHILD_CHECK(failures, condition, note)                                                 \
    do {                                                                                            \
        if (!(condition))                                                                           \
            (failures) += std::string(__FILE__ ":") + std::to_string(__LINE__) + ": " #condition ": " + \
                          std::string(note) + "\n";                                                 \
    } while (0)

// The test goes on when body held (a failure names note), and is skipped where no such user can be had.
#define TEST_AS_NOBODY(roots, note, ...)                                           \
    do {                                                                           \
        std::string nobody_failures_, nobody_why_;                                 \
        if (!test_as_nobody(__VA_ARGS__, &nobody_failures_, &nobody_why_, roots))  \
            GTEST_SKIP() << nobody_why_;                                           \
        EXPECT_EQ(nobody_failures_, "") << note;                                   \
    } while (0)

// Files may grow to no more than this many bytes while it lives, as on a nearly full disk: a
// write past it fails (EFBIG) instead of ending the process.
struct test_disk_room {
    rlimit saved;
    explicit test_disk_room(rlim_t bytes)
    {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = {bytes, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~test_disk_room() { setrlimit(RLIMIT_FSIZE, &saved); }
};
