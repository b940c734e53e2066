// tests/editor/editor_game_test.cpp: the editor inside the running game, driven through the
// game's own event ring and pointer: Tab into the editor, a brush stroke and its undo, the
// panel, save all and a reload, leaving the editor, and every key in every mode.
#include "tests/editor/editor_game_fixture.h"
#include "editor/editor_gradient.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "core/search_path.h"
#include "race/race.h"
#include "terrain/decal.h"
#include "track/billboards.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "gfx/gl_ext.h"
#include "gfx/texture.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

static size_t vertex_under_cursor(void)
{
    float w[2];
    editor_cursor_world(w);
    const terrain *t = editor_terrain;
    int i = (int)lroundf(w[0] / t->cell_size), j = (int)lroundf(w[1] / t->cell_size);
    return (size_t)j * t->side + i;
}

TEST_F(editor_game, tab_enters_the_editor_a_press_raises_by_the_strength_and_backspace_undoes_it)
{
    start("testfield");
    enter_editor();
    ASSERT_EQ(editor_mode, EDITOR_MODE_RAISE);
    ASSERT_EQ(editor_strength.value, 8);
    point_at(300, 150);
    size_t v = vertex_under_cursor();
    std::vector<float> before = heights();
    std::vector<uint8_t> lit = shading();

    push(click_code(), 1);
    frames(40);  // two applications at 32-tick intervals: the second adds nothing
    EXPECT_FLOAT_EQ(editor_terrain->heights[v], before[v] + 8.0f);
    push(click_code(), 0);
    frames(1);
    EXPECT_FLOAT_EQ(editor_terrain->heights[v], before[v] + 8.0f);
    EXPECT_EQ(editor_undo_ring.levels, 2);
    EXPECT_NE(shading(), lit);

    push(8);  // Backspace: first the key's status, then the undo's
    frames(1);
    EXPECT_STREQ(editor_status, "Undo!");
    EXPECT_TRUE(heights() == before);
    EXPECT_TRUE(shading() == lit);
    type(8);
    EXPECT_STREQ(editor_status, "No more undo levels!");
    type('a');
    EXPECT_STREQ(editor_status, "Pressed 0x61 ('a')");
    type(0x01);
    EXPECT_STREQ(editor_status, "Pressed 0x01");
}

TEST_F(editor_game, the_panel_takes_its_clicks_and_keys_and_never_passes_them_to_the_map)
{
    start("testfield");
    enter_editor();
    std::vector<float> before = heights();
    point_at(10, HEIGHT - 5);  // the empty foot of the panel column
    left_stroke(40);
    EXPECT_TRUE(heights() == before);
    EXPECT_EQ(editor_undo_ring.levels, 1);

    // A hovered slider steps with the arrow keys; the key table does not see them.
    float centre = editor_view_centre[0];
    point_at_rect(editor_strength.rect);
    type((uint32_t)menu_nav_keys[MENU_NAV_RIGHT]);
    EXPECT_DOUBLE_EQ(editor_strength.value, 8.25);
    EXPECT_EQ(editor_view_centre[0], centre);
    // Dragging along the Radius bar follows the mouse; at the bar's left end it is the minimum.
    point_at_rect(editor_radius.rect);
    push(click_code(), 1);
    frames(1);
    point_at(editor_radius.bar_x0, (editor_radius.rect.y0 + editor_radius.rect.y1) / 2);
    frames(2);
    push(click_code(), 0);
    frames(1);
    EXPECT_DOUBLE_EQ(editor_radius.value, 1);

    click_rect(editor_mode_buttons[EDITOR_MODE_SNAP].rect);
    EXPECT_EQ(editor_mode, EDITOR_MODE_SNAP);
    click_rect(editor_submode.rect);
    EXPECT_EQ(editor_submode.current, EDITOR_SUBMODE_RAISE_ONLY);
    // Off the panel the arrow keys move the view by a quarter of the shown width.
    point_at(300, 150);
    type((uint32_t)menu_nav_keys[MENU_NAV_RIGHT]);
    EXPECT_FLOAT_EQ(editor_view_centre[0], centre + editor_terrain->field_size / 2 * 0.25f);
    // Dragging with the right button keeps the map point under the cursor.
    float k = editor_world_per_pixel(HEIGHT), before_pan[2] = {editor_view_centre[0], editor_view_centre[1]};
    push((uint32_t)menu_nav_keys[MENU_NAV_CURSOR_RIGHT], 1);
    frames(1);
    point_at(250, 170);
    push((uint32_t)menu_nav_keys[MENU_NAV_CURSOR_RIGHT], 0);
    frames(2);
    EXPECT_NEAR(editor_view_centre[0], before_pan[0] + 50 * k, 1e-3);
    EXPECT_NEAR(editor_view_centre[1], before_pan[1] - 20 * k, 1e-3);
    type('p');
    EXPECT_STREQ(editor_status, "Pov!");
    EXPECT_TRUE(std::filesystem::exists(std::string(search_path_user_folder()) + "testfield/track.pov"));
    for (int i = 0; i < 20; i++)
        type('=');
    EXPECT_DOUBLE_EQ(editor_zoom.value, 11);  // past the slider's maximum
    editor_strength.value = 16;
    type(']');
    EXPECT_DOUBLE_EQ(editor_strength.value, 32);
}

// What a save and a reload must give back.
struct track_picture {
    std::vector<uint8_t> tiles, lit;
    std::vector<float> decal_numbers;
    std::vector<std::string> decal_textures;
    std::vector<float> gradient_numbers;
    std::vector<float> statue_numbers;
    std::vector<std::string> statue_models;
    std::vector<float> billboard_numbers;
    std::vector<float> gate_numbers;
};

static track_picture picture(void)
{
    const terrain *t = editor_terrain;
    int n = 1 << t->level_count;
    track_picture p;
    p.tiles.assign(t->tile_map, t->tile_map + (size_t)n * n);
    p.lit.assign(t->shading, t->shading + (size_t)t->side * t->side * 3);
    for (int i = 0; i < t->decals.count; i++) {
        const decal *d = (const decal *)growable_array_at(&t->decals, i);
        p.decal_numbers.insert(p.decal_numbers.end(), {d->x, d->z, d->angle, d->size, d->factor});
        const char *name = texture_name((int)d->texture);
        p.decal_textures.push_back(name ? name : "");
    }
    for (int i = 0; i < editor_gradients.count; i++) {
        const gradient *g = gradient_at(i);
        p.gradient_numbers.insert(p.gradient_numbers.end(), {g->start_x, g->start_z, g->end_x, g->end_z});
        for (int k = 0; k < g->points.count; k++) {
            const gradient_point *q = (const gradient_point *)growable_array_at(&g->points, k);
            p.gradient_numbers.insert(p.gradient_numbers.end(), {q->distance, q->height});
        }
    }
    for (int i = first_track_statue; i < statues.count; i++) {
        const statue *s = statue_at(i);
        p.statue_numbers.insert(p.statue_numbers.end(), {s->x, s->z, s->y_offset, s->heading});
        p.statue_models.push_back(s->model_file ? s->model_file : "");
    }
    for (int i = first_track_billboard; i < billboards.count; i++) {
        const billboard *b = billboard_at(i);
        p.billboard_numbers.insert(p.billboard_numbers.end(), {b->x, b->z, b->y_offset, b->width, b->height});
    }
    for (int i = 0; i < timing_gate_count; i++) {
        const timing_gate *g = &timing_gates[i];
        p.gate_numbers.insert(p.gate_numbers.end(),
                              {g->position[0], g->position[2], g->direction[0], g->direction[2], g->radius});
    }
    return p;
}

// Numbers written with "%f" come back within a millionth of their size.
static void expect_near_all(const std::vector<float> &a, const std::vector<float> &b, const char *what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); i++)
        EXPECT_NEAR(a[i], b[i], 2e-6 * (1 + fabsf(a[i]))) << what << " " << i;
}

static std::set<std::string> files_in(const std::string &folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (auto &e : std::filesystem::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}

TEST_F(editor_game, save_all_writes_the_track_files_into_the_user_folder_and_a_reload_gives_them_back)
{
    start("rabbithill");  // several grounds, decals, billboards and statues
    enter_editor();
    terrain *t = editor_terrain;
    float half = t->field_size / 2;

    point_at(300, 150);
    left_stroke(2);  // Raise

    type('7');  // Gradient Placement
    int gradients = editor_gradients.count;
    click_rect(editor_new_gradient_button.rect);
    ASSERT_EQ(editor_gradients.count, gradients + 1);
    // Gradient Edit (the key goes to the panel while the mouse is over it): a click on the
    // profile's span inserts a point there.
    point_at_world(half + t->field_size / 32, half - 5);
    type('8');
    ASSERT_EQ(editor_mode, EDITOR_MODE_GRADIENT_EDIT);
    left_stroke(1);
    ASSERT_EQ(gradient_selected()->points.count, 3);

    click_rect(editor_mode_buttons[EDITOR_MODE_TILEMAP_EDIT].rect);
    ASSERT_EQ(editor_mode, EDITOR_MODE_TILEMAP_EDIT);
    frames(1);
    ASSERT_GE(editor_tile.maximum, 1);  // the shipped tracks have several plain grounds
    point_at_rect(editor_tile.rect);
    type((uint32_t)menu_nav_keys[MENU_NAV_RIGHT]);
    EXPECT_EQ(editor_tile.value, 1);
    std::vector<uint8_t> tiles(t->tile_map, t->tile_map + (size_t)(1 << t->level_count) * (1 << t->level_count));
    point_at(250, 200);
    left_stroke(1);
    EXPECT_FALSE(std::equal(tiles.begin(), tiles.end(), t->tile_map));

    click_rect(editor_mode_buttons[EDITOR_MODE_STATUES].rect);
    int statue_count = statues.count;
    point_at(320, 100);
    type('d');
    EXPECT_EQ(statues.count, statue_count + 1);

    click_rect(editor_mode_buttons[EDITOR_MODE_BILLBOARDS].rect);
    int billboard_count = billboards.count;
    ASSERT_GT(billboard_count, first_track_billboard);
    point_at(330, 220);
    left_stroke(1);  // a copy of the selected billboard on empty ground
    EXPECT_EQ(billboards.count, billboard_count + 1);

    click_rect(editor_mode_buttons[EDITOR_MODE_DECALS].rect);
    int decal_count = t->decals.count;
    ASSERT_GT(decal_count, 0);
    point_at(260, 120);
    type('d');
    EXPECT_EQ(t->decals.count, decal_count + 1);

    ASSERT_GT(timing_gate_count, 0);
    type('9');  // Timing Gate: drag gate 0 by its point
    editor_view_centre[0] = timing_gates[0].position[0];
    editor_view_centre[1] = timing_gates[0].position[2];
    point_at(WIDTH / 2, HEIGHT / 2);
    push(click_code(), 1);
    frames(1);
    ASSERT_EQ(editor_selected_gate, 0);
    point_at(WIDTH / 2 + 20, HEIGHT / 2 + 10);
    push(click_code(), 0);
    frames(1);
    float k = editor_world_per_pixel(HEIGHT);
    EXPECT_NEAR(timing_gates[0].position[0], editor_view_centre[0] + 20 * k, 1e-3);
    EXPECT_NEAR(timing_gates[0].position[2], editor_view_centre[1] + 10 * k, 1e-3);

    std::vector<float> saved = heights();
    track_picture edited = picture();
    std::string archive = std::string(QV_TEST_DATA_DIR) + "/zzzz.qva";
    auto shipped = std::filesystem::last_write_time(archive);
    type('s');
    ASSERT_STREQ(editor_status, "Saved!");

    std::string folder = std::string(search_path_user_folder()) + "rabbithill";
    std::set<std::string> expected = {"billboards", "timing_gates", "terrain.hf", "terrain.png", "shading.ppm",
                                      "shadingx2.ppm", "tilemap", "statues", "edinfo"};
    expected.insert("decals");
    EXPECT_EQ(files_in(folder), expected);
    EXPECT_TRUE(std::filesystem::last_write_time(archive) == shipped);  // the data stay as shipped
    EXPECT_FALSE(std::filesystem::exists(std::string(QV_TEST_DATA_DIR) + "/rabbithill"));

    track_unload();
    ASSERT_EQ(track_load(), 1);
    ASSERT_EQ(editor_terrain, track_terrain);
    float lo = *std::min_element(saved.begin(), saved.end()), hi = *std::max_element(saved.begin(), saved.end());
    std::vector<float> loaded = heights();
    ASSERT_EQ(loaded.size(), saved.size());
    size_t off = 0;
    for (size_t i = 0; i < saved.size(); i++)
        off += fabsf(loaded[i] - saved[i]) > (hi - lo) / 65535.0f * 1.001f + 1e-6f;
    EXPECT_EQ(off, 0u);
    track_picture back = picture();
    EXPECT_TRUE(back.tiles == edited.tiles);
    EXPECT_TRUE(back.lit == edited.lit);
    expect_near_all(back.decal_numbers, edited.decal_numbers, "decals");
    EXPECT_EQ(back.decal_textures, edited.decal_textures);
    expect_near_all(back.gradient_numbers, edited.gradient_numbers, "gradients");
    expect_near_all(back.statue_numbers, edited.statue_numbers, "statues");
    EXPECT_EQ(back.statue_models, edited.statue_models);
    expect_near_all(back.billboard_numbers, edited.billboard_numbers, "billboards");
    expect_near_all(back.gate_numbers, edited.gate_numbers, "gates");
}

TEST_F(editor_game, leaving_the_editor_lifts_the_bikes_out_of_raised_ground_and_cycles_to_the_chase_view)
{
    start("testfield");
    bike *b = bike_slots[viewed_slot];
    ASSERT_NE(b, nullptr);
    enter_editor();
    const dReal *p = dBodyGetPosition(bike_get_frame_body(b));
    float x = (float)p[0], z = (float)p[2];
    editor_view_centre[0] = x;
    editor_view_centre[1] = z;
    editor_strength.value = 16;
    editor_focus.value = 1;
    point_at(WIDTH / 2, HEIGHT / 2);
    left_stroke(2);
    float ground = terrain_height_at(editor_terrain, x, z);
    ASSERT_GT(ground, (float)p[1]);  // buried
    type(9);
    EXPECT_EQ(game_loop.view, VIEW_CHASE);
    EXPECT_GT((float)dBodyGetPosition(bike_get_frame_body(b))[1], ground);
    type(9);
    EXPECT_EQ(game_loop.view, VIEW_FREE);
    type(9);
    EXPECT_EQ(game_loop.view, VIEW_FIRST_PERSON);
    type(9);
    EXPECT_EQ(game_loop.view, VIEW_EDITOR);
}

TEST_F(editor_game, every_key_in_every_mode_keeps_the_game_running)
{
    start("testfield");
    enter_editor();
    std::vector<uint32_t> keys;
    for (uint32_t c = 0; c < 256; c++)
        if (c != 9 && (c < '1' || c > '9'))  // Tab leaves the editor; the digits change the mode
            keys.push_back(c);
    for (int nav = 0; nav < MENU_NAV_COUNT; nav++)
        if (nav != MENU_NAV_ESC && nav != MENU_NAV_CLICK && menu_nav_keys[nav] >= 0)
            keys.push_back((uint32_t)menu_nav_keys[nav]);
    for (int mode = 0; mode < EDITOR_MODE_COUNT; mode++) {
        editor_set_mode(mode);
        editor_zoom.value = 1;
        editor_strength.value = 8;
        point_at(250 + mode * 5, 140 + mode * 3);
        for (size_t k = 0; k < keys.size(); k++) {
            push(keys[k]);
            push(keys[k], 0);
            if (k % 32 == 31)
                frames(1);
        }
        frames(1);
        EXPECT_EQ(game_loop.view, VIEW_EDITOR) << mode;
        ASSERT_EQ(editor_mode, mode);
        left_stroke(33);  // the mode's tool twice
        push((uint32_t)menu_nav_keys[MENU_NAV_CURSOR_RIGHT], 1);
        point_at(240, 150);
        push((uint32_t)menu_nav_keys[MENU_NAV_CURSOR_RIGHT], 0);
        frames(1);
        for (float h : heights())
            ASSERT_TRUE(std::isfinite(h)) << mode;
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << mode;  // the mode's markers drew cleanly
    }
    for (uint32_t digit = '1'; digit <= '9'; digit++)
        type(digit);
    EXPECT_EQ(editor_mode, EDITOR_MODE_TIMING_GATE);
    EXPECT_EQ(game_loop.view, VIEW_EDITOR);
}

// A long seeded session of clicks, drags and keys anywhere on the view and the panel, on a
// track with every kind of object: the game goes on and the ground stays finite.
TEST_F(editor_game, random_clicks_drags_and_keys_over_the_panel_and_the_map_keep_the_game_running)
{
    start("rabbithill");
    enter_editor();
    uint32_t state = 12345;
    auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    const char keys[] = "sdxXfu[]-=pd123456789\b\x7f";
    for (int step = 0; step < 200; step++) {
        switch (next(6)) {
        case 0:
        case 1: point_at((int)next(WIDTH - 2) + 1, (int)next(HEIGHT - 2) + 1); break;
        case 2: left_stroke((int)next(40) + 1); break;
        case 3:  // a drag with the left button held
            push(click_code(), 1);
            point_at((int)next(WIDTH - 2) + 1, (int)next(HEIGHT - 2) + 1);
            push(click_code(), 0);
            frames(1);
            break;
        case 4: type((uint32_t)(unsigned char)keys[next(sizeof keys - 1)]); break;
        default: type((uint32_t)menu_nav_keys[next(2) ? MENU_NAV_LEFT : MENU_NAV_RIGHT]); break;
        }
        if (editor_zoom.value > 6 || editor_zoom.value < -2)
            editor_zoom.value = 1;  // keep the view on the field
        ASSERT_EQ(game_loop.view, VIEW_EDITOR) << step;
        ASSERT_NE(editor_status, nullptr);
    }
    for (float h : heights())
        ASSERT_TRUE(std::isfinite(h));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Raise at a point, one click of Tilemap Edit there, Backspace, Raise again: the second hill
// rises from the undone ground, and its own Backspace takes the ground back to the start.
static void undo_after_tiles_then_raise(editor_game *g, const char *track)
{
    g->start(track);
    g->enter_editor();
    g->point_at(300, 150);
    size_t v = vertex_under_cursor();
    std::vector<float> start = editor_game::heights();
    editor_game::left_stroke(2);
    float hill = editor_terrain->heights[v];
    ASSERT_FLOAT_EQ(hill, start[v] + 8.0f);
    editor_game::click_rect(editor_mode_buttons[EDITOR_MODE_TILEMAP_EDIT].rect);
    ASSERT_EQ(editor_mode, EDITOR_MODE_TILEMAP_EDIT);
    g->point_at(300, 150);
    editor_game::left_stroke(1);
    editor_game::type(8);
    EXPECT_STREQ(editor_status, "Undo!");
    EXPECT_TRUE(editor_game::heights() == start);
    editor_game::click_rect(editor_mode_buttons[EDITOR_MODE_RAISE].rect);
    g->point_at(300, 150);
    editor_game::left_stroke(2);
    EXPECT_FLOAT_EQ(editor_terrain->heights[v], hill) << track;
    editor_game::type(8);
    EXPECT_STREQ(editor_status, "Undo!");
    EXPECT_TRUE(editor_game::heights() == start) << track;
}

TEST_F(editor_game, on_testfield_undo_after_tile_painting_gives_raise_the_undone_ground)
{
    undo_after_tiles_then_raise(this, "testfield");
}

TEST_F(editor_game, on_rabbithill_undo_after_tile_painting_gives_raise_the_undone_ground)
{
    undo_after_tiles_then_raise(this, "rabbithill");
}
