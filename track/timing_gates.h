// track/timing_gates.h: the starting gates, the timing gates of the lap and the order in
// which a lap passes them ("timing_gates").
#pragma once

struct ripemd160_state;

constexpr int MAX_START_GATES = 40;
constexpr int MAX_TIMING_GATES = 256;
constexpr int MAX_LAP_LIST = 256;          // values in each of the two lap lists
constexpr int GATE_NOT_BOUNDARY = 100000;  // added to a gate index that ends no line segment
constexpr float GRID_ROW_SPACING = 10.0f;  // ft between rows behind a starting gate

struct timing_gate {
    float position[3];
    float direction[3];
    float radius;    // feet
    int rider_down;  // set each frame by the scene
};

extern timing_gate *timing_gates;
extern int timing_gate_count;     // 0 = no timing, no laps
extern int *lap_gate_sequence;    // the first lap's gates, then every later lap's
extern int first_lap_gates;
extern int lap_gates;
extern int first_lap_segments;    // values below GATE_NOT_BOUNDARY in each part
extern int lap_segments;

extern int start_gate_count;      // 0..MAX_START_GATES
extern float start_gate_position[MAX_START_GATES][3];
extern float start_gate_angle[MAX_START_GATES];  // -pi..pi
extern int start_gate_object[MAX_START_GATES];   // the gate's statue

// Reads folder + "/timing_gates", feeding its bytes into digest first when one is given;
// makes a statue for every starting gate and the racing-line table when the gates survive.
void timing_gates_read(const char *folder, ripemd160_state *digest);
void timing_gates_read_lap(const char *folder);  // the gates and lap lists only (the race server)
int timing_gates_save_to(const char *path);  // null path: the "Can't open" line and 0
// Grid place p behind the starting gates (in rows), or along the field's middle without any;
// the race server places riders by it as the race reset does.
void start_grid_place(int p, float field_size, float *x, float *z, float *heading);
void timing_gates_free(void);

// Only the tests call these:
int timing_gates_save(void);  // into "@" + current_track + "/timing_gates"; 0 after a console line
