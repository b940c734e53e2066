// server/server_log.cpp
#include "server/server_log.h"
#include "platform/vorn_clock.h"
#include "platform/vorn_log.h"
#include <cstdarg>
#include <cstdio>

// Zero is a full allowance, so the bound holds before the first reset as well.
struct line_bound {
    // Stays between 0 and SERVER_LOG_BURST.
    double spent;       // lines written that time has not yet given back
    int held;           // lines not written since the last count
    double last_count;  // when the count was last said
};

static line_bound bounds[SERVER_LINE_KINDS];
static double clock_now;
static int clock_known;

// In the order of server_line_kind. Each completes the count line, as in "... 3 more lines of chat
// not shown".
static const char *const KIND_NAMES[SERVER_LINE_KINDS] = {
    "about joins", "about races", "about wrong passwords", "about refusals", "of chat", "about leaving",
};

static void write_line(const char *text)
{
    int32_t s, u;
    vorn_clock_now(&s, &u);
    char prefix[64];
    vorn_log_format_prefix(prefix, sizeof prefix, s, u);
    fputs(prefix, stdout);
    fputs(text, stdout);
    fflush(stdout);
    // The text goes in as an argument, since a rider's name or chat may hold a percent sign.
    vorn_log("%s", text);
}

static void write_formatted(const char *format, va_list args)
{
    char text[2048];
    vsnprintf(text, sizeof text, format, args);
    write_line(text);
}

void server_log(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    write_formatted(format, args);
    va_end(args);
}

void server_log_bounded(int kind, const char *format, ...)
{
    line_bound *b = &bounds[kind];
    // A whole line must be free: with a burst of 80, 79 spent lets one more through, but 79.5
    // holds it back.
    if (b->spent > SERVER_LOG_BURST - 1) {
        b->held++;
        return;
    }
    b->spent += 1.0;
    va_list args;
    va_start(args, format);
    write_formatted(format, args);
    va_end(args);
}

void server_log_bound_reset(void)
{
    for (line_bound &b : bounds)
        b = line_bound{};
    // The next clock call then only sets the time, giving nothing back for the gap.
    clock_known = 0;
}

void server_log_clock(double now)
{
    if (clock_known && now > clock_now)
        for (line_bound &b : bounds) {
            // At 10 lines a minute, 6 seconds give back one line. The floor at zero keeps a quiet
            // hour from saving up more than one burst.
            b.spent -= (now - clock_now) * SERVER_LOG_PER_MINUTE / 60.0;
            if (b.spent < 0)
                b.spent = 0;
        }
    if (!clock_known || now > clock_now)
        clock_now = now;
    clock_known = 1;
    for (int k = 0; k < SERVER_LINE_KINDS; k++) {
        line_bound &b = bounds[k];
        if (b.held == 0 || now - b.last_count < SERVER_LOG_COUNT_EVERY)
            continue;
        // Written through the unbounded server_log, so the count appears even when its kind has no
        // allowance left.
        server_log("... %d more line%s %s not shown\n", b.held, b.held == 1 ? "" : "s", KIND_NAMES[k]);
        b.held = 0;
        b.last_count = now;
    }
}
