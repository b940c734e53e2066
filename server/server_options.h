// server/server_options.h: qv-server's command line and its password, which comes from a
// file or the environment, never from the command line (where every user of the machine can
// read it) and never into the log.
#pragma once
#include "server/server.h"
#include <cstdio>

constexpr char SERVER_PASSWORD_VARIABLE[] = "QV_SERVER_PASSWORD";

struct server_run_options {
    server_settings settings;
    double seconds;            // stop after this long; 0 = until a signal
    int debug;
    int info_shown;            // "--help" or "--version" answered: end with exit code 0
};

// 1 with the options, or 0 after a message on stderr (exit code 1).
int server_parse_options(int argc, char **argv, server_run_options *out);
void server_usage(FILE *to);
