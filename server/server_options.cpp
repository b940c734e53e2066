// server/server_options.cpp: options take their value as the next argument or after "=", and
// a bare "--" ends them, as the game's own command line does.
#include "server/server_options.h"
#include "qv_build.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Holds the text that the settings' password points to; being static, it outlives the parsing.
static std::string password_text;

void server_usage(FILE *to)
{
    fprintf(to,
            "usage: qv-server [OPTION]...\n"
            "Hosts online races of Qorvane on one installed track, for up to 40 clients.\n"
            "  --track NAME            the track (rabbithill)\n"
            "  --port N                the UDP port (19800; 0 for any free one)\n"
            "  --laps L                laps of a race (3)\n"
            "  --minutes M             a timed race: M minutes, then L more laps\n"
            "  --start-delay S         the gates drop S seconds after the first rider joins (15);\n"
            "                          a later joiner gets 5 s before the drop, or S when shorter\n"
            "  --max-clients N         at most N clients at once (40)\n"
            "  --password-file PATH    the password is the first line of PATH\n"
            "  --no-arcade             forbid arcade physics\n"
            "  --seconds S             stop after S seconds\n"
            "  --debug                 more notes in the log\n"
            "  --help                  show this list and end\n"
            "  --version               show the version and end\n"
            "The password, when the race needs one, is the first line of --password-file or the\n"
            "environment variable %s.\n", SERVER_PASSWORD_VARIABLE);
}

// The whole text must be one finite number within lo and hi, both included: "12x", "" and "nan"
// are refused. On refusal *out is left as it was.
static int number(const char *text, double lo, double hi, double *out)
{
    char *end = nullptr;
    double v = strtod(text, &end);
    if (!*text || *end || !std::isfinite(v) || v < lo || v > hi)
        return 0;
    *out = v;
    return 1;
}

// The first line of the file, without its line end; 0 when it cannot be read or is empty.
static int read_password(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "qv-server: can't open the password file '%.900s'\n", path);
        return 0;
    }
    // At most 255 characters are read; a longer first line is cut there.
    char line[256];
    int got = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    // Cuts at the first CR or LF, so a file with Windows line ends gives the same password. Spaces
    // are kept as part of it.
    if (got)
        line[strcspn(line, "\r\n")] = 0;
    if (!got || !line[0]) {
        fprintf(stderr, "qv-server: the password file '%.900s' has no password on its first line\n", path);
        return 0;
    }
    password_text = line;
    return 1;
}

// Returns 0 after an error, with the reason already printed. 1 means either that the settings are
// ready or that help or version was shown, so the caller must look at info_shown before starting a
// server.
int server_parse_options(int argc, char **argv, server_run_options *o)
{
    server_settings &s = o->settings;
    s.track = "rabbithill";
    s.port = NET_DEFAULT_PORT;
    s.laps = 3;
    s.time_limit = 0;
    // Times in the settings are in ticks, while the options give seconds or minutes.
    s.start_delay = 15 * SERVER_TICK_RATE;
    s.max_clients = SERVER_SLOTS;
    s.password = nullptr;
    s.no_arcade = 0;
    o->seconds = 0;
    o->debug = 0;
    o->info_shown = 0;
    std::string password_file;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i], value;
        if (arg == "--")
            break;
        // The split is at the first "=", so "--track=a=b" gives the value "a=b".
        size_t eq = arg.find('=');
        int inline_value = arg.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inline_value) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        // Ends the parsing at once: later arguments aren't looked at, and the checks after the
        // loop don't run.
        if (arg == "--help" || arg == "--version") {
            if (arg == "--help")
                server_usage(stdout);
            else
                printf("qv-server (Qorvane) %s\n", QV_VERSION);
            o->info_shown = 1;
            return 1;
        }
        // These two take no value, so they must be dealt with before the code below claims the
        // next argument as one.
        if (arg == "--no-arcade" || arg == "--debug") {
            (arg == "--debug" ? o->debug : s.no_arcade) = 1;
            continue;
        }
        // Command lines show up in the system's process list. This is tested before a value is
        // fetched, and the message doesn't repeat what was typed.
        if (arg == "--password") {
            fprintf(stderr, "qv-server: give the password in a file (--password-file) or in %s, not on the "
                            "command line\n", SERVER_PASSWORD_VARIABLE);
            return 0;
        }
        // The next argument is taken whatever it looks like: in "--port --debug", "--debug"
        // becomes the port's value and is then refused as a number.
        if (!inline_value) {
            if (i + 1 >= argc) {
                fprintf(stderr, "bad option '%s'\n", argv[i]);
                server_usage(stderr);
                return 0;
            }
            value = argv[++i];
        }
        // When number() refuses, v stays 0 and the comma expressions below still store it. That
        // does no harm only because a failed option ends the parsing with 0.
        double v = 0;
        // 1 is a good value, 0 a bad one for a known option, and -1 an option nobody knows, which
        // also prints the usage.
        int ok = 1;
        // The name is duplicated because value is destroyed at the end of each pass, while the
        // settings keep only a pointer. In the time options below, adding 0.5 before the cast
        // rounds to the nearest tick: 1.5 minutes becomes 90 seconds' worth.
        if (arg == "--track")
            s.track = strdup(value.c_str());
        else if (arg == "--port")
            ok = number(value.c_str(), 0, 65535, &v) && v == floor(v), s.port = (int)v;
        else if (arg == "--laps")
            ok = number(value.c_str(), 0, 1000, &v) && v == floor(v), s.laps = (int)v;
        else if (arg == "--minutes")
            ok = number(value.c_str(), 0, 600, &v), s.time_limit = (int)(v * 60 * SERVER_TICK_RATE + 0.5);
        else if (arg == "--start-delay")
            ok = number(value.c_str(), 1, 600, &v), s.start_delay = (int)(v * SERVER_TICK_RATE + 0.5);
        else if (arg == "--max-clients")
            ok = number(value.c_str(), 1, SERVER_SLOTS, &v) && v == floor(v), s.max_clients = (int)v;
        else if (arg == "--seconds")
            ok = number(value.c_str(), 0, 1e7, &v), o->seconds = v;
        else if (arg == "--password-file")
            ok = !value.empty(), password_file = value;
        else
            ok = -1;
        if (ok == -1) {
            fprintf(stderr, "bad option '%s'\n", arg.c_str());
            server_usage(stderr);
            return 0;
        }
        if (!ok) {
            fprintf(stderr, "Bad arg for %s\n", arg.c_str());
            return 0;
        }
    }
    // Read after the loop, so when the option is given twice only the last file is opened.
    if (!password_file.empty() && !read_password(password_file.c_str()))
        return 0;
    // Zero laps is allowed with a time limit, and no time limit with laps; with neither, the race
    // would have no end.
    if (s.laps == 0 && s.time_limit == 0) {
        fprintf(stderr, "qv-server: a race needs laps, minutes or both\n");
        return 0;
    }
    // The environment counts only when no file was named: a file that can't be read is an error
    // and never falls back to the variable. An empty variable is the same as none.
    if (password_file.empty())
        if (const char *env = getenv(SERVER_PASSWORD_VARIABLE); env && *env)
            password_text = env;
    // A null password means the race needs none. The pointer is valid only until password_text
    // next changes, so it is taken last.
    s.password = password_text.empty() ? nullptr : password_text.c_str();
    return 1;
}
