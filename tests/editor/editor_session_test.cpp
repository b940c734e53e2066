// tests/editor/editor_session_test.cpp: checkpoints, the undo ring, begin and end.
#include <gtest/gtest.h>
#include <string>
#include "editor/editor_gradient.h"
#include "editor/editor_stroke.h"
#include "tests/editor/editor_logic_fixture.h"
#include "track/billboards.h"

// One Raise stroke at the field's centre: press, the first application, release.
static void raise_stroke(void)
{
    editor_tick_counter = 0;
    editor_stroke_press(32, 32);
    editor_stroke_tick(32, 32, 0.25f);
    editor_stroke_release();
}

TEST(editor_session, right_after_begin_there_is_nothing_to_undo)
{
    terrain *t = editor_fixture();
    editor_begin(nullptr, t);
    EXPECT_STREQ(editor_status, "OK");
    EXPECT_EQ(editor_undo_ring.levels, 1);
    editor_undo();
    EXPECT_STREQ(editor_status, "No more undo levels!");
    editor_end();
}

TEST(editor_session, ten_strokes_give_seven_undos_back_to_byte_equal_heights_and_shading)
{
    terrain *t = editor_fixture();
    editor_begin(nullptr, t);
    std::vector<float> heights = heights_of(t);
    std::vector<uint8_t> shading = shading_of(t);
    std::vector<std::vector<float>> after;
    for (int k = 0; k < 10; k++) {
        raise_stroke();
        after.push_back(heights_of(t));
    }
    EXPECT_FLOAT_EQ(height_at_vertex(t, 8, 8), 10.0f + 80.0f);
    std::vector<std::string> statuses;
    for (int k = 0; k < 10; k++) {
        editor_undo();
        statuses.push_back(editor_status);
        if (k < 7) {  // each undo lands on the stroke before
            EXPECT_EQ(heights_of(t), after[8 - k]) << k;
        }
    }
    for (int k = 0; k < 10; k++)
        EXPECT_EQ(statuses[k], k < 7 ? "Undo!" : "No more undo levels!") << k;
    // The ring forgot the oldest snapshots: the heights stand after the third stroke.
    EXPECT_EQ(heights_of(t), after[2]);
    editor_end();

    // With fewer strokes than the ring holds, undo goes all the way back.
    editor_begin(nullptr, t);
    heights = heights_of(t);
    shading = shading_of(t);
    raise_stroke();
    raise_stroke();
    EXPECT_NE(shading_of(t), shading);
    editor_undo();
    editor_undo();
    EXPECT_STREQ(editor_status, "Undo!");
    EXPECT_EQ(heights_of(t), heights);
    EXPECT_EQ(shading_of(t), shading);
    for (int k = 0; k < t->side * t->side; k++)
        ASSERT_EQ(editor_saved_at(k % t->side, k / t->side), heights[k]);
    EXPECT_EQ(editor_undo_ring.bytes, 0u);
    editor_end();
}

TEST(editor_session, unsaved_changes_become_the_newest_snapshot_before_an_undo)
{
    terrain *t = editor_fixture();
    editor_begin(nullptr, t);
    std::vector<float> heights = heights_of(t);
    editor_tick_counter = 0;
    editor_stroke_press(32, 32);
    editor_stroke_tick(32, 32, 0.25f);  // no release: the stroke is still dirty
    EXPECT_STREQ(editor_status, "Update needed!");
    editor_undo();
    EXPECT_STREQ(editor_status, "Undo!");
    EXPECT_EQ(heights_of(t), heights);
    editor_stroke_release();
    editor_end();
}

TEST(editor_session, a_clean_checkpoint_takes_no_snapshot_and_a_mode_change_takes_one)
{
    terrain *t = editor_fixture();
    editor_begin(nullptr, t);
    editor_checkpoint();
    editor_checkpoint();
    EXPECT_EQ(editor_undo_ring.levels, 1);
    editor_height_brush(t, EDITOR_MODE_RAISE, 32, 32, 0.25f);
    editor_set_mode(EDITOR_MODE_RAISE);  // no change of mode: no checkpoint
    EXPECT_EQ(editor_dirty, 1);
    editor_set_mode(EDITOR_MODE_SNAP);
    EXPECT_EQ(editor_dirty, 0);
    EXPECT_EQ(editor_undo_ring.levels, 2);
    EXPECT_EQ(editor_mode, EDITOR_MODE_SNAP);
    editor_end();
}

TEST(editor_session, end_frees_once_however_often_it_runs)
{
    terrain *t = editor_fixture();
    editor_end();  // an unload after a failed load: nothing was begun
    editor_begin(nullptr, t);
    editor_end();
    EXPECT_EQ(editor_terrain, nullptr);
    EXPECT_EQ(editor_undo_ring.levels, 0);
    EXPECT_EQ(editor_undo_ring.bytes, 0u);
    editor_end();
    editor_undo();  // no state: nothing happens
    // A begin over a begun session ends the old one first.
    editor_begin(nullptr, t);
    editor_begin(nullptr, t);
    EXPECT_EQ(editor_undo_ring.levels, 1);
    editor_end();
}

TEST(editor_session, begin_clamps_the_tile_control_and_selects_the_first_track_billboard)
{
    terrain *t = editor_fixture();
    editor_tile.value = 200;  // from a track with more ground types
    for (int k = 0; k < 5; k++)
        billboard_add(1, 0, 1, 1, 1, nullptr);
    first_track_billboard = 3;
    editor_begin(nullptr, t);
    EXPECT_EQ(editor_tile.maximum, 1);
    EXPECT_EQ(editor_tile.value, 1);
    EXPECT_EQ(editor_selected_billboard, 3);
    editor_end();
    // A plain type count stops at the first transition.
    t->tile_type_count = 3;
    t->tile_code[1] = (0 << 16) | (2 << 8) | 5;
    editor_begin(nullptr, t);
    EXPECT_EQ(editor_tile.maximum, 0);
    EXPECT_EQ(editor_tile.value, 0);
    editor_end();
}

TEST(editor_session, the_budget_drops_the_oldest_steps_and_refuses_what_never_fits)
{
    // 33 x 33 vertices: blocks of 64 make one block; a budget of two blocks keeps one step.
    terrain *t = editor_fixture(4, 2.0f);
    size_t block = (size_t)EDITOR_UNDO_BLOCK * EDITOR_UNDO_BLOCK * 7;
    editor_undo_budget = 2 * block;
    editor_begin(nullptr, t);
    std::vector<float> start = heights_of(t);
    raise_stroke();
    std::vector<float> one = heights_of(t);
    raise_stroke();
    EXPECT_EQ(editor_undo_ring.levels, 3);
    EXPECT_EQ(editor_undo_ring.bytes, 2 * block);
    raise_stroke();  // the stroke's block pushes the oldest step out
    EXPECT_EQ(editor_undo_ring.levels, 3);
    editor_undo();
    editor_undo();
    EXPECT_EQ(heights_of(t), one);
    editor_undo();
    EXPECT_STREQ(editor_status, "No more undo levels!");
    editor_end();
    // A stroke over four blocks with room for one: it is made, and cannot be undone.
    t = editor_fixture(6, 1.0f);  // 129 x 129 vertices, blocks of 64
    editor_undo_budget = block;
    editor_begin(nullptr, t);
    raise_stroke();
    editor_tick_counter = 0;
    editor_stroke_press(64, 64);
    editor_stroke_tick(64, 64, 0.25f);
    EXPECT_FLOAT_EQ(height_at_vertex(t, 64, 64), 18.0f);
    editor_stroke_release();
    EXPECT_STREQ(editor_status, "Too large to undo!");
    EXPECT_EQ(editor_undo_ring.levels, 1);
    EXPECT_LE(editor_undo_ring.bytes, block);
    editor_undo();
    EXPECT_STREQ(editor_status, "No more undo levels!");
    EXPECT_FLOAT_EQ(height_at_vertex(t, 64, 64), 18.0f);
    raise_stroke();  // the ring works on afterwards
    editor_undo();
    EXPECT_STREQ(editor_status, "Undo!");
    EXPECT_FLOAT_EQ(height_at_vertex(t, 64, 64), 18.0f);
    editor_undo_budget = EDITOR_UNDO_BUDGET;
    editor_end();
    (void)start;
}

TEST(editor_session, a_locked_terrain_keeps_its_heights_and_tiles)
{
    terrain *t = editor_fixture();
    editor_begin(nullptr, t);
    t->locked = 1;
    std::vector<float> heights = heights_of(t);
    for (int mode : {EDITOR_MODE_RAISE, EDITOR_MODE_LOWER, EDITOR_MODE_SMOOTH, EDITOR_MODE_SMUDGE,
                     EDITOR_MODE_GRADIENT_LINEAR_PAINT})
        editor_height_brush(t, mode, 30, 30, 0.25f);
    editor_snap(t, 30, 30);
    editor_tile.value = 1;
    editor_paint_tiles(t, 30, 30, 0.25f);
    EXPECT_EQ(heights_of(t), heights);
    EXPECT_EQ(t->tile_map[3 * 8 + 3], 0);
    EXPECT_EQ(t->changed, 0);
    EXPECT_STREQ(editor_status, "Update needed!");
    t->locked = 0;
    editor_end();
}

// A stroke of the current mode at (x, z) from a press at (px, pz): press, 40 ticks (two
// applications of the brushes, three of Snap), release.
static void mode_stroke(float px, float pz, float x, float z)
{
    editor_tick_counter = 0;
    editor_stroke_press(px, pz);
    for (int k = 0; k < 40; k++)
        editor_stroke_tick(x, z, 0.25f);
    editor_stroke_release();
}

static void expect_reference_is_live(const terrain *t, int mode)
{
    for (int k = 0; k < t->side * t->side; k++)
        ASSERT_EQ(editor_saved_at(k % t->side, k / t->side), t->heights[k]) << "mode " << mode << " vertex " << k;
}

TEST(editor_session, undo_after_every_tool_restores_the_live_and_the_reference_heights)
{
    // Over a raised hill each tool strokes once, then Backspace: the height tools' stroke is
    // undone, every other tool's leaves the hill as the newest step, so the hill goes. Either
    // way the tools measure from the restored heights afterwards.
    for (int mode = 0; mode < EDITOR_MODE_COUNT; mode++) {
        terrain *t = editor_fixture();
        editor_begin(nullptr, t);
        std::vector<float> flat = heights_of(t);
        std::vector<uint8_t> flat_lit = shading_of(t);
        raise_stroke();
        std::vector<float> hill = heights_of(t);
        gradient_append(0, 32, 64, 32);
        gradient_reset_profile();
        ((gradient_point *)growable_array_at(&gradient_selected()->points, 1))->height = 64;
        editor_tile.value = 1;
        editor_set_mode(mode);
        mode_stroke(32, 32, mode == EDITOR_MODE_SMUDGE ? 36.0f : 32.0f, 32);
        int changes_heights = mode <= EDITOR_MODE_GRADIENT_RADIAL_ADD;
        if (changes_heights) {
            EXPECT_NE(heights_of(t), hill) << "mode " << mode << " changed nothing: the case shows nothing";
        } else {
            EXPECT_EQ(heights_of(t), hill) << "mode " << mode;
        }
        editor_undo();
        EXPECT_STREQ(editor_status, "Undo!") << "mode " << mode;
        const std::vector<float> &back = changes_heights ? hill : flat;
        EXPECT_EQ(heights_of(t), back) << "mode " << mode;
        expect_reference_is_live(t, mode);
        if (!changes_heights) {
            EXPECT_EQ(shading_of(t), flat_lit) << "mode " << mode;
        }
        // The same hill again from the restored ground, and its undo.
        editor_set_mode(EDITOR_MODE_RAISE);
        raise_stroke();
        EXPECT_FLOAT_EQ(height_at_vertex(t, 8, 8), back[8 * t->side + 8] + 8.0f) << "mode " << mode;
        editor_undo();
        EXPECT_EQ(heights_of(t), back) << "mode " << mode;
        expect_reference_is_live(t, mode);
        editor_end();
    }
}
