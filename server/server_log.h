// server/server_log.h: qv-server's log: each line on standard output with the game's log
// prefix "[h:mm:ss.hh] ", and in the platform log when VORN_LOGFILE names one.
#pragma once

void server_log(const char *format, ...) __attribute__((format(printf, 1, 2)));
