// tests/frontend/particle_layer_test.cpp: blended quads through the half-resolution layer
// give the picture that blending them into the scene gives, hidden where the scene's depth
// hides them; without frame buffer objects the layer is not used.
#include "frontend/particle_layer.h"
#include "gfx/gl_ext.h"
#include "platform/vorn_window.h"
#include "tests/display_fixture.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

static const int SIDE = 64;

// The shared window; the layer of a context opened before is forgotten once.
static int test_window(void)
{
    static int forgotten;
    if (!shared_gl_window())
        return 0;
    if (!forgotten++)
        particle_layer_forget();
    return 1;
}

static void quad(float x0, float x1, float z, const float colour[4])
{
    glColor4fv(colour);
    glBegin(GL_QUADS);
    glVertex3f(x0, -1, z);
    glVertex3f(x1, -1, z);
    glVertex3f(x1, 1, z);
    glVertex3f(x0, 1, z);
    glEnd();
}

// An opaque wall over the left half in front, then two half-transparent quads behind it over
// the whole view: through the layer or straight into the scene.
static std::vector<unsigned char> scene_read(int layered)
{
    glViewport(0, 0, SIDE, SIDE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float wall[4] = {0.9f, 0.8f, 0.1f, 1.0f}, red[4] = {1, 0, 0, 0.5f}, green[4] = {0, 1, 0, 0.25f};
    quad(-1, 0, 0.5f, wall);  // depth 0.25 in the window
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    const int bounds[4] = {0, 0, SIDE, SIDE};
    int into_layer = layered && particle_layer_ready(SIDE, SIDE) && particle_layer_begin(bounds);
    EXPECT_EQ(into_layer, layered) << "the driver refused the layer";
    if (into_layer)
        particle_layer_blend();
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    quad(-1, 1, -0.5f, red);
    quad(-1, 1, -0.5f, green);
    if (into_layer)
        particle_layer_end();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    std::vector<unsigned char> px(SIDE * SIDE * 3);
    glReadPixels(0, 0, SIDE, SIDE, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    return px;
}

TEST(particle_layer, blends_like_the_scene_and_hides_behind_its_depth)
{
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(test_window());
    if (!gl_has_framebuffer_object)
        GTEST_SKIP() << "no frame buffer objects";
    std::vector<unsigned char> direct = scene_read(0), layered = scene_read(1);
    int worst = 0;
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            if (x >= SIDE / 2 - 2 && x < SIDE / 2 + 2)
                continue;  // the wall's edge is where the half resolution shows
            for (int k = 0; k < 3; k++) {
                int d = abs((int)direct[(y * SIDE + x) * 3 + k] - (int)layered[(y * SIDE + x) * 3 + k]);
                worst = d > worst ? d : worst;
            }
        }
    EXPECT_LE(worst, 3);
    // The wall itself shows no trace of the quads behind it.
    const unsigned char *wall = &layered[(SIDE / 2 * SIDE + 4) * 3];
    EXPECT_NEAR(wall[0], 230, 2);
    EXPECT_NEAR(wall[1], 204, 2);
    EXPECT_NEAR(wall[2], 26, 2);
}

TEST(particle_layer, without_frame_buffer_objects_it_is_not_used)
{
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(test_window());
    int had = gl_has_framebuffer_object;
    gl_has_framebuffer_object = 0;
    EXPECT_EQ(particle_layer_ready(SIDE, SIDE), 0);
    gl_has_framebuffer_object = had;
}
