// frontend/cmdline.h: the command line: the option matcher, this run's switches and the
// globals the options set.
#pragma once
#include "net/net_client.h"  // net_host, net_password, net_fake_lag, net_fake_loss

struct cmdline_cursor {
    int remaining;  // arguments not yet consumed
    char **next;    // the next argument
    int ended;      // 1 once a bare "--" has been consumed
};

// Switches of this run that are neither settings nor saved.
struct run_options {
    int no_sound;
    int warp;
    float lock_fps;                 // frames per second; 0 or less: not locked
    const char *record_audio_path;  // null: no audio capture
    int record_video;
    int show_pause;
    int show_hud;
    int use_glfinish;
    int window_depth;               // colour bits of the window
    float chase_center[3];          // the chase camera's aim in the frame body's axes
    int open_home;                  // "--open-home": open the user folder and end
    int window_width, window_height;  // "--width", "--height": this run's window; 0 when not given
};

extern run_options run;

// The server password when "--password" is not given.
constexpr const char *PASSWORD_VARIABLE = "QV_PASSWORD";

extern int low_quality;          // "--fugly": flat shading and cheaper drawing
extern float max_detail_distance;
extern int draw_render_stats;
extern int accurate_skip;

void run_options_default(run_options *o);
// One line of "--help": the option, the value it takes (null for a flag) and what it does.
struct cmdline_usage_line {
    const char *option, *value, *text;
};
extern const cmdline_usage_line CMDLINE_USAGE[];  // ended by a null option
// "--help" or "--version" before any "--": the usage or the version on standard output, and 1
// (the program then ends with exit code 0, before it looks for its data); else 0.
int cmdline_show_info(int argc, char **argv);
// The command line's errors, before anything is started: 1 after the line on the error stream
// (a bad option or value, a second file), else -1. Sets nothing.
int cmdline_check(int argc, char **argv);
// Applies the options to run and the globals. -1 to go on; otherwise the exit code, after
// the line on the error stream (0 with run.open_home set). *demo receives the file argument (null when none).
int cmdline_parse(int argc, char **argv, const char **demo);

// Only the tests call these:
// 1 when the next argument is the option, consuming it (and its value, null when it was the
// last argument); value null asks for a flag. A "--" met while a value option is sought is
// consumed and ends the options.
int cmdline_match(cmdline_cursor *c, const char *name, const char **value);
