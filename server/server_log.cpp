// server/server_log.cpp
#include "server/server_log.h"
#include "platform/vorn_clock.h"
#include "platform/vorn_log.h"
#include <cstdarg>
#include <cstdio>

void server_log(const char *format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    int32_t s, u;
    vorn_clock_now(&s, &u);
    char prefix[64];
    vorn_log_format_prefix(prefix, sizeof prefix, s, u);
    fputs(prefix, stdout);
    fputs(text, stdout);
    fflush(stdout);
    vorn_log("%s", text);
}
