// server/server_options.cpp: options take their value as the next argument or after "=", and
// a bare "--" ends them, as the game's own command line does.
#include "server/server_options.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static std::string password_text;

void server_usage(void)
{
    fprintf(stderr,
            "usage: qv-server [--track NAME] [--port N] [--laps L] [--minutes M] [--start-delay S]\n"
            "                 [--max-clients N] [--password-file PATH] [--no-arcade] [--seconds S] [--debug]\n"
            "The password, when the race needs one, is the first line of --password-file or the\n"
            "environment variable %s.\n", SERVER_PASSWORD_VARIABLE);
}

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
    char line[256];
    int got = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    if (got)
        line[strcspn(line, "\r\n")] = 0;
    if (!got || !line[0]) {
        fprintf(stderr, "qv-server: the password file '%.900s' has no password on its first line\n", path);
        return 0;
    }
    password_text = line;
    return 1;
}

int server_parse_options(int argc, char **argv, server_run_options *o)
{
    server_settings &s = o->settings;
    s.track = "rabbithill";
    s.port = NET_DEFAULT_PORT;
    s.laps = 3;
    s.time_limit = 0;
    s.start_delay = 15 * SERVER_TICK_RATE;
    s.max_clients = SERVER_SLOTS;
    s.password = nullptr;
    s.no_arcade = 0;
    o->seconds = 0;
    o->debug = 0;
    std::string password_file;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i], value;
        if (arg == "--")
            break;
        size_t eq = arg.find('=');
        int inline_value = arg.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inline_value) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        if (arg == "--no-arcade" || arg == "--debug") {
            (arg == "--debug" ? o->debug : s.no_arcade) = 1;
            continue;
        }
        if (arg == "--password") {
            fprintf(stderr, "qv-server: give the password in a file (--password-file) or in %s, not on the "
                            "command line\n", SERVER_PASSWORD_VARIABLE);
            return 0;
        }
        if (!inline_value) {
            if (i + 1 >= argc) {
                fprintf(stderr, "bad option '%s'\n", argv[i]);
                server_usage();
                return 0;
            }
            value = argv[++i];
        }
        double v = 0;
        int ok = 1;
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
            server_usage();
            return 0;
        }
        if (!ok) {
            fprintf(stderr, "Bad arg for %s\n", arg.c_str());
            return 0;
        }
    }
    if (!password_file.empty() && !read_password(password_file.c_str()))
        return 0;
    if (s.laps == 0 && s.time_limit == 0) {
        fprintf(stderr, "qv-server: a race needs laps, minutes or both\n");
        return 0;
    }
    if (password_file.empty())
        if (const char *env = getenv(SERVER_PASSWORD_VARIABLE); env && *env)
            password_text = env;
    s.password = password_text.empty() ? nullptr : password_text.c_str();
    return 1;
}
