// tests/editor/editor_frame_test.cpp: a frame of the editor view read back: the darkened panel
// at the left, the map to its right and the brush circles around the cursor.
#include "tests/editor/editor_game_fixture.h"
#include "core/helpers.h"
#include "editor/editor_panel.h"
#include "tests/frontend/game_view_read.h"
#include "gfx/font.h"
#include "gfx/png_file.h"
#include "terrain/clipmap.h"
#include <cmath>
#include <cstdlib>
#include <cstring>

// The editor frame as the loop draws it, top row first.
static std::vector<unsigned char> editor_frame_read(int *w, int *h)
{
    std::vector<unsigned char> raw, px = game_view_read(w, h, &raw);
    if (const char *dir = getenv("QV_FRAME_SHOTS"))
        png_write_rgb((std::string(dir) + "/editor.png").c_str(), raw.data(), *w, *h);
    return px;
}

static const unsigned char *pixel(const std::vector<unsigned char> &px, int w, int x, int y)
{
    return &px[((size_t)y * w + x) * 3];
}

static double mean_brightness(const std::vector<unsigned char> &px, int w, int x0, int x1, int y0, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const unsigned char *p = pixel(px, w, x, y);
            sum += p[0] + p[1] + p[2];
        }
    return sum / ((double)(x1 - x0) * (y1 - y0) * 3);
}

// Of the points every 1/64 turn on a circle, how many have a near-white pixel within 1 pixel.
static int white_on_circle(const std::vector<unsigned char> &px, int w, int h, int cx, int cy, float r)
{
    int hits = 0;
    for (int i = 0; i < 64; i++) {
        float a = (float)i * PI / 32.0f;
        int x = cx + (int)lroundf(r * cosf(a)), y = cy + (int)lroundf(r * sinf(a)), found = 0;
        for (int dy = -1; dy <= 1 && !found; dy++)
            for (int dx = -1; dx <= 1 && !found; dx++) {
                int sx = x + dx, sy = y + dy;
                if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                    continue;
                const unsigned char *p = pixel(px, w, sx, sy);
                found = p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        hits += found;
    }
    return hits;
}

TEST_F(editor_game, a_frame_shows_the_darkened_panel_at_the_left_and_the_brush_circles_at_the_cursor)
{
    start("testfield");
    enter_editor();
    const int cx = 280, cy = 150;
    point_at(cx, cy);
    int w = 0, h = 0;
    std::vector<unsigned char> px = editor_frame_read(&w, &h);
    ASSERT_EQ(w, WIDTH);
    ASSERT_EQ(h, HEIGHT);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // Below the status line the panel is the ground at half brightness; the map beside it is not.
    int panel_right = 20 * h / 64;
    double panel = mean_brightness(px, w, 2, panel_right - 2, h - 20, h - 2);
    double map = mean_brightness(px, w, panel_right + 20, w - 2, h - 20, h - 2);
    EXPECT_GT(map, 10.0);
    EXPECT_LT(panel, map * 0.75) << "panel " << panel << " map " << map;

    // The brush: Radius 64 pixels with Focus 0.5, so circles of 64 and 32 pixels.
    ASSERT_EQ(editor_radius.value, 64);
    ASSERT_EQ(editor_focus.value, 0.5);
    EXPECT_GE(white_on_circle(px, w, h, cx, cy, 64.0f), 48);
    EXPECT_GE(white_on_circle(px, w, h, cx, cy, 32.0f), 48);
    EXPECT_LE(white_on_circle(px, w, h, cx, cy, 48.0f), 8);

    // The panel's rows answer the mouse where they were drawn: the Raise button is the first.
    const ui_rect &raise = editor_mode_buttons[EDITOR_MODE_RAISE].rect;
    EXPECT_GT(raise.x1, raise.x0);
    EXPECT_LE(raise.x1, 21 * h / 64);  // 20 units wide from half a unit in
    EXPECT_EQ(editor_dummy_button.rect.x0, 0);
    EXPECT_EQ(editor_dummy_button.rect.y1, h);
}

TEST_F(editor_game, the_mode_controls_show_only_in_their_modes)
{
    start("testfield");
    enter_editor();
    struct {
        int mode;
        const ui_rect *shown;
        const ui_rect *hidden;
    } cases[] = {
        {EDITOR_MODE_BILLBOARDS, &editor_billboard_height.rect, &editor_tile.rect},
        {EDITOR_MODE_GRADIENT_PLACEMENT, &editor_new_gradient_button.rect, &editor_segment_type.rect},
        {EDITOR_MODE_GRADIENT_EDIT, &editor_flatten_button.rect, &editor_copy_gradient_button.rect},
        {EDITOR_MODE_TILEMAP_EDIT, &editor_tile.rect, &editor_orientation.rect},
        {EDITOR_MODE_DECALS, &editor_hide_different.rect, &editor_billboard_spacing.rect},
        {EDITOR_MODE_RAISE, &editor_radius.rect, &editor_decal_spacing.rect},
    };
    for (auto &c : cases) {
        editor_set_mode(c.mode);
        frames(1);
        EXPECT_GT(c.shown->x1, c.shown->x0) << c.mode;
        EXPECT_EQ(c.hidden->x0, -1) << c.mode;
        EXPECT_EQ(c.hidden->x1, -1) << c.mode;
    }
}

// How many pixels differ between two frames within x0..x1 (all rows).
static int pixels_differing(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b, int w, int h,
                            int x0, int x1)
{
    int n = 0;
    for (int y = 0; y < h; y++)
        for (int x = x0; x < x1; x++)
            n += memcmp(pixel(a, w, x, y), pixel(b, w, x, y), 3) != 0;
    return n;
}

TEST_F(editor_game, a_long_status_wraps_inside_the_panel_and_shows_every_word)
{
    start("testfield");
    enter_editor();
    point_at(380, 20);
    frames(60);  // the ground textures settle around the cursor
    int w = 0, h = 0;
    editor_status = "OK";
    frames(1);
    std::vector<unsigned char> short_status = editor_frame_read(&w, &h);
    const char *text = "Not saved: billboards, timing_gates, terrain, statues, edinfo";
    editor_status = text;
    frames(1);
    std::vector<unsigned char> long_status = editor_frame_read(&w, &h);
    int panel_right = 21 * h / 64 + 2;
    EXPECT_GT(pixels_differing(short_status, long_status, w, h, 0, panel_right), 100);
    EXPECT_EQ(pixels_differing(short_status, long_status, w, h, panel_right, w), 0);

    // The lines the box is cut into: each within the 20 units, together the whole text.
    std::string joined;
    int lines = 0;
    for (const char *rest = text; *rest; lines++) {
        int n = editor_panel_line_length(rest, 20.0f);
        ASSERT_GT(n, 0);
        std::string line(rest, (size_t)n);
        EXPECT_LE(text_width(line.c_str()), 20.0f) << line;
        joined += line;
        rest += n;
    }
    EXPECT_EQ(joined, text);
    EXPECT_GE(lines, 2);
    // A word wider than the box is cut where it no longer fits.
    std::string wide(200, 'W');
    int n = editor_panel_line_length(wide.c_str(), 20.0f);
    EXPECT_GT(n, 0);
    EXPECT_LE(text_width(wide.substr(0, (size_t)n).c_str()), 20.0f);
    EXPECT_GT(text_width(wide.substr(0, (size_t)n + 1).c_str()), 20.0f);
}

static int dirty_coarse_count(const terrain *t)
{
    int m = terrain_coarse_count(t->level_count), n = 0;
    for (int k = 0; k < m * m; k++)
        n += (t->coarse_tile_dirty[k >> 3] >> (k & 7)) & 1;
    return n;
}

// A brush over the whole field dirties every coarse ground picture; the view renders them over
// several frames instead of stalling one.
TEST_F(editor_game, the_view_renders_few_coarse_ground_pictures_a_frame)
{
    start("rabbithill");
    enter_editor();
    terrain *t = editor_terrain;
    for (int n = 0; n < 64 && dirty_coarse_count(t) > 0; n++)
        frames(1);
    int m = terrain_coarse_count(t->level_count);
    ASSERT_GT(m * m, EDITOR_COARSE_TILES_PER_FRAME + 1);
    ground_textures_mark_cells(t, 0, 0, t->side - 1, t->side - 1);
    ASSERT_EQ(dirty_coarse_count(t), m * m);
    frames(1);
    EXPECT_EQ(dirty_coarse_count(t), m * m - EDITOR_COARSE_TILES_PER_FRAME);
    frames((m * m + EDITOR_COARSE_TILES_PER_FRAME - 1) / EDITOR_COARSE_TILES_PER_FRAME);
    EXPECT_EQ(dirty_coarse_count(t), 0);
}
