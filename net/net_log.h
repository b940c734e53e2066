// net/net_log.h: console lines that datagrams from the server cause, bounded, so that a
// flood of them cannot fill the log: a few lines a second get through, the rest are counted
// and said once ("... 512 more lines from the server not shown"). Server texts are shown
// safely: without their line end, control characters as spaces, other bytes as '?'.
#pragma once
#include <cstdint>

constexpr int NET_LOG_BURST = 8;            // lines at once
constexpr double NET_LOG_PER_SECOND = 4.0;  // lines a second after those

void net_log_print(const char *text);
void net_log_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A text from the server, made safe and cut to a console line, between before and after.
void net_log_text(const uint8_t *bytes, int n, const char *before, const char *after);
// The text made safe as net_log_text makes it, into out (size bytes with the terminator).
void net_log_clean(char *out, int size, const uint8_t *bytes, int n);
// Once a tick: the count of lines not shown, once the flood has paused for a second (or
// every 10 s while it lasts).
void net_log_tick(void);
// A new connection: the count of lines not shown is said, and the bound is full again.
void net_log_restart(void);

// Only the tests call these:
void net_log_reset(void);  // the full burst allowed again, nothing counted: a new session's clock
