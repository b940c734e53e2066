// bench/ride.h: qv-ride's options, its scripted input and the hook through which another
// mode of the tool (the race) takes over the ride.
#pragma once
#include "bike/bike.h"
#include <string>
#include <vector>

constexpr int RIDE_MAX_BIKES = 40;

enum ride_control {
    RIDE_THROTTLE, RIDE_FRONT_BRAKE, RIDE_REAR_BRAKE, RIDE_STEER, RIDE_CLUTCH, RIDE_LEAN,
    RIDE_DAB, RIDE_SHIFT, RIDE_CONTROLS
};

// From time on, a control takes a value (and holds it until the next change).
struct ride_input_step {
    float time;
    int control;
    float value;
};

struct ride_options {
    std::string track = "testfield";
    std::string model = "crf250(2009)";
    int bikes = 1;
    float seconds = 10.0f;
    int every = 128;
    std::string aids = "default";  // default (as a new bike), stability100, arcade, player
    int auto_shift = 0;
    std::vector<ride_input_step> input;
    int placed = 0;  // --place given
    float x = 0, z = 0, heading = 0;
    float lean = 0, drop = 0;
    int info_shown = 0;  // "--help" or "--version" answered: end with exit code 0
};

// 1 with the steps, or 0 after a message on stderr.
int ride_parse_input(const char *text, std::vector<ride_input_step> *steps);
int ride_parse_options(int argc, char **argv, ride_options *options);
void ride_apply_aids(bike *b, const std::string &aids);
// Sets the controls that the script holds at time t; values is the held state.
void ride_apply_input(bike *b, const std::vector<ride_input_step> &input, float t, float values[RIDE_CONTROLS]);

// The console's "Can't save" lines since the last call, on stderr: the log may be what could
// not be written.
void ride_say_failed_saves(void);

// Another mode of the tool: it sees each argument first (returning how many it takes, 0 when
// the argument is not its own) and, when its flag was given, runs the ride in place of the
// scripted one (returning the exit code, or -1 to leave the ride to qv-ride).
struct ride_extension {
    int (*option)(int argc, char **argv, int i);
    int (*run)(const ride_options *options, bike **bikes, int count);
};
extern const ride_extension *ride_extension_hook;  // null without one
