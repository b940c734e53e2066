// tests/terrain/terrain_draw_test.cpp
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "gfx/gl_ext.h"
#include "gfx/model_draw.h"
#include "gfx/shader.h"
#include "gfx/texture.h"
#include "terrain/clipmap.h"
#include "terrain/ground_program.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_shade.h"
#include "platform/vorn_window.h"
#include "tests/terrain/ground_fixture.h"

// Draws the ground and checks it in two ways. GL's feedback buffer returns the triangles as
// numbers, for tests of coverage, detail and order; the window's pixels are read back for tests of
// textures, fog and shader programs. place_viewer sets what the terrain uses for detail and
// culling, while top_down and perspective_from_viewer set only GL's matrices, so the ground can be
// seen whole from above though it was split for a viewer on it. Tests that judge colours first run
// ground_clipmap_update many times, because it fills one ring slot a call.
struct flat_triangle {
    float x[3], y[3];  // feet, x and z of the ground
    // Half the cross product of two edges. The absolute value makes the winding irrelevant, so
    // areas add up and never cancel.
    float area() const { return std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])) * 0.5f; }
    float cx() const { return (x[0] + x[1] + x[2]) / 3.0f; }
    float cy() const { return (y[0] + y[1] + y[2]) / 3.0f; }
};

// Looks straight down on the whole field: world x, z become window x, y, one pixel a foot.
static void top_down(const terrain *t, int pixels, float x0 = 0.0f, float z0 = 0.0f, float size = 0.0f)
{
    glViewport(0, 0, pixels, pixels);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A size of 0 stands for the whole field; a smaller one zooms in on the part that starts at
    // (x0, z0).
    size = size > 0.0f ? size : t->field_size;
    glOrtho(x0, x0 + size, z0, z0 + size, -10000.0, 10000.0);
    glMatrixMode(GL_MODELVIEW);
    // Given column by column as GL wants it: world x stays x, world z becomes the window's y, and
    // height turns into depth, which the wide range of glOrtho does not cut off.
    const GLfloat down[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    glLoadMatrixf(down);
    // Without culling and the depth test every triangle drawn counts, whichever way it faces and
    // whatever lies over it.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

// The height is fixed at 10 and the direction kept level; a test that needs other values sets them
// after the call.
static void place_viewer(terrain *t, float x, float z, float dx, float dz)
{
    t->viewer_position[0] = x;
    t->viewer_position[1] = 10.0f;
    t->viewer_position[2] = z;
    t->view_direction[0] = dx;
    t->view_direction[1] = 0.0f;
    t->view_direction[2] = dz;
}

// The triangles terrain_draw emits, through the feedback buffer.
static std::vector<flat_triangle> drawn_triangles(terrain *t, void (*draw)(terrain *) = terrain_draw)
{
    // A viewport as many pixels wide as the field has feet makes the window coordinates in the
    // buffer equal to feet.
    top_down(t, (int)t->field_size);
    static std::vector<GLfloat> buffer(1 << 22);
    // GL wants the buffer named before feedback mode is entered.
    glFeedbackBuffer((GLsizei)buffer.size(), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw(t);
    // Leaving feedback mode returns the number of values written. It is negative if the buffer was
    // too small; the loop then does not run and no triangles come back.
    int used = glRenderMode(GL_RENDER);
    std::vector<flat_triangle> out;
    for (int k = 0; k < used;) {
        int token = (int)buffer[k++];
        if (token == GL_POLYGON_TOKEN) {
            // After its token a polygon has its vertex count and then, in GL_2D, an x and y for
            // each vertex. Five vertices, for example, give the triangles (0, 1, 2), (0, 2, 3) and
            // (0, 3, 4).
            int n = (int)buffer[k++];
            for (int v = 2; v < n; v++) {  // a polygon as a fan of triangles
                flat_triangle f;
                const int idx[3] = {0, v - 1, v};
                for (int c = 0; c < 3; c++) {
                    f.x[c] = buffer[k + 2 * idx[c]];
                    f.y[c] = buffer[k + 2 * idx[c] + 1];
                }
                out.push_back(f);
            }
            k += 2 * n;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            k++;
        } else {
            // The length of an unknown entry is not known either, so reading cannot go on past it.
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return out;
}

// A gap makes the sum smaller than the field and an overlap makes it larger, so one number checks
// for both.
static double total_area(const std::vector<flat_triangle> &tris)
{
    double sum = 0.0;
    for (const flat_triangle &f : tris)
        sum += f.area();
    return sum;
}

// Mean triangle area of those whose centre lies within [r0, r1) feet of (x, z).
static double mean_area(const std::vector<flat_triangle> &tris, float x, float z, float r0, float r1)
{
    double sum = 0.0;
    int count = 0;
    for (const flat_triangle &f : tris) {
        float d = std::hypot(f.cx() - x, f.cy() - z);
        if (d >= r0 && d < r1) {
            sum += f.area();
            count++;
        }
    }
    // A ring without triangles gives 0, which is why the caller checks that the near mean is above
    // 0 before relying on the comparison.
    return count ? sum / count : 0.0;
}

TEST(terrain_draw, fans_cover_the_field_without_gaps_finer_near_the_viewer)
{
    NEED_GL_WINDOW();
    static const struct {
        float x, z;
    } viewers[] = {{128.0f, 128.0f}, {0.0f, 0.0f}, {255.9f, 3.0f}, {-500.0f, 90.0f}};
    terrain *t = ground_field(7);
    for (const auto &v : viewers) {
        place_viewer(t, v.x, v.z, 0.0f, 0.0f);  // no direction: nothing is culled
        std::vector<flat_triangle> tris = drawn_triangles(t);
        // The field is 256 x 256 feet, so the areas must add up to 65536.
        EXPECT_NEAR(total_area(tris), 256.0 * 256.0, 1.0) << "every part of the field exactly once";
        // The counter counts outer fan vertices: one more than the triangles of each fan.
        EXPECT_GT(t->ground_triangle_count, (int)tris.size());
        // A fan of k triangles counts k + 1, so staying below one and a half times the triangles
        // means that the fans have more than two triangles on average.
        EXPECT_LT(t->ground_triangle_count, (int)tris.size() * 3 / 2);
        // For the viewer outside the field, the distances are measured from the nearest edge
        // instead.
        float cx = v.x < 0.0f ? 0.0f : v.x, cz = v.z;
        double near = mean_area(tris, cx, cz, 0.0f, 16.0f), far = mean_area(tris, cx, cz, 100.0f, 1000.0f);
        EXPECT_GT(near, 0.0);
        EXPECT_LT(near * 8.0, far) << "viewer " << v.x << " " << v.z;
    }
    // Each draw advances the frame stamp, and one draw was made for each of the four viewers.
    EXPECT_GE(t->frame_stamp, 4);
}

TEST(terrain_draw, rough_ground_splits_further_away_than_flat)
{
    NEED_GL_WINDOW();
    terrain *t = ground_field(7);
    place_viewer(t, 128.0f, 128.0f, 0.0f, 0.0f);
    int flat = (int)drawn_triangles(t).size();
    // Scattered heights from 0 to just under 3, so that max_height below is a true bound for them.
    for (int j = 0; j < t->side; j++)
        for (int i = 0; i < t->side; i++)
            t->heights[j * t->side + i] = (float)(((i * 7919 + j * 104729) % 97) / 97.0 * 3.0);
    t->max_height = 3.0f;
    // The raised counter tells the error pass that the heights changed. Without it and the full
    // update, the splitting would still follow the errors of flat ground.
    t->change_counter++;
    terrain_update_full(t);
    EXPECT_EQ(t->error_pass_state.counter, t->change_counter) << "the whole pass in one call";
    std::vector<flat_triangle> tris = drawn_triangles(t);
    EXPECT_GT((int)tris.size(), 2 * flat);
    // Seen from above the heights do not change a triangle's area, so the sum stays that of the
    // flat field.
    EXPECT_NEAR(total_area(tris), 256.0 * 256.0, 1.0) << "still no cracks";
}

TEST(terrain_draw, ground_behind_the_viewer_is_dropped)
{
    NEED_GL_WINDOW();
    terrain *t = ground_field(7);
    place_viewer(t, 128.0f, 128.0f, 1.0f, 0.0f);  // looking along +x
    std::vector<flat_triangle> tris = drawn_triangles(t);
    double area = total_area(tris);
    EXPECT_LT(area, 0.75 * 256.0 * 256.0);
    // At least the half ahead of the viewer must be drawn. The upper bound leaves room for blocks
    // around the viewer that reach behind it.
    EXPECT_GT(area, 0.5 * 256.0 * 256.0);
    double ahead = 0.0;
    for (const flat_triangle &f : tris)
        ahead += f.cx() > 128.0f ? f.area() : 0.0;
    EXPECT_NEAR(ahead, 128.0 * 256.0, 1.0) << "everything ahead is drawn";
}

// Pixel (x, y) of the window as {r, g, b}.
static std::vector<int> window_pixel(int x, int y)
{
    unsigned char c[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, c);
    return {c[0], c[1], c[2]};
}

TEST(terrain_draw, nearest_first_draws_the_same_fans_from_the_viewer_outwards)
{
    NEED_GL_WINDOW();
    terrain *t = ground_field(8);
    place_viewer(t, 150.0f, 380.0f, 0.6f, -0.8f);
    std::vector<flat_triangle> back = drawn_triangles(t), front = drawn_triangles(t, terrain_draw_nearest_first);
    ASSERT_GT(back.size(), 100u);
    ASSERT_EQ(front.size(), back.size());
    // A triangle is known by its centre, which is the same wherever in the sequence it was drawn.
    auto key = [](const flat_triangle &f) { return std::make_pair(f.cx(), f.cy()); };
    std::vector<std::pair<float, float>> a, b;
    for (size_t i = 0; i < back.size(); i++) {
        a.push_back(key(back[i]));
        b.push_back(key(front[i]));
    }
    // Mean distance from the viewer over the entries from up to, but not including, to.
    auto distance = [](const std::vector<std::pair<float, float>> &v, size_t from, size_t to) {
        double sum = 0.0;
        for (size_t i = from; i < to; i++)
            sum += std::hypot(v[i].first - 150.0f, v[i].second - 380.0f);
        return sum / (double)(to - from);
    };
    // The check for more than 100 triangles keeps this at 10 or more, so the means never divide by
    // zero.
    size_t tenth = a.size() / 10;
    EXPECT_LT(distance(b, 0, tenth), distance(b, b.size() - tenth, b.size()));
    // The plain drawing goes the other way, farthest first, so the two orders are tested against
    // each other.
    EXPECT_GT(distance(a, 0, tenth), distance(a, a.size() - tenth, a.size()));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // Sorted, the two lists must match exactly; a fan lost, doubled or split differently would
    // show.
    EXPECT_EQ(a, b);
}

TEST(terrain_draw, every_bind_of_the_ground_textures_is_counted)
{
    NEED_GL_WINDOW();
    terrain *t = ground_field(8);
    place_viewer(t, 100.0f, 300.0f, 0.0f, 0.0f);
    texture_bind_count = 0;
    // On a new field the first update has everything to render, so it is certain to bind textures.
    ground_clipmap_update(t);  // the coarse tiles and one ring tile are rendered
    EXPECT_GT(texture_bind_count, 0);
    for (int k = 0; k < 100; k++)
        ground_clipmap_update(t);
    top_down(t, 64);
    texture_bind_count = 0;
    terrain_draw(t);
    // The count was zeroed after the updates, so these binds come from the drawing alone.
    EXPECT_GT(texture_bind_count, 1) << "the rings' and the coarse tiles' textures";
}

TEST(terrain_draw, fans_show_the_clipmap_and_coarse_textures)
{
    NEED_GL_WINDOW();
    terrain *t = ground_field(8);
    int tiles = 1 << 8;
    for (int b = 0; b < tiles; b++)
        for (int a = tiles / 2; a < tiles; a++)
            t->tile_map[b * tiles + a] = 1;  // right half blue
    place_viewer(t, 100.0f, 300.0f, 0.0f, 0.0f);
    for (int pass = 0; pass < 2; pass++) {
        // The first pass draws with vertex arrays, the second without, and both must give the same
        // picture.
        no_vertex_arrays = pass;
        for (int k = 0; k < 100; k++)
            ground_clipmap_update(t);
        // The field's 512 feet over 64 pixels are 8 feet a pixel, so the viewer at (100, 300) is
        // near pixel (12, 37) and the blue half starts at pixel 32.
        top_down(t, 64);
        // Neither tile colour contains green, so a pixel that the ground left uncovered fails at
        // once.
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        terrain_draw(t);
        glDisable(GL_TEXTURE_2D);
        // Near the viewer (the rings) and far from it (the coarse tiles), on both halves.
        static const struct {
            int x, y, blue;
        } spots[] = {{12, 37, 0}, {30, 40, 0}, {40, 40, 1}, {60, 4, 1}, {5, 60, 0}, {2, 2, 0}};
        for (const auto &s : spots) {
            std::vector<int> c = window_pixel(s.x, s.y);
            int want[3] = {s.blue ? 0 : 201, 0, s.blue ? 201 : 0};
            for (int m = 0; m < 3; m++)
                EXPECT_NEAR(c[m], want[m], 6) << "pixel " << s.x << " " << s.y << " vertex arrays " << !pass;
        }
    }
    no_vertex_arrays = 0;
}

TEST(terrain_draw, each_tile_shows_its_own_part_of_the_ring_texture)
{
    NEED_GL_WINDOW();
    terrain *t = ground_field(8);
    int tiles = 1 << 8;
    for (int b = 0; b < tiles; b++)
        for (int a = 0; a < tiles; a++)
            t->tile_map[b * tiles + a] = (uint8_t)((a + b) & 1);  // a red and blue checker
    place_viewer(t, 100.0f, 300.0f, 0.0f, 0.0f);
    for (int k = 0; k < 100; k++)
        ground_clipmap_update(t);
    // Only a close view can tell single tiles apart: at 4 pixels a foot a tile is 8 pixels wide.
    top_down(t, 64, 92.0f, 292.0f, 16.0f);  // 4 pixels a foot around the viewer
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    terrain_draw(t);
    glDisable(GL_TEXTURE_2D);
    // Along a row of tiles (b = 150) and along a column (a = 50).
    for (int k = 46; k < 54; k++) {
        int a = k, b = 150;
        // The middle of tile 50 is at 101 feet, and (101 - 92) x 4 = 36. The middle of row 150, at
        // 301 feet, falls on pixel 36 as well.
        std::vector<int> c = window_pixel((int)((2.0f * a + 1.0f - 92.0f) * 4.0f), 36);
        // Neighbouring tiles differ in colour, so a texture shifted by one tile would swap red and
        // blue here.
        EXPECT_NEAR(c[0], (a + b) & 1 ? 0 : 201, 8) << "tile column " << a;
        EXPECT_NEAR(c[2], (a + b) & 1 ? 201 : 0, 8) << "tile column " << a;
        a = 50, b = k + 100;
        c = window_pixel(36, (int)((2.0f * b + 1.0f - 292.0f) * 4.0f));
        EXPECT_NEAR(c[0], (a + b) & 1 ? 0 : 201, 8) << "tile row " << b;
        EXPECT_NEAR(c[2], (a + b) & 1 ? 201 : 0, 8) << "tile row " << b;
    }
}

// The 64 x 64 window cleared green and a square frustum from the viewer, turned by pitch
// (down) and yaw (degrees); near = the frustum's half width at it.
static void perspective_from_viewer(const terrain *t, double near, float pitch, float yaw)
{
    glViewport(0, 0, 64, 64);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The half width equals the near distance, so the view is 90 degrees wide and high whatever
    // near is.
    glFrustum(-near, near, -near, near, near, 5000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // GL applies the last call to the vertices first: the viewer is moved to the origin, then the
    // world is turned by yaw, then tilted by pitch about the window's horizontal axis.
    glRotatef(pitch, 1, 0, 0);
    glRotatef(yaw, 0, 1, 0);
    glTranslatef(-t->viewer_position[0], -t->viewer_position[1], -t->viewer_position[2]);
}

// Looking along +x over the field from the viewer, nearest first, as the scene draws it.
static std::vector<unsigned char> ground_in_perspective(terrain *t)
{
    // A yaw of 90 degrees brings the +x axis in front of the eye, and the pitch of 15 looks down
    // on the ground.
    perspective_from_viewer(t, 0.25, 15.0f, 90.0f);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    terrain_draw_nearest_first(t);
    glDisable(GL_TEXTURE_2D);
    std::vector<unsigned char> p(64 * 64 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// The second picture is indexed by the first one's size, so both must have the same size.
static int largest_difference(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b)
{
    int most = 0;
    for (size_t i = 0; i < a.size(); i++)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

// After the ground's own programs, the shader module's selection is back.
static void expect_the_program_selected_before(void)
{
    // Starts as -1, which is no program's name, so a query that returns nothing cannot pass by
    // chance.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, (GLint)shader_programs[shader_current]) << "the program selected before";
}

// GL's exponential fog of this density towards a blue grey (still off).
static void exponential_fog_set(float density)
{
    const float grey[4] = {0.5f, 0.6f, 0.7f, 1.0f};
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, density);
    glFogfv(GL_FOG_COLOR, grey);
}

TEST(terrain_draw, the_ground_program_draws_what_the_fixed_function_pipeline_draws)
{
    NEED_GL_WINDOW();
    if (!gl_has_fragment_shader || !gl_has_vertex_shader)
        GTEST_SKIP() << "no shaders";
    terrain *t = ground_field(8);
    int tiles = 1 << 8;
    for (int b = 0; b < tiles; b++)
        for (int a = 0; a < tiles; a++)
            t->tile_map[b * tiles + a] = (uint8_t)(((a >> 2) + (b >> 2)) & 1);  // 8 ft checks
    place_viewer(t, 20.0f, 128.0f, 1.0f, 0.0f);
    // The sine of 15 degrees is about 0.26, so the direction used for culling agrees with the
    // pitch of the picture.
    t->view_direction[1] = -0.26f;
    for (int k = 0; k < 100; k++)
        ground_clipmap_update(t);
    exponential_fog_set(0.02f);
    std::vector<unsigned char> pictures[2][2];  // [fog][program]
    for (int fog = 0; fog < 2; fog++) {
        if (fog)
            glEnable(GL_FOG);
        for (int program = 0; program < 2; program++) {
            // Clearing the flag makes the same draw call fall back to the fixed-function pipeline;
            // it is set again after each picture.
            gl_has_fragment_shader = program;
            int switches = shader_switch_count;
            pictures[fog][program] = ground_in_perspective(t);
            // Two switches are the ground program going in and the former one coming back. The
            // count proves that the program really ran, since a silent fallback would give
            // matching pictures too.
            EXPECT_EQ(shader_switch_count - switches, program ? 2 : 0) << "fog " << fog;
            gl_has_fragment_shader = 1;
        }
        glDisable(GL_FOG);
        EXPECT_LE(largest_difference(pictures[fog][0], pictures[fog][1]), 2) << "fog " << fog;
    }
    // A fog mode the program does not compute is left to the fixed-function pipeline.
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glEnable(GL_FOG);
    int switches = shader_switch_count;
    ground_in_perspective(t);
    // No switch at all means that the program was not even selected for this draw.
    EXPECT_EQ(shader_switch_count, switches) << "linear fog";
    glDisable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP);
    expect_the_program_selected_before();
    // Both colours of the checks show, and the fog greys the far ground.
    int red = 0, blue = 0;
    for (size_t i = 0; i < pictures[0][1].size(); i += 3) {
        red += pictures[0][1][i] > 150;
        // The limit on green keeps greyish pixels from counting as blue.
        blue += pictures[0][1][i + 2] > 150 && pictures[0][1][i + 1] < 50;
    }
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 100);
    EXPECT_GT(largest_difference(pictures[0][1], pictures[1][1]), 60);
}

TEST(terrain_draw, a_default_track_draws_without_gl_errors)
{
    test_use_game_data();
    NEED_GL_WINDOW();
    terrain *t = track_terrain;
    if (!terrain_load(t, "@rabbithill"))
        GTEST_SKIP() << "the data tool has not made rabbithill";
    // GL hands out recorded errors one call at a time, so those of earlier work are drained before
    // this test's own are checked.
    while (glGetError() != GL_NO_ERROR) {
    }
    float mid = t->field_size * 0.5f;
    place_viewer(t, mid, t->max_height + 20.0f, 0.0f, 0.0f);
    t->viewer_position[1] = t->max_height + 20.0f;
    t->view_direction[0] = 0.6f;
    t->view_direction[1] = -0.3f;
    t->view_direction[2] = 0.74f;
    terrain_shade_rect(t, 0, 0, t->side, t->side);
    // The calls follow the dependencies within a frame: shading reaches the low-detail textures,
    // then the ring tiles, then the drawing. The many frames also give the rings time to fill.
    for (int frame = 0; frame < 120; frame++) {
        terrain_update(t);
        ground_clipmap_update(t);
        perspective_from_viewer(t, 0.1, 20.0f, -140.0f);
        glEnable(GL_DEPTH_TEST);
        terrain_draw(t);
        glDisable(GL_DEPTH_TEST);
        // Asked every frame and fatal, so the message names the first frame that went wrong.
        ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << "frame " << frame;
    }
    EXPECT_GT(t->ground_triangle_count, 100);
    for (int g = ground_texture_skip; g < CLIPMAP_RINGS; g++)
        for (int s = 0; s < CLIPMAP_RING_TILES; s++)
            EXPECT_EQ(t->clipmap_ready[g][s], 1);
    int ground = 0;
    for (int y = 0; y < 64; y += 4)
        for (int x = 0; x < 64; x += 4) {
            std::vector<int> c = window_pixel(x, y);
            // A pixel that is no longer the clear colour counts as ground. One in four by four is
            // sampled, 256 in all, of which more than 64 must be covered.
            ground += !(c[0] == 0 && c[1] == 255 && c[2] == 0);
        }
    EXPECT_GT(ground, 16 * 16 / 4) << "the ground fills part of the view";
    terrain_free(t);
}

// A face in perspective, blended over green, in the given texture environment and colour,
// drawn by the program that begin selects (null: the fixed-function pipeline).
static std::vector<unsigned char> face_in_perspective(unsigned texture, GLint env, const float colour[4],
                                                      int (*begin)(void))
{
    glViewport(0, 0, 64, 64);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Turned by 30 degrees, the face has a depth that varies across it, so the texture coordinates
    // must be interpolated in perspective.
    glRotatef(30.0f, 0, 1, 0);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    texture_bind(texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env);
    glColor4fv(colour);
    // Begins only once texture, environment and colour are set. If it returns 0 the face goes
    // through the fixed-function pipeline and there is no program to end.
    int used = begin && begin();
    glBegin(GL_QUADS);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto &c : corners) {
        glTexCoord2f((c[0] + 1) / 2, (c[1] + 1) / 2);
        glVertex3f(c[0] * 20, c[1] * 20, -20);
    }
    glEnd();
    if (used)
        ground_program_end();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    std::vector<unsigned char> p(64 * 64 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// 16 x 16 RGBA, its alpha from 0 at the left to 1 at the right.
static GLuint alpha_ramp_texture(void)
{
    std::vector<unsigned char> texels(16 * 16 * 4);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            unsigned char *p = &texels[(y * 16 + x) * 4];
            p[0] = (unsigned char)(x * 16);
            p[1] = (unsigned char)(y * 16);
            p[2] = 40;
            // 15 x 17 = 255, so the last column is fully opaque.
            p[3] = (unsigned char)(x * 17);
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The texture has a single level. GL's default minifying filter expects a full chain, and
    // without this the texture would be incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texture;
}

TEST(terrain_draw, the_sky_program_draws_the_decal_the_fixed_function_pipeline_draws)
{
    NEED_GL_WINDOW();
    if (!gl_has_fragment_shader || !gl_has_vertex_shader)
        GTEST_SKIP() << "no shaders";
    GLuint texture = alpha_ramp_texture();
    const float white[4] = {1, 1, 1, 1};
    int switches = shader_switch_count;
    std::vector<unsigned char> fixed = face_in_perspective(texture, GL_DECAL, white, nullptr);
    std::vector<unsigned char> programmed = face_in_perspective(texture, GL_DECAL, white, ground_program_begin_sky);
    // Rules out a fallback: had the program refused, the second picture would be the fixed one and
    // would match for the wrong reason.
    EXPECT_EQ(shader_switch_count - switches, 2);
    EXPECT_LE(largest_difference(fixed, programmed), 2);
    // The clear side shows the white under the decal, the opaque side the texture's colour.
    size_t left = (32 * 64 + 2) * 3, right = (32 * 64 + 61) * 3;
    // Blue tells the sides apart: the clear side keeps the white of 255, while the opaque side
    // takes the texture's 40.
    EXPECT_GT(programmed[left + 2], 150);
    EXPECT_LT(programmed[right + 2], 80);
    expect_the_program_selected_before();
    glDeleteTextures(1, &texture);
}

// The programs of a context belong to it: drawn in a second window and then in the first one
// again, the first one's sky is its own. The second builds a program of its own first, so its
// names are not the first one's.
TEST(terrain_draw, a_context_made_current_again_after_another_draws_with_its_own_programs)
{
    NEED_GL_WINDOW();
    if (!gl_has_fragment_shader || !gl_has_vertex_shader)
        GTEST_SKIP() << "no shaders";
    const float white[4] = {1, 1, 1, 1};
    GLuint texture = alpha_ramp_texture();
    std::vector<unsigned char> fixed = face_in_perspective(texture, GL_DECAL, white, nullptr);
    // Also makes the first context build its sky program, before there is a second one to confuse
    // it with.
    EXPECT_LE(largest_difference(fixed, face_in_perspective(texture, GL_DECAL, white, ground_program_begin_sky)), 2);

    window *other = vorn_gl_open("Qorvane", 64, 64, 24, 0, 16, 0, 0);
    ASSERT_NE(other, nullptr);
    // Extension support and entry points belong to a context, so they are looked up again for the
    // new one.
    gl_extensions_init();
    GLhandleARB program = 0, vertex = 0, fragment = 0;
    EXPECT_TRUE(shader_program_compile("void main() { gl_Position = ftransform(); }",
                                       "void main() { gl_FragColor = vec4(1.0); }", "other", &program, &vertex,
                                       &fragment));
    // Texture names of the first context are not valid in this one, so the same picture is
    // uploaded again.
    GLuint other_texture = alpha_ramp_texture();
    EXPECT_LE(largest_difference(fixed, face_in_perspective(other_texture, GL_DECAL, white, ground_program_begin_sky)),
              2);
    vorn_gl_close(other);

    // Brings back the first window, whose context still owns texture and the sky program built at
    // the start.
    ASSERT_NE(shared_gl_window(), nullptr);
    std::vector<unsigned char> again = face_in_perspective(texture, GL_DECAL, white, ground_program_begin_sky);
    // Using a program name of the closed context would raise an error here, even if the picture
    // happened to look right.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_LE(largest_difference(fixed, again), 2);
    glDeleteTextures(1, &texture);
}

TEST(terrain_draw, the_tinted_program_draws_what_the_fixed_function_pipeline_modulates)
{
    NEED_GL_WINDOW();
    if (!gl_has_fragment_shader || !gl_has_vertex_shader)
        GTEST_SKIP() << "no shaders";
    GLuint texture = alpha_ramp_texture();
    const float tint[4] = {0.9f, 0.5f, 0.7f, 0.8f};
    exponential_fog_set(0.03f);
    std::vector<unsigned char> pictures[2][2];  // [fog][program]
    for (int fog = 0; fog < 2; fog++) {
        if (fog)
            glEnable(GL_FOG);
        int switches = shader_switch_count;
        pictures[fog][0] = face_in_perspective(texture, GL_MODULATE, tint, nullptr);
        pictures[fog][1] = face_in_perspective(texture, GL_MODULATE, tint, ground_program_begin_tinted);
        // The fixed-function picture adds no switches, so both must come from the program's
        // picture.
        EXPECT_EQ(shader_switch_count - switches, 2) << "fog " << fog;
        glDisable(GL_FOG);
        EXPECT_LE(largest_difference(pictures[fog][0], pictures[fog][1]), 2) << "fog " << fog;
    }
    // The tint and the fog both show: a wrong modulation or a lost fog would not hide here.
    EXPECT_GT(largest_difference(pictures[0][1], pictures[1][1]), 40);
    const float white[4] = {1, 1, 1, 1};
    // The same face in white must look clearly different, or the match above would say nothing
    // about the tint.
    EXPECT_GT(largest_difference(pictures[0][1], face_in_perspective(texture, GL_MODULATE, white, nullptr)), 40);
    expect_the_program_selected_before();
    glDeleteTextures(1, &texture);
}

TEST(terrain_draw, the_dust_program_adds_the_secondary_colour_as_the_colour_sum_does)
{
    NEED_GL_WINDOW();
    if (!gl_has_fragment_shader || !gl_has_vertex_shader)
        GTEST_SKIP() << "no shaders";
    auto secondary = (PFNGLSECONDARYCOLOR3FEXTPROC)vorn_gl_get_proc_address("glSecondaryColor3fEXT");
    // Both are checked because a driver may return an address for a function that it does not
    // support.
    if (!gl_extension_listed(gl_extensions, "GL_EXT_secondary_color") || !secondary)
        GTEST_SKIP() << "no secondary colour";
    GLuint texture = alpha_ramp_texture();
    const float tint[4] = {0.6f, 0.3f, 0.5f, 0.9f};
    secondary(0.1f, 0.35f, 0.2f);
    // The colour sum adds the secondary colour after texturing, so it also brightens texels that
    // the texture makes dark.
    glEnable(GL_COLOR_SUM_EXT);
    std::vector<unsigned char> fixed = face_in_perspective(texture, GL_MODULATE, tint, nullptr);
    std::vector<unsigned char> programmed = face_in_perspective(texture, GL_MODULATE, tint, ground_program_begin_dust);
    // Switched off before the plain picture below, which needs the same tint without the added
    // colour.
    glDisable(GL_COLOR_SUM_EXT);
    EXPECT_LE(largest_difference(fixed, programmed), 2);
    // The secondary colour shows: without it the picture is another.
    std::vector<unsigned char> plain = face_in_perspective(texture, GL_MODULATE, tint, nullptr);
    EXPECT_GT(largest_difference(plain, programmed), 40);
    // The secondary colour is lasting GL state, so it is set back to black for whatever draws
    // next.
    secondary(0.0f, 0.0f, 0.0f);
    expect_the_program_selected_before();
    glDeleteTextures(1, &texture);
}

// The smallest ground (6 levels, 64 x 64 tiles): ring 5's window is larger than the field, so
// every ring but the coarse tile clamps to the field's edge. From the middle, the corners and
// outside, every ring fills and the fans cover the field exactly once.
TEST(terrain_draw, a_ground_of_six_levels_fills_every_ring_and_is_drawn_whole)
{
    NEED_GL_WINDOW();
    ground_texture_skip = 0;
    terrain *t = ground_field(6);
    static const struct {
        float x, z;
    } viewers[] = {{64.0f, 64.0f}, {0.0f, 0.0f}, {127.9f, 127.9f}, {-500.0f, 90.0f}, {60.0f, 900.0f}};
    for (const auto &v : viewers) {
        place_viewer(t, v.x, v.z, 0.0f, 0.0f);
        // One field serves all the viewers, so a jump to the next may leave every slot to be
        // filled again. The count allows for that, with one update to spare.
        for (int k = 0; k < CLIPMAP_RINGS * CLIPMAP_RING_TILES + 1; k++)
            ground_clipmap_update(t);
        for (int g = 0; g < CLIPMAP_RINGS; g++)
            for (int s = 0; s < CLIPMAP_RING_TILES; s++)
                EXPECT_EQ(t->clipmap_ready[g][s], 1) << "ring " << g << " slot " << s << " viewer " << v.x;
        std::vector<flat_triangle> tris = drawn_triangles(t);
        // Six levels give 64 tiles of 2 feet, a field of 128 x 128 = 16384 square feet.
        EXPECT_NEAR(total_area(tris), 128.0 * 128.0, 1.0) << "viewer " << v.x << " " << v.z;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    ground_texture_skip = 1;
}
