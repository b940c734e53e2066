// frontend/startup.h: the program's whole life: start-up, the frame loop, shutdown; and what
// start-up finds and opens for the rest of the run.
#pragma once

struct stream;

constexpr int CAPTURE_RATE = 88320;  // audio frames per second of "--record-audio"
extern int samples_per_tick;         // CAPTURE_RATE x tick_seconds, truncated: 690

extern unsigned tach_texture, shifter_texture, pitboard_texture, title_texture;
extern int (*video_mode_sizes)[2];   // width and height per video-mode choice; 0, 0 for the first two
extern int video_mode_opened;        // the choice the window was opened with, or:
// the window "--width"/"--height" asked for: its size is this run's, not the "Windowed" setting's
constexpr int VIDEO_MODE_BY_OPTION = -1;
extern int fbo_available;            // the driver's answers before the settings switch them off
extern int shaders_available;
extern stream *audio_capture_file;   // "--record-audio"; null for none

// The game from its command line to its exit code.
int game_main(int argc, char **argv);
// Start-up: -1 when the frame loop is to run next, else the exit code (after the shutdown
// where one was needed).
int game_start(int argc, char **argv);
void game_stop(void);  // the shutdown

// Start-up steps that stand alone.
void video_modes_build(void);  // the "Video Mode" choices from the display modes
int tracks_discover(void);     // the track lists, sorted by display name; their count
void demos_discover(void);
void detail_from_settings(void);
