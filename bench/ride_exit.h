// bench/ride_exit.h: how qv-ride ends. A fatal signal prints where it happened before the
// process ends, so that a run that dies inside a test or a benchmark leaves its backtrace
// on stderr; a normal end skips the libraries' exit handlers once qv-ride has closed
// everything of its own.
#pragma once

// Installs the handler for SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL (not under the
// address sanitizer, whose own reports say more).
void ride_exit_install(void);

// Flushes the output, runs the leak check under the address sanitizer, and ends the process
// with the code without running exit handlers.
[[noreturn]] void ride_exit_now(int code);
