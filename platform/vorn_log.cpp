// platform/vorn_log.cpp
#include "platform/vorn_log.h"
#include "platform/vorn_clock.h"
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The game's own log in the user folder is made new there: a link planted in its place is
// removed, never followed, and so is a FIFO (whose open would wait for a reader) or a device.
static FILE *open_own_log(const char *path)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat st;
    int other = fd < 0 ? errno == ELOOP || errno == ENXIO : fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
    if (other) {
        if (fd >= 0)
            close(fd);
        fd = unlink(path) == 0 ? open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644) : -1;
    } else if (fd >= 0) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    FILE *f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!f && fd >= 0)
        close(fd);
    return f;
}

static void log_open(const char *path, int own)
{
    const char *mode = "w";
    if (!strncmp(path, ">>", 2)) {
        mode = "a";
        path += 2;
    } else if (path[0] == '>') {
        path += 1;
    }
    log_file = own ? open_own_log(path) : fopen(path, mode);
    // Nothing else would tell: every later line of the run goes nowhere.
    if (!log_file) {
        fprintf(stderr, "Can't write the log '%s': %s; this run has no log\n", path, strerror(errno ? errno : EIO));
        return;
    }
    std::string line = std::string("Logfile \"") + path + "\" opened\n";
    log_write(line.c_str());
    log_write("VORN 0.31\n");
}

static const char NAMING_PREFIX[] = "VORN_LOGFILE=";
static const int LOG_LINE_MAX = 4096;

// A text longer than the buffer is cut, and still ends its line when the whole would have:
// else the next entry would run on behind it.
__attribute__((format(printf, 3, 0))) static void log_format(char *text, int size, const char *format, va_list args)
{
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(text, size, format, args);
    if (n >= size && size >= 2) {
        char *whole = (char *)malloc((size_t)n + 1);
        int ends_line;
        if (whole) {
            vsnprintf(whole, (size_t)n + 1, format, again);
            ends_line = whole[n - 1] == '\n';
            free(whole);
        } else {
            size_t f = strlen(format);
            ends_line = f && format[f - 1] == '\n';
        }
        if (ends_line)
            text[size - 2] = '\n';
    }
    va_end(again);
}

void vorn_log_format_text(char *text, int size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    log_format(text, size, format, args);
    va_end(args);
}

void vorn_log(const char *format, ...)
{
    char text[LOG_LINE_MAX];
    va_list args;
    va_start(args, format);
    log_format(text, sizeof text, format, args);
    va_end(args);
    if (!log_started) {
        log_started = 1;
        const char *env = getenv("VORN_LOGFILE");
        int naming = !strncmp(text, NAMING_PREFIX, sizeof NAMING_PREFIX - 1);
        const char *path = env ? env : naming ? text + sizeof NAMING_PREFIX - 1 : nullptr;
        if (path)
            log_open(path, !env);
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
