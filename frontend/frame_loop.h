// frontend/frame_loop.h: the game's one loop: draw a frame, feed the engine sounds, measure
// the frame, run the fixed ticks it stands for.
#pragma once
#include "frontend/cameras.h"
#include "frontend/controls.h"
#include <cstdint>

struct axis_handle;
struct run_options;

enum view_kind { VIEW_FIRST_PERSON = 0, VIEW_EDITOR = 2, VIEW_CHASE = 3, VIEW_FREE = 4, VIEW_NO_TRACK = 5 };

constexpr double FRAME_TIME_CAP = 0.125;  // 16 ticks: a stall does not make the race run away
constexpr int WARP_TICKS = 100;

struct frame_loop_state {
    int view;
    int paused;
    double frame_clock;   // wall-clock seconds of the last measurement
    double target_time;   // simulated seconds the frames stand for
    double sim_time;      // simulated seconds the ticks have run
    int mouse_left_held;
    int ticks_run;        // race ticks run since start (for the frame statistics)
    double last_frame_time;  // simulated seconds of the last frame
    float channels[CONTROL_CHANNELS];
    control_binding rows[CONTROL_ROWS + 1];
    chase_state chase;
    axis_handle *cursor_axes[2];
    int last_cursor[2];
};

extern frame_loop_state game_loop;

// What the frame loop calls in the editor, which stands above the front end and hands these
// in at start-up (from the program entry); each entry starts as a stand-in that keeps the game
// going without an editor.
typedef void (*frontend_editor_draw_fn)(void);
typedef int (*frontend_editor_event_fn)(uint32_t code, int pressed);  // 1 when the editor took it
typedef void (*frontend_editor_tick_fn)(void);
struct frontend_upcalls {
    frontend_editor_draw_fn editor_draw;
    frontend_editor_event_fn editor_handle_event;
    frontend_editor_tick_fn editor_tick;
};
// The server's tick to catch up with; 0 offline.
int frame_net_target_tick(void);
extern frontend_upcalls frontend_up;
// The editor's way in; a null entry keeps the stand-in.
void frontend_set_editor_hooks(frontend_editor_draw_fn draw, frontend_editor_event_fn handle_event,
                               frontend_editor_tick_fn tick);
extern double frame_time_min, frame_time_max;  // seconds, of the measured frames

double clock_seconds(void);  // the platform clock as seconds
void frame_loop_start(frame_loop_state *s);  // view, times and the frame clock at their start
void frame_loop_run(frame_loop_state *s);    // until a quit request or a failed swap
int frame_once(frame_loop_state *s);         // one pass; 0 when the buffer swap failed
void frame_view_draw(frame_loop_state *s);   // the scene of the settled view, into the frame

// Sleeps until a tick of real time has passed (or the locked frame length); the frame time.
double frame_time_measure(frame_loop_state *s, const run_options *o);
// The online catch-up factor from the server's tick.
float frame_catch_up_factor(int target_tick, int tick, int start_tick);
// Adds the frame time and runs the ticks it completes; the number run.
int frame_run_ticks(frame_loop_state *s, double frame_time);
void frame_settle_view(frame_loop_state *s);
// The engine sound of a rider slot, made with its bike at the reset and freed before the next.
void slot_engine_sound_init(int slot);
void slot_engine_sound_free(int slot);

// Only the tests call these:
// One frame's simulated time from a measured dt (no sleeping): warp, lock, the cap.
double frame_time_for(const run_options *o, double dt);
// The wall-clock time of the tick being run: its input events are the ones stamped before it.
double frame_tick_real_time(const frame_loop_state *s);
void frame_clock_split(double t, int32_t *seconds, int32_t *microseconds);
void frame_handle_event(frame_loop_state *s, uint32_t code, int pressed);
