// bench/ride_options.cpp: qv-ride's command line and scripted controls.
#include "bench/ride.h"
#include "frontend/config_file.h"
#include "frontend/riding_aids.h"
#include "bike/riding_aid_presets.h"
#include "qv_build.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns the command line into ride_options, and later turns the scripted input into bike controls.
// ride_parse_options walks the arguments once and offers them to the installed extension before
// trying its own list, stopping at the first bad one. The text of --input becomes a list of timed
// steps, which ride_apply_input replays on a bike for a given time. ride_apply_aids sets up a bike
// from the aids name that was checked during parsing.
const ride_extension *ride_extension_hook = nullptr;

// A name's index here is the control number stored in a step and used as the index into values[],
// so the order has to match the RIDE_ constants read in ride_apply_input.
static const char *const CONTROL_NAMES[RIDE_CONTROLS] = {
    "throttle", "front_brake", "rear_brake", "steer", "clutch", "lean", "dab", "shift",
};

// Appends to steps and never clears it, so a second --input adds to the first.
// "0:throttle=1;2:throttle=0,steer=0.5" gives three steps: one at time 0 and two at time 2. Steps
// read before a bad part stay in the list when 0 is returned.
int ride_parse_input(const char *text, std::vector<ride_input_step> *steps)
{
    std::string all(text);
    size_t start = 0;
    // The last part sets start to size + 1, which ends the loop. An empty text still passes once,
    // with an empty part that is skipped, so it is valid and adds nothing, as is a closing
    // semicolon.
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        std::string part = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? all.size() + 1 : end + 1;
        if (part.empty())
            continue;
        size_t colon = part.find(':');
        char *rest = nullptr;
        float time = colon == std::string::npos ? NAN : strtof(part.c_str(), &rest);
        // The number has to end exactly at the colon: in "1.5:steer=1" both are at index 3.
        // "1.5s:steer=1" stops one character early and is refused, as are a missing colon, inf and
        // nan.
        if (colon == std::string::npos || rest != part.c_str() + colon || !std::isfinite(time)) {
            fprintf(stderr, "qv-ride: bad input step '%s' (want T:name=value,...)\n", part.c_str());
            return 0;
        }
        std::string settings = part.substr(colon + 1);
        size_t s = 0;
        while (s < settings.size()) {
            size_t comma = settings.find(',', s);
            std::string item = settings.substr(s, comma == std::string::npos ? std::string::npos : comma - s);
            s = comma == std::string::npos ? settings.size() : comma + 1;
            size_t eq = item.find('=');
            int control = -1;
            // Without an equals sign the loop never runs and control stays -1. The whole name must
            // match, so "brake" or "steering" finds nothing.
            for (int c = 0; c < RIDE_CONTROLS && eq != std::string::npos; c++)
                if (item.compare(0, eq, CONTROL_NAMES[c]) == 0 && strlen(CONTROL_NAMES[c]) == eq)
                    control = c;
            char *value_end = nullptr;
            float value = control < 0 ? NAN : strtof(item.c_str() + eq + 1, &value_end);
            // The order of the tests matters: value_end is still null when the control is unknown,
            // and the first test keeps it from being read. Text left after the number, as in
            // "steer=1x", is refused.
            if (control < 0 || !std::isfinite(value) || *value_end) {
                fprintf(stderr, "qv-ride: bad control '%s' (want one of throttle, front_brake, rear_brake, "
                                "steer, clutch, lean, dab, shift with a number)\n", item.c_str());
                return 0;
            }
            steps->push_back({time, control, value});
        }
    }
    return 1;
}

// The whole text must be one finite number; out is left alone otherwise. It checks no range, so
// callers with limits test the stored value afterwards.
static int number(const char *text, float *out)
{
    char *end = nullptr;
    float v = strtof(text, &end);
    if (!*text || *end || !std::isfinite(v))
        return 0;
    *out = v;
    return 1;
}

// Reads a decimal integer from lo to hi, both included. strtol stops at the point in "3.5", so
// that is refused, and a number too long for it comes back as the largest or smallest long, which
// the range test then catches.
static int whole(const char *text, int lo, int hi, int *out)
{
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi)
        return 0;
    *out = (int)v;
    return 1;
}

static void usage(FILE *to)
{
    fprintf(to,
            "usage: qv-ride [OPTION]...\n"
            "Rides bikes of Qorvane headless with scripted input and prints their telemetry, or races them.\n"
            "  --track NAME                  the track (testfield)\n"
            "  --bike MODEL                  the bike model (crf250(2009))\n"
            "  --bikes N                     ride N bikes side by side (1..40)\n"
            "  --seconds S                   ride S seconds (10)\n"
            "  --every K                     a telemetry row every K ticks (128)\n"
            "  --aids default|stability100|arcade|player  the riding aids\n"
            "  --auto-shift 0|1              shift gears by themselves\n"
            "  --input \"T:name=value,...;...\" from time T on, set throttle, front_brake, rear_brake, steer, clutch, lean, dab, shift\n"
            "  --place \"x,z,heading\"         where the bikes start (the field's centre)\n"
            "  --lean RAD                    the bikes' lean at the start\n"
            "  --drop FT                     drop the bikes from FT feet\n"
            "  --race                        race mode: a race of the game\n"
            "  --laps L                      race mode: laps of the race\n"
            "  --minutes M                   race mode: a timed race\n"
            "  --driver gates|script         race mode: the player's bike follows the gates or the script\n"
            "  --pace 0..1                   race mode: the gate driver's pace\n"
            "  --grid FIRST,STEP             race mode: bike k starts at grid place FIRST + k x STEP\n"
            "  --reset-tick T                race mode: the race tick the race is reset at\n"
            "  --trace FILE                  race mode: write every rider's way to FILE\n"
            "  --watch                       race mode: one line on throws, stalls and riders locked together\n"
            "  --robots N                    race mode: N computer riders (0..40)\n"
            "  --skill novice|amateur|expert race mode: the computer riders' skill\n"
            "  --lanes FT                    race mode: the lane width of the gate drivers (0..100)\n"
            "  --practice                    every computer rider is a tester\n"
            "  --debug                       the learning and picking notes in the log\n"
            "  --connect HOST[:PORT]         online: ride in the race of a qv-server\n"
            "  --name N                      online: the rider's name\n"
            "  --chat TEXT                   online: say TEXT to everyone\n"
            "  --password TEXT               online: the server's password (QV_PASSWORD keeps it out of the process list)\n"
            "  --restart                     online: ask for a new race\n"
            "  --fake-lag MS                 online: delay every datagram by MS milliseconds\n"
            "  --fake-loss P                 online: drop P percent of the datagrams\n"
            "  --help                        show this list and end\n"
            "  --version                     show the version and end\n");
}

// Returns 1 when the options are good and also after --help or --version, which set info_shown and
// leave the remaining arguments unread; the caller tells the two apart by that field.
int ride_parse_options(int argc, char **argv, ride_options *o)
{
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "--version")) {
            if (!strcmp(argv[i], "--help"))
                usage(stdout);
            else
                printf("qv-ride (Qorvane) %s\n", QV_VERSION);
            o->info_shown = 1;
            return 1;
        }
        // The extension comes first so that it can notice an option and still leave it to the code
        // below by returning 0, as the race mode does with --seconds. A negative result ends the
        // parsing.
        if (ride_extension_hook && ride_extension_hook->option) {
            int taken = ride_extension_hook->option(argc, argv, i);
            if (taken < 0)
                return 0;
            if (taken > 0) {
                // taken counts the option itself and the loop adds one more: for an option with a
                // value, taken is 2, i moves by 1 here and by 1 in the loop header.
                i += taken - 1;
                continue;
            }
        }
        const char *a = argv[i], *v = i + 1 < argc ? argv[i + 1] : nullptr;
        // Each option below needs a value, so one that stands last on the line fails every test
        // and ends in the final else as a bad option.
        int ok = v != nullptr;
        if (!strcmp(a, "--track") && ok)
            o->track = v;
        else if (!strcmp(a, "--bike") && ok)
            o->model = v;
        else if (!strcmp(a, "--bikes") && ok)
            ok = whole(v, 1, RIDE_MAX_BIKES, &o->bikes);
        else if (!strcmp(a, "--seconds") && ok)
            ok = number(v, &o->seconds) && o->seconds >= 0 && o->seconds <= 36000;
        else if (!strcmp(a, "--every") && ok)
            ok = whole(v, 1, 1 << 24, &o->every);
        else if (!strcmp(a, "--aids") && ok) {
            o->aids = v;
            ok = o->aids == "default" || o->aids == "stability100" || o->aids == "arcade" ||
                 o->aids == "player";
        } else if (!strcmp(a, "--auto-shift") && ok)
            ok = whole(v, 0, 1, &o->auto_shift);
        else if (!strcmp(a, "--input") && ok)
            ok = ride_parse_input(v, &o->input);
        else if (!strcmp(a, "--place") && ok) {
            char tail;
            // The extra %c catches trailing text: "1,2,0.5" converts three fields, "1,2,0.5x" four
            // and "1,2" two, and only three is accepted.
            ok = sscanf(v, "%f,%f,%f%c", &o->x, &o->z, &o->heading, &tail) == 3 &&
                 std::isfinite(o->x) && std::isfinite(o->z) && std::isfinite(o->heading);
            o->placed = 1;
        } else if (!strcmp(a, "--lean") && ok)
            ok = number(v, &o->lean);
        else if (!strcmp(a, "--drop") && ok)
            ok = number(v, &o->drop) && o->drop >= 0 && o->drop <= 1000;
        else
            ok = 0;
        if (!ok) {
            fprintf(stderr, "qv-ride: bad option '%s'%s%s\n", a, v ? " with " : "", v ? v : "");
            usage(stderr);
            return 0;
        }
        i++;
    }
    return 1;
}

// "default" leaves the bike as it was built. "stability100" and "arcade" share the last preset,
// and arcade then adds its own switch on top.
void ride_apply_aids(bike *b, const std::string &aids)
{
    if (aids == "default")
        return;
    if (aids == "player") {
        // The player's riding aids and bike setup, read as the game's start-up does.
        static int read;
        // The configuration is read once per process, although this runs for one bike after
        // another; applying it is still done for each bike.
        if (!read) {
            config_apply_stability(100);
            config_read();
            read = 1;
        }
        config_apply_to_bike(b);
        return;
    }
    bike_set_riding_aids(b, riding_aid_presets[RIDING_AID_LEVELS - 1]);  // stability 100
    if (aids == "arcade")
        bike_set_arcade(b, 1);
}

// values belongs to the caller and must persist between calls for the same bike, since a control
// without a due step keeps what it held before.
void ride_apply_input(bike *b, const std::vector<ride_input_step> &input, float t, float values[RIDE_CONTROLS])
{
    // All due steps are replayed in list order, so the last one listed wins, not the one with the
    // latest time. With "5:throttle=1;2:throttle=0" the throttle is 0 at time 5 as well; list
    // steps by rising time.
    for (const ride_input_step &s : input)
        if (s.time <= t)
            values[s.control] = s.value;
    bike_set_throttle(b, values[RIDE_THROTTLE]);
    bike_set_front_brake(b, values[RIDE_FRONT_BRAKE]);
    bike_set_rear_brake(b, values[RIDE_REAR_BRAKE]);
    bike_set_steer(b, values[RIDE_STEER]);
    bike_set_clutch(b, values[RIDE_CLUTCH]);
    bike_set_lean(b, values[RIDE_LEAN]);
    bike_set_dab(b, values[RIDE_DAB]);
    // The number becomes one of three requests: 1 shifts up the value, -1 down, and anything from
    // -0.5 to 0.5 is none. It is passed on at each call, so a script ends a request with a later
    // shift=0.
    bike_shift(b, values[RIDE_SHIFT] > 0.5f ? 1 : values[RIDE_SHIFT] < -0.5f ? -1 : 0);
}
