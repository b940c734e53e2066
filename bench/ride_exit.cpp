// bench/ride_exit.cpp
#include "bench/ride_exit.h"
#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <initializer_list>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define RIDE_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RIDE_UNDER_SANITIZER 1
#endif
#endif
#ifdef RIDE_UNDER_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

#ifndef RIDE_UNDER_SANITIZER
static void write_text(const char *text) { (void)!write(2, text, strlen(text)); }

// Only async-signal-safe calls; the default action then ends the process as before.
static void on_fatal_signal(int number)
{
    char digits[4] = {(char)('0' + number / 10 % 10), (char)('0' + number % 10), '\n', 0};
    write_text("qv-ride: fatal signal ");
    write_text(number >= 10 ? digits : digits + 1);
    void *frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, 2);
    signal(number, SIG_DFL);
    raise(number);
}
#endif

void ride_exit_install(void)
{
#ifndef RIDE_UNDER_SANITIZER
    void *warm[1];
    backtrace(warm, 1);  // loads the unwinder now, not inside the handler
    for (int number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        signal(number, on_fatal_signal);
#endif
}

void ride_exit_now(int code)
{
    // The window, the track and the world are closed by now; what the exit handlers would
    // still tear down is the libraries' (Mesa's threads, the display connection). A run whose
    // output was complete once ended in an abort on another machine, so they are skipped.
    fflush(nullptr);
#ifdef RIDE_UNDER_SANITIZER
    __lsan_do_leak_check();
#endif
    _exit(code);
}
