// race/demo.h: demo files: a text header (track, race values, riders) and one rider frame per
// recorded rider per tick; recording, playback with seeking, the list of demos, their names.
#pragma once
#include "race/race.h"
#include <cstdint>

struct stream;
struct rider_look;

constexpr int DEMO_LINE_LENGTH = 1024;   // header lines, with the "\n"
constexpr int DEMO_RIDERS_LIMIT = 1000;  // a header announcing more is refused as damaged
constexpr int DEMO_OLD_START_TICK = 1792;  // gate drop of headers without one: 14 s
constexpr int DEMO_NAME_LENGTH = 64;
// A recording hands its frames to the disk whenever this many are held: 1.3 s of a race of 40.
// Synced whole at the end, the 42 MB of a race of 40 made the frame that showed the results
// four times as long as those around it.
constexpr int DEMO_HAND_ON_BYTES = 256 * 1024;

struct demo_rider_info {
    const char *model;  // interned; null when not given
    const char *gear_skin;
    const char *bike_skin;
    const char *wheel_skin;
    const char *helmet_skin;
    char number[4];     // at most three characters
    int computer;       // a computer rider of the roster: its row's number, bike and skins
};

// Playback
extern stream *demo_play_file;
extern int demo_version;       // 4 or 5
extern int demo_rider_count;   // riders still delivering frames
extern int demo_header_riders; // riders the header announces (frames per tick)
extern int demo_data_offset;   // bytes of the header
extern const char *demo_track; // interned
extern demo_rider_info demo_slot_info[MAX_RIDERS];
extern int demo_slot_muted[MAX_RIDERS];  // the slot's frames ran out: its engine stays silent
// Recording
extern stream *demo_record_file;
extern char demo_save_name[DEMO_NAME_LENGTH];

void demo_record_start(void);
void demo_write_frame(void);  // once per tick after the clock advances, and once by the reset
// After the race step's frame: once the race is over, its demo is whole, saved and listed.
void demo_record_end_if_over(void);
// The recording keeps the saved name when one was given; 0 (after a console line) when it
// could not be written whole, 1 otherwise.
int demo_record_stop(void);
// Null: the chosen demo (demo_choose), else the time trial's fast lap, else "@demos/default.qvdemo". 1 when read.
int demo_play_open(const char *path);
void demo_play_close(void);
int demo_next_rider(rider_look *out);  // 1 with the next rider of the header, in order
// The rider of the header whom the player rode, whatever number the player wears now: the one
// that is no computer rider, or of several the one wearing number; -1 when all are.
int demo_player_rider(const char *number);
int demo_rider_slot(int rider);        // the slot posed from the rider's frames; -1: none
int demo_has_computer_rider(void);     // a slot is posed from a computer rider of the demo
void demo_play_frames(void);           // one frame per external slot, as recorded
// accurate: "--accurate-skip", forward skips run the race step instead of seeking the file.
int demo_seek(float seconds, int accurate);  // 1 when the demo moved
int demo_seekable(void);  // 1 while a demo plays alone: nothing recorded, every rider replayed
// The progress of a playback, kept at every whole second played through, for skipping back.
void demo_progress_note(void);          // the race step, before a tick's frames: once a second
int demo_progress_kept_at(int tick);    // the tick of the last progress kept at or before it; -1: none
void demo_progress_restore(int tick);   // the progress kept at demo_progress_kept_at(tick)
void demo_progress_tick(void);          // every rider's progress from the pose just applied
void demo_progress_forget(void);        // a new playback
// A name for the current recording; 0 after a console line when it could name another folder.
int demo_save_as(const char *name);
// The demo the next playback opens, a stream path; null or "": the default.
void demo_choose(const char *path);
// The track of the demo file's header (the file is closed again); null after a console line
// that says why (not there, won't open and why, damaged and where).
const char *demo_header_track(const char *path);

// Only the tests call these:
const char *const *demo_list(void);   // "demos/....qvdemo" files, null-terminated; until the next call
