// tests/test_env.cpp
#include "tests/test_env.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

static std::string temp_dir;

static void remove_temp_dir(void)
{
    if (!temp_dir.empty() && !getenv("QV_TEST_KEEP")) {
        std::error_code ec;
        std::filesystem::remove_all(temp_dir, ec);
    }
}

const std::string &test_dir(void)
{
    if (temp_dir.empty()) {
        char pattern[] = "/tmp/qvtest.XXXXXX";
        if (!mkdtemp(pattern)) {
            perror("mkdtemp");
            exit(2);
        }
        temp_dir = pattern;
        atexit(remove_temp_dir);
    }
    return temp_dir;
}

std::string test_path(const char *name) { return test_dir() + "/" + name; }

void test_use_game_data(void) { setenv("QV_HOME", QV_TEST_DATA_DIR, 1); }

void test_write_file(const std::string &path, const std::string &bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string test_read_file(const std::string &path)
{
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
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

static void write_text(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

int test_own_mount_namespace(void)
{
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return 0;
        write_text("/proc/self/setgroups", "deny");
        write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
