// tests/gfx/shader_test.cpp: extension detection and the five programs, drawn and read back.
#include "gfx/gl_ext.h"
#include "gfx/shader.h"
#include "gfx/texture.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/gfx/gl_fixture.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

// Checks the search for extension names, the detection that relies on it, and the shader programs
// by drawing with them and reading the result back. A drawing test opens the window, builds the
// programs, sets light and textures, selects a program, draws one point and compares the centre
// pixel with the fixed pipeline or with a value worked out by hand. GL state carries over from one
// draw to the next, so the tests return to the fixed pipeline after a program draw when more setup
// or drawing follows. The environment tests replace the lit surface with a small texture whose
// colours name its texels.
TEST(gl_ext, extension_names_match_only_as_whole_words)
{
    struct { const char *list; const char *name; int found; } cases[] = {
        {"GL_ARB_multitexture_plus GL_ARB_multitexture", "GL_ARB_multitexture", 1},
        {"GL_ARB_multitexture_plus", "GL_ARB_multitexture", 0},
        {"GL_ARB_multitexture GL_EXT_x", "GL_ARB_multitexture", 1},
        {"GL_EXT_x GL_ARB_multitexture GL_EXT_y", "GL_ARB_multitexture", 1},
        {"XGL_ARB_multitexture", "GL_ARB_multitexture", 0},
        {"GL_ARB_multitexture ", "GL_ARB_multitexture", 1},
        {"GL_A GL_B", "GL_A GL_B", 0},  // a name with a space is never found
        {"", "GL_ARB_multitexture", 0},
        {"NULL", "GL_ARB_multitexture", 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(gl_extension_listed(c.list, c.name), c.found) << c.list << " / " << c.name;
}

TEST(gl_ext, detection_fills_strings_flags_units_and_entry_points)
{
    GL_TEST_WINDOW();
    // The text NULL stands in for a string that GL did not supply, so these are safe to compare
    // even when detection fails.
    EXPECT_STRNE(gl_vendor, "NULL");
    EXPECT_STRNE(gl_renderer, "NULL");
    EXPECT_STRNE(gl_version, "NULL");
    // Each flag is compared with a search of the driver's own list, so these lines hold whether or
    // not the extension is there. The drawing tests need three of them, which are required
    // separately below.
    EXPECT_EQ(gl_has_multitexture, gl_extension_listed(gl_extensions, "GL_ARB_multitexture"));
    EXPECT_EQ(gl_has_fragment_shader, gl_extension_listed(gl_extensions, "GL_ARB_fragment_shader"));
    EXPECT_EQ(gl_has_vertex_shader, gl_extension_listed(gl_extensions, "GL_ARB_vertex_shader"));
    EXPECT_EQ(gl_has_framebuffer_object, gl_extension_listed(gl_extensions, "GL_EXT_framebuffer_object"));
    EXPECT_EQ(gl_has_generate_mipmap, gl_extension_listed(gl_extensions, "GL_SGIS_generate_mipmap"));
    ASSERT_TRUE(gl_has_multitexture && gl_has_fragment_shader && gl_has_vertex_shader) << gl_renderer;
    // The specular program uses units 0, 1 and 2 at the same time.
    EXPECT_GE(gl_texture_units, 3);
    EXPECT_NE(p_glActiveTextureARB, nullptr);
    EXPECT_NE(p_glUseProgramObjectARB, nullptr);
    EXPECT_NE(p_glGetVertexAttribPointervARB, nullptr);
    EXPECT_NE(test_log_text().find(std::to_string(gl_texture_units) + " texture units\n"),
              std::string::npos);
}

TEST(shader, five_programs_build_with_their_samplers_bound)
{
    GL_TEST_WINDOW();
    ASSERT_EQ(shader_programs_build(), 1) << test_log_text();
    // Slot 0 stands for the fixed pipeline and has no program object, which is why the loop starts
    // at 1.
    EXPECT_EQ(shader_programs[0], 0u);
    for (int i = 1; i < SHADER_COUNT; i++) {
        EXPECT_NE(shader_programs[i], 0u) << i;
        EXPECT_NE(shader_vertex_objects[i], 0u) << i;
        EXPECT_NE(shader_fragment_objects[i], 0u) << i;
    }
    struct { int program; const char *sampler; int unit; } cases[] = {
        {SHADER_LIT, "tex", 0}, {SHADER_NORM_LIT, "nmap", 1}, {SHADER_NORM_ENV, "nmap", 1},
        {SHADER_NORM_SPEC_LIT, "nmap", 1}, {SHADER_NORM_SPEC_LIT, "smap", 2}, {SHADER_NORM_SPEC_LIT, "tex", 0},
    };
    for (auto &c : cases) {
        // Starts at a value no sampler can have, so a query that writes nothing does not pass as
        // unit 0.
        GLint unit = -1;
        p_glGetUniformivARB(shader_programs[c.program], p_glGetUniformLocationARB(shader_programs[c.program], c.sampler),
                            &unit);
        EXPECT_EQ(unit, c.unit) << c.program << " " << c.sampler;
    }
    // Setting the samplers needs each program to be bound for a moment; the build has to end with
    // the fixed pipeline selected again.
    EXPECT_EQ(shader_current, SHADER_FIXED);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(shader, programs_need_vertex_shaders_as_well)
{
    GL_TEST_WINDOW();
    GLhandleARB before[SHADER_COUNT];
    // The handles are saved first, because the refused build must leave them as they were, whether
    // or not they are zero.
    memcpy(before, shader_programs, sizeof before);
    gl_has_vertex_shader = 0;
    EXPECT_EQ(shader_programs_build(), 0);
    for (int i = 0; i < SHADER_COUNT; i++)
        EXPECT_EQ(shader_programs[i], before[i]) << i;
    EXPECT_EQ(gl_has_fragment_shader, 1);  // nothing was tried, so nothing is cleared
}

TEST(shader, switches_are_counted_only_when_real)
{
    GL_TEST_WINDOW();
    ASSERT_EQ(shader_programs_build(), 1);
    shader_switch_count = 0;
    int sequence[] = {1, 1, 2, 6, -1, 2, 0, 0, 5};
    for (int index : sequence)
        shader_program_use(index);
    // The build leaves 0 selected. The real switches are to 1, 2, 0 and 5, which makes 4. Repeats
    // do not count, and 6 and -1 are out of range and leave program 2 selected.
    EXPECT_EQ(shader_switch_count, 4);
    EXPECT_EQ(shader_current, 5);
    // Asks GL itself, so the count cannot be right while a different program is bound.
    GLhandleARB current = p_glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
    EXPECT_EQ(current, shader_programs[5]);
}

// One white texel on the given unit.
static void bind_texel(int unit, int r, int g, int b, int a)
{
    unsigned char texel[4] = {(unsigned char)r, (unsigned char)g, (unsigned char)b, (unsigned char)a};
    // Binding and enabling act on the active unit, so the unit is chosen first. Unit 0 is made
    // active again at the end because later texture calls expect it.
    p_glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glBindTexture(GL_TEXTURE_2D, texture_upload(texel, 1, 1, 4, 0, 0));
    glEnable(GL_TEXTURE_2D);
    p_glActiveTextureARB(GL_TEXTURE0_ARB);
}

// A fragment-sized point at the centre: every fragment gets the vertex's values exactly,
// with the eye position (0, 0, -1) and the normal (0, 0, 1).
static std::vector<int> draw_centre_point(void)
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Depth runs from 0 to 2, so the point at z = -1 lands at window depth 0.5. The fog test
    // depends on that value.
    glOrtho(-1, 1, -1, 1, 0, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Four pixels wide, so that the point surely covers the pixel that is read back.
    glPointSize(4);
    glBegin(GL_POINTS);
    // GL takes the current normal, colour and coordinates when glVertex is called, so they all
    // come before it. The coordinates on unit 1 carry the tangent (1, 0, 0).
    glNormal3f(0, 0, 1);
    glColor4f(1, 1, 1, 1);
    glTexCoord2f(0.5f, 0.5f);
    p_glMultiTexCoord3fARB(GL_TEXTURE1_ARB, 1, 0, 0);
    glVertex3f(0, 0, -1);
    glEnd();
    return gl_pixel(GL_TEST_SIZE / 2, GL_TEST_SIZE / 2);
}

static void set_light(float lx, float ly, float lz, float model_ambient, const float *ambient, const float *diffuse,
                      const float *specular, float shininess)
{
    // GL transforms a light position by the modelview matrix at the moment it is set. With the
    // identity loaded, the direction given is already in eye space.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A fourth value of 0 makes this a direction, so the light has no position and does not weaken
    // with distance.
    float position[4] = {lx, ly, lz, 0};
    float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    float global[4] = {model_ambient, model_ambient, model_ambient, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    // The light adds no ambient of its own, which leaves the model ambient as the only source.
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

TEST(shader, lit_colour_matches_fixed_function_including_its_alpha)
{
    GL_TEST_WINDOW();
    ASSERT_EQ(shader_programs_build(), 1);
    float ambient[4] = {0.5f, 0.5f, 0.5f, 1}, diffuse[4] = {0.4f, 0.2f, 0.1f, 0.5f}, none[4] = {0, 0, 0, 1};
    // The light shines straight along the normal, so the diffuse part is at full strength. Red is
    // 0.2 x 0.5 + 0.4 = 0.5, green 0.3 and blue 0.2, which gives 128, 77 and 51.
    set_light(0, 0, 1, 0.2f, ambient, diffuse, none, 0);
    bind_texel(0, 255, 255, 255, 255);

    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    std::vector<int> fixed = draw_centre_point();
    glDisable(GL_LIGHTING);
    // ambient 0.2 x 0.5 plus the full diffuse; alpha from the diffuse material, as a faded rider has it
    EXPECT_TRUE(pixel_near(fixed, {128, 77, 51, 128}, 2));

    // A density of zero takes the fog out of the programs, so they can be compared with the fixed
    // result drawn without fog.
    glFogf(GL_FOG_DENSITY, 0);
    for (int program : {SHADER_LIT, SHADER_NORM_LIT}) {
        bind_texel(1, 128, 128, 255, 255);  // a flat normal map
        shader_program_use(program);
        EXPECT_TRUE(pixel_near(draw_centre_point(), fixed, 2)) << program;
        // The next round binds a texture and starts again from the fixed pipeline.
        shader_program_use(SHADER_FIXED);
    }
}

TEST(shader, fog_follows_the_fragment_depth)
{
    GL_TEST_WINDOW();
    ASSERT_EQ(shader_programs_build(), 1);
    float ambient[4] = {0, 0, 0, 1}, diffuse[4] = {0.8f, 0.4f, 0.2f, 1}, none[4] = {0, 0, 0, 1};
    set_light(0, 0, 1, 0, ambient, diffuse, none, 0);
    bind_texel(0, 255, 255, 255, 255);
    // window depth 0.5 and w 1: a density of 2 ln 2 leaves half the colour
    float fog_colour[4] = {0, 0, 1, 1};
    glFogfv(GL_FOG_COLOR, fog_colour);
    glFogf(GL_FOG_DENSITY, 2 * logf(2));
    shader_program_use(SHADER_LIT);
    // The kept share is exp(-2 ln 2 x 0.5) = 0.5. Red 204 and green 102 are halved, and blue is 51
    // / 2 + 255 / 2 = 153.
    EXPECT_TRUE(pixel_near(draw_centre_point(), {102, 51, 153, 255}, 2));
}

// rdl^exponent for the centre point, with the flat normal map's small tilt: the normal
// (1/255, 1/255, 1) in the tangent basis, the eye looking down -z.
static float centre_specular(float ly, float lz, float exponent)
{
    // The byte 128 does not decode to zero but to 128 / 255 x 2 - 1 = 1 / 255. At high exponents
    // this tilt matters, so the expected value includes it.
    float m = 128 / 255.0f * 2 - 1;
    float n[3] = {m, m, 1};
    float len = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float &c : n)
        c /= len;
    // reflect((0, 0, -1), n) = e - 2 (n . e) n
    float r[3] = {2 * n[2] * n[0], 2 * n[2] * n[1], -1 + 2 * n[2] * n[2]};
    // The light direction has no x part, so the x of the reflection drops out of the product.
    float rdl = r[1] * ly + r[2] * lz;
    return powf(rdl, exponent);
}

TEST(shader, specular_map_alpha_gives_the_exponent_and_full_alpha_the_material_shininess)
{
    GL_TEST_WINDOW();
    ASSERT_EQ(shader_programs_build(), 1);
    // The light stands 0.25 radians off the normal, so the product with the reflection is about
    // 0.97. That separates the exponents well: 10 leaves about 0.74 and 64.25 about 0.15.
    float ly = sinf(0.25f), lz = cosf(0.25f);
    float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    // Ambient and diffuse are black, so what reaches the pixel is the specular part alone.
    set_light(0, ly, lz, 0, black, black, white, 10);
    bind_texel(0, 255, 255, 255, 255);
    bind_texel(1, 128, 128, 255, 255);
    glFogf(GL_FOG_DENSITY, 0);
    struct { int alpha; float exponent; } cases[] = {
        {255, 10},                          // full alpha: the material's shininess
        {128, 128 / 255.0f * 128 + 0.125f},  // about 64.25
        {254, 254 / 255.0f * 128 + 0.125f},  // just below the threshold: its own exponent
        {0, 0.125f},
    };
    for (auto &c : cases) {
        // The colour of the map tints the highlight, which is why red is expected at 255 times the
        // factor, green at 128 times and blue at 0.
        bind_texel(2, 255, 128, 0, c.alpha);
        shader_program_use(SHADER_NORM_SPEC_LIT);
        std::vector<int> got = draw_centre_point();
        shader_program_use(SHADER_FIXED);
        float s = centre_specular(ly, lz, c.exponent);
        EXPECT_TRUE(pixel_near(got, {(int)lroundf(255 * s), (int)lroundf(128 * s), 0, 255}, 3))
            << "alpha " << c.alpha << " exponent " << c.exponent;
    }
}

// A 5 x 5 environment texture whose texel (i, j) is (50 i, 50 j, 100), sampled nearest.
static void bind_environment(void)
{
    // With an odd size the middle texel (2, 2) contains the coordinate 0.5, so the centre of the
    // map does not fall on a border between texels.
    unsigned char texels[5 * 5 * 4];
    for (int j = 0; j < 5; j++)
        for (int i = 0; i < 5; i++) {
            unsigned char *t = texels + (j * 5 + i) * 4;
            t[0] = (unsigned char)(50 * i);
            t[1] = (unsigned char)(50 * j);
            t[2] = 100;
            t[3] = 255;
        }
    GLuint id;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Only one level is uploaded. The default reduction filter expects a full chain and would
    // leave the texture unusable, and nearest sampling also keeps the bytes exact.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // A coordinate of 1 on the rim has to stay in texel 4; repeating would wrap it round to texel
    // 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 5, 5, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glEnable(GL_TEXTURE_2D);
}

TEST(shader, environment_lookup_maps_up_to_the_centre_and_down_to_the_rim)
{
    GL_TEST_WINDOW();
    ASSERT_EQ(shader_programs_build(), 1);
    bind_environment();
    bind_texel(1, 128, 128, 255, 255);
    // The reflection at the centre point is (0, 0, 1) in eye space; envmat turns it.
    // texel_j_mapped: with the flat normal map's slight tilt towards +x +y, straight down
    // leans to the corner of the rim instead of the +s fallback.
    struct { float orientation[9]; int texel_i, texel_j, texel_j_mapped; } cases[] = {
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 2, 3, 3},   // the horizon, radius 0.25 along +t
        {{1, 0, 0, 0, 0, 1, 0, -1, 0}, 2, 2, 2},  // straight up: the centre, not undefined
        {{1, 0, 0, 0, 0, -1, 0, 1, 0}, 4, 2, 4},  // straight down: the rim
        {{0, 0, 1, 0, 1, 0, -1, 0, 0}, 3, 2, 2},  // the horizon towards +s
    };
    for (int program : {SHADER_ENV, SHADER_NORM_ENV}) {
        for (auto &c : cases) {
            // Texel numbers follow from the radius. On the horizon t is 0.5 + 0.25 = 0.75, and
            // 0.75 x 5 = 3.75 is texel 3. Straight down with the tilted normal both coordinates
            // are about 0.5 + 0.5 x 0.707 = 0.85, which is texel 4.
            int texel_j = program == SHADER_ENV ? c.texel_j : c.texel_j_mapped;
            shader_envmat_set(c.orientation);
            // Setting the matrix leaves the fixed pipeline selected, so the program under test has
            // to be chosen after it.
            EXPECT_EQ(shader_current, SHADER_FIXED);
            shader_program_use(program);
            std::vector<int> got = draw_centre_point();
            shader_program_use(SHADER_FIXED);
            // No tolerance is needed, since the colour is copied from one texel without light or
            // filtering.
            EXPECT_EQ(got, (std::vector<int>{50 * c.texel_i, 50 * texel_j, 100, 255}))
                << "program " << program << " texel " << c.texel_i << "," << texel_j;
        }
    }
}
