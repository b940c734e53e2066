// bench/ride_saves.cpp: the saves that failed, said where the one running qv-ride sees them.
#include "bench/ride.h"
#include "core/console.h"
#include <cstdio>
#include <cstring>

static int said_up_to;  // the console line the next call starts at

void ride_say_failed_saves(void)
{
    for (; said_up_to != console_next; said_up_to = (said_up_to + 1) % CONSOLE_LINES)
        if (!strncmp(console_lines[said_up_to], "Can't save", 10)) {
            const char *line = console_lines[said_up_to];
            fprintf(stderr, "qv-ride: %.*s\n", (int)strcspn(line, "\n"), line);
        }
}
