// tests/frontend/sky_box_test.cpp: the generated sky pictures meet without seams where the
// scene's sky box puts their edges together.
#include "frontend/scene.h"
#include "core/stream.h"
#include "gfx/image.h"
#include "tests/test_env.h"
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

struct sky_picture {
    unsigned char *pixels;
    int width, height;
};

// The texel the drawing shows at a point of the face, by the face's corners and coordinates.
static const unsigned char *texel_at(const sky_picture &p, int face, const float point[3])
{
    const float(*c)[3] = sky_face_corners[face];
    float s = 0, t = 0, across = 0, up = 0;
    for (int k = 0; k < 3; k++) {
        float a = c[1][k] - c[0][k], b = c[3][k] - c[0][k], d = point[k] - c[0][k];
        s += d * a;
        t += d * b;
        across += a * a;
        up += b * b;
    }
    s /= across;
    t /= up;
    float u = sky_face_uv[0][0] + s * (sky_face_uv[1][0] - sky_face_uv[0][0]);
    float v = sky_face_uv[0][1] + t * (sky_face_uv[3][1] - sky_face_uv[0][1]);
    int x = (int)fminf(fmaxf(u * (float)p.width, 0), (float)p.width - 1);
    int y = (int)fminf(fmaxf(v * (float)p.height, 0), (float)p.height - 1);
    return p.pixels + ((size_t)y * p.width + x) * 3;
}

static int on_face(int face, const float point[3])
{
    // A face is the plane its corners share.
    for (int k = 0; k < 3; k++) {
        float v = sky_face_corners[face][0][k];
        int flat = 1;
        for (int i = 1; i < 4; i++)
            flat &= sky_face_corners[face][i][k] == v;
        if (flat)
            return fabsf(point[k] - v) < 1e-5f;
    }
    return 0;
}

TEST(sky_box, adjacent_faces_show_the_same_sky_along_their_shared_edges)
{
    test_use_game_data();
    static const char *const NAMES[5] = {"@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm", "@sky-u.ppm"};
    sky_picture pictures[5];
    for (int i = 0; i < 5; i++) {
        stream *s = stream_open(NAMES[i], "rb");
        ASSERT_NE(s, nullptr) << NAMES[i];
        ASSERT_EQ(image_read_rgb(s, &pictures[i].pixels, &pictures[i].width, &pictures[i].height), 1);
        stream_close(s);
    }
    int edges = 0;
    for (int a = 0; a < 5; a++)
        for (int e = 0; e < 4; e++) {
            const float *p0 = sky_face_corners[a][e], *p1 = sky_face_corners[a][(e + 1) % 4];
            for (int b = a + 1; b < 5; b++) {
                if (!on_face(b, p0) || !on_face(b, p1))
                    continue;
                edges++;
                double sum = 0;
                int worst = 0;
                const int SAMPLES = 64;
                for (int i = 0; i < SAMPLES; i++) {
                    float f = (i + 0.5f) / SAMPLES, point[3];
                    for (int k = 0; k < 3; k++)
                        point[k] = p0[k] + (p1[k] - p0[k]) * f;
                    const unsigned char *x = texel_at(pictures[a], a, point), *y = texel_at(pictures[b], b, point);
                    for (int k = 0; k < 3; k++) {
                        int d = abs(x[k] - y[k]);
                        sum += d;
                        worst = d > worst ? d : worst;
                    }
                }
                // The drawing insets its coordinates by two texels, so the sides differ a little.
                EXPECT_LT(sum / (SAMPLES * 3), 8.0) << "faces " << a << " and " << b;
                EXPECT_LT(worst, 100) << "faces " << a << " and " << b;
            }
        }
    EXPECT_EQ(edges, 8);  // four around the horizon, four around the top
    for (auto &p : pictures)
        free(p.pixels);
}
