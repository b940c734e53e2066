// tests/test_main.cpp: points the user folder, QV_HOME and the log at a fresh folder before any test.
#include "tests/test_env.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char **argv)
{
    const std::string &dir = test_dir();
    std::filesystem::create_directories(dir + "/xdg");
    std::filesystem::create_directories(dir + "/home");
    setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
    setenv("QV_HOME", (dir + "/home").c_str(), 1);
    setenv("VORN_LOGFILE", (dir + "/log.txt").c_str(), 1);
    unsetenv("VORN_OPTIONS");
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    int code = RUN_ALL_TESTS();
#ifdef __SANITIZE_ADDRESS__
    // The leak check now, while Mesa, X11 and SDL are as the tests left them; at exit it would
    // run among their teardown, and once crashed and once hung stopping their threads.
    __lsan_do_leak_check();
#endif
    return code;
}
