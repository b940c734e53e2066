// bike/bike_info.h: the built-in table of motorcycle models a bike is built from.
#pragma once

constexpr int BIKE_INFO_ROWS = 18;
constexpr int BIKE_GEARS = 6;
constexpr int TORQUE_ENTRIES = 50;       // entry i is the torque at 500 * i rpm
constexpr int BIKE_INFO_FILES = 23;

// The 23 data file names of a row, in table order.
enum bike_info_file {
    FILE_FRAME_MODEL, FILE_FRAME_SHAPE, FILE_BIKE_TEXTURE,
    FILE_FORK_UPPER_MODEL, FILE_FORK_UPPER_SHAPE,
    FILE_FORK_LOWER_MODEL, FILE_FORK_LOWER_SHAPE,
    FILE_SWINGARM_MODEL, FILE_SWINGARM_SHAPE,
    FILE_FRONT_WHEEL_MODEL, FILE_FRONT_WHEEL_SHAPE,
    FILE_REAR_WHEEL_MODEL, FILE_REAR_WHEEL_SHAPE, FILE_WHEEL_TEXTURE,
    FILE_HEAD_MODEL, FILE_HEAD_TEXTURE,
    FILE_RIDER_MODEL, FILE_RIDER_FP_MODEL, FILE_RIDER_SHAPE, FILE_RIDER_TEXTURE,
    FILE_SIDE_PLATES_MODEL, FILE_FRONT_PLATE_MODEL, FILE_RIDER_PLATE_MODEL,
};

// One model row. Feet, slugs, seconds, radians; x right, y up, z backwards.
struct bike_info {
    const char *name;
    float front_wheel_centre[3];
    float front_ring_radius, front_tyre_radius, front_tyre_mass, front_hub_radius, front_hub_mass;
    float rear_wheel_centre[3];
    float rear_ring_radius, rear_tyre_radius, rear_tyre_mass, rear_hub_radius, rear_hub_mass;
    float frame_centre[3];
    float frame_mass;
    float frame_box[3];
    float steering_centre[3];
    float swingarm_centre[3];
    float swingarm_pivot[3];
    float lower_fork_centre[3];
    float fork_tube_spacing, fork_tube_length, fork_mass;
    float fork_spring_rate_min, fork_spring_rate_max;
    float fork_preload_min, fork_preload_max;
    float fork_air_gap_min, fork_air_gap_max;
    float fork_compression_damping, fork_rebound_damping;
    float fork_travel;
    float swingarm_mass;
    float shock_spring_rate_min, shock_spring_rate_max;
    float shock_preload_min, shock_preload_max;
    float shock_compression_damping, shock_rebound_damping;
    float swingarm_travel;
    float shock_leverage_extended, shock_leverage_compressed;
    float primary_ratio;
    float front_sprocket, rear_sprocket;
    float gear_ratios[BIKE_GEARS];            // 0 or less: the gear does not exist
    float engine_inertia;
    float closed_torque[TORQUE_ENTRIES];
    float open_torque[TORQUE_ENTRIES];
    float auto_downshift_rpm, auto_upshift_rpm;
    int two_stroke;
    float rider_slide_direction[3];
    float rider_centre[3];
    float rider_slide_min, rider_slide_max;
    float rider_mass;
    const char *files[BIKE_INFO_FILES];
    float head_point[3];
    float left_shoulder[3], right_shoulder[3];
    float left_hip[3], right_hip[3];
    float left_grip[3], right_grip[3];
    float left_foot_peg[3], right_foot_peg[3];
    float upper_arm, forearm, thigh, shin;
    const float (*rest_joint_points)[3];      // nine points of the rider models' bind pose
};

extern const bike_info *const bike_info_list[];  // lookup order, ended by a null pointer

const bike_info *bike_info_find(const char *name);     // exact name, or null
const bike_info *bike_info_choose(const char *name);   // with the fallback and its console line

float bike_info_fork_spring_rate_display(const bike_info *info, float x);   // kgf/mm per leg
float bike_info_fork_preload_display(const bike_info *info, float x);       // mm
float bike_info_fork_oil_level_display(const bike_info *info, float x);     // mm of air gap
float bike_info_shock_spring_rate_display(const bike_info *info, float x);  // kgf/mm
float bike_info_shock_preload_display(const bike_info *info, float x);      // mm
float bike_info_front_sprocket(const bike_info *info);
float bike_info_rear_sprocket(const bike_info *info);
