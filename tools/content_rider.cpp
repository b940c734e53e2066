// tools/content_rider.cpp: the rider in riding gear. The body is skinned: it stands in the
// bind pose of the nine bones (arms straight out to the sides, legs straight down, facing
// -z), and every vertex is weighted to the bones that move it. The head is a helmet with
// goggles, drawn on its own at the neck pivot.
#include "bike/bike_info.h"
#include "tools/content.h"
#include "tools/image_write.h"
#include "tools/noise.h"
#include "tools/part_mesh.h"
#include "tools/sprite_paint.h"
#include <algorithm>
#include <cmath>

// Builds the rider's skinned body, number plate and helmet as model text, and paints the gear and
// helmet textures in several colour schemes. Body parts are lofts and boxes added to one mesh;
// straight after each part, a weighing function turns the new vertices' bind-pose positions into
// bone weights, so mesh and weights grow in step. Two atlas tables tie models to textures: the
// same pixel rectangles give the models their texture coordinates and the painters their areas.
// The writer takes the model names from the first bike's row and adds everything to the data set.
static const int BONES = 9;
// These values index a vertex's weights, so their order is the order of the columns in the skinned
// model, and BONES must equal their number.
enum { LEFT_FOREARM, RIGHT_FOREARM, LEFT_UPPER_ARM, RIGHT_UPPER_ARM, LEFT_SHIN, RIGHT_SHIN, LEFT_THIGH,
       RIGHT_THIGH, TORSO };
static const float GEAR_SHININESS = 8.0f, GEAR_SPECULAR = 0.15f;
static const float X_AXIS[3] = {1, 0, 0}, Y_AXIS[3] = {0, 1, 0};

// Rider atlas regions, pixels x0 y0 x1 y1 of 256.
enum gear_region { JERSEY, SLEEVE, GLOVE, COLLAR, PANTS, KNEE, BOOT, SOLE, GEAR_REGIONS };
// Indexed by gear_region, so rows follow the enum's order. Moving a rectangle shifts both the
// model's texture coordinates and the paint, but the painter's offsets inside it are fixed pixels.
static const int GEAR_PIXELS[GEAR_REGIONS][4] = {
    {0, 0, 128, 128}, {128, 0, 256, 64},  {128, 64, 192, 128}, {192, 64, 256, 128},
    {0, 128, 128, 192}, {128, 128, 192, 192}, {0, 192, 128, 256}, {128, 192, 192, 256},
};
// Helmet atlas regions, of 128.
enum helmet_region { SHELL, PEAK, LENS, STRAP, CHIN, INNER, HELMET_REGIONS };
static const int HELMET_PIXELS[HELMET_REGIONS][4] = {
    {0, 0, 64, 64}, {64, 0, 128, 64}, {0, 64, 32, 96}, {32, 64, 64, 96}, {64, 64, 128, 128}, {0, 96, 32, 128},
};

static uv_rect gear_uv(gear_region r)
{
    const int *p = GEAR_PIXELS[r];
    return uv_pixels(p[0], p[1], p[2], p[3], 256);
}

static uv_rect helmet_uv(helmet_region r)
{
    const int *p = HELMET_PIXELS[r];
    return uv_pixels(p[0], p[1], p[2], p[3], 128);
}

// The skinned body: the mesh and its weights, filled part by part.
struct rider_mesh {
    part_mesh part;
    // BONES floats for each vertex, in vertex order. A part added without weighing it would shift
    // the weights of the vertices after it.
    std::vector<float> weights;
};

// Reads the position at p and fills w, which arrives zeroed, so only the bones in use need
// writing. The weights written must add up to 1.
typedef void (*weigh_fn)(const float *p, int side, float *w);

// Weights for the vertices added since `start`; side is -1 for the left limb, 1 for the right.
static void weigh_since(rider_mesh *r, int start, weigh_fn weigh, int side)
{
    for (int i = start; i < part_vertex_count(&r->part); i++) {
        float w[BONES] = {0};
        // A vertex takes 8 floats with its position first, hence the stride.
        weigh(&r->part.mesh.vertices[(size_t)i * 8], side, w);
        r->weights.insert(r->weights.end(), w, w + BONES);
    }
}

static float smooth(float e0, float e1, float x)
{
    // The edges may run downwards, as both differences then change sign: from -0.9 to -1.12, a y
    // of -1.01 gives t 0.5. Equal edges would divide by zero.
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

static void weigh_torso(const float *p, int, float *w)
{
    // The seat of the pants follows the thighs a little, each side by its own.
    float s = 0.8f * smooth(-0.9f, -1.12f, p[1]) * std::min(std::fabs(p[0]) / 0.2f, 1.0f);
    w[TORSO] = 1 - s;
    // On the centre line s is 0, so changing from one thigh to the other at x 0 makes no jump. At
    // y -1.12 and 0.2 or more to the side, the thigh gets 0.8 and the torso 0.2.
    w[p[0] < 0 ? LEFT_THIGH : RIGHT_THIGH] = s;
}

static void weigh_arm(const float *p, int side, float *w)
{
    // Distance from the centre serves both arms. The torso holds up to 0.45, the upper arm alone
    // from 0.7 to 1.38 and the forearm alone from 1.54; halfway through the shoulder, at 0.575,
    // torso and upper arm have 0.5 each.
    float x = std::fabs(p[0]), s = smooth(0.45f, 0.7f, x), k = smooth(1.38f, 1.54f, x);
    w[TORSO] = 1 - s;
    w[side < 0 ? LEFT_UPPER_ARM : RIGHT_UPPER_ARM] = s * (1 - k);
    w[side < 0 ? LEFT_FOREARM : RIGHT_FOREARM] = s * k;
}

// There is no hand bone, so the glove moves rigidly with the forearm.
static void weigh_hand(const float *, int side, float *w) { w[side < 0 ? LEFT_FOREARM : RIGHT_FOREARM] = 1; }

static void weigh_leg(const float *p, int side, float *w)
{
    // The same scheme as the arm, going down: the hip blends from -0.8 to -1.05 and the knee from
    // -2.08 to -2.32. The shares 1 - s, s * (1 - k) and s * k add up to 1 for any s and k.
    float s = smooth(-0.8f, -1.05f, p[1]), k = smooth(-2.08f, -2.32f, p[1]);
    w[TORSO] = 1 - s;
    w[side < 0 ? LEFT_THIGH : RIGHT_THIGH] = s * (1 - k);
    w[side < 0 ? LEFT_SHIN : RIGHT_SHIN] = s * k;
}

static void weigh_foot(const float *, int side, float *w) { w[side < 0 ? LEFT_SHIN : RIGHT_SHIN] = 1; }

static void loft(rider_mesh *r, std::initializer_list<loft_ring> rings, const float *reference, int sides,
                 uv_rect uv, weigh_fn weigh, int side)
{
    // Taken before the part is added, so that weigh_since covers just the new vertices.
    int start = part_vertex_count(&r->part);
    part_loft(&r->part, rings.begin(), (int)rings.size(), reference, sides, uv, 1, 1);
    weigh_since(r, start, weigh, side);
}

static void box(rider_mesh *r, float cx, float cy, float cz, float hx, float hy, float hz, uv_rect uv,
                weigh_fn weigh, int side)
{
    int start = part_vertex_count(&r->part);
    const float c[3] = {cx, cy, cz}, h[3] = {hx, hy, hz};
    part_box(&r->part, c, h, uv);
    weigh_since(r, start, weigh, side);
}

static void torso(rider_mesh *r)
{
    loft(r, {{{0, -1.12f, 0.03f}, 0.38f, 0.26f}, {{0, -0.88f, 0.01f}, 0.44f, 0.3f}, {{0, -0.5f, 0.01f}, 0.4f, 0.27f}},
         X_AXIS, 12, gear_uv(PANTS), weigh_torso, 0);
    // The jersey starts at y -0.56, below the top of the pants at -0.5, so the two overlap and
    // leave no gap at the waist.
    loft(r, {{{0, -0.56f, 0.01f}, 0.4f, 0.27f}, {{0, -0.2f, 0.01f}, 0.42f, 0.28f}, {{0, 0.3f, 0.0f}, 0.5f, 0.32f},
             {{0, 0.7f, 0.01f}, 0.55f, 0.33f}, {{0, 0.97f, 0.02f}, 0.45f, 0.28f}, {{0, 1.1f, 0.03f}, 0.2f, 0.18f}},
         X_AXIS, 12, gear_uv(JERSEY), weigh_torso, 0);
    loft(r, {{{0, 1.06f, 0.03f}, 0.19f, 0.17f}, {{0, 1.2f, 0.03f}, 0.16f, 0.15f}}, X_AXIS, 8, gear_uv(COLLAR),
         weigh_torso, 0);
}

// Without the upper part, only forearms and gloves are built; body_model asks for that in the
// first-person view.
static void arms(rider_mesh *r, int with_upper)
{
    for (int side = -1; side <= 1; side += 2) {
        float s = (float)side;
        if (with_upper)
            loft(r, {{{s * 0.4f, 0.86f, 0.01f}, 0.22f, 0.22f}, {{s * 0.62f, 0.875f, 0.01f}, 0.2f, 0.2f},
                     {{s * 1.456f, 0.875f, 0.01f}, 0.15f, 0.15f}, {{s * 1.62f, 0.875f, 0.01f}, 0.145f, 0.145f}},
                 Y_AXIS, 8, gear_uv(SLEEVE), weigh_arm, side);
        // Starts at 1.5, inside the upper sleeve that runs on to 1.62, so the elbow stays closed
        // when it bends. Its first ring is still weighted about 0.16 to the upper arm.
        loft(r, {{{s * 1.5f, 0.875f, 0.01f}, 0.148f, 0.148f}, {{s * 2.3f, 0.875f, 0.01f}, 0.12f, 0.12f},
                 {{s * 2.45f, 0.875f, 0.01f}, 0.115f, 0.115f}},
             Y_AXIS, 8, gear_uv(SLEEVE), weigh_arm, side);
        // The glove begins at 2.4, before the sleeve ends at 2.45, and is slightly thicker, so its
        // cuff covers the sleeve's end.
        loft(r, {{{s * 2.4f, 0.875f, 0.01f}, 0.125f, 0.125f}, {{s * 2.6f, 0.875f, 0.01f}, 0.135f, 0.13f},
                 {{s * 2.72f, 0.875f, 0.0f}, 0.1f, 0.1f}, {{s * 2.79f, 0.875f, 0.0f}, 0.04f, 0.04f}},
             Y_AXIS, 8, gear_uv(GLOVE), weigh_hand, side);
    }
}

static void legs(rider_mesh *r, int with_thighs)
{
    for (int side = -1; side <= 1; side += 2) {
        float x = 0.269f * (float)side;
        if (with_thighs)
            loft(r, {{{x, -0.72f, 0.01f}, 0.27f, 0.27f}, {{x, -0.95f, 0.01f}, 0.27f, 0.28f},
                     {{x, -1.5f, 0.0f}, 0.23f, 0.24f}, {{x, -2.1f, 0.0f}, 0.2f, 0.2f},
                     {{x, -2.35f, 0.01f}, 0.19f, 0.19f}, {{x, -2.62f, 0.01f}, 0.17f, 0.17f}},
                 X_AXIS, 10, gear_uv(PANTS), weigh_leg, side);
        // The pad reaches across the knee: its top at -1.96 goes wholly with the thigh and its
        // bottom at -2.44 wholly with the shin.
        box(r, x, -2.2f, -0.16f, 0.13f, 0.24f, 0.08f, gear_uv(KNEE), weigh_leg, side);
        // The boot is wider than the trouser leg (0.205 against about 0.17) and starts above its
        // end at -2.62, so the leg appears tucked in.
        loft(r, {{{x, -2.55f, 0.01f}, 0.205f, 0.205f}, {{x, -3.3f, 0.02f}, 0.19f, 0.19f}, {{x, -3.85f, 0.03f}, 0.17f, 0.17f}},
             X_AXIS, 10, gear_uv(BOOT), weigh_foot, side);
        box(r, x, -3.92f, -0.12f, 0.14f, 0.09f, 0.36f, gear_uv(BOOT), weigh_foot, side);
        box(r, x, -4.03f, -0.12f, 0.145f, 0.025f, 0.37f, gear_uv(SOLE), weigh_foot, side);
    }
}

static std::string body_model(int first_person)
{
    rider_mesh r;
    // The first-person body leaves out the torso and upper arms but keeps the legs. Both versions
    // still carry all nine weight columns.
    if (!first_person)
        torso(&r);
    arms(&r, !first_person);
    legs(&r, 1);
    return part_wq_skinned_text(&r.part, BONES, r.weights, GEAR_SHININESS, GEAR_SPECULAR);
}

// The number on the back of the jersey: a strip of quads following the curve of the back.
static std::string plate_model(void)
{
    rider_mesh r;
    const int columns = 4;
    const float y0 = 0.02f, y1 = 0.66f, half = 0.3f;
    for (int c = 0; c < columns; c++) {
        float xa = -half + 2 * half * (float)c / columns, xb = -half + 2 * half * (float)(c + 1) / columns;
        // The jersey's back between the rings at y 0.3 and 0.7 is about this ellipse.
        auto back = [](float x) { return 0.01f + 0.33f * std::sqrt(std::max(0.0f, 1 - x * x / 0.27f)) + 0.015f; };
        // The rider faces -z, so the back is at positive z. The last 0.015 in back() lifts the
        // plate off the cloth: z is 0.355 in the middle and about 0.294 at the edges.
        const float p[4][3] = {{xa, y0, back(xa)}, {xb, y0, back(xb)}, {xb, y1, back(xb)}, {xa, y1, back(xa)}};
        const float uv[4][2] = {{(float)c / columns, 0}, {(float)(c + 1) / columns, 0},
                                {(float)(c + 1) / columns, 1}, {(float)c / columns, 1}};
        int start = part_vertex_count(&r.part);
        part_quad(&r.part, p, uv);
        // The whole plate lies above y -0.9, so weigh_torso gives it to the torso alone.
        weigh_since(&r, start, weigh_torso, 0);
    }
    return part_wq_skinned_text(&r.part, BONES, r.weights, GEAR_SHININESS, GEAR_SPECULAR);
}

// The helmet, its origin at the neck pivot, facing -z.
static std::string head_model(void)
{
    // A plain mesh without weights, since the head moves as one piece.
    part_mesh m;
    const loft_ring shell[] = {{{0, -0.08f, 0.06f}, 0.3f, 0.33f}, {{0, 0.12f, 0.02f}, 0.4f, 0.45f},
                               {{0, 0.42f, 0.0f}, 0.43f, 0.5f},  {{0, 0.68f, 0.02f}, 0.37f, 0.43f},
                               {{0, 0.84f, 0.03f}, 0.22f, 0.27f}, {{0, 0.9f, 0.03f}, 0.05f, 0.06f}};
    part_loft(&m, shell, 6, X_AXIS, 14, helmet_uv(SHELL), 1, 1);
    const loft_ring strap[] = {{{0, 0.34f, 0}, 0.445f, 0.515f}, {{0, 0.46f, 0}, 0.445f, 0.515f}};
    // The strap's radii, 0.445 and 0.515, are just larger than the shell's widest, 0.43 and 0.5,
    // so it is not buried in the shell.
    part_loft(&m, strap, 2, X_AXIS, 14, helmet_uv(STRAP), 0, 0);
    auto box = [&](float cx, float cy, float cz, float hx, float hy, float hz, helmet_region region) {
        const float c[3] = {cx, cy, cz}, h[3] = {hx, hy, hz};
        part_box(&m, c, h, helmet_uv(region));
    };
    box(0, 0.4f, -0.5f, 0.3f, 0.09f, 0.05f, LENS);
    box(0, 0.1f, -0.47f, 0.19f, 0.13f, 0.12f, CHIN);
    box(0, 0.24f, -0.44f, 0.17f, 0.06f, 0.04f, INNER);
    // The peak, tipped down at the front.
    const float tip = 0.25f, c = std::cos(tip), s = std::sin(tip);
    const float axes[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    const float centre[3] = {0, 0.76f, -0.52f}, half[3] = {0.3f, 0.02f, 0.24f};
    part_box_axes(&m, centre, axes, half, helmet_uv(PEAK));
    return part_wq_text(&m, 32.0f, 0.6f);
}

// Trim also colours the collar and knee pads. Boots and soles have fixed colours in gear_paint,
// the same for each scheme.
struct gear_scheme {
    sprite_colour jersey, trim, pants, gloves;
};
// The peak colour paints the chin piece too; lens, strap and inner part are fixed in helmet_paint.
struct helmet_scheme {
    sprite_colour shell, stripe, peak;
};

// r is a row of an atlas table: left, top, right, bottom in pixels.
static void fill(tool_image *image, const int *r, sprite_colour c)
{
    sprite_rect(image, (float)r[0], (float)r[1], (float)r[2], (float)r[3], c);
}

static tool_image gear_paint(const gear_scheme *s, unsigned seed)
{
    tool_image image = image_make(256, 256, 4);
    const int *j = GEAR_PIXELS[JERSEY];
    fill(&image, j, s->jersey);
    // Shoulder yoke at the top, side panels under the arms (u 0 and 0.5), a chest band.
    sprite_rect(&image, (float)j[0], (float)j[1], (float)j[2] - 1, (float)j[1] + 18, s->trim);
    // Centres fall at x 0, 64 and 128. The last panel runs to 136, over the sleeve and glove
    // areas, so those must be filled after the jersey. The first and last halves meet at the
    // loft's seam as one panel.
    for (int k = 0; k < 3; k++)
        sprite_rect(&image, (float)j[0] + 64.0f * (float)k - 8, (float)j[1], (float)j[0] + 64.0f * (float)k + 8,
                    (float)j[3] - 1, s->trim);
    sprite_rect(&image, (float)j[0], (float)j[1] + 52, (float)j[2] - 1, (float)j[1] + 60, s->trim);
    const int *sl = GEAR_PIXELS[SLEEVE];
    fill(&image, sl, s->jersey);
    sprite_rect(&image, (float)sl[0], (float)sl[1] + 40, (float)sl[2] - 1, (float)sl[1] + 50, s->trim);
    fill(&image, GEAR_PIXELS[GLOVE], s->gloves);
    fill(&image, GEAR_PIXELS[COLLAR], s->trim);
    const int *p = GEAR_PIXELS[PANTS];
    fill(&image, p, s->pants);
    // The last stripe runs 6 pixels into the knee area, which the knee fill below then covers.
    for (int k = 0; k < 3; k++)
        sprite_rect(&image, (float)p[0] + 64.0f * (float)k - 6, (float)p[1], (float)p[0] + 64.0f * (float)k + 6,
                    (float)p[3] - 1, s->trim);
    fill(&image, GEAR_PIXELS[KNEE], s->trim);
    const int *b = GEAR_PIXELS[BOOT];
    fill(&image, b, {236, 236, 232, 255});
    // Three dark straps across the boot, at rows 202, 220 and 238; the next step, 256, is past the
    // area.
    for (int y = b[1] + 10; y < b[3]; y += 18)
        sprite_rect(&image, (float)b[0], (float)y, (float)b[2] - 1, (float)y + 4, {40, 40, 44, 255});
    fill(&image, GEAR_PIXELS[SOLE], {30, 30, 30, 255});
    // Grain goes on last, so that fills and trim all receive it.
    sprite_grain(&image, seed, 0.1f);
    return image;
}

static tool_image helmet_paint(const helmet_scheme *s, unsigned seed)
{
    tool_image image = image_make(128, 128, 4);
    const int *sh = HELMET_PIXELS[SHELL];
    fill(&image, sh, s->shell);
    // Stripes over the top from front to back (u 0.25 and 0.75), and a band round the rim.
    for (int k = 0; k < 2; k++) {
        // Gives 16 and 48, so the stripes cover columns 11 to 21 and 43 to 53 of the 64.
        float u = (float)sh[0] + 16.0f + 32.0f * (float)k;
        sprite_rect(&image, u - 5, (float)sh[1], u + 5, (float)sh[3] - 1, s->stripe);
    }
    sprite_rect(&image, (float)sh[0], (float)sh[3] - 12, (float)sh[2] - 1, (float)sh[3] - 1, s->stripe);
    fill(&image, HELMET_PIXELS[PEAK], s->peak);
    fill(&image, HELMET_PIXELS[LENS], {230, 120, 30, 255});
    fill(&image, HELMET_PIXELS[STRAP], {30, 30, 34, 255});
    fill(&image, HELMET_PIXELS[CHIN], s->peak);
    fill(&image, HELMET_PIXELS[INNER], {18, 18, 20, 255});
    sprite_grain(&image, seed, 0.06f);
    return image;
}

static void add_image(data_set *set, const char *name, const tool_image *image)
{
    std::vector<uint8_t> bytes = image_png_bytes(image);
    data_set_add(set, name, bytes.data(), bytes.size());
}

void content_rider_write(data_set *set)
{
    // Only the first bike's row is read for the model names; the + 1 on each skips the first
    // character of the stored name.
    const bike_info *row = bike_info_list[0];
    data_set_add_text(set, row->files[FILE_RIDER_MODEL] + 1, body_model(0));
    data_set_add_text(set, row->files[FILE_RIDER_FP_MODEL] + 1, body_model(1));
    data_set_add_text(set, row->files[FILE_RIDER_PLATE_MODEL] + 1, plate_model());
    data_set_add_text(set, row->files[FILE_HEAD_MODEL] + 1, head_model());
    const sprite_colour black = {30, 30, 32, 255}, white = {238, 238, 236, 255};
    const struct {
        const char *name;
        gear_scheme scheme;
    } gear[] = {
        {"rider_body.png", {{196, 30, 30, 255}, black, {40, 40, 44, 255}, {196, 30, 30, 255}}},
        {"rider_body-alt1.png", {{30, 80, 200, 255}, white, white, {30, 80, 200, 255}}},
        {"rider_body-alt2.png", {{60, 160, 50, 255}, black, {50, 60, 50, 255}, black}},
        {"rider_body-alt3.png", {{240, 122, 20, 255}, {90, 90, 96, 255}, {90, 90, 96, 255}, {240, 122, 20, 255}}},
    };
    const struct {
        const char *name;
        helmet_scheme scheme;
    } helmets[] = {
        {"rider_head.png", {white, {196, 30, 30, 255}, {196, 30, 30, 255}}},
        {"rider_head-alt1.png", {black, {240, 200, 20, 255}, black}},
        {"rider_head-alt2.png", {{30, 80, 200, 255}, white, white}},
        {"rider_head-alt3.png", {{240, 122, 20, 255}, black, black}},
    };
    // Counts up by one for each texture, so each has its own grain and a rerun repeats it. Gear
    // uses the first four seeds and helmets the next four, so adding a gear scheme changes the
    // helmets' grain.
    unsigned seed = 0x5eed0300;
    for (auto &g : gear) {
        tool_image image = gear_paint(&g.scheme, seed++);
        add_image(set, g.name, &image);
    }
    for (auto &h : helmets) {
        tool_image image = helmet_paint(&h.scheme, seed++);
        add_image(set, h.name, &image);
    }
}
