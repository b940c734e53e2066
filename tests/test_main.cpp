// tests/test_main.cpp: every test gets a fresh folder, user folder and QV_HOME, and what it set
// in the environment is undone after it, so a whole test program runs as one process.
#include "tests/test_env.h"
#include <gtest/gtest.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {
struct test_env_listener : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { test_env_begin(); }
    void OnTestEnd(const testing::TestInfo &) override { test_env_end(); }
};
}

int main(int argc, char **argv)
{
    test_env_start();
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new test_env_listener);
    int code = RUN_ALL_TESTS();
#ifdef __SANITIZE_ADDRESS__
    // The leak check now, while Mesa, X11 and SDL are as the tests left them; at exit it would
    // run among their teardown, and once crashed and once hung stopping their threads.
    __lsan_do_leak_check();
#endif
    return code;
}
