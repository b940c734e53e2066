// tests/gfx/model_draw_test.cpp: detail levels by camera distance, the two passes, skinning and
// the "mesh2" export, under Xvfb.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "core/stream.h"
#include "gfx/view_state.h"
#include "gfx/model_draw.h"
#include "tests/gfx/font_fixture.h"
#include "tests/gfx/gl_fixture.h"
#include "tests/test_env.h"

// Writes small text models to test files, loads them, draws them in a GL test window and checks
// what GL holds afterwards: material state, running counters, or pixels. The shininess of an
// object doubles as its tag, so reading it back after a draw tells which object was drawn last.
// The skinning tests share one pair of bones and compare the moved vertices with sums worked out
// by hand. Tests that change the global detail or vertex array switches set them back at the end.
static const char *TRIANGLE = "0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n";

// The header holds shininess, strength, three colour values, then 3 vertices and 1 triangle. A
// shininess of -1 makes the object reflective; other values only need to differ so that objects
// can be told apart.
static std::string object(const char *shininess, const char *strength = "0.5")
{
    return std::string(shininess) + " " + strength + " 0.25 0.5 0.75 3 1\n" + TRIANGLE;
}

static model *read_model(const char *name, const std::string &text)
{
    std::string path = test_path(name);
    test_write_file(path, text);
    return model_read_file(path.c_str());
}

// GL keeps the material of the last object that set it, so this reports the latest drawn object
// and must be called right after the draw under test.
static float drawn_shininess(void)
{
    GLfloat s = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &s);
    return s;
}

TEST(model_draw, the_detail_level_changes_at_its_distance)
{
    GL_TEST_WINDOW();
    model *base = read_model("base.wq", "WQ1\n" + object("1"));
    model *near = read_model("near.wq", "WQ1\n" + object("4"));
    model *far = read_model("far.wq", "WQ1\n" + object("6"));
    ASSERT_TRUE(base && near && far);
    // The chain is linked by hand from nearest to farthest, with growing distances. A level takes
    // over once the distance reaches (lod_distance - bias) / scale: with scale 2 the first switch
    // is at 16 / 2 = 8 and the second at 64 / 2 = 32.
    base->next_lod = near;
    near->lod_distance = 16;
    near->next_lod = far;
    far->lod_distance = 64;
    camera.position[0] = camera.position[1] = camera.position[2] = 0;
    struct {
        float scale, bias, distance, shininess;
    } cases[] = {
        {1, 0, 0, 1},     {1, 0, 15.9f, 1},  {1, 0, 16, 4},   {1, 0, 63.9f, 4}, {1, 0, 64, 6},
        {1, 0, 500, 6},   {1, 20, 0, 4},     {1, 20, 43.9f, 4}, {1, 20, 44, 6},   // 16 - 20 <= 0: always passed
        {2, 0, 8, 4},     {2, 0, 31.9f, 4},  {2, 0, 32, 6},
    };
    for (const auto &c : cases) {
        lod_scale = c.scale;
        lod_bias = c.bias;
        // Along a diagonal, so the whole distance counts and not one axis.
        float position[3] = {c.distance * 0.6f, 0, -c.distance * 0.8f};
        // The factors 0.6 and 0.8 keep the length: distance 16 becomes (9.6, 0, -12.8), which is
        // again 16 long. The level is checked alone first, then through the draw, which gets the
        // base model and has to pick the same level itself.
        float shininess = model_level(base, position)->shininess;
        EXPECT_FLOAT_EQ(shininess, c.shininess) << c.scale << " " << c.bias << " " << c.distance;
        model_draw(base, camera.position, position, nullptr);
        EXPECT_FLOAT_EQ(drawn_shininess(), c.shininess) << c.distance;
    }
    // Both are globals that outlast the test, so they go back to the values that leave distances
    // unchanged.
    lod_scale = 1;
    lod_bias = 0;
}

TEST(model_draw, reflective_objects_and_all_behind_them_wait_for_their_pass)
{
    GL_TEST_WINDOW();
    model *m = read_model("visor.wq", "WQ1\n" + object("8") + object("-1", "0.3") + object("2"));
    ASSERT_NE(m, nullptr);
    // All three objects must have been read, or the counts below would pass for the wrong reason.
    ASSERT_NE(m->next_object->next_object, nullptr);
    float origin[3] = {0, 0, 0}, eye[3] = {0, 5, 10};
    float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Draws add to these totals, so they start from zero here.
    model_triangle_count = model_vertex_count = 0;
    // The first pass stops at the reflective second object, so one triangle of the three is
    // counted and the plain third object leaves no shininess of 2 behind.
    model_draw(m, eye, origin, identity);
    EXPECT_EQ(model_triangle_count, 1);
    EXPECT_EQ(model_vertex_count, 3);
    EXPECT_FLOAT_EQ(drawn_shininess(), 8);
    GLfloat specular[4];
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    EXPECT_FLOAT_EQ(specular[1], 0.5f);

    model_draw_reflection(m, eye, origin, identity);
    // The total is not reset between the passes: this pass adds one triangle, although two objects
    // were left.
    EXPECT_EQ(model_triangle_count, 2);
    GLfloat colour[4];
    // The reflective object is tinted by its strength times its colour: 0.3 x 0.25 = 0.075 for red
    // and 0.3 x 0.75 = 0.225 for blue, with alpha left at 1.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_NEAR(colour[0], 0.3f * 0.25f, 1e-6);
    EXPECT_NEAR(colour[2], 0.3f * 0.75f, 1e-6);
    EXPECT_FLOAT_EQ(colour[3], 1);
    if (!gl_has_fragment_shader) {  // the angular map: every coordinate inside the unit disc
        const model *visor = m->next_object;
        for (int i = 0; i < 6; i++)
            EXPECT_LE(fabsf(visor->uvs[i] - 0.5f), 0.5f) << i;
    }

    // A stored shininess of 0.01 is raised to the lower limit of 0.125 before it reaches GL.
    model *dim = read_model("dim.wq", "WQ1\n" + object("0.01"));
    ASSERT_NE(dim, nullptr);
    model_draw(dim, eye, origin, identity);
    EXPECT_FLOAT_EQ(drawn_shininess(), 0.125f);
}

// Two bones: 0 moves by (10, 0, 0); 1 stays and turns x into y.
static const float ORIGINS[6] = {0, 0, 0, 0, 0, 0};
static const float POSITIONS[6] = {10, 0, 0, 0, 0, 0};
// Nine floats for each bone, in groups of three that give the images of x, y and z. Bone 1 sends x
// to (0, 1, 0) and y to (-1, 0, 0).
static const float ROTATIONS[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, -1, 0, 0, 0, 0, 1};

TEST(model_skin, vertices_move_by_their_weights)
{
    GL_TEST_WINDOW();
    // Weights 0.5 / 0.5, 0.5 / 0.5 and 0.75 / 0.25 once normalised.
    model *m = read_model("skin.wq", "WQ2 2 bones\n8 0.5 1 1 1 3 1\n"
                                     "0 0 0 0 1 0 0 0 2 2\n"
                                     "1 0 0 0 1 0 1 0 1 -1\n"
                                     "0 5 1 0 1 0 0 1 3 1\n0 1 2\n");
    ASSERT_NE(m, nullptr);
    // With a bone count that differs from the two weights of each vertex nothing moves: y of
    // vertex 2 stays 5, where skinning would give 3.75.
    model_skin(m, ORIGINS, POSITIONS, ROTATIONS, 1);  // not the object's bone count
    EXPECT_FLOAT_EQ(m->positions[6 + 1], 5);
    EXPECT_FLOAT_EQ(m->positions[0], 0);

    model_skin(m, ORIGINS, POSITIONS, ROTATIONS, 2);
    // Vertex 2 at (0, 5, 1) goes to (10, 5, 1) by bone 0 and to (-5, 0, 1) by bone 1. Weighted
    // 0.75 and 0.25 that is x = 7.5 - 1.25 = 6.25 and y = 3.75.
    float expected[9] = {5, 0, 0, 5.5f, 0.5f, 0, 6.25f, 3.75f, 1};
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(m->positions[i], expected[i], 1e-5) << i;
    // The normal (0, 1, 0) blends to (-0.5, 0.5, 0), which is too short, so it is brought back to
    // length 1: both parts become about 0.707 in size.
    const float h = sqrtf(0.5f);
    EXPECT_NEAR(m->normals[0], -h, 1e-6);
    EXPECT_NEAR(m->normals[1], h, 1e-6);
    float length = sqrtf(m->tangents[6] * m->tangents[6] + m->tangents[7] * m->tangents[7] +
                         m->tangents[8] * m->tangents[8]);
    EXPECT_NEAR(length, 1, 1e-5);
    EXPECT_FLOAT_EQ(m->positions[9 + 7], 5);  // the bind pose is kept

    // Skinning again starts from the bind pose, not from the last result.
    model_skin(m, ORIGINS, POSITIONS, ROTATIONS, 2);
    // Starting from the last result instead would give 0.75 x 16.25 - 0.25 x 3.75 = 11.25.
    EXPECT_NEAR(m->positions[6], 6.25f, 1e-5);
}

TEST(model_draw, a_skinned_triangle_is_drawn_where_its_bone_put_it)
{
    GL_TEST_WINDOW();
    model *m = read_model("moved.wq", "WQ2 1 bone\n8 0.5 1 1 1 3 1\n"
                                      "0 0 0 0 0 1 0 0 1\n"
                                      "20 0 0 0 0 1 1 0 1\n"
                                      "0 20 0 0 0 1 0 1 1\n0 1 2\n");
    ASSERT_NE(m, nullptr);
    // With lighting, texture and blending off a covered pixel reads back as the plain white
    // current colour.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, eye[3] = {0, 0, 0}, at[3] = {0, 0, 0};
    for (int immediate = 0; immediate < 2; immediate++) {
        no_vertex_arrays = immediate;
        pixel_projection(GL_TEST_SIZE);
        glColor4f(1, 1, 1, 1);
        // The second round puts the triangle 20 lower, so pixels left by the first round cannot
        // satisfy its checks.
        float bone[3] = {30, 30 - 20.0f * immediate, 0};
        model_draw_skinned(m, eye, at, identity, ORIGINS, bone, ROTATIONS, 1);
        // In the first round the corners are (30, 30), (50, 30) and (30, 50). Pixel (33, 33) is
        // inside, (48, 48) is beyond the long side, and (5, 5) would be covered only if the bone
        // were ignored.
        EXPECT_EQ(gl_pixel(33, 33 - 20 * immediate)[0], 255) << immediate;
        EXPECT_EQ(gl_pixel(5, 5)[0], 0) << immediate;
        EXPECT_EQ(gl_pixel(48, 48 - 20 * immediate)[0], 0) << immediate;
    }
    no_vertex_arrays = 0;
}

TEST(model_write_mesh2, lists_without_a_trailing_comma)
{
    GL_TEST_WINDOW();
    model *m = read_model("one.wq", "3 1\n" + std::string(TRIANGLE));
    ASSERT_NE(m, nullptr);
    std::string path = test_path("one.pov");
    stream *s = stream_open(path.c_str(), "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(model_write_mesh2(m, s), 1);
    // Closed before the file is read back, so that everything written has reached it.
    stream_close(s);
    // The v of each vertex is turned over on reading: stored 0, 0, 1 is written as 1, 1, 0.
    EXPECT_EQ(test_read_file(path), "mesh2 {\n"
                                    "\tvertex_vectors {\n\t\t3\n"
                                    "\t\t<0.000000,0.000000,0.000000>,\n"
                                    "\t\t<1.000000,0.000000,0.000000>,\n"
                                    "\t\t<0.000000,0.000000,1.000000>\n"
                                    "\t}\n"
                                    "\tnormal_vectors {\n\t\t3\n"
                                    "\t\t<0.000000,1.000000,0.000000>,\n"
                                    "\t\t<0.000000,1.000000,0.000000>,\n"
                                    "\t\t<0.000000,1.000000,0.000000>\n"
                                    "\t}\n"
                                    "\tuv_vectors {\n\t\t3\n"
                                    "\t\t<0.000000,1.000000>,\n"
                                    "\t\t<1.000000,1.000000>,\n"
                                    "\t\t<0.000000,0.000000>\n"
                                    "\t}\n"
                                    "\tface_indices {\n\t\t1\n"
                                    "\t\t<0,1,2>\n"
                                    "\t}\n"
                                    "}\n");
}
