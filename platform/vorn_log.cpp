// platform/vorn_log.cpp
#include "platform/vorn_log.h"
#include "platform/vorn_clock.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static FILE *log_file;

void vorn_log_format_prefix(char *buffer, int size, int32_t s, int32_t u)
{
    snprintf(buffer, size, "[%d:%02d:%02d.%02d] ", s / 3600, s / 60 - (s / 3600) * 60, s % 60, u / 10000);
}
static int log_started;
static const char *last_error = "Unknown";

static void log_write(const char *text)
{
    if (!log_file)
        return;
    int32_t s, u;
    vorn_clock_now(&s, &u);
    char prefix[64];
    vorn_log_format_prefix(prefix, sizeof prefix, s, u);
    fputs(prefix, log_file);
    fputs(text, log_file);
    fflush(log_file);
}

static void log_open(const char *path)
{
    const char *mode = "w";
    if (!strncmp(path, ">>", 2)) {
        mode = "a";
        path += 2;
    } else if (path[0] == '>') {
        path += 1;
    }
    log_file = fopen(path, mode);
    if (!log_file)
        return;
    std::string line = std::string("Logfile \"") + path + "\" opened\n";
    log_write(line.c_str());
    log_write("VORN 0.31\n");
}

static const char NAMING_PREFIX[] = "VORN_LOGFILE=";

void vorn_log(const char *format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (!log_started) {
        log_started = 1;
        const char *env = getenv("VORN_LOGFILE");
        int naming = !strncmp(text, NAMING_PREFIX, sizeof NAMING_PREFIX - 1);
        const char *path = env ? env : naming ? text + sizeof NAMING_PREFIX - 1 : nullptr;
        if (path)
            log_open(path);
        if (naming)
            return;
    }
    log_write(text);
}

void vorn_log_error(const char *text)
{
    vorn_log("Error: %s\n", text);
    last_error = text;
}

const char *vorn_log_last_error(void) { return last_error; }
