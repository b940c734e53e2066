// frontend/cmdline.cpp: the command-line options, tried in a fixed order on every argument.
#include "frontend/cmdline.h"
#include "core/helpers.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/menus_race.h"
#include "frontend/settings.h"
#include "bike/personality.h"
#include "track/racing_lines.h"
#include "bike/roost_emit.h"
#include "gfx/model_draw.h"
#include "gfx/texture.h"
#include "track/roost.h"
#include "terrain/terrain.h"
#include "track/track.h"
#include "track/track.h"
#include "qv_build.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reads the arguments from left to right through a cursor that cmdline_match moves past whatever
// it recognises. Each argument is tried as a flag, then as a numeric option, then as one of the
// rest, and what is left over is the demo file or an error. cmdline_check runs this same parser
// with checking set, which turns the setters into no-ops, so errors can be reported before
// anything changes; a later cmdline_parse stores the values. run_options_default must come before
// that parse, since it overwrites the whole structure.
run_options run;

int low_quality = 0;
float max_detail_distance = 70.0f;
int draw_render_stats = 0;
int accurate_skip = 0;

void run_options_default(run_options *o)
{
    *o = {};
    // The structure has just been zeroed, so only defaults other than zero need a line; zero
    // already means not locked for lock_fps and not given for the window sides.
    o->show_pause = 1;
    o->show_hud = 1;
    o->window_depth = 16;
    o->chase_center[0] = 0.0f;
    o->chase_center[1] = 2.52f;
    o->chase_center[2] = 0.52f;
}

int cmdline_match(cmdline_cursor *c, const char *name, const char **value)
{
    // Once "--" has been passed nothing matches again, so later arguments fall through to
    // cmdline_parse as files, even those starting with a dash.
    if (c->remaining < 1 || c->ended)
        return 0;
    const char *arg = c->next[0];
    // A flag must match the whole argument, so "--editor=1" is not taken as "--editor". A bare
    // "--" is left in place here for the first value option tried.
    if (!value) {
        if (strcmp(arg, name) != 0)
            return 0;
        c->next++;
        c->remaining--;
        return 1;
    }
    // The result is 0 although the cursor has moved. Callers must therefore read the cursor afresh
    // after a failed match, and the remaining tries in the same pass fail on ended.
    if (strcmp(arg, "--") == 0) {
        c->next++;
        c->remaining--;
        c->ended = 1;
        return 0;
    }
    if (strcmp(arg, name) == 0) {
        // As the last argument the option still matches, with a null value, and each caller
        // decides whether that is an error. Otherwise the next argument is taken whatever it looks
        // like: "--track --editor" names a track "--editor".
        if (c->remaining == 1) {
            *value = nullptr;
            c->next++;
            c->remaining--;
        } else {
            *value = c->next[1];
            c->next += 2;
            c->remaining -= 2;
        }
        return 1;
    }
    size_t n = strlen(name);
    // The '=' must follow the name directly: for "--width=800" n is 7, arg[7] is '=' and the value
    // is "800". Nothing after the '=' gives an empty string rather than null.
    if (strncmp(arg, name, n) == 0 && arg[n] == '=') {
        *value = arg + n + 1;
        c->next++;
        c->remaining--;
        return 1;
    }
    return 0;
}


// While the command line is only checked (cmdline_check), its options set nothing.
static int checking;
// Set even while checking, when set_int would drop run.open_home, because cmdline_parse has to
// stop at this option in both passes.
static int open_home_seen;

static void set_int(int *target, int value)
{
    if (!checking)
        *target = value;
}
static void set_float(float *target, float value)
{
    if (!checking)
        *target = value;
}
static void set_double(double *target, double value)
{
    if (!checking)
        *target = value;
}
// Keeps the pointer without copying the text, so the value must outlive the run's use of it; the
// callers pass pointers into the arguments.
static void set_text(const char **target, const char *value)
{
    if (!checking)
        *target = value;
}

// A value as the formatted scan reads it: 0 when nothing numeric starts it (or it is missing).
static int scan_int(const char *value, int *out) { return value && sscanf(value, "%d", out) == 1; }
// Trailing text is ignored, so "2.5x" reads as 2.5, and the scan also accepts "nan" and "inf".
static int scan_float(const char *value, float *out) { return value && sscanf(value, "%f", out) == 1; }

// Returns 1, the code for a reported error, so that a caller can write the message and leave in
// one statement.
static int bad_arg(const char *option)
{
    fprintf(stderr, "Bad arg for %s\n", option);
    return 1;
}

// Beyond these no tick would ever run, or a frame would outlast what the engine sounds can
// make ahead in one go (their ring holds 0.74 s).
static const float LOCK_FPS_MIN = 2.0f, LOCK_FPS_MAX = 1000.0f;

static float lock_fps_bounded(float f)
{
    // Zero and negative values mean no lock and must skip the clamp, which would turn them into 2.
    // Of the rest, 0.5 becomes 2 and 5000 becomes 1000.
    if (f <= 0)
        return f;  // unlocked
    float bounded = clampf(f, LOCK_FPS_MIN, LOCK_FPS_MAX);
    // Silent while checking, so that a command line which is checked and then parsed gives this
    // notice once.
    if (bounded != f && !checking)
        fprintf(stderr, "--lock-fps %g is out of range: using %g\n", f, bounded);
    return bounded;
}

// A window side: the mode request carries 16 bits of it.
static const int WINDOW_SIDE_MAX = 65535;

// 1 after the message of a value out of range; a non-numeric value leaves the target alone.
static int window_side(const char *option, const char *v, int *target)
{
    int i;
    // A missing or non-numeric value is passed over without a message, while 0 or 70000 ends in
    // bad_arg.
    if (!scan_int(v, &i))
        return 0;
    if (i < 1 || i > WINDOW_SIDE_MAX)
        return bad_arg(option);
    set_int(target, i);
    return 0;
}

// The position in this list is the case number in apply_flag, so names and cases must be changed
// together. The last name is handled by the default case, which would also catch a new name that
// has no case of its own.
static const char *const FLAG_NAMES[] = {
    "--fugly", "--nosound", "--novertexarrays", "--nolearn", "--debug", "--super-debug", "--practice",
    "--warp",
};

static void apply_flag(int i)
{
    // The flags are assigned directly instead of through the setters, so the check pass is stopped
    // here.
    if (checking)
        return;
    switch (i) {
    case 0: low_quality = 1; break;
    case 1: run.no_sound = 1; break;
    case 2: no_vertex_arrays = 1; break;
    case 3: learn_lines = 0; break;
    case 4: debug_level = 1; break;
    case 5: debug_level = 2; break;
    case 6: ai_practice = 1; break;
    default: run.warp = 1; break;
    }
}

// The options with numeric values: -1 when none matched, 0 when one was applied, 1 after a
// bad value's message.
static int numeric_options(cmdline_cursor *c)
{
    const char *v = nullptr;
    int i;
    float f;
    if (cmdline_match(c, "--texture-detail", &v)) {
        if (!scan_int(v, &i))
            return bad_arg("--texture-detail");
        // This sets the ground textures as well, so order matters: "--texture-detail 2
        // --ground-texture-detail 0" leaves models at 2 and ground at 0, while the reverse order
        // leaves both at 2.
        set_int(&model_texture_skip, clamp_int(i, 0, 4));
        set_int(&ground_texture_skip, clamp_int(i, 0, 4));
    } else if (cmdline_match(c, "--ground-texture-detail", &v)) {
        if (!scan_int(v, &i))
            return bad_arg("--ground-texture-detail");
        set_int(&ground_texture_skip, clamp_int(i, 0, 4));
    } else if (cmdline_match(c, "--roostfrequency", &v)) {
        if (!scan_int(v, &i))
            return bad_arg("--roostfrequency");
        set_int(&roost_frequency, clamp_int(i, 0, 1000));
    } else if (cmdline_match(c, "--erode", &v)) {
        if (!scan_float(v, &f))
            return bad_arg("--erode");
        set_float(&roost_erosion, clampf(f, 0.0f, 1.0f));
    } else if (cmdline_match(c, "--detail", &v)) {
        if (!scan_float(v, &f))
            return bad_arg("--detail");
        set_float(&terrain_detail, f);
    } else if (cmdline_match(c, "--max-detail-distance", &v)) {
        if (!scan_float(v, &f))
            return bad_arg("--max-detail-distance");
        set_float(&max_detail_distance, f);
    } else if (cmdline_match(c, "--lod-scale", &v)) {
        if (!scan_float(v, &f))
            return bad_arg("--lod-scale");
        // The lower bound keeps the scale above zero whatever is typed: 0 and negative numbers
        // become 0.000001.
        set_float(&lod_scale, clampf(f, 0.000001f, 1000000.0f));
    } else if (cmdline_match(c, "--lod-bias", &v)) {
        if (!scan_float(v, &f))
            return bad_arg("--lod-bias");
        set_float(&lod_bias, f);
    } else if (cmdline_match(c, "--lock-fps", &v)) {
        // f != f holds only for NaN, which the scan accepts and which no range comparison would
        // stop.
        if (!scan_float(v, &f) || f != f)
            return bad_arg("--lock-fps");
        set_float(&run.lock_fps, lock_fps_bounded(f));
    } else if (cmdline_match(c, "--fake-lag", &v)) {
        if (!scan_float(v, &f))
            return bad_arg("--fake-lag");
        // The argument is in milliseconds and the stored delay in seconds: 250 gives 0.25, and
        // 1500 is held to 1.
        set_double(&net_fake_lag, clampf(f * 0.001f, 0.0f, 1.0f));
    } else if (cmdline_match(c, "--fake-loss", &v)) {
        if (!scan_int(v, &i))
            return bad_arg("--fake-loss");
        set_int(&net_fake_loss, clamp_int(i, 0, 100));
    } else {
        // Tells one_option to go on to other_options. The cursor is unchanged unless a "--" was
        // consumed on the way.
        return -1;
    }
    return 0;
}

// An integer that reads as 0 when not numeric; a missing value leaves the target alone.
static void set_int_or_zero(const char *v, int *target)
{
    if (v)
        set_int(target, atoi(v));
}

// The options after the numeric ones: -1 when none matched, 0 applied, 1 after a message.
static int other_options(cmdline_cursor *c)
{
    const char *v = nullptr;
    if (cmdline_match(c, "--record-audio", &v)) {
        // A missing value is not an error for this option: it is consumed and the setting stays as
        // it was.
        if (v)
            set_text(&run.record_audio_path, v);
    } else if (cmdline_match(c, "--record-video", nullptr)) {
        set_int(&run.record_video, 1);
    } else if (cmdline_match(c, "--rotate-lineup", &v)) {
        int lineup;
        if (scan_int(v, &lineup))
            set_int(&rotate_lineup, lineup);
    } else if (cmdline_match(c, "--editor", nullptr)) {
        set_int(&editor_enabled, 1);
    } else if (cmdline_match(c, "--hidden-pause", nullptr)) {
        set_int(&run.show_pause, 0);
    } else if (cmdline_match(c, "--hidden-hud", nullptr)) {
        set_int(&run.show_hud, 0);
    } else if (cmdline_match(c, "--bikes", &v)) {
        // The number is still consumed, as otherwise it would be left over and taken for the demo
        // file.
        if (!checking)
            fprintf(stderr, "--bikes doesn't do anything anymore\n");
    } else if (cmdline_match(c, "--width", &v)) {
        return window_side("--width", v, &run.window_width);
    } else if (cmdline_match(c, "--height", &v)) {
        return window_side("--height", v, &run.window_height);
    } else if (cmdline_match(c, "--depth", &v)) {
        // The depth is the low byte of the window's flags: more would ask for other things.
        int depth = v ? atoi(v) : run.window_depth;
        // A missing value keeps the current depth and so passes; text that is not a number reads
        // as 0, which is in range too.
        if (depth < 0 || depth > 255)
            return bad_arg("--depth");
        set_int(&run.window_depth, depth);
    } else if (cmdline_match(c, "--draw-fps", &v)) {
        set_int_or_zero(v, &cfg_draw_fps);
    } else if (cmdline_match(c, "--draw-time", &v)) {
        set_int_or_zero(v, &cfg_draw_time);
    } else if (cmdline_match(c, "--draw-ping", &v)) {
        set_int_or_zero(v, &cfg_draw_ping);
    } else if (cmdline_match(c, "--draw-render-stats", &v)) {
        set_int_or_zero(v, &draw_render_stats);
    } else if (cmdline_match(c, "--accurate-skip", nullptr)) {
        set_int(&accurate_skip, 1);
    } else if (cmdline_match(c, "--track", &v)) {
        if (v)
            set_text(&current_track, v);
    } else if (cmdline_match(c, "--connect", &v)) {
        // Drops the eight characters of a "qorvane:" prefix, so "qorvane:example" connects to
        // "example". Either way the result points into the argument itself.
        if (v)
            set_text(&net_host, strncmp(v, "qorvane:", 8) == 0 ? v + 8 : v);
    } else if (cmdline_match(c, "--password", &v)) {
        // The check pass must leave the argument alone: blanking it there would hand a row of x's
        // to the parse that follows.
        if (v && !checking) {
            // Kept in a copy of the option's own (a later one replaces it); the argument itself
            // is blanked so that the process list does not show it for the whole run.
            static char *copy;
            // On the first use copy is null, which free accepts; on a repeated option it releases
            // the earlier password.
            free(copy);
            net_password = copy = strdup(v);
            // The copy has to be made before this line. Writing exactly strlen characters keeps
            // the terminator, so the argument stays a valid string of the same length.
            memset(const_cast<char *>(v), 'x', strlen(v));
        }
    } else if (cmdline_match(c, "--chase-center", &v)) {
        float x, y, z;
        // All three numbers are read into locals first, so a value such as "1,2" is refused
        // without changing part of the aim.
        if (!v || sscanf(v, "%f,%f,%f", &x, &y, &z) != 3)
            return bad_arg("--chase-center");
        set_float(&run.chase_center[0], x);
        set_float(&run.chase_center[1], y);
        set_float(&run.chase_center[2], z);
    } else if (cmdline_match(c, "--open-home", nullptr)) {
        open_home_seen = 1;
        set_int(&run.open_home, 1);
    } else if (cmdline_match(c, "--glfinish", nullptr)) {
        set_int(&run.use_glfinish, 1);
    } else {
        return -1;
    }
    return 0;
}

// This table feeds the help text alone; matching never looks at it, so a new option needs a line
// here as well as a branch in the parser. The closing null entry ends the printing loop.
const cmdline_usage_line CMDLINE_USAGE[] = {
    {"--help", nullptr, "show this list and end"},
    {"--version", nullptr, "show the version and end"},
    {"--track", "NAME", "start with a race on the track NAME behind the main menu"},
    {"--connect", "HOST[:PORT]", "join the online race of a qv-server (port 19800 by default)"},
    {"--password", "TEXT", "the server's password (QV_PASSWORD keeps it out of the process list)"},
    {"--editor", nullptr, "edit the track (Tab cycles to the editor's view)"},
    {"--practice", nullptr, "practice: every computer rider is a tester"},
    {"--nolearn", nullptr, "learn no racing lines from this run's riders"},
    {"--nosound", nullptr, "no sound device"},
    {"--width", "N", "open a window N pixels wide (this run only: the Video Mode setting stays)"},
    {"--height", "N", "open a window N pixels high (this run only)"},
    {"--depth", "BITS", "the colour bits of the window (16)"},
    {"--fugly", nullptr, "flat shading and cheaper drawing"},
    {"--novertexarrays", nullptr, "draw objects without vertex arrays"},
    {"--texture-detail", "0..4", "mip levels of every texture left out"},
    {"--ground-texture-detail", "0..4", "mip levels of the ground textures left out"},
    {"--detail", "F", "the terrain's level of detail"},
    {"--max-detail-distance", "F", "kept for old command lines; changes nothing"},
    {"--lod-scale", "F", "the distance scale of the models' detail levels"},
    {"--lod-bias", "F", "the distance bias of the models' detail levels"},
    {"--roostfrequency", "0..1000", "how much dirt the wheels throw"},
    {"--erode", "0..1", "how much the thrown dirt wears the ground"},
    {"--lock-fps", "F", "draw F frames per second of game time (0: not locked)"},
    {"--glfinish", nullptr, "wait for the drawing to finish every frame"},
    {"--draw-fps", "0|1", "show the frame rate"},
    {"--draw-time", "0|1", "show the frame time"},
    {"--draw-ping", "0|1", "show the round trip to the server"},
    {"--draw-render-stats", "0|1", "show the drawing counts"},
    {"--hidden-pause", nullptr, "no pause notice"},
    {"--hidden-hud", nullptr, "no in-race display"},
    {"--chase-center", "X,Y,Z", "where the chase camera aims, in the bike's axes"},
    {"--fake-lag", "MS", "delay every datagram by MS milliseconds (0..1000)"},
    {"--fake-loss", "PERCENT", "drop PERCENT of the datagrams"},
    {"--record-audio", "FILE", "write the sound of every tick to FILE"},
    {"--record-video", nullptr, "write every frame raw on standard output"},
    {"--warp", nullptr, "race as fast as possible, restarting with the line-up rotated"},
    {"--rotate-lineup", "N", "rotate the start-up race's line-up by N slots"},
    {"--accurate-skip", nullptr, "skip ahead in demos by running every tick"},
    {"--bikes", "N", "kept for old command lines; changes nothing"},
    {"--debug", nullptr, "more notes in the log"},
    {"--super-debug", nullptr, "still more notes in the log"},
    {"--open-home", nullptr, "open the user folder in the file manager and end"},
    {"--", nullptr, "end the options: what follows is the demo file"},
    {nullptr, nullptr, nullptr},
};

int cmdline_show_info(int argc, char **argv)
{
    // This scan does not know which options take values, so "--track --help" prints the usage.
    // Neither of its two options is known to cmdline_parse, which would call them bad, so this has
    // to run first.
    for (int i = 1; i < argc && strcmp(argv[i], "--") != 0; i++) {
        if (strcmp(argv[i], "--version") == 0) {
            printf("qorvane %s\n", QV_VERSION);
            return 1;
        }
        if (strcmp(argv[i], "--help") != 0)
            continue;
        printf("usage: qorvane [OPTION]... [DEMO]\n"
               "Rides the motorcycle races of Qorvane; DEMO is a recorded race (.qvdemo) to play back.\n");
        for (const cmdline_usage_line *u = CMDLINE_USAGE; u->option; u++) {
            char left[40];
            snprintf(left, sizeof left, "%s%s%s", u->option, u->value ? " " : "", u->value ? u->value : "");
            // The left column is 28 wide, exactly the length of "--ground-texture-detail 0..4",
            // the longest entry.
            printf("  %-28s %s\n", left, u->text);
        }
        return 1;
    }
    return 0;
}

// One pass over the table: 1 when an option was applied, 0 when none matched, -2 after an
// error message.
static int one_option(cmdline_cursor *c)
{
    for (int i = 0; i < (int)(sizeof FLAG_NAMES / sizeof FLAG_NAMES[0]); i++)
        if (cmdline_match(c, FLAG_NAMES[i], nullptr)) {
            apply_flag(i);
            return 1;
        }
    // The second group is tried only when the first matched nothing. An error there returns 1, not
    // -1, and so is never followed by another try.
    int r = numeric_options(c);
    if (r < 0)
        r = other_options(c);
    return r < 0 ? 0 : r == 0 ? 1 : -2;  // -2: a message was written
}

int cmdline_parse(int argc, char **argv, const char **demo)
{
    // Skips the program name, so remaining counts the real arguments.
    cmdline_cursor c = {argc - 1, argv + 1, 0};
    *demo = nullptr;
    open_home_seen = 0;
    while (c.remaining > 0) {
        int r = one_option(&c);
        // Parsing stops at the first error; outside a check, options before it have already taken
        // effect.
        if (r < 0)
            return 1;
        // A check reports no error here, while a real parse returns exit code 0. Arguments after
        // the option are not looked at, so mistakes there go unreported.
        if (open_home_seen)
            return checking ? -1 : 0;  // whatever follows
        // The second test is needed because a failed match may have consumed a final "--", leaving
        // no argument to read below.
        if (r > 0 || c.remaining < 1)
            continue;  // applied, or a "--" was the last argument
        const char *arg = c.next[0];
        c.next++;
        c.remaining--;
        // After "--" a name such as "-lap.qvdemo" is accepted as the file; before it, any
        // unmatched argument with a leading dash is refused.
        if (arg[0] == '-' && !c.ended) {
            fprintf(stderr, "bad option '%s'\n", arg);
            return 1;
        }
        if (*demo) {
            fprintf(stderr, "Too many files!\n");
            return 1;
        }
        *demo = arg;
    }
    // The password may come from the environment instead, out of sight of the process list.
    const char *env = getenv(PASSWORD_VARIABLE);
    // A password already set wins over the environment, and an empty variable counts as none. The
    // text is not copied; net_password points at the environment's own string.
    if (!net_password && env && *env && !checking)
        net_password = env;
    return -1;
}

int cmdline_check(int argc, char **argv)
{
    // The flag is raised and lowered here, around the call, so that each way out of cmdline_parse
    // leaves it cleared. The demo name found goes to a local and is dropped.
    checking = 1;
    const char *demo = nullptr;
    int code = cmdline_parse(argc, argv, &demo);
    checking = 0;
    return code;
}
