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
// the view (x from -1 to right): through the layer or straight into the scene; with cover,
// each quad's screen rectangle is given to the layer; with coarse, the second quad goes into
// the coarse layer.
static std::vector<unsigned char> scene_read(int layered, float right = 1.0f, int cover = 0, int coarse = 0)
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
    const int whole[4] = {0, 0, SIDE, SIDE}, rect[4] = {0, 0, (int)((right + 1.0f) * 0.5f * SIDE), SIDE};
    int into_layer = layered && particle_layer_ready(SIDE, SIDE);
    if (into_layer && cover) {  // as the scene gives them: each quad's rectangle, their union as bounds
        particle_layer_cover(rect);
        if (coarse)
            particle_layer_cover_coarse(rect);
        else
            particle_layer_cover(rect);
    }
    into_layer = into_layer && particle_layer_begin(cover ? rect : whole, coarse ? (cover ? rect : whole) : nullptr);
    EXPECT_EQ(into_layer, layered) << "the driver refused the layer";
    if (into_layer)
        particle_layer_blend();
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    quad(-1, right, -0.5f, red);
    if (coarse && into_layer) {
        EXPECT_TRUE(particle_layer_to_coarse());
        particle_layer_blend();  // each run of particles sets its blending, as the scene's do
    }
    quad(-1, right, -0.5f, green);
    if (into_layer)
        particle_layer_end();
    GLint shading = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shading);
    EXPECT_EQ(shading, GL_SMOOTH) << "the scene's shading is back after the particles";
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

// The lay-over narrowed to the cells the quads' rectangles touch gives the very same picture,
// and leaves the rest of the scene as it was even when the layer there was not cleared.
TEST(particle_layer, narrowed_to_the_covered_cells_it_gives_the_same_picture)
{
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(test_window());
    if (!gl_has_framebuffer_object)
        GTEST_SKIP() << "no frame buffer objects";
    const float right = -0.5f;  // the quads cover the first 16 of the 64 columns
    std::vector<unsigned char> whole = scene_read(1, right);
    for (int pass = 0; pass < 2; pass++) {
        if (pass)
            scene_read(1);  // the layer now holds the quads everywhere
        std::vector<unsigned char> narrowed = scene_read(1, right, 1);
        int differ = 0;
        for (int y = 0; y < SIDE; y++)
            for (int x = 0; x < SIDE / 4; x++)
                for (int k = 0; k < 3; k++)
                    differ += whole[(y * SIDE + x) * 3 + k] != narrowed[(y * SIDE + x) * 3 + k];
        EXPECT_EQ(differ, 0) << "pass " << pass;
        for (int x = SIDE / 2; x < SIDE; x++) {  // beyond the wall and the quads: the clear colour
            const unsigned char *p = &narrowed[(SIDE / 2 * SIDE + x) * 3];
            EXPECT_EQ(p[0] + p[1] * 256 + p[2] * 65536, 51 + 102 * 256 + 153 * 65536) << "x " << x << " pass " << pass;
        }
    }
}

// The second quad through the quarter-resolution layer, laid into the first over the red one:
// the same picture beside the wall (green over red, not red over green), narrowed to the
// covered cells or not.
TEST(particle_layer, the_coarse_layer_keeps_the_order_of_the_quads)
{
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(test_window());
    if (!gl_has_framebuffer_object)
        GTEST_SKIP() << "no frame buffer objects";
    std::vector<unsigned char> direct = scene_read(0);
    for (int cover = 0; cover < 2; cover++) {
        std::vector<unsigned char> coarse = scene_read(1, 1.0f, cover, 1);
        int worst = 0;
        for (int y = 0; y < SIDE; y++)
            for (int x = 0; x < SIDE; x++) {
                if (x >= SIDE / 2 - 8 && x < SIDE / 2 + 8)
                    continue;  // the wall's edge, where the quarter resolution shows
                for (int k = 0; k < 3; k++) {
                    int d = abs((int)direct[(y * SIDE + x) * 3 + k] - (int)coarse[(y * SIDE + x) * 3 + k]);
                    worst = d > worst ? d : worst;
                }
            }
        EXPECT_LE(worst, 3) << "cover " << cover;
    }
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
