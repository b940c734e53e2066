// tools/content_bike_models.cpp: the frame, forks, swingarm and number plates of every model
// stem, and their paint. Each part is built in the table's model space (x right, y up, z
// backwards, origin on the ground) and stored in its body's axes, centred on the body, so
// that it sits where the physics puts that body.
#include "bike/bike_info.h"
#include "tools/bike_atlas.h"
#include "tools/content.h"
#include "tools/image_write.h"
#include <cmath>
#include <cstring>
#include <set>
#include <string>

// Generates the text models of each bike's body parts and the PNG paint for its textures, and adds
// them to the data set. The entry point walks the bike table, derives a steering frame from each
// row, and hands that to one builder per part. A builder first sets the offset that moves its
// body's centre to the origin, then adds tubes, boxes and lofts in model space, and finally turns
// the mesh into text. Parts that steer are placed by distance along the fork axis instead of by
// plain coordinates, so they follow each row's own rake.
static const float BIKE_SHININESS = 24.0f, BIKE_SPECULAR = 0.35f;
static const float X_AXIS[3] = {1, 0, 0};

// Borrows its row, so the row must outlive it. Filled in by geometry_of; the builders only read
// it.
struct bike_geometry {
    const bike_info *row;
    float fork_axis[3];     // unit, up the steering axis
    float fork_forward[3];  // unit, square to the axis in the bike's plane, ahead
    // Nonzero picks the two-stroke exhaust and the shorter cylinder without a head box.
    int two_stroke;
};

static void tube(part_mesh *m, float ax, float ay, float az, float bx, float by, float bz, float r0, float r1,
                 int sides, bike_region region)
{
    const float a[3] = {ax, ay, az}, b[3] = {bx, by, bz};
    float d[3] = {bx - ax, by - ay, bz - az};
    float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    static const float Y_AXIS[3] = {0, 1, 0};
    // The reference axis must not run along the tube, or there is no direction left to build the
    // cross-section from. The swingarm pivot has d = (0.72, 0, 0) and l = 0.72; 0.72 is more than
    // 0.648, so it takes the y axis. Tubes lying mostly in the y-z plane keep x.
    part_tube(m, a, b, r0, r1, sides, bike_uv(region), std::fabs(d[0]) > 0.9f * l ? Y_AXIS : X_AXIS);
}

// Takes a centre and half sizes, so the crankcase at y 1.65 with hy 0.4 reaches from 1.25 to 2.05.
static void box(part_mesh *m, float cx, float cy, float cz, float hx, float hy, float hz, bike_region region)
{
    const float c[3] = {cx, cy, cz}, h[3] = {hx, hy, hz};
    part_box(m, c, h, bike_uv(region));
}

// A box whose y follows the steering axis and whose z faces backwards, square to it.
static void fork_box(part_mesh *m, const bike_geometry *g, const float c[3], float hx, float hy, float hz,
                     bike_region region)
{
    const float *a = g->fork_axis, *f = g->fork_forward;
    // One axis per row of three: across, up the fork, and backwards. With an upright fork, up is
    // (0, 1, 0) and forward is (0, 0, -1), so the rows become the plain model axes and the result
    // matches box().
    const float axes[9] = {1, 0, 0, a[0], a[1], a[2], -f[0], -f[1], -f[2]};
    const float h[3] = {hx, hy, hz};
    part_box_axes(m, c, axes, h, bike_uv(region));
}

// A point on the line of a fork leg: t feet up the axis from the axle, `ahead` feet forward.
static void fork_point(const bike_geometry *g, float x, float t, float ahead, float out[3])
{
    const float *w = g->row->front_wheel_centre;
    for (int k = 0; k < 3; k++)
        out[k] = w[k] + g->fork_axis[k] * t + g->fork_forward[k] * ahead;
    // Set after the loop, so the caller's x replaces the axle's and picks the left leg, the right
    // leg or the middle.
    out[0] = x;
}

// For paths in the bike's plane or nearly so, since the reference axis is fixed at x. A path
// running across the bike, such as the handlebar, has to call part_loft with another axis.
static void loft(part_mesh *m, std::initializer_list<loft_ring> rings, int sides, bike_region region, int caps = 1)
{
    part_loft(m, rings.begin(), (int)rings.size(), X_AXIS, sides, bike_uv(region), caps, caps);
}

// The offset is the negated centre, so a point at the body's centre is stored as 0, 0, 0. Every
// builder calls this before adding geometry.
static void place_on(part_mesh *m, const float centre[3]) { part_place_offset(m, -centre[0], -centre[1], -centre[2]); }

// Outlines seen from the side as (y, z) pairs, height first. The slabs made from them get their
// thickness along x.
static const float SHROUD[5][2] = {{3.3f, 2.5f}, {3.32f, 3.35f}, {2.65f, 3.5f}, {2.2f, 2.65f}, {2.6f, 2.4f}};
static const float SIDE_PANEL[4][2] = {{3.3f, 4.5f}, {3.32f, 6.1f}, {2.75f, 5.95f}, {2.5f, 4.75f}};

static void frame_exhaust(part_mesh *m, const bike_geometry *g)
{
    // The two-stroke pipe swells from radius 0.07 to 0.2 and narrows again to 0.06, while the
    // four-stroke pipe stays between 0.07 and 0.08. In both cases the silencer starts at the z
    // where the pipe ends, 4.9 or 5.0, so moving one end means moving the other.
    if (g->two_stroke) {
        loft(m, {{{0.05f, 2.25f, 2.8f}, 0.07f, 0.07f}, {{0.2f, 1.9f, 2.55f}, 0.09f, 0.09f},
                 {{0.32f, 1.55f, 2.9f}, 0.15f, 0.15f}, {{0.36f, 1.6f, 3.4f}, 0.2f, 0.2f},
                 {{0.38f, 1.9f, 3.95f}, 0.17f, 0.17f}, {{0.4f, 2.4f, 4.5f}, 0.08f, 0.08f},
                 {{0.42f, 2.62f, 4.9f}, 0.06f, 0.06f}},
             8, BIKE_CHROME);
        loft(m, {{{0.43f, 2.65f, 4.9f}, 0.13f, 0.13f}, {{0.44f, 2.85f, 5.8f}, 0.15f, 0.15f},
                 {{0.44f, 3.0f, 6.4f}, 0.12f, 0.12f}},
             8, BIKE_CHROME);
    } else {
        loft(m, {{{0.05f, 2.6f, 2.72f}, 0.07f, 0.07f}, {{0.2f, 2.3f, 2.6f}, 0.07f, 0.07f},
                 {{0.34f, 1.95f, 2.9f}, 0.07f, 0.07f}, {{0.38f, 2.0f, 3.6f}, 0.07f, 0.07f},
                 {{0.4f, 2.5f, 4.5f}, 0.075f, 0.075f}, {{0.42f, 2.72f, 5.0f}, 0.08f, 0.08f}},
             6, BIKE_CHROME);
        loft(m, {{{0.43f, 2.72f, 5.0f}, 0.17f, 0.17f}, {{0.44f, 2.9f, 5.8f}, 0.19f, 0.19f},
                 {{0.44f, 3.08f, 6.6f}, 0.16f, 0.16f}},
             8, BIKE_CHROME);
    }
}

static void frame_engine(part_mesh *m, const bike_geometry *g)
{
    box(m, 0, 1.65f, 3.35f, 0.26f, 0.4f, 0.48f, BIKE_ENGINE);
    // The cylinder leans forward a little.
    const float tilt = 0.26f, c = std::cos(tilt), s = std::sin(tilt);
    // Rows are the cylinder's own x, y and z axes. Its up row is about (0, 0.97, -0.26), and since
    // forwards is negative z, the minus sign is what leans the top towards the front wheel. The
    // third row turns by the same angle to stay square.
    const float axes[9] = {1, 0, 0, 0, c, -s, 0, s, c};
    const float cylinder[3] = {0, 2.3f, 3.0f};
    const float half[3] = {0.2f, g->two_stroke ? 0.28f : 0.32f, 0.22f};
    part_box_axes(m, cylinder, axes, half, bike_uv(BIKE_ENGINE));
    if (!g->two_stroke)
        box(m, 0, 2.66f, 2.9f, 0.22f, 0.1f, 0.25f, BIKE_ENGINE);
    // Both side covers start at x = 0.26, the crankcase's half width, and stand out from it by
    // 0.07 on the right and 0.06 on the left.
    tube(m, 0.26f, 1.6f, 3.5f, 0.33f, 1.6f, 3.5f, 0.25f, 0.25f, 12, BIKE_ENGINE);
    tube(m, -0.26f, 1.7f, 3.0f, -0.32f, 1.7f, 3.0f, 0.19f, 0.19f, 10, BIKE_ENGINE);
}

static std::string frame_model(const bike_geometry *g)
{
    part_mesh m;
    place_on(&m, g->row->frame_centre);
    const float *s = g->row->steering_centre, *a = g->fork_axis;
    // The head tube runs along the steering axis from 0.05 to 0.62 feet above the steering centre,
    // so its lean matches the fork's.
    tube(&m, s[0], s[1] + a[1] * 0.05f, s[2] + a[2] * 0.05f, s[0], s[1] + a[1] * 0.62f, s[2] + a[2] * 0.62f, 0.11f,
         0.11f, 8, BIKE_FRAME);
    // Each pass builds one side, with x as the sign that mirrors it. Parts on the centre line stay
    // outside the loop, or they would be added twice.
    for (int side = -1; side <= 1; side += 2) {
        float x = (float)side;
        loft(&m, {{{x * 0.1f, 3.2f, 2.35f}, 0.06f, 0.12f}, {{x * 0.3f, 3.0f, 2.9f}, 0.06f, 0.13f},
                  {{x * 0.33f, 2.5f, 3.75f}, 0.06f, 0.13f}, {{x * 0.33f, 1.85f, 4.1f}, 0.06f, 0.12f},
                  {{x * 0.3f, 1.35f, 4.15f}, 0.06f, 0.1f}},
             6, BIKE_FRAME);
        loft(&m, {{{x * 0.05f, 1.45f, 2.7f}, 0.05f, 0.05f}, {{x * 0.17f, 1.12f, 3.0f}, 0.05f, 0.05f},
                  {{x * 0.2f, 1.1f, 3.8f}, 0.05f, 0.05f}, {{x * 0.3f, 1.35f, 4.15f}, 0.05f, 0.05f}},
             6, BIKE_FRAME);
        tube(&m, x * 0.28f, 2.95f, 3.9f, x * 0.22f, 3.25f, 6.0f, 0.04f, 0.04f, 5, BIKE_FRAME);
        tube(&m, x * 0.3f, 2.1f, 4.2f, x * 0.22f, 3.2f, 5.6f, 0.035f, 0.035f, 5, BIKE_FRAME);
        box(&m, x * 0.3f, 2.55f, 2.55f, 0.05f, 0.38f, 0.16f, BIKE_RADIATOR);
        // The lower x goes first on both sides: -0.43 to -0.37 on the left, 0.37 to 0.43 on the
        // right. Multiplying by the sign alone would swap the two ends on the left.
        part_slab(&m, SHROUD, 5, side < 0 ? -0.43f : 0.37f, side < 0 ? -0.37f : 0.43f, bike_uv(BIKE_GRAPHIC));
        // The outer faces lie at 0.44, and side_plates_model puts the numbers at 0.46. Widening
        // this panel past that would bury them.
        part_slab(&m, SIDE_PANEL, 4, side < 0 ? -0.44f : 0.4f, side < 0 ? -0.4f : 0.44f, bike_uv(BIKE_PLATE));
        box(&m, x * 0.62f, 1.42f, 4.18f, 0.16f, 0.035f, 0.08f, BIKE_CHROME);
        box(&m, x * 0.42f, 1.42f, 4.2f, 0.06f, 0.06f, 0.07f, BIKE_FRAME);
    }
    tube(&m, 0, 3.15f, 2.3f, 0, 1.45f, 2.72f, 0.06f, 0.06f, 6, BIKE_FRAME);
    frame_engine(&m, g);
    loft(&m, {{{0, 3.0f, 2.5f}, 0.22f, 0.16f}, {{0, 3.12f, 2.7f}, 0.36f, 0.24f}, {{0, 3.14f, 3.1f}, 0.38f, 0.24f},
              {{0, 3.12f, 3.55f}, 0.3f, 0.2f}, {{0, 3.1f, 3.75f}, 0.18f, 0.12f}},
         10, BIKE_PLASTIC);
    loft(&m, {{{0, 3.28f, 3.45f}, 0.2f, 0.08f}, {{0, 3.33f, 3.8f}, 0.27f, 0.11f}, {{0, 3.36f, 4.8f}, 0.27f, 0.11f},
              {{0, 3.38f, 5.8f}, 0.25f, 0.1f}, {{0, 3.4f, 6.3f}, 0.17f, 0.07f}},
         10, BIKE_SEAT);
    loft(&m, {{{0, 3.28f, 5.5f}, 0.3f, 0.04f}, {{0, 3.33f, 6.3f}, 0.3f, 0.035f}, {{0, 3.45f, 7.0f}, 0.24f, 0.03f},
              {{0, 3.6f, 7.45f}, 0.15f, 0.025f}},
         8, BIKE_PLASTIC);
    box(&m, 0, 2.85f, 4.9f, 0.3f, 0.3f, 0.45f, BIKE_BLACK);
    tube(&m, 0, 2.75f, 4.35f, 0, 1.55f, 4.6f, 0.1f, 0.1f, 8, BIKE_SECOND);
    frame_exhaust(&m, g);
    return part_wq_text(&m, BIKE_SHININESS, BIKE_SPECULAR);
}

// Upper fork tubes, both clamps, the bar with its grips and the front plate's background.
static std::string fork_upper_model(const bike_geometry *g)
{
    part_mesh m;
    place_on(&m, g->row->steering_centre);
    const float half_spacing = g->row->fork_tube_spacing * 0.5f;
    for (int side = -1; side <= 1; side += 2) {
        float x = (float)side * half_spacing, p[3], q[3];
        // The upper tube starts 0.95 feet up from the axle and the lower leg in fork_lower_model
        // ends at 1.05, so the two overlap by 0.1 in the table's position. The lower leg is
        // thinner, 0.075 against 0.1, and fits inside.
        fork_point(g, x, 0.95f, 0, p);
        fork_point(g, x, 2.75f, 0, q);
        tube(&m, p[0], p[1], p[2], q[0], q[1], q[2], 0.1f, 0.1f, 8, BIKE_FORK);
    }
    float c[3];
    fork_point(g, 0, 2.66f, 0, c);
    // The extra 0.12 on each side takes the clamp just past the tubes' 0.1 radius.
    fork_box(&m, g, c, half_spacing + 0.12f, 0.06f, 0.13f, BIKE_FRAME);
    fork_point(g, 0, 2.0f, 0, c);
    fork_box(&m, g, c, half_spacing + 0.12f, 0.07f, 0.15f, BIKE_FRAME);
    const float *grip = g->row->right_grip, *s = g->row->steering_centre;
    // The grip is given relative to the steering centre, so the centre is added for y and z. Only
    // the size of its x is kept, because the right grip is mirrored to make the left one.
    float gy = s[1] + grip[1], gz = s[2] + grip[2], gx = grip[0] > 0 ? grip[0] : -grip[0];
    float top[3];
    fork_point(g, 0, 2.72f, 0, top);
    for (int side = -1; side <= 1; side += 2) {
        float x = (float)side;
        tube(&m, x * 0.2f, top[1], top[2], x * 0.2f, top[1] + 0.16f, top[2] + 0.05f, 0.04f, 0.04f, 6, BIKE_FRAME);
        tube(&m, x * (gx - 0.25f), gy - 0.02f, gz - 0.02f, x * (gx + 0.2f), gy + 0.01f, gz + 0.01f, 0.055f, 0.055f, 8,
             BIKE_BLACK);
    }
    // Level with the top of the two risers, 0.16 above the upper clamp point. The middle of the
    // bar and its pad are placed from here, while the bar's ends follow the grips.
    const float by = top[1] + 0.16f, bz = top[2] + 0.08f;
    static const float Y_AXIS[3] = {0, 1, 0};
    // Six rings from the left end to the right, symmetrical about x = 0. They must stay in order
    // along the bar, and the count passed below must match. The end rings reach 0.22 beyond the
    // grip position, just past the grip tubes' 0.2.
    loft_ring bar[] = {{{-gx - 0.22f, gy + 0.02f, gz + 0.02f}, 0.04f, 0.04f}, {{-gx + 0.3f, gy - 0.08f, gz - 0.05f}, 0.04f, 0.04f},
                       {{-0.45f, by + 0.05f, bz}, 0.045f, 0.045f},       {{0.45f, by + 0.05f, bz}, 0.045f, 0.045f},
                       {{gx - 0.3f, gy - 0.08f, gz - 0.05f}, 0.04f, 0.04f},  {{gx + 0.22f, gy + 0.02f, gz + 0.02f}, 0.04f, 0.04f}};
    part_loft(&m, bar, 6, Y_AXIS, 6, bike_uv(BIKE_CHROME), 1, 1);
    box(&m, 0, by + 0.14f, bz, 0.2f, 0.05f, 0.05f, BIKE_SECOND);
    // The background's centre is 0.2 ahead of the fork line and its half depth is 0.02, so its
    // face is at 0.22. front_plate_model draws the number at 0.24, clear of that face.
    fork_point(g, 0, 2.3f, 0.2f, c);
    fork_box(&m, g, c, 0.42f, 0.4f, 0.02f, BIKE_PLATE);
    return part_wq_text(&m, BIKE_SHININESS, BIKE_SPECULAR);
}

// Lower legs with their guards and axle lugs, the axle, the caliper and the front fender.
static std::string fork_lower_model(const bike_geometry *g)
{
    part_mesh m;
    place_on(&m, g->row->lower_fork_centre);
    const float *w = g->row->front_wheel_centre;
    const float half_spacing = g->row->fork_tube_spacing * 0.5f;
    float p[3], q[3];
    for (int side = -1; side <= 1; side += 2) {
        float x = (float)side * half_spacing;
        // Starts 0.12 below the axle, so the leg passes through the axle lug added further down.
        fork_point(g, x, -0.12f, 0, p);
        fork_point(g, x, 1.05f, 0, q);
        tube(&m, p[0], p[1], p[2], q[0], q[1], q[2], 0.075f, 0.075f, 8, BIKE_CHROME);
        fork_point(g, x, 0.5f, 0.08f, p);
        fork_box(&m, g, p, 0.07f, 0.42f, 0.03f, BIKE_SECOND);
        box(&m, x, w[1], w[2], 0.07f, 0.13f, 0.1f, BIKE_FRAME);
    }
    tube(&m, -half_spacing - 0.05f, w[1], w[2], half_spacing + 0.05f, w[1], w[2], 0.04f, 0.04f, 6, BIKE_CHROME);
    box(&m, -0.3f, w[1] + 0.38f, w[2] + 0.22f, 0.05f, 0.12f, 0.08f, BIKE_BLACK);
    fork_point(g, 0, 1.02f, 0, p);
    fork_box(&m, g, p, half_spacing, 0.05f, 0.06f, BIKE_SECOND);
    // The fender's arc is centred on the axle, 0.09 feet outside the tyre. Both radii come from
    // the row, so a bigger wheel moves the fender out with it.
    const float r = g->row->front_ring_radius + g->row->front_tyre_radius + 0.09f;
    std::vector<loft_ring> fender;
    for (int k = 0; k < 6; k++) {
        // Measured from straight up, negative being ahead of the wheel. The six rings run from
        // -1.2 to 0.6 radians, about 69 degrees in front to 34 behind, and the first is narrower
        // to taper the tip.
        float angle = -1.2f + 0.36f * (float)k;
        fender.push_back({{0, w[1] + r * std::cos(angle), w[2] + r * std::sin(angle)}, k == 0 ? 0.17f : 0.24f, 0.03f});
    }
    part_loft(&m, fender.data(), (int)fender.size(), X_AXIS, 8, bike_uv(BIKE_PLASTIC), 1, 1);
    float top = w[1] + r;
    // Joins the fender to the brace between the legs. It relies on p still holding the brace's
    // centre, so p must not be reused in between.
    tube(&m, 0, top - 0.02f, w[2] + 0.2f, 0, p[1], p[2], 0.05f, 0.05f, 4, BIKE_SECOND);
    return part_wq_text(&m, BIKE_SHININESS, BIKE_SPECULAR);
}

static std::string swingarm_model(const bike_geometry *g)
{
    part_mesh m;
    place_on(&m, g->row->swingarm_centre);
    const float *p = g->row->swingarm_pivot, *w = g->row->rear_wheel_centre;
    // Half the first frame_box size sets how far from the centre line the arms run at the axle. At
    // the pivot they close in to 0.32.
    const float half = g->row->frame_box[0] * 0.5f;
    for (int side = -1; side <= 1; side += 2) {
        float x = (float)side;
        // The second ring lies 40 percent of the way from pivot to axle. As the rings are blended
        // from the row's own points, the arm stretches to fit any pivot and wheel position.
        loft(&m, {{{x * 0.32f, p[1], p[2] + 0.05f}, 0.06f, 0.12f},
                  {{x * (half - 0.02f), p[1] * 0.6f + w[1] * 0.4f, p[2] * 0.6f + w[2] * 0.4f}, 0.06f, 0.11f},
                  {{x * half, w[1] + 0.03f, w[2] - 0.05f}, 0.05f, 0.08f},
                  {{x * half, w[1], w[2] + 0.2f}, 0.05f, 0.07f}},
             6, BIKE_FRAME);
        box(&m, x * half, w[1], w[2], 0.06f, 0.07f, 0.09f, BIKE_FRAME);
    }
    tube(&m, -0.36f, p[1], p[2], 0.36f, p[1], p[2], 0.07f, 0.07f, 8, BIKE_FRAME);
    box(&m, 0, p[1] - 0.12f, p[2] + 0.4f, 0.34f, 0.08f, 0.1f, BIKE_FRAME);
    box(&m, 0, p[1] - 0.32f, p[2] + 0.4f, 0.06f, 0.12f, 0.1f, BIKE_BLACK);
    box(&m, -half - 0.02f, p[1] + 0.02f, p[2] + 0.45f, 0.03f, 0.04f, 0.45f, BIKE_BLACK);
    box(&m, 0.27f, w[1] - 0.05f, w[2] - 0.36f, 0.04f, 0.1f, 0.07f, BIKE_BLACK);
    tube(&m, -half + 0.02f, w[1], w[2], half - 0.02f, w[1], w[2], 0.04f, 0.04f, 6, BIKE_CHROME);
    return part_wq_text(&m, BIKE_SHININESS, BIKE_SPECULAR);
}

// The number itself: quads a little outside the plate backgrounds, the texture reading
// left to right seen from outside.
static std::string side_plates_model(const bike_geometry *g)
{
    part_mesh m;
    place_on(&m, g->row->frame_centre);
    const float x = 0.46f;
    // Corners go bottom left, bottom right, top right, top left as seen from outside, to match the
    // uv list. On the right side the rear is at the viewer's left, so the list starts at z 5.78;
    // on the left side it starts at the front, at 4.85.
    const float right[4][3] = {{x, 2.72f, 5.78f}, {x, 2.65f, 4.85f}, {x, 3.22f, 4.72f}, {x, 3.24f, 5.88f}};
    const float left[4][3] = {{-x, 2.65f, 4.85f}, {-x, 2.72f, 5.78f}, {-x, 3.24f, 5.88f}, {-x, 3.22f, 4.72f}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    part_quad(&m, right, uv);
    part_quad(&m, left, uv);
    return part_wq_text(&m, BIKE_SHININESS, BIKE_SPECULAR);
}

static std::string front_plate_model(const bike_geometry *g)
{
    part_mesh m;
    place_on(&m, g->row->steering_centre);
    float c[3], p[4][3];
    fork_point(g, 0, 2.3f, 0.24f, c);
    // Seen from the front, positive x is on the viewer's left, so the bottom left corner is 0.36,
    // -0.34. The same order and uv list as on the side plates then keep the number readable.
    const float sx[4] = {0.36f, -0.36f, -0.36f, 0.36f}, sy[4] = {-0.34f, -0.34f, 0.34f, 0.34f};
    for (int k = 0; k < 4; k++)
        for (int j = 0; j < 3; j++)
            p[k][j] = c[j] + (j == 0 ? sx[k] : 0) + g->fork_axis[j] * sy[k];
    // Width goes straight along x and height follows the fork axis, which keeps the quad parallel
    // to its background.
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    part_quad(&m, p, uv);
    return part_wq_text(&m, BIKE_SHININESS, BIKE_SPECULAR);
}

// The steering axis points from the lower fork's centre to the steering centre, so the two must
// differ or its length is zero. Forward is that axis turned a quarter turn in the y-z plane. An
// offset of (0, 1.2, 0.5) has length 1.3, giving an axis of about (0, 0.92, 0.38) and a forward of
// (0, 0.38, -0.92).
static bike_geometry geometry_of(const bike_info *row)
{
    bike_geometry g;
    g.row = row;
    float a[3], l = 0;
    for (int k = 0; k < 3; k++) {
        a[k] = row->steering_centre[k] - row->lower_fork_centre[k];
        l += a[k] * a[k];
    }
    l = std::sqrt(l);
    for (int k = 0; k < 3; k++)
        g.fork_axis[k] = a[k] / l;
    g.fork_forward[0] = 0;
    g.fork_forward[1] = g.fork_axis[2];
    g.fork_forward[2] = -g.fork_axis[1];
    g.two_stroke = row->two_stroke;
    return g;
}

// "@crf250_frame.wq" -> "crf250".
static std::string stem_of(const bike_info *row)
{
    // The +1 skips the leading @. The rest must end in _frame.wq, because nine characters are cut
    // off without checking what they are.
    std::string name = row->files[FILE_FRAME_MODEL] + 1;
    return name.substr(0, name.size() - strlen("_frame.wq"));
}

// Points into the row's own string, one character in, so it needs no freeing and lasts as long as
// that string.
static const char *file_of(const bike_info *row, int file) { return row->files[file] + 1; }

struct stem_scheme {
    const char *stem;
    bike_scheme scheme;
};

static const sprite_colour WHITE = {240, 240, 238, 255}, BLACK = {28, 28, 30, 255}, SILVER = {172, 174, 180, 255};

// Stems must match what stem_of returns, letter for letter. A stem without an entry finds nothing
// in write_paint and gets no paint, so a new model needs a line here.
static const stem_scheme STEM_SCHEMES[] = {
    {"crf250", {{200, 22, 28, 255}, WHITE, BLACK, SILVER, {32, 32, 34, 255}}},
    {"cr125", {{210, 32, 30, 255}, WHITE, {24, 30, 96, 255}, {160, 22, 22, 255}, {150, 24, 22, 255}}},
    {"kx250f", {{62, 172, 42, 255}, WHITE, BLACK, SILVER, BLACK}},
    {"kx125", {{82, 186, 46, 255}, BLACK, WHITE, {60, 140, 40, 255}, BLACK}},
    {"rmz250", {{240, 202, 22, 255}, {32, 62, 170, 255}, BLACK, SILVER, {32, 52, 120, 255}}},
    {"rm125", {{242, 206, 30, 255}, {30, 60, 160, 255}, WHITE, {30, 60, 150, 255}, BLACK}},
    {"yz250f", {{22, 62, 190, 255}, WHITE, {230, 230, 236, 255}, {82, 100, 160, 255}, {22, 30, 60, 255}}},
    {"yz125", {{32, 82, 200, 255}, WHITE, {232, 200, 30, 255}, SILVER, BLACK}},
    {"125sx", {{240, 112, 12, 255}, BLACK, WHITE, {210, 92, 12, 255}, BLACK}},
};

static void add_paint(data_set *set, const std::string &name, const bike_scheme *scheme, unsigned seed)
{
    tool_image image = bike_paint(scheme, seed);
    std::vector<uint8_t> bytes = image_png_bytes(&image);
    data_set_add(set, name, bytes.data(), bytes.size());
}

// The default paint of each stem, and two alternatives: black and white plastic with the
// stem's colour as the graphic.
static void write_paint(data_set *set, const std::string &stem, unsigned seed)
{
    // Uses seed, seed + 1 and seed + 2 for the three pictures, so the caller has to leave at least
    // that much room between stems.
    for (const stem_scheme &s : STEM_SCHEMES) {
        if (stem != s.stem)
            continue;
        add_paint(set, stem + ".png", &s.scheme, seed);
        bike_scheme alt1 = {BLACK, s.scheme.plastic, WHITE, {60, 60, 64, 255}, BLACK};
        add_paint(set, stem + "-alt1.png", &alt1, seed + 1);
        bike_scheme alt2 = {WHITE, s.scheme.plastic, BLACK, SILVER, s.scheme.plastic};
        add_paint(set, stem + "-alt2.png", &alt2, seed + 2);
    }
}

void content_bike_models_write(data_set *set)
{
    unsigned seed = 0x5eed0100;
    // Holds both texture names and frame model names, which works as long as no texture shares a
    // model's name.
    std::set<std::string> done;
    for (int i = 0; bike_info_list[i]; i++) {
        const bike_info *row = bike_info_list[i];
        std::string stem = stem_of(row);
        const char *texture = file_of(row, FILE_BIKE_TEXTURE);
        // Textures are handled before the model check below, because a row can reuse an earlier
        // row's models and still bring its own paint.
        if (done.insert(texture).second) {
            // A texture named exactly after its stem, such as crf250.png for crf250, gets the
            // default paint and both alternatives. Any other name gets a single special edition
            // picture.
            if (stem + ".png" == texture) {
                write_paint(set, stem, seed);
            } else {
                // A special edition: white plastic with the stem's usual colours as its graphic.
                bike_scheme se = {WHITE, {22, 62, 190, 255}, {240, 202, 22, 255}, {50, 50, 60, 255}, BLACK};
                add_paint(set, texture, &se, seed);
            }
            // Advances only for a new texture, so seeds depend on the order of the table: a new
            // texture in the middle shifts the seed of every later one.
            seed += 16;
        }
        // Rows that share a frame model get one set of six models, shaped by the first such row's
        // measurements.
        if (!done.insert(file_of(row, FILE_FRAME_MODEL)).second)
            continue;
        bike_geometry g = geometry_of(row);
        data_set_add_text(set, file_of(row, FILE_FRAME_MODEL), frame_model(&g));
        data_set_add_text(set, file_of(row, FILE_FORK_UPPER_MODEL), fork_upper_model(&g));
        data_set_add_text(set, file_of(row, FILE_FORK_LOWER_MODEL), fork_lower_model(&g));
        data_set_add_text(set, file_of(row, FILE_SWINGARM_MODEL), swingarm_model(&g));
        data_set_add_text(set, file_of(row, FILE_SIDE_PLATES_MODEL), side_plates_model(&g));
        data_set_add_text(set, file_of(row, FILE_FRONT_PLATE_MODEL), front_plate_model(&g));
    }
}
