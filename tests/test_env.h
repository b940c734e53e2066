// tests/test_env.h: each test process gets its own temporary user folder, QV_HOME and log.
#pragma once
#include <csignal>
#include <string>
#include <sys/resource.h>

const std::string &test_dir(void);        // the process's temporary folder, with no trailing "/"
std::string test_path(const char *name);  // test_dir() + "/" + name
void test_use_game_data(void);            // QV_HOME becomes the built data folder
void test_write_file(const std::string &path, const std::string &bytes);  // creates parent folders
std::string test_read_file(const std::string &path);
// Sets or clears the immutable flag of a file or folder, which holds also against root (who
// ignores permission bits); 0 where the file system or the privileges do not allow it.
int test_set_immutable(const std::string &path, int on);
// A mount namespace of this process alone (as root directly, else as the root of a user
// namespace), so a file system the test mounts never reaches the machine's own mounts. 0
// where neither is allowed (the test then cannot make its file system).
int test_own_mount_namespace(void);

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
