// platform/vorn_log.h: the process-wide log file, every line stamped with the time since system start.
#pragma once
#include <cstdint>

// printf-style; the format carries its own "\n". The first call of the run opens the file
// (VORN_LOGFILE, or a first message "VORN_LOGFILE=<path>"); one that can't be written is said
// on stderr, and the run has no log.
void vorn_log(const char *format, ...) __attribute__((format(printf, 1, 2)));
void vorn_log_error(const char *text);   // logs "Error: <text>\n"; text must outlive the call
// "[h:mm:ss.hh] " for a time since system start: the prefix of every log line.
void vorn_log_format_prefix(char *buffer, int size, int32_t seconds, int32_t microseconds);

// Only the tests call these:
const char *vorn_log_last_error(void);   // "Unknown" until vorn_log_error was called
// Formats a log entry as vorn_log does into text of size bytes: a longer one is cut, and ends
// with its line end when the whole text does.
void vorn_log_format_text(char *text, int size, const char *format, ...) __attribute__((format(printf, 3, 4)));
