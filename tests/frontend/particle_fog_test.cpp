// tests/frontend/particle_fog_test.cpp: particles fogged once each give the picture that GL's
// exponential fog gives them, and leave GL's fog as it was.
#include "frontend/particle_fog.h"
#include "gfx/gl_ext.h"
#include "tests/display_fixture.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

static const int SIDE = 64;

// Half-transparent upright quads, 2 ft across, facing the camera at these depths, over a grey
// background: fogged by GL or per particle. The whole window, RGB.
static std::vector<unsigned char> quads_read(int per_particle, float density, const float *depths, int count)
{
    glViewport(0, 0, SIDE, SIDE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.25, 0.25, -0.25, 0.25, 0.25, 5000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, -1, 5);  // a model-view that is not the identity
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const float fog_colour[4] = {0.72f, 0.8f, 0.88f, 1.0f};
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, density);
    glFogfv(GL_FOG_COLOR, fog_colour);
    glEnable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    int fogged = per_particle && particle_fog_begin();
    EXPECT_EQ(fogged, per_particle) << "the driver has no secondary colour";
    const unsigned char tint[4] = {200, 120, 40, 160};
    for (int i = 0; i < count; i++) {
        float x = -3.0f + (i - count / 2) * 0.8f, y = 1.0f, z = -5.0f - depths[i];  // centre, model space
        if (fogged)
            particle_fog_colour(tint, x, y, z);
        else
            glColor4ub(tint[0], tint[1], tint[2], tint[3]);
        glBegin(GL_QUADS);
        glVertex3f(x - 1, y - 1, z);
        glVertex3f(x + 1, y - 1, z);
        glVertex3f(x + 1, y + 1, z);
        glVertex3f(x - 1, y + 1, z);
        glEnd();
    }
    if (fogged)
        particle_fog_end();
    std::vector<unsigned char> px(SIDE * SIDE * 3);
    glReadPixels(0, 0, SIDE, SIDE, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // GL's fog is back for what follows, the colour sum off.
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_SUM_EXT));
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    return px;
}

static int worst_difference(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b)
{
    int worst = 0;
    for (size_t i = 0; i < a.size(); i++) {
        int d = abs((int)a[i] - (int)b[i]);
        worst = d > worst ? d : worst;
    }
    return worst;
}

TEST(particle_fog, gives_the_picture_of_gl_fog)
{
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(shared_gl_window());
    // Near, in the haze and nearly gone in the fog; then a thin fog as on the tracks.
    const float depths[3] = {2.0f, 30.0f, 120.0f};
    const float densities[2] = {0.02f, 0.0006f};
    for (float density : densities) {
        std::vector<unsigned char> gl = quads_read(0, density, depths, 3), own = quads_read(1, density, depths, 3);
        EXPECT_LE(worst_difference(gl, own), 1) << "density " << density;
        // The fog shows: the far quad is nearer the fog's colour than the near one.
        if (density > 0.01f) {
            EXPECT_GT(worst_difference(quads_read(1, density, depths, 1), quads_read(1, density, depths + 2, 1)), 40);
        }
    }
}

TEST(particle_fog, without_gl_fog_it_is_not_taken)
{
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(shared_gl_window());
    glDisable(GL_FOG);
    EXPECT_EQ(particle_fog_begin(), 0);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    EXPECT_EQ(particle_fog_begin(), 0);
    glFogi(GL_FOG_MODE, GL_EXP);
    glDisable(GL_FOG);
}
