// frontend/console_commands.cpp: the slash commands of the console's input line.
#include "frontend/console_screen.h"
#include "bike/bike.h"
#include "bike/engine_sound.h"
#include "core/console.h"
#include "core/stream.h"
#include "frontend/cameras.h"
#include "frontend/cmdline.h"
#include "frontend/overlay_text.h"
#include "frontend/race_lists.h"
#include "frontend/settings.h"
#include "race/demo.h"
#include "race/race.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Runs a typed console line once its slash has been taken off. console_command_run compares the
// line with each command word in turn and hands the text after a matched word to a helper, which
// scans its own arguments and prints the outcome. Its result says whether the word was recognised,
// not whether the command succeeded, so a helper that refuses its arguments still counts as
// handled. The commands act directly on globals shared with the rest of the program: settings, the
// free camera, the viewed rider's engine sound and the demo being recorded.
static const char DEMO_EXTENSION[] = ".qvdemo";
static const float DEGREES_TO_RADIANS = 0.017453292f;

// A setting set from the console keeps to its range; a value beyond it says where it stopped.
static void command_set_number(menu_number *number, const char *args, const char *command, const char *usage)
{
    // The argument is scanned a second time because number->value holds the value after it was
    // kept in range. With a maximum of 100, typing 150 leaves value at 100, the two differ, and
    // the longer message gives the range.
    float wanted = 0.0f;
    if (!menu_number_parse(number, args)) {
        console_print(usage);
        return;
    }
    sscanf(args, "%f", &wanted);
    if (wanted == (float)number->value)
        console_printf("%s set", command);
    else
        console_printf("%s set to %g: %s keeps to %g-%g", command, number->value, number->label, number->minimum,
                       number->maximum);
}

static const char *track_long_name(const char *id)
{
    // Either list may be null, and so may a single id; in those cases, or when nothing matches,
    // the id itself serves as the long name.
    for (int i = 0; track_ids && track_names && i < track_choice.count; i++)
        if (track_ids[i] && !strcmp(track_ids[i], id))
            return track_names[i];
    return id;
}

// "@" + current_track + ".trackinfo"; 1 when written.
static int console_trackinfo_save(void)
{
    if (!current_track)
        return 0;
    std::string path = std::string("@") + current_track + ".trackinfo";
    // The replacement only takes effect at stream_commit, so a failure on the way leaves an
    // existing .trackinfo file in place.
    stream *s = stream_open_replace(path.c_str());
    if (!s)
        return 0;
    stream_printf(s, "dir=%s\n", current_track);
    stream_printf(s, "longname=%s\n", track_long_name(current_track));
    stream_printf(s, "firstlap=%d\n", first_lap_gates);
    stream_printf(s, "normallap=%d\n", lap_gates);
    stream_printf(s, "hash=");
    // Two digits for each of the 20 bytes, zero-padded, so the hash is always 40 characters long.
    for (int i = 0; i < 20; i++)
        stream_printf(s, "%02x", track_hash[i]);
    stream_printf(s, "\n");
    if (!stream_commit(s))
        return 0;
    console_printf("Track info saved to %s.trackinfo", current_track);
    return 1;
}

static bike *viewed_bike(void)
{
    // Null covers both a slot outside the array and an empty slot. Callers that get a bike may
    // therefore index other per-rider arrays with viewed_slot, as command_pipe does.
    return viewed_slot >= 0 && viewed_slot < MAX_RIDERS ? bike_slots[viewed_slot] : nullptr;
}

static int command_pipe(const char *args)
{
    bike *b = viewed_bike();
    if (!b) {
        console_print("pipe: no rider in view");
        return 1;
    }
    float length = 5.0f, second_length = 0.9182071685791016f, gain = -0.85f;
    int first = 0, last = 15;
    if (bike_is_two_stroke(b)) {
        length = 1.75f;
        second_length = 0.3f;
        gain = -0.75f;
    }
    // Seeded with the defaults for the engine type, since sscanf leaves alone whatever it doesn't
    // reach: "pipe 2" changes the length and keeps the other four values.
    float scanned[3] = {length, second_length, gain};
    sscanf(args, "%f %f %f %d %d", &scanned[0], &scanned[1], &scanned[2], &first, &last);
    // A number that is not finite ("nan") would silence the engine for good: it keeps the default.
    length = std::isfinite(scanned[0]) ? scanned[0] : length;
    second_length = std::isfinite(scanned[1]) ? scanned[1] : second_length;
    gain = std::isfinite(scanned[2]) ? scanned[2] : gain;
    pipe_set_taps(&engine_sounds[viewed_slot].pipe, length, second_length, gain, first, last);
    console_print("Pipe updated");
    return 1;
}

static void command_namedemo(const char *args)
{
    if (!demo_record_file || time_trial) {
        console_print("Not currently recording a demo");
        return;
    }
    while (isspace((unsigned char)*args))
        args++;
    size_t n = 0;
    while (args[n] && !isspace((unsigned char)args[n]))
        n++;
    // The name must leave room for the extension in the demo name buffer.
    if (n > DEMO_NAME_LENGTH - sizeof DEMO_EXTENSION) {
        console_print("Name too long");
        return;
    }
    std::string name(args, n);
    // Length without the terminator, 7. Testing n < e first keeps n - e from wrapping below zero
    // on short names. "run1" becomes "run1.qvdemo", while "run1.qvdemo" stays as typed.
    size_t e = sizeof DEMO_EXTENSION - 1;
    if (n < e || name.compare(n - e, e, DEMO_EXTENSION))
        name += DEMO_EXTENSION;
    if (demo_save_as(name.c_str()))
        console_print("Demo name updated");
}

static int command_camangle(const char *args)
{
    if (!viewed_bike()) {
        console_print("camangle: no rider in view");
        return 1;
    }
    float yaw, pitch;
    // "nan" and out-of-range numbers scan too; they would blank the free camera's view.
    if (sscanf(args, "%f %f", &yaw, &pitch) != 2 || !std::isfinite(yaw) || !std::isfinite(pitch)) {
        console_print("Usage: camangle <yaw> <pitch>");
        return 1;
    }
    // The turn rates are cleared along with setting the angles. Angles are typed in degrees but
    // stored in radians, so 90 is stored as about 1.5708.
    free_camera_yaw_rate = 0;
    free_camera_pitch_rate = 0;
    free_camera_yaw = yaw * DEGREES_TO_RADIANS;
    free_camera_pitch = pitch * DEGREES_TO_RADIANS;
    console_print("Camera aimed");
    return 1;
}

// The text after a prefix command word, or null when rest does not begin with it.
static const char *after(const char *rest, const char *word)
{
    // No separator is required, so "fov90" and "fov 90" both match; the rest is returned with its
    // leading space, which the callers skip. A bare "fov" gives an empty string, not null.
    size_t n = strlen(word);
    return strncmp(rest, word, n) ? nullptr : rest + n;
}

int console_command_run(const char *rest)
{
    const char *args;
    // Words without arguments must match the whole line, so "togglespy 1" is not recognised.
    if (!strcmp(rest, "savetrackinfo")) {
        console_trackinfo_save();
    } else if (!strcmp(rest, "renderstats")) {
        // Switches the display on, never off; repeating the command starts the maxima again from
        // zero.
        draw_render_stats = 1;
        memset(render_stat_maxima, 0, sizeof render_stat_maxima);
    } else if (!strcmp(rest, "togglespy")) {
        cfg_spy = !cfg_spy;
        console_print(cfg_spy ? "Spy mode ON" : "Spy mode OFF");
    } else if ((args = after(rest, "bbopt"))) {
        // When no number follows, the value is left alone and the next line simply shows the
        // current one.
        sscanf(args, "%d", &cfg_billboard_optimize_lookahead);
        console_printf("Billboard optimization window is now %d", cfg_billboard_optimize_lookahead);
    } else if ((args = after(rest, "pipe"))) {
        return command_pipe(args);
    } else if ((args = after(rest, "namedemo"))) {
        command_namedemo(args);
    } else if ((args = after(rest, "camangle"))) {
        return command_camangle(args);
    } else if ((args = after(rest, "fov"))) {
        command_set_number(&cfg_fov, args, "fov", "Usage: fov <degrees>");
    } else {
        return 0;
    }
    return 1;
}
