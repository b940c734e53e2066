// tests/test_env.cpp
#include "tests/test_env.h"
#include "core/console.h"
#include "core/file_index.h"
#include "core/search_path.h"
#include "platform/vorn_clock.h"
#include "platform/vorn_option.h"
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <algorithm>

// Gives each test a numbered folder under one root folder, with its own environment and search
// folders, and adds helpers that wait, fork, change user or mount on a test's behalf.
// test_env_start runs first, since the environment and working folder it saves are what
// test_env_begin and test_env_end put back. Begin then makes the folder, points the variables at
// it and runs the begin hooks; end runs the end hooks, undoes the variables and removes the
// folder. The folder paths, the saved environment and the log offset are static state of the
// process, so one test runs at a time.
extern char **environ;

static std::string root_dir;  // the process's folder: the log and one folder per test
static std::string temp_dir;  // the running test's folder
static int tests_begun;
static std::vector<std::string> saved_environment;
static std::string saved_cwd;
static size_t log_start;  // the log's length when the running test began

struct test_hooks {
    void (*begin)(void);
    void (*end)(void);
};
// The list lives inside a function so that it exists at the first registration, whatever order the
// static initialisers of different source files run in.
static std::vector<test_hooks> &hooks(void)
{
    static std::vector<test_hooks> all;  // filled by static initialisers, before main
    return all;
}

int test_env_hooks(void (*begin)(void), void (*end)(void))
{
    hooks().push_back({begin, end});
    return 1;
}

// Only the variable's presence counts: an empty QV_TEST_KEEP keeps the files too.
static int keep_files(void) { return getenv("QV_TEST_KEEP") != nullptr; }

static void remove_root_dir(void)
{
    if (!root_dir.empty() && !keep_files()) {
        std::error_code ec;
        std::filesystem::remove_all(root_dir, ec);
    }
}

static const std::string &test_root(void)
{
    if (root_dir.empty()) {
        // mkdtemp writes the folder's real name over the X's, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/qvtest.XXXXXX";
        if (!mkdtemp(pattern)) {
            perror("mkdtemp");
            exit(2);
        }
        root_dir = pattern;
        atexit(remove_root_dir);
    }
    return root_dir;
}

static std::string log_path(void) { return test_root() + "/log.txt"; }

static size_t log_length(void)
{
    std::error_code ec;
    auto n = std::filesystem::file_size(log_path(), ec);
    return ec ? 0 : (size_t)n;
}

// The environment as the start set it: names added since are removed, changed ones put back.
static void environment_restore(void)
{
    if (saved_environment.empty())
        return;  // before the start: nothing to put back
    // The names are copied first because unsetenv changes environ, which must not happen while it
    // is being walked.
    std::vector<std::string> names;
    for (char **e = environ; *e; e++)
        names.push_back(std::string(*e, strcspn(*e, "=")));
    for (auto &n : names)
        unsetenv(n.c_str());
    for (auto &kv : saved_environment) {
        // Split at the first "=" only, so "A=b=c" gives the name "A" and the value "b=c".
        size_t eq = kv.find('=');
        setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
    }
}

// The game reads its search folders, file index and platform options from the environment
// once; a test with a new QV_HOME, user folder or VORN_OPTIONS needs them read again.
static void search_path_forget(void)
{
    file_index_free();
    search_path_reset();
    vorn_option_reset();
}

void test_env_start(void)
{
    std::string root = test_root();
    // Set before the snapshot below, so the log path survives each environment_restore.
    setenv("VORN_LOGFILE", log_path().c_str(), 1);
    unsetenv("VORN_OPTIONS");
    // The last argument 0 keeps a driver the caller has already chosen.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    saved_environment.clear();
    for (char **e = environ; *e; e++)
        saved_environment.push_back(*e);
    char cwd[4096];
    saved_cwd = getcwd(cwd, sizeof cwd) ? cwd : "";
}

void test_env_begin(void)
{
    std::string dir = test_root() + "/" + std::to_string(++tests_begun);
    std::filesystem::create_directories(dir + "/xdg");
    std::filesystem::create_directories(dir + "/home");
    temp_dir = dir;
    // Restored before the two variables are set, as the restore would wipe them; the search path
    // is forgotten after them, so that the next lookup reads the new values.
    environment_restore();
    setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
    setenv("QV_HOME", (dir + "/home").c_str(), 1);
    search_path_forget();
    // The console ring is the process's screen output, as the log is its file output.
    console_clear();
    console_next = 0;
    console_visible = 0;
    console_hide_time = 0.0;
    // Measured before the begin hooks run, so what they log counts as the test's own text.
    log_start = log_length();
    for (const test_hooks &h : hooks())
        if (h.begin)
            h.begin();
}

void test_env_end(void)
{
    vorn_clock_hold(0);
    // In reverse order, so a hook pair registered later can still rely on the earlier ones while
    // it ends. The hooks run before the environment is restored and still see the test's variables
    // and folder.
    for (auto h = hooks().rbegin(); h != hooks().rend(); ++h)
        if (h->end)
            h->end();
    environment_restore();
    if (!saved_cwd.empty() && chdir(saved_cwd.c_str()) != 0)
        perror(saved_cwd.c_str());
    search_path_forget();
    if (!keep_files()) {
        std::error_code ec;
        std::filesystem::remove_all(temp_dir, ec);
    }
}

const std::string &test_dir(void)
{
    if (temp_dir.empty())
        test_env_begin();
    return temp_dir;
}

int test_wait_until(const std::function<int(void)> &done, int pause_ms)
{
    int64_t guard = vorn_sys_milliseconds() + TEST_HANG_GUARD_MS;
    for (;;) {
        // Tried before the time is looked at, so done() runs at least once and gets one more try
        // after the last pause.
        if (done())
            return 1;
        if (vorn_sys_milliseconds() > guard)
            return 0;
        vorn_sys_sleep_ms(pause_ms);
    }
}

struct test_hang_watch {
    std::mutex lock;
    std::condition_variable ended;
    int done = 0;
    std::thread watcher;
};

test_hang_guard::test_hang_guard() : watch(new test_hang_watch)
{
    const testing::TestInfo *t = testing::UnitTest::GetInstance()->current_test_info();
    // current_test_info is null outside a running test. The name is copied into the thread because
    // the watcher may need it while the test's own thread is blocked.
    std::string name = t ? std::string(t->test_suite_name()) + "." + t->name() : "the test";
    test_hang_watch *w = watch;
    w->watcher = std::thread([w, name] {
        std::unique_lock<std::mutex> hold(w->lock);
        // False only when the time ran out with done still 0; the predicate also covers a wake-up
        // without cause and a notify sent before the wait began.
        if (!w->ended.wait_for(hold, std::chrono::milliseconds(TEST_HANG_GUARD_MS), [w] { return w->done; })) {
            fprintf(stderr, "%s: still running after %d s, taken for a hang\n", name.c_str(), TEST_HANG_GUARD_S);
            fflush(nullptr);
            // _exit runs no exit handlers, which could themselves block behind the hung thread; it
            // flushes nothing either, hence the fflush before it.
            _exit(1);
        }
    });
}

test_hang_guard::~test_hang_guard()
{
    {
        std::lock_guard<std::mutex> hold(watch->lock);
        watch->done = 1;
    }
    watch->ended.notify_one();
    // The watcher uses the lock and the condition until it returns, so it is joined before they
    // are deleted.
    watch->watcher.join();
    delete watch;
}

std::string test_path(const char *name) { return test_dir() + "/" + name; }

std::string test_log_text(void)
{
    std::string all = test_read_file(log_path());
    // A log now shorter than at the test's start is returned whole: with log_start 500 and 120
    // bytes in the file, all 120 come back.
    return all.size() >= log_start ? all.substr(log_start) : all;
}

void test_use_game_data(void)
{
    setenv("QV_HOME", QV_TEST_DATA_DIR, 1);
    search_path_forget();
}

int test_own_process(void)
{
    testing::UnitTest *all = testing::UnitTest::GetInstance();
    // This also ends the recursion: the child started below has a filter naming one test, so there
    // the count is 1 and the body runs.
    if (all->test_to_run_count() == 1)
        return 1;
    const testing::TestInfo *t = all->current_test_info();
    std::string filter = std::string("--gtest_filter=") + t->test_suite_name() + "." + t->name();
    char *args[] = {(char *)"/proc/self/exe", filter.data(), nullptr};
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execv(args[0], args);
        // Reached only when execv fails. The parent then sees a non-zero status and fails the
        // test.
        _exit(127);
    }
    int status = -1;
    if (pid > 0)
        waitpid(pid, &status, 0);
    EXPECT_TRUE(pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << filter << " in a process of its own: status " << status;
    return 0;
}

void test_write_file(const std::string &path, const std::string &bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string test_read_file(const std::string &path)
{
    // A file that can't be opened reads as "", the same as an empty one.
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

int test_set_immutable(const std::string &path, int on)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int flags = 0, done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The flags are read first and one bit changed, so the file's other attributes stay as
        // they were.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

static void write_text(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

int test_own_mount_namespace(void)
{
    // Read before unshare: in a new user namespace without a map, getuid no longer gives the outer
    // id.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return 0;
        // An unprivileged process may write gid_map only after setgroups is denied. With uid 1000
        // the map line is "0 1000 1": user 1000 outside is user 0 inside, for one id.
        write_text("/proc/self/setgroups", "deny");
        write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

int test_as_nobody(const std::function<std::string(void)> &body, std::string *result, std::string *why,
                   const std::vector<std::string> &roots)
{
    namespace fs = std::filesystem;
    result->clear();
    int root = geteuid() == 0;
    if (root) {
        std::error_code ec;
        // mkdtemp makes the root folder with mode 0700; 0711 lets the other user pass through it
        // without listing it.
        chmod(test_root().c_str(), 0711);
        std::vector<std::string> all = {test_dir()};
        for (auto it = fs::recursive_directory_iterator(test_dir(), ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            all.push_back(it->path().string());
        // Paths in roots are compared as text, so they must be spelled as the walk gives them,
        // starting with test_dir(). lchown changes a symbolic link itself and not its target.
        for (const std::string &path : all)
            if (std::find(roots.begin(), roots.end(), path) == roots.end() &&
                lchown(path.c_str(), TEST_NOBODY, TEST_NOBODY) != 0) {
                *why = "can't give " + path + " to user " + std::to_string(TEST_NOBODY) + ": " + strerror(errno);
                return 0;
            }
    }
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        *why = std::string("no pipe: ") + strerror(errno);
        return 0;
    }
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipe_ends[0]);
        std::string out;
        // Groups first and the user last: after setuid the process no longer has the right to
        // change its groups. A leading '\1' marks the text as a reason for *why, not as a result
        // of body.
        if (root && (setgroups(0, nullptr) != 0 || setgid(TEST_NOBODY) != 0 || setuid(TEST_NOBODY) != 0))
            out = std::string(1, '\1') + "can't become user " + std::to_string(TEST_NOBODY) + ": " + strerror(errno);
        else if (root && geteuid() == 0)
            out = "still root in the child\n";
        else {
            console_clear();
            out = body();
        }
        for (size_t at = 0; at < out.size();) {
            ssize_t n = write(pipe_ends[1], out.data() + at, out.size() - at);
            if (n <= 0)
                break;
            at += (size_t)n;
        }
        fflush(nullptr);
        // _exit skips the atexit handler, which would remove the root folder the parent still
        // uses.
        _exit(0);
    }
    // While the parent holds a write end, read never reports the end of the pipe. The pipe is
    // drained before waitpid, since a child with more text than the pipe holds would wait for a
    // reader.
    close(pipe_ends[1]);
    std::string out;
    char block[4096];
    for (ssize_t n; pid > 0 && (n = read(pipe_ends[0], block, sizeof block)) > 0;)
        out.append(block, (size_t)n);
    close(pipe_ends[0]);
    int status = -1;
    if (pid > 0)
        waitpid(pid, &status, 0);
    if (pid < 0) {
        *why = std::string("no child: ") + strerror(errno);
        return 0;
    }
    if (!out.empty() && out[0] == '\1') {
        *why = out.substr(1);
        return 0;
    }
    *result = out;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        *result += "the child ended with status " + std::to_string(status) + "\n";
    return 1;
}

int test_plant_unreadable(const std::string &path, const std::string &bytes, int root_owned,
                          std::vector<std::string> *roots)
{
    test_write_file(path, bytes);
    if (!root_owned)
        return chmod(path.c_str(), 0) == 0;
    if (geteuid() != 0)
        return 0;
    roots->push_back(path);
    return chmod(path.c_str(), 0600) == 0;
}
