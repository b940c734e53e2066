// bike/bike_info.cpp: the 18 built-in models, their lookup and the setup display values.
#include "bike/bike_info.h"
#include "core/console.h"
#include <cstring>

// Open-throttle torque in lbf ft, entry i at 500 * i rpm; the zero entry is the rev limit.
static constexpr float OPEN_KX250F_2009[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.96f, 7.35f, 8.92f, 10.58f, 12.24f, 13.85f, 15.36f, 16.72f, 17.89f, 18.84f, 19.53f, 19.96f, 20.1f, 19.96f, 19.68f, 19.3f, 18.83f, 18.29f, 17.67f, 16.99f, 16.25f, 15.45f, 14.6f, 0, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
// Entry 28 holds the zero, so the limit here is 28 * 500 = 14000 rpm, and the peak of 19.8 sits at
// entry 18, 9000 rpm. Keep all 50 values when editing a list: a shorter initialiser still compiles
// and fills the tail with 0 instead of the falling negative values.
static constexpr float OPEN_RMZ250_2009[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.86f, 7.1f, 8.51f, 10, 11.52f, 13.01f, 14.43f, 15.75f, 16.92f, 17.92f, 18.73f, 19.32f, 19.68f, 19.8f, 19.65f, 19.36f, 18.96f, 18.46f, 17.89f, 17.24f, 16.52f, 15.74f, 14.9f, 0, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
static constexpr float OPEN_YZ250F_2009[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.98f, 7.4f, 9, 10.69f, 12.38f, 14.03f, 15.57f, 16.95f, 18.15f, 19.11f, 19.82f, 20.25f, 20.4f, 20.23f, 19.88f, 19.41f, 18.83f, 18.16f, 17.4f, 16.56f, 15.64f, 14.65f, 13.6f, 0, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
static constexpr float OPEN_CRF250_2008[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.96f, 7.34f, 8.9f, 10.54f, 12.19f, 13.79f, 15.29f, 16.64f, 17.81f, 18.75f, 19.44f, 19.86f, 20, 19.84f, 19.53f, 19.1f, 18.57f, 17.95f, 17.26f, 16.5f, 15.66f, 14.76f, 13.8f, 0, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
static constexpr float OPEN_KX250F_2008[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.94f, 7.29f, 8.82f, 10.43f, 12.05f, 13.62f, 15.09f, 16.41f, 17.55f, 18.47f, 19.15f, 19.56f, 19.7f, 19.56f, 19.28f, 18.9f, 18.43f, 17.89f, 17.27f, 16.59f, 15.85f, 15.05f, 14.2f, 0, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
// The zero comes one entry earlier than in the other 2008 lists, at entry 27, which puts the limit
// at 13500 rpm.
static constexpr float OPEN_RMZ250_2008[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.84f, 7.06f, 8.43f, 9.9f, 11.38f, 12.85f, 14.24f, 15.53f, 16.68f, 17.66f, 18.45f, 19.03f, 19.38f, 19.5f, 19.32f, 18.95f, 18.44f, 17.82f, 17.1f, 16.28f, 15.38f, 14.4f, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
static constexpr float OPEN_YZ250F_2008[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.97f, 7.37f, 8.95f, 10.61f, 12.29f, 13.91f, 15.43f, 16.8f, 17.98f, 18.93f, 19.63f, 20.06f, 20.2f, 20.03f, 19.68f, 19.21f, 18.63f, 17.96f, 17.2f, 16.36f, 15.44f, 14.45f, 13.4f, 0, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
// Two zeros follow each other here, at entries 26 and 27: the torque is gone at 13000 rpm and
// turns negative at entry 28, 14000 rpm.
static constexpr float OPEN_KX125[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.56f, 6.36f, 7.28f, 8.27f, 9.29f, 10.31f, 11.31f, 12.26f, 13.16f, 13.97f, 14.68f, 15.29f, 15.77f, 16.12f, 16.33f, 16.4f, 15.39f, 13.35f, 10.57f, 7.16f, 3.2f, 0, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
static constexpr float OPEN_RM125[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.54f, 6.33f, 7.23f, 8.19f, 9.2f, 10.21f, 11.21f, 12.18f, 13.1f, 13.95f, 14.72f, 15.39f, 15.96f, 16.41f, 16.74f, 16.93f, 17, 15.6f, 12.74f, 8.86f, 4.1f, 0, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
static constexpr float OPEN_YZ125[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.56f, 6.37f, 7.3f, 8.3f, 9.34f, 10.38f, 11.42f, 12.42f, 13.37f, 14.25f, 15.04f, 15.74f, 16.32f, 16.79f, 17.13f, 17.33f, 17.4f, 15.79f, 12.52f, 8.06f, 2.6f, 0, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
// The zero is at entry 27, 13500 rpm, one entry later than in the other four 125 lists.
static constexpr float OPEN_125SX[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.58f, 6.41f, 7.36f, 8.39f, 9.44f, 10.5f, 11.53f, 12.52f, 13.44f, 14.28f, 15.02f, 15.65f, 16.14f, 16.51f, 16.73f, 16.8f, 16.06f, 14.56f, 12.51f, 10, 7.09f, 3.8f, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
static constexpr float OPEN_CRF250_2007[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.91f, 7.21f, 8.69f, 10.24f, 11.81f, 13.32f, 14.74f, 16.02f, 17.12f, 18.01f, 18.67f, 19.07f, 19.2f, 19.02f, 18.66f, 18.17f, 17.56f, 16.86f, 16.06f, 15.19f, 14.23f, 13.2f, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
static constexpr float OPEN_KX250F_2007[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.98f, 7.4f, 8.99f, 10.65f, 12.29f, 13.86f, 15.29f, 16.53f, 17.54f, 18.29f, 18.75f, 18.9f, 18.77f, 18.52f, 18.17f, 17.75f, 17.25f, 16.69f, 16.07f, 15.4f, 14.68f, 13.9f, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
static constexpr float OPEN_RMZ250_2007[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.85f, 7.07f, 8.46f, 9.91f, 11.38f, 12.8f, 14.13f, 15.32f, 16.35f, 17.19f, 17.8f, 18.17f, 18.3f, 18.14f, 17.8f, 17.35f, 16.8f, 16.15f, 15.43f, 14.62f, 13.74f, 12.8f, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
static constexpr float OPEN_YZ250F_2007[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 6.03f, 7.52f, 9.19f, 10.93f, 12.66f, 14.3f, 15.81f, 17.11f, 18.17f, 18.96f, 19.44f, 19.6f, 19.43f, 19.1f, 18.64f, 18.08f, 17.42f, 16.69f, 15.87f, 14.98f, 14.02f, 13, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
static constexpr float OPEN_CRF250_2009[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 6.4f, 7.9f, 9.4f, 10.8f, 12.3f, 13.8f, 15.3f, 16.3f, 17.76f, 19.1f, 19.9f, 20.27f, 20.39f, 20.23f, 19.99f, 19.21f, 18.69f, 18.23f, 17.21f, 16.61f, 15.92f, 15.21f, 13.97f, 0, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
// The drop before the limit is steep: 12.7 at entry 24 (12000 rpm, also the automatic upshift
// speed in TWO_CR), then 2.1 at entry 25.
static constexpr float OPEN_CR125[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 5.7f, 6.4f, 7.2f, 7.9f, 8.6f, 9.453804f, 10.217747f, 10.329156f, 10.66583f, 11.404588f, 12.465015f, 13.261586f, 14.149811f, 14.764274f, 15.811625f, 15.966424f, 15.9064f, 15.756339f, 15.116952f, 12.736374f, 2.100845f, 0, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
// These are the same numbers as in OPEN_YZ250F_2007. Both rows also use FOUR_YZ, so they differ
// just in name and bike texture; a change meant for both has to be made in both lists.
static constexpr float OPEN_YZ250F_SE_2006[TORQUE_ENTRIES] = {5, 5, 5, 5, 5, 6.03f, 7.52f, 9.19f, 10.93f, 12.66f, 14.3f, 15.81f, 17.11f, 18.17f, 18.96f, 19.44f, 19.6f, 19.43f, 19.1f, 18.64f, 18.08f, 17.42f, 16.69f, 15.87f, 14.98f, 14.02f, 13, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};

// The rider models' bind pose: elbows, shoulders, knees, hips (left first), then the pelvis.
static constexpr float REST_JOINT_POINTS[9][3] = {
    {-1.456f, 0.875f, 0.01f}, {1.456f, 0.875f, 0.01f},
    {-0.556f, 0.875f, 0.01f}, {0.556f, 0.875f, 0.01f},
    {-0.269f, -2.208f, 0.01f}, {0.269f, -2.208f, 0.01f},
    {-0.269f, -0.88f, 0.01f}, {0.269f, -0.88f, 0.01f},
    {0.0f, -0.88f, 0.01f},
};

// Builds the 23 names in the order of enum bike_info_file, which is how they are indexed later. A
// name left out would shift the ones after it and leave a null at the end. The stem must be a
// string literal, since the names are joined by literal concatenation: "kx125" gives
// "@kx125_frame.wq" as FILE_FRAME_MODEL. Names without the stem are shared by the models.
#define BIKE_FILES(stem, texture)                                                        \
    {"@" stem "_frame.wq", "@generic_frame.shp", texture,                                \
     "@" stem "_fork_upper.wq", "@generic_fork_upper.shp",                               \
     "@" stem "_fork_lower.wq", "@generic_fork_lower.shp",                               \
     "@" stem "_swingarm.wq", "@generic_swingarm.shp",                                   \
     "@front_wheel.wq", "@front_wheel.shp", "@rear_wheel.wq", "@rear_wheel.shp",         \
     "@wheels.png", "@rider_head.wq", "@rider_head.png", "@rider_body.wq",               \
     "@rider_body_fp.wq", "@generic_rider.shp", "@rider_body.png",                       \
     "@" stem "_side_plates.wq", "@" stem "_front_plate.wq", "@rider_plate.wq"}

// Wraps the array so that a whole set can be passed by reference. The outer braces in the
// definitions below belong to the struct, the ones inside the macro to the array.
struct row_files { const char *names[BIKE_INFO_FILES]; };
static constexpr row_files FILES_CRF250 = {BIKE_FILES("crf250", "@crf250.png")};
static constexpr row_files FILES_KX250F = {BIKE_FILES("kx250f", "@kx250f.png")};
static constexpr row_files FILES_RMZ250 = {BIKE_FILES("rmz250", "@rmz250.png")};
static constexpr row_files FILES_YZ250F = {BIKE_FILES("yz250f", "@yz250f.png")};
// Takes the yz250f stem, so models, shapes and plates are those of FILES_YZ250F and just the bike
// texture is different.
static constexpr row_files FILES_YZ250F_SE = {BIKE_FILES("yz250f", "@yz250f_se.png")};
static constexpr row_files FILES_CR125 = {BIKE_FILES("cr125", "@cr125.png")};
static constexpr row_files FILES_KX125 = {BIKE_FILES("kx125", "@kx125.png")};
static constexpr row_files FILES_RM125 = {BIKE_FILES("rm125", "@rm125.png")};
static constexpr row_files FILES_YZ125 = {BIKE_FILES("yz125", "@yz125.png")};
static constexpr row_files FILES_125SX = {BIKE_FILES("125sx", "@125sx.png")};

// Arrays cannot be assigned, so the three-float fields are filled through this. It is constexpr
// because the rows are built at compile time.
static constexpr void copy3(float *to, float x, float y, float z) { to[0] = x; to[1] = y; to[2] = z; }

// What every row shares; the row function fills in the rest.
static constexpr bike_info shared_row()
{
    // The empty braces zero every field, so whatever neither this function nor make_row sets reads
    // as 0 or null.
    bike_info r{};
    // Centres are places in one common model space in feet, with z growing backwards: the front
    // wheel at 1.11 and the rear wheel at 6.0 give a wheelbase of 4.89 feet.
    copy3(r.front_wheel_centre, 0.0f, 1.09f, 1.11f);
    r.front_ring_radius = 0.8333333f;
    r.front_tyre_radius = 0.33333334f;
    r.front_tyre_mass = 0.40625f;
    r.front_hub_radius = 0.5f;
    r.front_hub_mass = 0.15625f;
    copy3(r.rear_wheel_centre, 0.0f, 1.04f, 6.0f);
    r.rear_ring_radius = 0.75f;
    r.rear_tyre_radius = 0.33333334f;
    r.rear_tyre_mass = 0.46875f;
    r.rear_hub_radius = 0.5f;
    r.rear_hub_mass = 0.3125f;
    copy3(r.frame_centre, 0.0f, 1.98f, 3.6f);
    copy3(r.frame_box, 0.8333333f, 1.6666666f, 1.6666666f);
    copy3(r.steering_centre, 0.0f, 2.9f, 2.16f);
    copy3(r.swingarm_centre, 0.0f, 1.34f, 4.99f);
    copy3(r.swingarm_pivot, 0.0f, 1.58f, 4.17f);
    copy3(r.lower_fork_centre, 0.0f, 1.77f, 1.59f);
    r.fork_tube_spacing = 0.8333333f;
    r.fork_tube_length = 3.0f;
    // The two ends come out as round display values: 510.6964 shows as 0.38 kgf/mm per leg and
    // 698.8477 as 0.52.
    r.fork_spring_rate_min = 510.6964f;
    r.fork_spring_rate_max = 698.8477f;
    r.fork_preload_min = 0.0f;
    r.fork_preload_max = 0.083333336f;
    // "min" means the value at setting 0, not the smaller number. The gap shrinks from 0.41666666
    // to 0.25 feet (127 to 76.2 mm) as the setting rises, so code using the pair must not assume
    // min < max.
    r.fork_air_gap_min = 0.41666666f;
    r.fork_air_gap_max = 0.25f;
    r.fork_compression_damping = 60.0f;
    r.fork_rebound_damping = 30.0f;
    r.fork_travel = 1.0f;
    r.shock_spring_rate_min = 2217.4976f;
    r.shock_spring_rate_max = 4031.814f;
    r.shock_preload_min = 0.0f;
    r.shock_preload_max = 0.0275f;
    r.shock_compression_damping = 800.0f;
    r.shock_rebound_damping = 600.0f;
    r.swingarm_travel = 0.55f;
    // Equal values at both ends make the leverage the same over the whole swingarm travel.
    r.shock_leverage_extended = 0.61538464f;
    r.shock_leverage_compressed = 0.61538464f;
    r.engine_inertia = 0.0048828125f;
    // Points up and backwards in equal parts. It is not a unit vector: its length is about 0.118.
    copy3(r.rider_slide_direction, 0.0f, 0.083333336f, 0.083333336f);
    copy3(r.rider_centre, 0.0f, 4.5f, 4.12f);
    r.rider_slide_min = -0.6666667f;
    r.rider_slide_max = 0.5f;
    r.rider_mass = 4.6875f;
    // From here on, left points have negative x, and each right point is its left partner with the
    // sign of x changed.
    copy3(r.head_point, 0.0f, 0.808383f, -0.94336945f);
    copy3(r.left_shoulder, -0.556f, 0.5803751f, -0.65451413f);
    copy3(r.right_shoulder, 0.556f, 0.5803751f, -0.65451413f);
    copy3(r.left_hip, -0.269f, -0.57088673f, 0.67060673f);
    copy3(r.right_hip, 0.269f, -0.57088673f, 0.67060673f);
    copy3(r.left_grip, -1.097f, 1.145f, 0.753f);
    copy3(r.right_grip, 1.097f, 1.145f, 0.753f);
    copy3(r.left_foot_peg, -0.6f, -0.557f, 0.584f);
    copy3(r.right_foot_peg, 0.6f, -0.557f, 0.584f);
    r.upper_arm = 0.9f;
    r.forearm = 1.15f;
    r.thigh = 1.328f;
    r.shin = 1.701f;
    // Stores a pointer, not a copy, so all rows share this one table, which has static storage and
    // outlives them.
    r.rest_joint_points = REST_JOINT_POINTS;
    return r;
}

// Closed throttle: the four-strokes' printed list (pairs from -1 at entry 4 on).
static constexpr float closed_four_stroke(int i)
{
    // The formula was laid out for 50 entries, so a change of the table length stops the build
    // here until the curve has been looked at again.
    static_assert(TORQUE_ENTRIES == 50);
    if (i < 2) return 2.0f - (float)i;
    if (i < 4) return 0.0f;
    // Integer division makes the pairs: entries 4 and 5 give -1, 6 and 7 give -2, and the last,
    // 49, gives -(24 - 1) = -23.
    return -(float)(i / 2 - 1);
}

// Two-stroke values for entries 0 to 25, uneven in the middle where no simple formula fits. At
// entry 16, 8000 rpm, it holds -4 where the four-stroke curve gives -7.
static constexpr float TWO_STROKE_CLOSED_HEAD[26] = {
    2, 1, 0, 0, -1, -1.2f, -1.4f, -1.6f, -1.8f, -2, -2.25f, -2.5f, -2.75f,
    -3, -3.33f, -3.67f, -4, -5, -6, -7, -8, -9, -10, -10, -11, -11,
};

// Reads the list up to entry 25 and then goes over to the four-stroke formula. The two join
// without a jump: the list ends with -11, -11 and entry 26 gives -(13 - 1) = -12.
static constexpr float closed_two_stroke(int i)
{
    if (i < 26) return TWO_STROKE_CLOSED_HEAD[i];
    return -(float)(i / 2 - 1);
}

// The numbers that vary between groups of models; make_row copies them into the row. The instances
// below are initialised by position, so a field added or moved here must be matched in each of
// them.
struct row_values {
    float frame_mass, fork_mass, swingarm_mass, primary, front_teeth, rear_teeth;
    float gears[BIKE_GEARS];
    float down_rpm, up_rpm;
    int two_stroke;
};

// The -1 in sixth place marks a five-speed gearbox. The gap between the two shift speeds keeps
// gears from hunting: at 12500 rpm in first, changing to second at the same road speed gives 12500
// * 1.75 / 2.142857, about 10208 rpm, well above 8000.
static constexpr row_values FOUR_CRF = {4.24f, 0.703125f, 0.504375f, 3.1666667f, 13, 51,
    {2.142857f, 1.75f, 1.45f, 1.2272727f, 1.0416666f, -1}, 8000, 12500, 0};
static constexpr row_values FOUR_KX = {4.24f, 0.703125f, 0.504375f, 3.35f, 13, 48,
    {2.142857f, 1.7857143f, 1.4444444f, 1.2f, 1.0526316f, -1}, 8000, 12500, 0};
static constexpr row_values FOUR_RMZ = {4.24f, 0.703125f, 0.504375f, 3.2105262f, 13, 48,
    {2.1538463f, 1.7647059f, 1.4705882f, 1.2380953f, 1.0909091f, -1}, 8000, 12500, 0};
static constexpr row_values FOUR_YZ = {4.24f, 0.703125f, 0.504375f, 3.3529413f, 13, 48,
    {2.142857f, 1.75f, 1.45f, 1.2272727f, 1.0416666f, -1}, 8000, 12500, 0};
static constexpr row_values TWO_CR = {3.65375f, 0.7396875f, 0.541875f, 3.15f, 13, 52,
    {2.357143f, 1.8666667f, 1.5789474f, 1.2941177f, 1.1333333f, -1}, 9400, 12000, 1};
// The last ratio is a positive 1, so unlike TWO_CR this gearbox does have a sixth gear.
static constexpr row_values TWO_KX = {3.65375f, 0.7396875f, 0.541875f, 3.2f, 13, 51,
    {2.3846154f, 1.8571428f, 1.5294118f, 1.2941177f, 1.125f, 1}, 9400, 12000, 1};
static constexpr row_values TWO_RM = {3.65375f, 0.7396875f, 0.541875f, 3.368421f, 12, 50,
    {2.0714285f, 1.6875f, 1.4444444f, 1.2f, 1.0526316f, 0.95f}, 9400, 12000, 1};
static constexpr row_values TWO_YZ = {3.65375f, 0.7396875f, 0.541875f, 3.368421f, 13, 48,
    {2.3846154f, 1.9333333f, 1.5882353f, 1.3529412f, 1.2f, 1.0952381f}, 9400, 12000, 1};
static constexpr row_values TWO_SX = {3.65375f, 0.7396875f, 0.541875f, 3.0434783f, 13, 50,
    {2.4615386f, 2, 1.6470588f, 1.4f, 1.2105263f, 1.0909091f}, 9400, 12000, 1};

// Starts from the shared values and lays the model's own over them. Taking the torque list as a
// reference to an array of exactly TORQUE_ENTRIES floats makes a list of another length a compile
// error.
static constexpr bike_info make_row(const char *name, const row_values &v, const row_files &files,
                                    const float (&open)[TORQUE_ENTRIES])
{
    bike_info r = shared_row();
    r.name = name;
    r.frame_mass = v.frame_mass;
    r.fork_mass = v.fork_mass;
    r.swingarm_mass = v.swingarm_mass;
    r.primary_ratio = v.primary;
    r.front_sprocket = v.front_teeth;
    r.rear_sprocket = v.rear_teeth;
    for (int g = 0; g < BIKE_GEARS; g++)
        r.gear_ratios[g] = v.gears[g];
    for (int i = 0; i < TORQUE_ENTRIES; i++) {
        // The closed-throttle curve depends on the engine type alone, whereas the open one is
        // given per row.
        r.closed_torque[i] = v.two_stroke ? closed_two_stroke(i) : closed_four_stroke(i);
        r.open_torque[i] = open[i];
    }
    r.auto_downshift_rpm = v.down_rpm;
    r.auto_upshift_rpm = v.up_rpm;
    r.two_stroke = v.two_stroke;
    // Copies pointers to string literals, which stay valid for the whole run; nothing has to be
    // freed.
    for (int f = 0; f < BIKE_INFO_FILES; f++)
        r.files[f] = files.names[f];
    return r;
}

// The table's own order is the reverse of the lookup list's.
static constexpr bike_info bike_info_table[BIKE_INFO_ROWS] = {
    make_row("yz250f_se(2006)", FOUR_YZ, FILES_YZ250F_SE, OPEN_YZ250F_SE_2006),
    make_row("yz250f(2007)", FOUR_YZ, FILES_YZ250F, OPEN_YZ250F_2007),
    make_row("rmz250(2007)", FOUR_RMZ, FILES_RMZ250, OPEN_RMZ250_2007),
    make_row("kx250f(2007)", FOUR_KX, FILES_KX250F, OPEN_KX250F_2007),
    make_row("crf250(2007)", FOUR_CRF, FILES_CRF250, OPEN_CRF250_2007),
    make_row("125sx", TWO_SX, FILES_125SX, OPEN_125SX),
    make_row("yz125", TWO_YZ, FILES_YZ125, OPEN_YZ125),
    make_row("rm125", TWO_RM, FILES_RM125, OPEN_RM125),
    make_row("kx125", TWO_KX, FILES_KX125, OPEN_KX125),
    make_row("cr125", TWO_CR, FILES_CR125, OPEN_CR125),
    make_row("yz250f(2008)", FOUR_YZ, FILES_YZ250F, OPEN_YZ250F_2008),
    make_row("rmz250(2008)", FOUR_RMZ, FILES_RMZ250, OPEN_RMZ250_2008),
    make_row("kx250f(2008)", FOUR_KX, FILES_KX250F, OPEN_KX250F_2008),
    make_row("crf250(2008)", FOUR_CRF, FILES_CRF250, OPEN_CRF250_2008),
    make_row("yz250f(2009)", FOUR_YZ, FILES_YZ250F, OPEN_YZ250F_2009),
    make_row("rmz250(2009)", FOUR_RMZ, FILES_RMZ250, OPEN_RMZ250_2009),
    make_row("kx250f(2009)", FOUR_KX, FILES_KX250F, OPEN_KX250F_2009),
    make_row("crf250(2009)", FOUR_CRF, FILES_CRF250, OPEN_CRF250_2009),
};

// The order matters to bike_info_choose, which takes the first match. A new model needs an entry
// here as well as in the table and a larger BIKE_INFO_ROWS; if the entry is forgotten, the
// unfilled place is null and ends the searches there. The closing null is what stops the loops, as
// they do not use the count.
const bike_info *const bike_info_list[BIKE_INFO_ROWS + 1] = {
    &bike_info_table[17], &bike_info_table[16], &bike_info_table[15], &bike_info_table[14],
    &bike_info_table[13], &bike_info_table[12], &bike_info_table[11], &bike_info_table[10],
    &bike_info_table[9], &bike_info_table[8], &bike_info_table[7], &bike_info_table[6],
    &bike_info_table[5], &bike_info_table[4], &bike_info_table[3], &bike_info_table[2],
    &bike_info_table[1], &bike_info_table[0], nullptr,
};

// Compares case and all characters, year included: "yz250f" alone finds nothing. The result points
// into the static table and must not be freed.
const bike_info *bike_info_find(const char *name)
{
    // strcmp must not be given a null pointer.
    if (!name)
        return nullptr;
    for (int i = 0; bike_info_list[i]; i++)
        if (strcmp(bike_info_list[i]->name, name) == 0)
            return bike_info_list[i];
    return nullptr;
}

// Gives a usable row for any name, null included. With no exact match it picks by class: "xx125"
// takes the first list entry containing "125", which is cr125. Anything else takes the first
// containing "250f", which is kx250f(2009), because "crf250(2009)" ahead of it has no f after the
// 250.
const bike_info *bike_info_choose(const char *name)
{
    const bike_info *info = bike_info_find(name);
    if (info)
        return info;
    const char *pattern = name && strstr(name, "125") ? "125" : "250f";
    for (int i = 0; bike_info_list[i] && !info; i++)
        if (strstr(bike_info_list[i]->name, pattern))
            info = bike_info_list[i];
    // A last resort that keeps the result from being null if the table no longer has a name with
    // the pattern.
    if (!info)
        info = bike_info_list[0];
    // The precision cuts both names to 20 characters, so a long name cannot flood the console
    // line; a null name prints as empty.
    console_printf("bike info for '%.20s' not found using '%.20s' instead", name ? name : "",
                   info->name);
    return info;
}

// Interpolates from min at x = 0 to max at x = 1, holding x inside that range. It also works
// downwards: the fork air gap at 0.5 is 0.41666666 - 0.5 * 0.16666666, about 0.3333 feet.
static float between(float min, float max, float x)
{
    x = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
    return min + x * (max - min);
}

// Stored rates are in lbf per foot for both legs together. One lbf/ft is 0.45359237 / 304.8 =
// 0.001488 kgf/mm, and half of that is the factor for one leg.
float bike_info_fork_spring_rate_display(const bike_info *info, float x)
{
    return (float)(between(info->fork_spring_rate_min, info->fork_spring_rate_max, x) *
                   0.0007440819724087572);
}

// 304.8 mm make a foot, so the range shown is 0 to 25.4 mm.
float bike_info_fork_preload_display(const bike_info *info, float x)
{
    return (float)(between(info->fork_preload_min, info->fork_preload_max, x) * 304.8);
}

// Shows the air gap itself, so the number falls as the setting rises, from 127 to 76.2 mm.
float bike_info_fork_oil_level_display(const bike_info *info, float x)
{
    return (float)(between(info->fork_air_gap_min, info->fork_air_gap_max, x) * 304.8);
}

// Uses the full conversion factor, twice that of the fork, since there is one shock: the range
// shown is 3.3 to 6.0 kgf/mm.
float bike_info_shock_spring_rate_display(const bike_info *info, float x)
{
    return (float)(between(info->shock_spring_rate_min, info->shock_spring_rate_max, x) *
                   0.0014881639448175144);
}

// The built-in rows reach about 8.4 mm at setting 1.
float bike_info_shock_preload_display(const bike_info *info, float x)
{
    return (float)(between(info->shock_preload_min, info->shock_preload_max, x) * 304.8);
}

// Tooth counts are floats, so dividing rear by front keeps the fraction: 51 / 13 gives 3.92, not
// 3.
float bike_info_front_sprocket(const bike_info *info) { return info->front_sprocket; }
float bike_info_rear_sprocket(const bike_info *info) { return info->rear_sprocket; }
