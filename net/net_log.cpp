// net/net_log.cpp
#include "net/net_log.h"
#include "net/net_frontend.h"
#include "core/console.h"
#include <cstdarg>
#include <cstdio>

static const double QUIET_SECONDS = 1.0;    // a pause that ends a flood
static const double REPORT_SECONDS = 10.0;  // a flood that goes on is reported this often

static double allowance = NET_LOG_BURST;  // lines that may go out now
static double refilled = 0.0;             // net_clock of the last refill
static int not_shown = 0;
static double first_not_shown = 0.0, last_not_shown = 0.0;

static void refill(double now)
{
    if (now < refilled)
        refilled = now;  // a clock that went back (a new game time)
    allowance += (now - refilled) * NET_LOG_PER_SECOND;
    if (allowance > NET_LOG_BURST)
        allowance = NET_LOG_BURST;
    refilled = now;
}

void net_log_reset(void)
{
    allowance = NET_LOG_BURST;
    refilled = 0.0;
    not_shown = 0;
    first_not_shown = last_not_shown = 0.0;
}

void net_log_print(const char *text)
{
    double now = net_clock();
    refill(now);
    if (allowance >= 1.0) {
        allowance -= 1.0;
        console_print(text);
        return;
    }
    if (not_shown++ == 0)
        first_not_shown = now;
    last_not_shown = now;
}

void net_log_printf(const char *format, ...)
{
    char text[CONSOLE_LINE_LENGTH * 2];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    net_log_print(text);
}

static void say_not_shown(void)
{
    if (not_shown)
        console_printf("... %d more line%s from the server not shown\n", not_shown, not_shown == 1 ? "" : "s");
    not_shown = 0;
}

void net_log_tick(void)
{
    if (not_shown == 0)
        return;
    double now = net_clock();
    if (now - last_not_shown < QUIET_SECONDS && now - first_not_shown < REPORT_SECONDS)
        return;
    say_not_shown();
}

void net_log_restart(void)
{
    say_not_shown();
    allowance = NET_LOG_BURST;
    refilled = net_clock();
}

void net_log_clean(char *out, int size, const uint8_t *bytes, int n)
{
    // The line end (and trailing blanks) go; what is left is one line of plain characters.
    while (n > 0 && (bytes[n - 1] == '\n' || bytes[n - 1] == '\r' || bytes[n - 1] == ' ' || bytes[n - 1] == '\t'))
        n--;
    int k = 0;
    for (int i = 0; i < n && k < size - 1; i++) {
        uint8_t c = bytes[i];
        out[k++] = c >= 128 ? '?' : c < 32 || c == 127 ? ' ' : (char)c;
    }
    out[k] = 0;
}

void net_log_text(const uint8_t *bytes, int n, const char *before, const char *after)
{
    char text[CONSOLE_LINE_LENGTH];
    net_log_clean(text, (int)sizeof text, bytes, n);
    net_log_printf("%s%s%s", before, text, after);
}
