// tests/frontend/sky_box_test.cpp: the generated sky pictures meet without seams where the
// scene's sky box puts their edges together.
#include "frontend/scene.h"
#include "frontend/settings.h"
#include "gfx/view_state.h"
#include "terrain/lighting.h"
#include "tests/gfx/gl_fixture.h"
#include "track/track.h"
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

// Calls edge(a, b, p0, p1) for every edge that faces a and b share, from corner p0 to p1;
// returns the number of edges.
template <class F> static int for_each_shared_edge(F edge)
{
    int edges = 0;
    for (int a = 0; a < 5; a++)
        for (int e = 0; e < 4; e++) {
            const float *p0 = sky_face_corners[a][e], *p1 = sky_face_corners[a][(e + 1) % 4];
            for (int b = a + 1; b < 5; b++)
                if (on_face(b, p0) && on_face(b, p1)) {
                    edges++;
                    edge(a, b, p0, p1);
                }
        }
    return edges;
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
    int edges = for_each_shared_edge([&](int a, int b, const float *p0, const float *p1) {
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
        // The pictures are made for the drawing's inset coordinates: the two sides of an
        // edge show the same directions, and differ only in their texels' rounding.
        EXPECT_LT(sum / (SAMPLES * 3), 2.0) << "faces " << a << " and " << b;
        EXPECT_LT(worst, 40) << "faces " << a << " and " << b;
    });
    EXPECT_EQ(edges, 8);  // four around the horizon, four around the top
    for (auto &p : pictures)
        free(p.pixels);
}

// The drawn sky, looked at along each edge where two faces meet, through a narrow view that
// puts the edge down the middle of the picture: the step across the edge is no larger than
// the sky's own change between neighbouring pixels beside it.
TEST(sky_box, adjacent_faces_meet_without_a_step_as_drawn)
{
    GL_TEST_WINDOW();
    test_use_game_data();
    lighting_read("@rabbithill/lighting");
    current_track = nullptr;
    screen_width = screen_height = GL_TEST_SIZE;
    cfg_fov.value = 16;
    int edges = for_each_shared_edge([&](int a, int b, const float *p0, const float *p1) {
        double across = 0, beside = 0;
        const int SAMPLES = 15;
        for (int i = 0; i < SAMPLES; i++) {
            // Forward at a point of the edge, up along the edge, right across it.
            float f[3], u[3], r[3], g = (i + 1.0f) / (SAMPLES + 1), fl = 0, ul = 0, rl = 0, fu = 0;
            for (int k = 0; k < 3; k++) {
                f[k] = p0[k] + (p1[k] - p0[k]) * g;
                u[k] = p1[k] - p0[k];
                fl += f[k] * f[k];
            }
            for (int k = 0; k < 3; k++)
                fu += (f[k] /= sqrtf(fl)) * u[k];
            for (int k = 0; k < 3; k++) {
                u[k] -= fu * f[k];
                ul += u[k] * u[k];
            }
            for (int k = 0; k < 3; k++)
                u[k] /= sqrtf(ul);
            r[0] = f[1] * u[2] - f[2] * u[1];
            r[1] = f[2] * u[0] - f[0] * u[2];
            r[2] = f[0] * u[1] - f[1] * u[0];
            for (int k = 0; k < 3; k++)
                rl += r[k] * r[k];
            float o[9];
            for (int k = 0; k < 3; k++) {
                o[k * 3 + 0] = r[k] / sqrtf(rl);
                o[k * 3 + 1] = u[k];
                o[k * 3 + 2] = -f[k];
            }
            const float eye[3] = {0, 0, 0};
            scene_draw(eye, o, -1);
            std::vector<unsigned char> px(GL_TEST_SIZE * GL_TEST_SIZE * 3);
            glReadPixels(0, 0, GL_TEST_SIZE, GL_TEST_SIZE, GL_RGB, GL_UNSIGNED_BYTE, px.data());
            auto at = [&](int x, int y, int k) { return (int)px[((size_t)y * GL_TEST_SIZE + x) * 3 + k]; };
            const int mid = GL_TEST_SIZE / 2;
            for (int y = 2; y < GL_TEST_SIZE - 2; y++)
                for (int k = 0; k < 3; k++) {
                    across += abs(at(mid - 1, y, k) - at(mid, y, k));
                    beside += 0.5 * (abs(at(mid - 3, y, k) - at(mid - 2, y, k)) +
                                     abs(at(mid + 1, y, k) - at(mid + 2, y, k)));
                }
        }
        double rows = SAMPLES * (GL_TEST_SIZE - 4) * 3.0;
        EXPECT_LT(across / rows, 1.5 * beside / rows + 0.5)
            << "faces " << a << " and " << b << ": " << across / rows << " across, " << beside / rows << " beside";
    });
    EXPECT_EQ(edges, 8);
}
