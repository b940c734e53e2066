// server/server_log.h: qv-server's log: each line on standard output with the game's log
// prefix "[h:mm:ss.hh] ", and in the platform log when VORN_LOGFILE names one. Lines that
// datagrams from outside cause are bounded, each kind on its own: a full server's worth at
// once, then a few a minute; the rest are counted, and the count is said once a minute, so
// that no flood fills the host's disk.
#pragma once

enum server_line_kind {
    SERVER_LINES_JOIN,      // who joined, from where, ready
    SERVER_LINES_RACE,      // races started by joins or asked for
    SERVER_LINES_PASSWORD,  // wrong passwords
    SERVER_LINES_REFUSAL,   // states and crossings refused
    SERVER_LINES_CHAT,
    SERVER_LINES_LEAVE,     // left, timed out, dropped
    SERVER_LINE_KINDS
};

constexpr int SERVER_LOG_BURST = 80;           // lines of a kind at once: 40 riders joining
constexpr int SERVER_LOG_PER_MINUTE = 10;      // then this many a minute
constexpr double SERVER_LOG_COUNT_EVERY = 60.0;

void server_log(const char *format, ...) __attribute__((format(printf, 1, 2)));
void server_log_bounded(int kind, const char *format, ...) __attribute__((format(printf, 2, 3)));
void server_log_bound_reset(void);  // every kind's allowance full again
// The server's time (seconds, monotonic) for the bound; says the counts that are due.
void server_log_clock(double now);
