// bike/bike.h: one bike with its rider: record, controls, setters and queries.
#pragma once
#include "bike/bike_info.h"
#include "core/growable_array.h"
#include <ode/ode.h>
#include <cstdint>

struct model;
struct collision_shape;

enum bike_body {
    BODY_FRAME, BODY_FRONT_WHEEL, BODY_REAR_WHEEL, BODY_STEERING,
    BODY_LOWER_FORK, BODY_SWINGARM, BODY_RIDER, BIKE_BODIES
};

enum bike_joint {
    JOINT_FRONT_AXLE, JOINT_REAR_AXLE, JOINT_STEERING_HEAD, JOINT_FORK_SLIDER,
    JOINT_SWINGARM_PIVOT, JOINT_RIDER, BIKE_JOINTS
};

// bike_aid_flags
constexpr uint8_t AID_STOP_WHEELIES_DRIVE = 1;
constexpr uint8_t AID_STOP_WHEELIES_BRAKE = 2;
constexpr uint8_t AID_ANTILOCK_FRONT = 4;
constexpr uint8_t AID_ANTILOCK_REAR = 8;
constexpr uint8_t AID_AUTO_SHIFT = 16;
constexpr uint8_t AID_AUTO_DAB = 32;
constexpr uint8_t AID_ARCADE = 64;

constexpr float DAB_BASE_SPEED = 15.0f;   // ft/s
constexpr float WALK_SPEED = 5.0f;        // ft/s
constexpr int CRASH_TICKS = 512;          // crash_timer when the rider is thrown

struct wheel {
    dBodyID body;
    float axle[3];              // spin axis in the body's own axes
    float ring_radius;
    float tyre_radius;
    float contact_point[3];     // world
    float contact_velocity[3];  // the wheel body's velocity at the contact point
    float contact_normal[3];
    float contact_depth;        // above 0: touching this tick
    // Filled by the step through the terrain contact joint; while the wheel is in the air it
    // keeps what the last touching tick left (the auto pilot reads it so).
    dJointFeedback contact_feedback;
};

struct bike {
    // Model and physics objects
    bike_info info;
    dBodyID bodies[BIKE_BODIES];
    dJointID joints[BIKE_JOINTS];
    dJointFeedback joint_feedback[BIKE_JOINTS];
    wheel front_wheel;
    wheel rear_wheel;
    // Controls of the tick
    float throttle, clutch, front_brake, rear_brake, steer, dab, dab_timer, back_up, lean;
    // Drivetrain
    int gear;                  // 0..5, first to sixth
    int last_shift_input;
    float crank_angle;         // engine angle over the overall reduction, -pi..pi
    float engine_speed;        // rad/s
    float engine_inertia;
    float final_drive;         // rear over front sprocket teeth
    // Suspension setup
    float fork_compression, fork_rebound, fork_spring_rate, fork_preload, fork_air_gap;
    float shock_compression, shock_rebound, shock_spring_rate, shock_preload;
    // Rider coupling, 0..1
    float rider_vertical_spring, rider_vertical_damping;
    float rider_forward_spring, rider_forward_damping;
    // Race progress (the race owns these)
    int gate_count;
    growable_array gate_ticks;
    // Auto pilot and line recording (the racing code owns these)
    growable_array line_recordings[2];
    int cancelled_recordings;
    growable_array followed_path;
    int ai_segment, followed_point, ai_progress_tick, ai_mode, personality;
    float reaction_time, ai_smoothed_throttle;
    int ai_lean_limit_tick;
    int picked_lines[4];
    // A computer rider's place to rest once done racing: the ground spot, the heading of the
    // way there, and 0 none, 1 riding there, 2 at rest
    float rest_spot[2], rest_heading[2];
    int rest_state;
    int rest_sought;  // 1 once it has looked for a spot: at its finish, or when done racing without one
    float total_mass;
    // Riding aids
    float roll_damping, leveling, roll_limit_factor, roll_limit_angle;
    float steering_damping, steering_strength, max_steering_force, direct_steering;
    float slow_damping_speed, slow_damping_factor, land_damping_falloff, land_damping_factor;
    float auto_clutch_rpm, front_brake_torque, rear_brake_torque, max_dab_speed;
    // Assets
    model *frame_model;
    collision_shape *frame_shape;
    unsigned bike_texture, bike_normal_map, bike_specular_map;
    model *steering_model;
    collision_shape *steering_shape;
    model *lower_fork_model;
    collision_shape *lower_fork_shape;
    model *swingarm_model;
    collision_shape *swingarm_shape;
    model *front_wheel_model;
    collision_shape *front_wheel_shape;
    model *rear_wheel_model;
    collision_shape *rear_wheel_shape;
    unsigned wheel_texture, wheel_normal_map, wheel_specular_map;
    model *head_model, *rider_model, *first_person_model;
    collision_shape *rider_shape;
    // Each shape's box in its body's own axes (centre, then half extents): front wheel, rear
    // wheel, frame, steering, lower fork, swingarm, rider; made with the shapes.
    float shape_boxes[7][6];
    unsigned head_texture, head_normal_map, head_specular_map;
    unsigned rider_texture, rider_normal_map, rider_specular_map;
    model *side_plates_model, *front_plate_model, *rider_plate_model;
    unsigned plate_texture;
    char number[8];
    int slot;
    // Crash and contact state
    int last_bump_tick;
    int statue_touch_tick;     // race tick of the last touch of a track object
    int crashed;               // 0, 1 or 2
    float landing_multiplier;
    int crash_timer;           // ticks; 0 = riding
    float foot_position[2][3]; // thrown feet, left first
    float foot_velocity[2][3];
    float rider_velocity_history[4][3];
    int finished;
    float bump_timer;          // ticks
    float last_applied_position[BIKE_BODIES][3];
    float saved_linear_velocity[BIKE_BODIES][3];
    float saved_angular_velocity[BIKE_BODIES][3];
    uint8_t aid_flags;
};

// Controls, once per tick before the dynamics.
void bike_set_throttle(bike *b, float x);
void bike_set_clutch(bike *b, float x);
void bike_set_front_brake(bike *b, float x);
void bike_set_rear_brake(bike *b, float x);
void bike_set_steer(bike *b, float x);
void bike_set_dab(bike *b, float x);
void bike_set_back_up(bike *b, float x);
void bike_set_lean(bike *b, float x);
void bike_shift(bike *b, int input);  // sequential: one shift per change of input

// Setup
void bike_set_sprocket_adjustments(bike *b, float front, float rear);
void bike_set_fork_adjustments(bike *b, float compression, float rebound, float spring_rate,
                               float preload, float oil_level);
void bike_set_shock_adjustments(bike *b, float compression, float rebound, float spring_rate,
                                float preload);
void bike_set_rider_springs(bike *b, float vertical, float forward);
void bike_set_rider_damping(bike *b, float vertical, float forward);
void bike_set_rider_mass_distribution(bike *b, float x);
void bike_set_personality(bike *b, const char *name);
// The dab asks whether the rider has finished the race; the race reset hands in its answer
// (bike_check_finished). Until then a bike has finished when its flag says so.
typedef int (*bike_finished_query)(bike *b);
void bike_set_finished_query(bike_finished_query q);

// Riding aids
void bike_set_roll_damping(bike *b, float x);
void bike_set_leveling(bike *b, float x);
void bike_set_roll_limit_factor(bike *b, float x);
void bike_set_roll_limit_angle(bike *b, float radians);
void bike_set_steering_damping(bike *b, float x);
void bike_set_steering_strength(bike *b, float x);
void bike_set_max_steering_force(bike *b, float x);
void bike_set_direct_steering(bike *b, float x);
void bike_set_slow_damping_speed(bike *b, float x);
void bike_set_slow_damping_factor(bike *b, float x);
void bike_set_land_damping_falloff(bike *b, float x);
void bike_set_land_damping_factor(bike *b, float x);
void bike_set_auto_clutch_rpms(bike *b, float x);
void bike_set_brake_torque(bike *b, float x);
void bike_set_rear_brake_torque(bike *b, float x);
void bike_set_max_dab_speed(bike *b, float feet_per_second);
void bike_set_stop_wheelies(bike *b, int mode);
void bike_set_front_brake_antilock(bike *b, int on);
void bike_set_rear_brake_antilock(bike *b, int on);
void bike_set_auto_shift(bike *b, int on);
void bike_set_auto_dab(bike *b, int on);
void bike_set_arcade(bike *b, int on);

// Queries
dBodyID bike_get_frame_body(const bike *b);
dBodyID bike_get_rider_body(const bike *b);
int bike_get_gear(const bike *b);
float bike_get_clutch(const bike *b);
float bike_throttle(const bike *b);
float bike_get_rpm(const bike *b);
const char *bike_get_model_name(const bike *b);
const char *bike_get_number(const bike *b);
int bike_is_two_stroke(const bike *b);
const char *bike_get_bike_texture_name(const bike *b);
const char *bike_get_wheel_texture_name(const bike *b);
const char *bike_get_head_texture_name(const bike *b);
const char *bike_get_rider_texture_name(const bike *b);
int bike_is_crashed_unfinished(const bike *b);
