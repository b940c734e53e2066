// tools/content_wheels.cpp: the front and rear wheel (knobby tyre, rim, spokes, hub, disc)
// in the wheel body's axes (the axle along x, centred on the hub), a coarse "_lod6" level of
// each, and the wheel paint.
#include "bike/bike_info.h"
#include "core/helpers.h"
#include "tools/bike_atlas.h"
#include "tools/content.h"
#include "tools/image_write.h"
#include "tools/noise.h"
#include <array>
#include <cmath>

// Builds the two wheels as text models at two levels of detail and paints their three texture
// sheets, adding them all to the caller's data set. wheel_model collects lathed profiles, boxes
// and lofted spokes in one part_mesh, measured from a wheel_size. Model and paint meet only
// through wheel_region: the mesh asks wheel_uv for a region, and wheel_paint fills that region's
// rectangle from WHEEL_REGION_PIXELS. A new region therefore needs both a mesh user and a fill.
static const float WHEEL_SHININESS = 16.0f, WHEEL_SPECULAR = 0.25f;

struct wheel_size {
    float outer;      // ring radius + tyre radius: where the physics' tyre ends
    float rim;        // rim radius
    float tread;      // half-width of the tread
    float disc_x;     // side of the brake disc (its sign) and its plane
    float disc_outer;
    int sprocket;     // the rear wheel carries the sprocket on the left
};

// Each point is {x, radius}. Their order sets the facing: drawn with x to the right and radius
// upward, the surface faces the left of the direction of travel. Running from -x to +x faces
// outward, the reverse faces the axle, and annulus picks its side the same way.
static void lathe(part_mesh *m, std::initializer_list<std::array<float, 2>> points, int sides, wheel_region region)
{
    std::vector<float> flat;
    for (const auto &p : points)
        flat.insert(flat.end(), {p[0], p[1]});
    part_lathe(m, (const float(*)[2])flat.data(), (int)points.size(), sides, wheel_uv(region));
}

// A flat ring in the plane x from radius r0 to r1, facing +x (facing > 0) or -x.
static void annulus(part_mesh *m, float x, float r0, float r1, int facing, int sides, wheel_region region)
{
    if (facing > 0)
        lathe(m, {{x, r1}, {x, r0}}, sides, region);
    else
        lathe(m, {{x, r0}, {x, r1}}, sides, region);
}

static void tyre(part_mesh *m, const wheel_size *w, int sides, int knobs)
{
    // The carcass is sunk by 0.05 when knobs follow, because the middle ones rise 0.025 + 0.03
    // above it and so end 0.005 past outer. The smooth tyre stops 0.01 short of outer instead, so
    // both levels keep nearly the same radius.
    float base = w->outer - (knobs ? 0.05f : 0.01f), t = w->tread;
    lathe(m, {{-0.14f, w->rim + 0.01f}, {-0.2f, w->rim + 0.08f}, {-t, base - 0.12f}, {-t * 0.75f, base - 0.03f},
              {-t * 0.35f, base}, {t * 0.35f, base}, {t * 0.75f, base - 0.03f}, {t, base - 0.12f},
              {0.2f, w->rim + 0.08f}, {0.14f, w->rim + 0.01f}},
          sides, WHEEL_TYRE);
    if (!knobs)
        return;
    // Staggered knobs: a pair on the shoulders, then one in the middle, round the tread.
    const int around = 26;
    // The count must stay even: pairs and single knobs alternate, and an odd count would put two
    // pairs side by side where the ring closes.
    for (int k = 0; k < around; k++) {
        float a = 2 * PI * (float)k / (float)around, c = std::cos(a), s = std::sin(a);
        // The rows are the axle, the radial direction and the direction round the tyre at angle a,
        // which turns the box with the wheel.
        const float axes[9] = {1, 0, 0, 0, c, s, 0, -s, c};
        const float half[3] = {0.05f, 0.03f, 0.06f};
        int pair = k % 2 == 0;
        for (int j = 0; j < (pair ? 2 : 1); j++) {
            // A shoulder knob is 0.05 to each side of its centre, so it ends 0.02 inside the tread
            // edge: for t = 0.24 the centre is at 0.17 and the end at 0.22.
            float x = pair ? (j ? 1.0f : -1.0f) * (t - 0.07f) : 0.0f;
            float r = (pair ? base - 0.05f : base) + 0.025f;
            const float centre[3] = {x, r * c, r * s};
            part_box_axes(m, centre, axes, half, wheel_uv(WHEEL_TYRE));
        }
    }
}

static void spokes(part_mesh *m, const wheel_size *w)
{
    static const float X_AXIS[3] = {1, 0, 0};
    for (int side = -1; side <= 1; side += 2)
        for (int k = 0; k < 16; k++) {
            // Spokes on one side are 22.5 degrees apart, and the +x side is shifted by half of
            // that, so the two sides interleave.
            float hub = 2 * PI * (float)k / 16.0f + (side > 0 ? PI / 16.0f : 0.0f);
            // Neighbours lean 0.55 rad in opposite directions and cross. The rim end lies 0.01
            // beyond the rim's inner wall at rim - 0.07, and the hub end at 0.15 lies inside the
            // 0.16 barrel, so both ends are hidden.
            float lace = (k % 2 ? 0.55f : -0.55f), rim_angle = hub + lace, r = w->rim - 0.06f;
            loft_ring rings[2] = {
                {{(float)side * 0.11f, 0.15f * std::cos(hub), 0.15f * std::sin(hub)}, 0.012f, 0.012f},
                {{(float)side * 0.05f, r * std::cos(rim_angle), r * std::sin(rim_angle)}, 0.012f, 0.012f},
            };
            part_loft(m, rings, 2, X_AXIS, 3, wheel_uv(WHEEL_SPOKE), 0, 0);
        }
}

// detailed also switches the knobs on. The coarse level keeps tyre, rim and hub with fewer sides,
// and leaves out spokes, disc and sprocket.
static std::string wheel_model(const wheel_size *w, int detailed)
{
    part_mesh m;
    int sides = detailed ? 28 : 12;
    tyre(&m, w, sides, detailed);
    float rim = w->rim;
    // The side walls stand at 0.15 and reach rim + 0.02, just past the tyre's edge at 0.14 and rim
    // + 0.01, so no gap shows between them.
    annulus(&m, 0.15f, rim - 0.07f, rim + 0.02f, 1, sides, WHEEL_RIM);
    annulus(&m, -0.15f, rim - 0.07f, rim + 0.02f, -1, sides, WHEEL_RIM);
    // Runs from +x to -x so that this wall faces the axle.
    lathe(&m, {{0.15f, rim - 0.07f}, {-0.15f, rim - 0.07f}}, sides, WHEEL_RIM);
    lathe(&m, {{-0.2f, 0.05f}, {-0.2f, 0.13f}, {-0.12f, 0.16f}, {0.12f, 0.16f}, {0.2f, 0.13f}, {0.2f, 0.05f}},
          detailed ? 12 : 6, WHEEL_HUB);
    if (detailed) {
        spokes(&m, w);
        // The disc is two one-sided rings 0.02 apart, the second nearer the wheel's middle: for
        // disc_x = 0.2 they lie at 0.2 and 0.18.
        float x = w->disc_x, side = x > 0 ? 1.0f : -1.0f;
        annulus(&m, x, 0.2f, w->disc_outer, x > 0 ? 1 : -1, 20, WHEEL_DISC);
        annulus(&m, x - side * 0.02f, 0.2f, w->disc_outer, x > 0 ? -1 : 1, 20, WHEEL_DISC);
        if (w->sprocket) {
            annulus(&m, -0.21f, 0.15f, 0.42f, -1, 20, WHEEL_DISC);
            annulus(&m, -0.19f, 0.15f, 0.42f, 1, 20, WHEEL_DISC);
        }
    }
    return part_wq_text(&m, WHEEL_SHININESS, WHEEL_SPECULAR);
}

struct wheel_scheme {
    sprite_colour rim, hub;
};

static tool_image wheel_paint(const wheel_scheme *s, unsigned seed)
{
    tool_image image = image_make(WHEEL_ATLAS_SIZE, WHEEL_ATLAS_SIZE, 4);
    auto fill = [&](wheel_region region, sprite_colour c) {
        const int *r = WHEEL_REGION_PIXELS[region];
        sprite_rect(&image, (float)r[0], (float)r[1], (float)r[2], (float)r[3], c);
    };
    fill(WHEEL_TYRE, {34, 32, 30, 255});
    // Tread blocks, a shade lighter, so that the tyre reads as knobby from afar too.
    const int *t = WHEEL_REGION_PIXELS[WHEEL_TYRE];
    // Rows are 8 pixels apart, so y / 8 changes parity each time and shifts every other row by 6,
    // half the block pitch.
    for (int y = t[1] + 2; y < t[3]; y += 8)
        for (int x = t[0] + 18 + (y / 8 % 2) * 6; x < t[2] - 18; x += 12)
            sprite_rect(&image, (float)x, (float)y, (float)x + 5, (float)y + 4, {58, 55, 52, 255});
    fill(WHEEL_RIM, s->rim);
    fill(WHEEL_HUB, s->hub);
    fill(WHEEL_SPOKE, {150, 152, 156, 255});
    fill(WHEEL_DISC, {120, 122, 126, 255});
    const int *d = WHEEL_REGION_PIXELS[WHEEL_DISC];
    for (int y = d[1] + 4; y < d[3]; y += 8)
        for (int x = d[0] + 4; x < d[2]; x += 8)
            sprite_ellipse(&image, (float)x, (float)y, 1.5f, 1.5f, {60, 60, 64, 255});
    // Grain goes on last so that it covers the fills and the details alike.
    sprite_grain(&image, seed, 0.1f);
    return image;
}

void content_wheels_write(data_set *set)
{
    const bike_info *row = bike_info_list[0];
    // Rims of 21 and 19 inches.
    const wheel_size front = {row->front_ring_radius + row->front_tyre_radius, 0.875f, 0.24f, -0.2f, 0.45f, 0};
    // Radii are in feet: 21 inches across is 21 / 12 / 2 = 0.875, and 19 inches gives about 0.79.
    // The disc is on +x here because the sprocket takes the -x side.
    const wheel_size rear = {row->rear_ring_radius + row->rear_tyre_radius, 0.79f, 0.27f, 0.2f, 0.38f, 1};
    struct {
        const char *name;
        const wheel_size *size;
    } wheels[] = {{"front_wheel", &front}, {"rear_wheel", &rear}};
    for (auto &w : wheels) {
        data_set_add_text(set, std::string(w.name) + ".wq", wheel_model(w.size, 1));
        data_set_add_text(set, std::string(w.name) + "_lod6.wq", wheel_model(w.size, 0));
    }
    const struct {
        const char *name;
        wheel_scheme scheme;
    } paints[] = {
        {"wheels.png", {{40, 40, 44, 255}, {180, 182, 188, 255}}},
        {"wheels-alt1.png", {{196, 150, 52, 255}, {40, 40, 44, 255}}},
        {"wheels-alt2.png", {{190, 192, 198, 255}, {30, 80, 200, 255}}},
    };
    // Each sheet takes the next seed, so reordering the paints or inserting one changes the grain
    // of those after it.
    unsigned seed = 0x5eed0200;
    for (auto &p : paints) {
        tool_image image = wheel_paint(&p.scheme, seed++);
        std::vector<uint8_t> bytes = image_png_bytes(&image);
        data_set_add(set, p.name, bytes.data(), bytes.size());
    }
}
