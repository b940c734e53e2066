// tests/test_env.cpp
#include "tests/test_env.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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
