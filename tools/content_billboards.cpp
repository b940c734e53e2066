// tools/content_billboards.cpp: camera-facing pictures: trees and spectators
// ("billboards/..."), and the flaggers' poses ("flaggers/...").
#include "tools/content.h"
#include "tools/noise.h"
#include "tools/sprite_paint.h"
#include <cmath>
#include <string>

// Paints the trees, spectators and flaggers as four-channel pictures, encodes them and stores them
// under the names the data set uses. Each picture is built from simple shapes laid over one
// another in pixel coordinates with y running down, so later shapes cover earlier ones and the
// drawing order matters. All the people come from one routine that takes clothes, hand positions
// and stride; boards, flags and the camera are drawn on top afterwards.
static void add_w7(data_set *set, const std::string &name, const tool_image *image)
{
    std::vector<uint8_t> bytes = image_w7_bytes(image);
    data_set_add(set, name, bytes.data(), bytes.size());
}

static void pine(data_set *set)
{
    tool_image image = image_make(128, 256, 4);
    sprite_rect(&image, 58, 200, 70, 256, {80, 56, 36, 255});
    for (int tier = 0; tier < 7; tier++) {
        // Tiers widen downwards, from half width 14 at y 30 to 59 at y 186. Each is drawn over the
        // one above it, and the lowest covers the top of the trunk.
        float y = 30 + tier * 26.0f, half = 14 + tier * 7.5f;
        for (int k = 0; k < 14; k++) {
            float t = k / 13.0f;
            // Fourteen blobs span the tier, the outer ones hanging 8 pixels lower than its middle.
            // In the widest tier their centres run from about x 11 to 117, which with a radius of
            // 7 still fits the 128 pixel width.
            sprite_ellipse(&image, 64 + (t - 0.5f) * 2 * half * 0.9f, y + 6 + std::fabs(t - 0.5f) * 16, 7, 9,
                           {(uint8_t)(26 + tier * 3), (uint8_t)(70 + (k % 3) * 8), 34, 255});
        }
    }
    sprite_ellipse(&image, 64, 18, 6, 16, {34, 84, 40, 255});
    sprite_grain(&image, 41, 0.35f);
    add_w7(set, "billboards/pine.w7", &image);
}

static void oak(data_set *set)
{
    tool_image image = image_make(256, 256, 4);
    sprite_capsule(&image, 128, 250, 126, 150, 11, {88, 64, 44, 255});
    sprite_capsule(&image, 126, 170, 92, 120, 6, {88, 64, 44, 255});
    sprite_capsule(&image, 128, 165, 168, 118, 6, {88, 64, 44, 255});
    for (int k = 0; k < 60; k++) {
        // The square root spreads the leaves evenly over the disc; a plain random radius would
        // crowd them in the middle. The third argument gives each leaf separate numbers for angle,
        // radius and shade.
        float a = noise_unit(42, k, 0) * 6.2832f, r = std::sqrt(noise_unit(42, k, 1)) * 80;
        float x = 128 + std::cos(a) * r * 1.15f, y = 100 + std::sin(a) * r * 0.8f;
        uint8_t g = (uint8_t)(80 + 50 * noise_unit(42, k, 2));
        sprite_ellipse(&image, x, y, 22, 18, {(uint8_t)(g / 2), g, 36, 255});
    }
    sprite_grain(&image, 43, 0.35f);
    add_w7(set, "billboards/oak.w7", &image);
}

// A standing person on a 64 x 128 picture; arms end at the given hand points.
struct person {
    sprite_colour shirt, trousers, skin;
    float hand_left[2], hand_right[2];
    float stride;  // feet apart while walking
};

// Paints legs and shoes first, then torso, arms, hands, head and hair, so hands lie over sleeves
// and hair over the head. Stride moves the feet apart but not the hips: 5 puts the ankles at x 25
// and 39.
static void person_paint(tool_image *image, const person *p)
{
    sprite_colour shoes = {30, 30, 30, 255};
    sprite_capsule(image, 28, 66, 30 - p->stride, 118, 5, p->trousers);
    sprite_capsule(image, 36, 66, 34 + p->stride, 118, 5, p->trousers);
    sprite_ellipse(image, 29 - p->stride, 121, 6, 3.5f, shoes);
    sprite_ellipse(image, 35 + p->stride, 121, 6, 3.5f, shoes);
    sprite_capsule(image, 32, 34, 32, 62, 10, p->shirt);
    sprite_capsule(image, 23, 33, p->hand_left[0], p->hand_left[1], 3.5f, p->shirt);
    sprite_capsule(image, 41, 33, p->hand_right[0], p->hand_right[1], 3.5f, p->shirt);
    sprite_ellipse(image, p->hand_left[0], p->hand_left[1], 3.5f, 3.5f, p->skin);
    sprite_ellipse(image, p->hand_right[0], p->hand_right[1], 3.5f, 3.5f, p->skin);
    sprite_ellipse(image, 32, 16, 7.5f, 8.5f, p->skin);
    sprite_ellipse(image, 32, 10, 8, 4.5f, {60, 40, 30, 255});
}

static const sprite_colour SKIN = {222, 180, 150, 255}, JEANS = {50, 70, 110, 255};

static void spectators(data_set *set)
{
    const sprite_colour shirts[4] = {{200, 40, 40, 255}, {40, 120, 200, 255}, {240, 200, 40, 255}, {60, 160, 70, 255}};
    for (int i = 0; i < 4; i++) {
        tool_image image = image_make(64, 128, 4);
        person p = {shirts[i], i == 2 ? sprite_colour{40, 40, 40, 255} : JEANS, SKIN, {20, 60}, {44, 60}, 0};
        // Smaller y is higher, so 12 lifts the hands above the middle of the head at 16, from
        // their resting 60.
        if (i == 1)  // cheering
            p.hand_left[0] = 14, p.hand_left[1] = 12, p.hand_right[0] = 50, p.hand_right[1] = 12;
        if (i == 3)  // filming
            p.hand_left[0] = 27, p.hand_left[1] = 24, p.hand_right[0] = 37, p.hand_right[1] = 24;
        person_paint(&image, &p);
        // Checked again after painting the person, because the camera has to cover the hands and
        // face.
        if (i == 3)
            sprite_rect(&image, 26, 18, 38, 26, {20, 20, 20, 255});
        add_w7(set, "billboards/fan-" + std::to_string(i + 1) + ".w7", &image);
    }
}

static const sprite_colour OFFICIAL = {235, 235, 230, 255}, BLACK = {25, 25, 25, 255};

static tool_image flagger(float lx, float ly, float rx, float ry, float stride)
{
    tool_image image = image_make(64, 128, 4);
    person p = {OFFICIAL, BLACK, SKIN, {lx, ly}, {rx, ry}, stride};
    person_paint(&image, &p);
    return image;
}

// Draws the pole, then a cloth of four by four cells with its top at y. A negative w hangs the
// cloth to the left of the pole. Kind 0 is white, 1 is yellow, and other values give a chequered
// flag.
static void flag(tool_image *image, float x, float y, float w, float h, int kind)
{
    sprite_capsule(image, x, y, x, y + h + 8, 1.2f, {90, 70, 50, 255});
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) {
            sprite_colour c = kind == 0 ? sprite_colour{250, 250, 250, 255}
                            : kind == 1 ? sprite_colour{250, 220, 20, 255}
                            : ((i + j) & 1) ? BLACK : sprite_colour{250, 250, 250, 255};
            // The left edge of the cell for either sign of w. With x 22 and w -14, cell 0 runs
            // from 18.5 to 22 and cell 3 from 8 to 11.5.
            float fx = x + (w > 0 ? i * w / 4 : (i + 1) * w / 4);
            sprite_rect(image, std::fmin(fx, fx + std::fabs(w) / 4), y + j * h / 4, std::fmax(fx, fx + std::fabs(w) / 4),
                        y + (j + 1) * h / 4, c);
        }
}

static void flaggers(data_set *set)
{
    // Start: the board held up, turned sideways, lowered; walking off; standing aside.
    const sprite_colour board = {240, 240, 240, 255}, red = {210, 30, 30, 255};
    tool_image s1 = flagger(24, 8, 40, 8, 0);
    sprite_rect(&s1, 16, 0, 48, 10, board);
    sprite_rect(&s1, 22, 2, 42, 8, red);
    tool_image s2 = flagger(24, 8, 40, 8, 0);
    // The same pose as before with the board only 4 pixels wide, so it looks edge-on.
    sprite_rect(&s2, 30, 0, 34, 12, board);
    tool_image s3 = flagger(26, 62, 38, 62, 0);
    sprite_rect(&s3, 18, 58, 46, 68, board);
    tool_image s4 = flagger(18, 56, 46, 54, 5);
    sprite_rect(&s4, 40, 40, 44, 64, board);
    tool_image s5 = flagger(21, 62, 43, 62, 0);
    // The position in this list sets the number in the file name, counting from 1.
    tool_image *starts[5] = {&s1, &s2, &s3, &s4, &s5};
    for (int i = 0; i < 5; i++)
        add_w7(set, "flaggers/start-" + std::to_string(i + 1) + ".w7", starts[i]);
    // Finish: waiting, crossed flags at half way, white flag for the last lap, chequered.
    tool_image f1 = flagger(21, 62, 43, 62, 0);
    tool_image f2 = flagger(22, 40, 42, 40, 0);
    // Opposite signs of w mirror the two cloths, which cover x 8 to 22 and 42 to 56.
    flag(&f2, 22, 14, -14, 10, 1);
    flag(&f2, 42, 14, 14, 10, 1);
    tool_image f3 = flagger(21, 62, 44, 10, 0);
    // The pole starts at the top edge and runs down past the raised hand at y 10. The cloth ends
    // at x 62, just inside the 64 pixel picture.
    flag(&f3, 44, 0, 18, 14, 0);
    tool_image f4 = flagger(21, 62, 44, 10, 0);
    flag(&f4, 44, 0, 18, 14, 2);
    tool_image *finishes[4] = {&f1, &f2, &f3, &f4};
    for (int i = 0; i < 4; i++)
        add_w7(set, "flaggers/finish-" + std::to_string(i + 1) + ".w7", finishes[i]);
    // Course marshal: flag furled at the side, or the yellow flag raised.
    tool_image calm = flagger(21, 62, 43, 62, 0);
    sprite_capsule(&calm, 45, 48, 47, 80, 2, {250, 220, 20, 255});
    tool_image warn = flagger(21, 62, 44, 10, 0);
    flag(&warn, 44, 0, 18, 14, 1);
    add_w7(set, "flaggers/marshal-calm.w7", &calm);
    add_w7(set, "flaggers/marshal-warn.w7", &warn);
}

void content_billboards_write(data_set *set)
{
    pine(set);
    oak(set);
    spectators(set);
    flaggers(set);
}
