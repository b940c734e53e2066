// tools/content_sky.cpp: the sky box ("@sky-n.ppm" ... "@sky-u.ppm") with its sun, the
// reflection map, and the sun's lens flare pictures.
#include "tools/content.h"
#include "tools/image_write.h"
#include "tools/noise.h"
#include "tools/png_rgba.h"
#include <algorithm>
#include <cmath>

static const int SKY_SIZE = 256;
const float SKY_SUN[3] = {0.6f, 0.42f, 0.45f};
// The disc is white: the game shows a flare only over a pixel brighter than 223 in all three.
static const float SUN_DISC_COS = 0.99905f;  // 2.5 degrees
static const float SUN_HALO_COS = 0.99027f;  // 8 degrees

// 0 outside the halo, rising to 1 at the disc's edge.
static float sun_amount(float x, float y, float z)
{
    float l = std::sqrt(SKY_SUN[0] * SKY_SUN[0] + SKY_SUN[1] * SKY_SUN[1] + SKY_SUN[2] * SKY_SUN[2]);
    float c = (x * SKY_SUN[0] + y * SKY_SUN[1] + z * SKY_SUN[2]) / l;
    if (c >= SUN_DISC_COS)
        return 1;
    float t = std::clamp((c - SUN_HALO_COS) / (SUN_DISC_COS - SUN_HALO_COS), 0.0f, 1.0f);
    return 0.6f * t * t;
}

// Colour of the sky seen along a direction (y up); a function of the direction only, so
// the faces meet without seams.
static void sky_colour(float x, float y, float z, uint8_t out[3])
{
    float l = std::sqrt(x * x + y * y + z * z);
    x /= l, y /= l, z /= l;
    float elevation = std::asin(std::clamp(y, -1.0f, 1.0f));
    float azimuth = std::atan2(x, -z);
    const float zenith[3] = {58, 110, 190}, horizon[3] = {176, 200, 226}, hills[3] = {70, 92, 60};
    float t = std::clamp(elevation / 1.2f, 0.0f, 1.0f);
    t = std::sqrt(t);
    float c[3];
    for (int k = 0; k < 3; k++)
        c[k] = horizon[k] + (zenith[k] - horizon[k]) * t;
    // Soft clouds on a plane above the viewer.
    if (y > 0.02f) {
        float px = x / y * 3, pz = z / y * 3;
        float cloud = noise_fbm(77, px, pz, 5);
        float amount = noise_smoothstep(0.52f, 0.75f, cloud) * noise_smoothstep(0.02f, 0.25f, y);
        for (int k = 0; k < 3; k++)
            c[k] += (245 - c[k]) * amount * 0.85f;
    }
    // Distant wooded hills, then grass, below the horizon.
    // Sampled on a circle, so the ridge line closes on itself behind the viewer.
    float ridge = 0.02f + 0.09f * noise_fbm(91, 10 + 2.5f * std::cos(azimuth), 10 + 2.5f * std::sin(azimuth), 4);
    ridge += 0.012f * noise_fbm(92, 40 + 30 * std::cos(azimuth), 40 + 30 * std::sin(azimuth), 2);  // tree tops
    if (elevation < ridge) {
        float depth = std::clamp((ridge - elevation) * 8, 0.0f, 1.0f);
        for (int k = 0; k < 3; k++)
            c[k] = hills[k] * (1 - 0.3f * depth) + horizon[k] * 0.25f * (1 - depth);
    }
    float sun = elevation > ridge ? sun_amount(x, y, z) : 0.0f;
    for (int k = 0; k < 3; k++)
        c[k] += (255 - c[k]) * sun;
    for (int k = 0; k < 3; k++)
        out[k] = (uint8_t)std::clamp((int)std::lround(c[k]), 0, 255);
}

// Flare pictures: white, their shape in the alpha channel (drawn additively).
static std::vector<uint8_t> flare_png(int kind)
{
    const int SIZE = 64;
    tool_image image = image_make(SIZE, SIZE, 4);
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
            float dx = (x + 0.5f) / SIZE * 2 - 1, dy = (y + 0.5f) / SIZE * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy), a;
            if (kind == 0)
                a = std::pow(std::clamp(1 - r, 0.0f, 1.0f), 2.5f);  // glow
            else if (kind == 1)
                a = noise_smoothstep(1.0f, 0.85f, r) * 0.7f;  // disc with a soft rim
            else
                a = std::clamp(1 - std::fabs(r - 0.8f) / 0.12f, 0.0f, 1.0f);  // ring
            uint8_t *p = image_pixel(&image, x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = (uint8_t)std::lround(a * 255);
        }
    return png_rgba_bytes(&image);
}

std::string content_sky_sun_flares(void)
{
    // Offsets (a, b) along the line through the screen centre: b 1 is the sun, -1 its mirror.
    static const struct {
        float b, colour[3], size;
        const char *texture;
    } ELEMENTS[] = {
        {1.0f, {0.9f, 0.85f, 0.7f}, 0.3f, "@flare-glow.png"},
        {0.55f, {0.25f, 0.2f, 0.1f}, 0.05f, "@flare-disc.png"},
        {0.25f, {0.12f, 0.2f, 0.12f}, 0.03f, "@flare-ring.png"},
        {-0.2f, {0.1f, 0.15f, 0.25f}, 0.07f, "@flare-disc.png"},
        {-0.55f, {0.2f, 0.15f, 0.1f}, 0.11f, "@flare-ring.png"},
        {-1.0f, {0.15f, 0.12f, 0.2f}, 0.16f, "@flare-disc.png"},
    };
    std::string text;
    for (const auto &e : ELEMENTS)
        text += data_format("flare_element [ 0 %g ] [ %g %g %g ] %g %s\n", e.b, e.colour[0], e.colour[1],
                            e.colour[2], e.size, e.texture);
    return text + data_format("flare_vector [ %g %g %g ]\n", SKY_SUN[0], SKY_SUN[1], SKY_SUN[2]);
}

// The game draws a face from texture coordinates 1/128 to 127/128 (so that the edges do not
// bleed): a texel's place across its face is its coordinate within that span, and the
// pictures meet where the faces do.
static float sky_inset(int texel)
{
    const float lo = 1.0f / 128, hi = 127.0f / 128;
    return ((texel + 0.5f) / SKY_SIZE - lo) / (hi - lo);
}

void content_sky_write(data_set *set)
{
    // Looking at each face from inside: its centre direction, right and up vectors.
    static const struct {
        const char *name;
        float centre[3], right[3], up[3];
    } FACES[] = {
        {"sky-n.ppm", {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        {"sky-e.ppm", {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"sky-s.ppm", {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {"sky-w.ppm", {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"sky-u.ppm", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  // its bottom edge meets the north face
    };
    for (const auto &f : FACES) {
        tool_image image = image_make(SKY_SIZE, SKY_SIZE, 3);
        for (int y = 0; y < SKY_SIZE; y++)
            for (int x = 0; x < SKY_SIZE; x++) {
                float s = sky_inset(x) * 2 - 1, t = 1 - sky_inset(y) * 2;
                float d[3];
                for (int k = 0; k < 3; k++)
                    d[k] = f.centre[k] + s * f.right[k] + t * f.up[k];
                sky_colour(d[0], d[1], d[2], image_pixel(&image, x, y));
            }
        std::vector<uint8_t> bytes = image_ppm_bytes(&image);
        data_set_add(set, f.name, bytes.data(), bytes.size(), 1);
    }
    // Reflection map: the sky as seen in a mirror ball, centre looking up.
    const int ENV = 128;
    tool_image env = image_make(ENV, ENV, 3);
    for (int y = 0; y < ENV; y++)
        for (int x = 0; x < ENV; x++) {
            float s = (x + 0.5f) / ENV * 2 - 1, t = 1 - (y + 0.5f) / ENV * 2;
            float r2 = std::min(1.0f, s * s + t * t);
            float up = 1 - 2 * r2;  // mirror ball: centre straight up, rim below the horizon
            float across = std::sqrt(std::max(0.0f, 1 - up * up));
            float r = std::sqrt(r2);
            float dx = r > 0 ? s / r * across : 0, dz = r > 0 ? -t / r * across : 0;
            sky_colour(dx, up, dz, image_pixel(&env, x, y));
        }
    std::vector<uint8_t> bytes = image_ppm_bytes(&env);
    data_set_add(set, "sky-env.ppm", bytes.data(), bytes.size(), 1);
    const char *const FLARES[] = {"flare-glow.png", "flare-disc.png", "flare-ring.png"};
    for (int kind = 0; kind < 3; kind++) {
        bytes = flare_png(kind);
        data_set_add(set, FLARES[kind], bytes.data(), bytes.size());
    }
}
