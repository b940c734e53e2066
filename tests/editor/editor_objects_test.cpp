// tests/editor/editor_objects_test.cpp: picking, copying, turning and deleting gates,
// billboards, statues and decals.
#include <cmath>
#include "core/helpers.h"
#include <gtest/gtest.h>
#include "editor/editor_objects.h"
#include "terrain/decal.h"
#include "tests/editor/editor_logic_fixture.h"
#include "tests/test_env.h"
#include "tests/track/track_fixture.h"
#include "track/billboards.h"
#include "track/statues.h"
#include "track/timing_gates.h"

static std::string home(const char *name) { return test_path("home") + "/" + name; }

// A 64 ft field at Zoom 0: markers of 1 ft, a pick radius of 0.5 ft.
struct object_session : testing::Test {
    terrain *t;
    void SetUp() override
    {
        t = editor_fixture();
        editor_zoom.value = 0;
    }
    void begin() { editor_begin(nullptr, t); }
    void TearDown() override { editor_end(); }
};

TEST_F(object_session, billboard_clicks_step_through_overlaps_and_copies_paint_a_row)
{
    fixture_open_gl();
    billboard_add(0, 0, 0, 1, 1, nullptr);  // a roost particle's
    first_track_billboard = 1;
    billboard_add(10, 0, 10, 2, 3, "#ff0000#@spectator.png");
    billboard_add(10, 0, 10, 1, 1, nullptr);
    begin();
    EXPECT_EQ(editor_selected_billboard, 1);
    editor_billboard_press(10, 10);
    EXPECT_EQ(editor_selected_billboard, 2);
    editor_billboard_press(10, 10);
    EXPECT_EQ(editor_selected_billboard, 1);
    editor_billboard_press(20, 20);  // empty ground: a copy of billboard 1
    ASSERT_EQ(billboards.count, 4);
    const billboard *copy = billboard_at(3);
    EXPECT_EQ(editor_trail_billboard, 3);
    EXPECT_EQ(editor_selected_billboard, 1);
    EXPECT_FLOAT_EQ(copy->width, 2);
    EXPECT_EQ(copy->tint[0], 255);
    EXPECT_EQ(copy->tint[1], 0);
    EXPECT_STREQ(copy->texture_file, "@spectator.png");
    // Spacing 1: the next copy once the cursor is height x width = 6 ft from the last.
    editor_billboard_drag(25, 20);
    EXPECT_EQ(billboards.count, 4);
    editor_billboard_drag(26, 20);
    EXPECT_EQ(billboards.count, 5);
    // Delete never takes the roost particle's billboard.
    editor_delete_billboard(0, 0);
    EXPECT_EQ(billboards.count, 5);
    editor_delete_billboard(26, 20);
    EXPECT_EQ(billboards.count, 4);
}

TEST_F(object_session, statues_turn_within_their_heading_band_and_gate_statues_stay)
{
    fixture_open_gl();
    test_write_file(home("s/box.wq"), "3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n");
    statue_add(5, 0, 5, -1, "@s/box.wq", "@s/box.ppm", nullptr);  // a starting gate
    first_track_statue = 1;
    statue_add(20, 0, 20, -7, "@s/box.wq", "@s/missing.ppm", nullptr);
    statue_add(40, 0, 40, 4, "@s/box.wq", "@s/missing.ppm", nullptr);
    begin();
    ASSERT_NE(statue_at(1)->model, nullptr);
    ASSERT_EQ(statue_at(1)->texture, 0u);
    // The handle of statue 1 lies 4 ft along (-sin, -cos) of its heading.
    float hx = 20 - 4 * std::sin(-7.0f), hz = 20 - 4 * std::cos(-7.0f);
    editor_statue_press(hx, hz);
    EXPECT_EQ(editor_selected_statue, 1);
    EXPECT_EQ(editor_drag, 2);
    editor_statue_drag(25, 30);
    EXPECT_LT(statue_at(1)->heading, -2 * PI_DOUBLE);
    EXPECT_NEAR(statue_at(1)->heading + 4 * PI_DOUBLE, std::atan2(-5.0, -10.0), 1e-5);
    editor_statue_press(40, 40);
    editor_drag = 2;
    editor_statue_drag(50, 40);
    EXPECT_FLOAT_EQ(statue_at(2)->heading, 4);  // turned toward the viewer: never turned
    editor_drag = 1;
    editor_statue_drag(42, 41);
    EXPECT_FLOAT_EQ(statue_at(2)->x, 42);
    EXPECT_EQ(t->changed, 1);
    // The starting gate's statue is refused with a reason.
    editor_statue_press(5, 5);
    EXPECT_EQ(editor_selected_statue, 0);
    editor_statue_drag(8, 8);
    EXPECT_FLOAT_EQ(statue_at(0)->x, 5);
    EXPECT_STREQ(editor_status, "Starting gates can't be moved");
    // A copy of a statue whose texture failed keeps the name it was read with.
    editor_selected_statue = 1;
    editor_duplicate_statue(30, 30);
    ASSERT_EQ(statues.count, 4);
    EXPECT_STREQ(statue_at(3)->texture_file, "@s/missing.ppm");
    EXPECT_FLOAT_EQ(statue_at(3)->heading, statue_at(1)->heading);
    editor_delete_statue(5, 5);  // the gate statue cannot be deleted
    EXPECT_EQ(statues.count, 4);
    editor_delete_statue(30, 30);
    EXPECT_EQ(statues.count, 3);
    t->locked = 1;
    editor_duplicate_statue(30, 30);
    EXPECT_EQ(statues.count, 3);
    t->locked = 0;
}

TEST_F(object_session, gates_move_and_turn_by_their_handle_unless_locked)
{
    timing_gate gates[2] = {{{10, 0, 10}, {0, 0, 1}, 5, 0}, {{30, 0, 30}, {1, 0, 0}, 4, 0}};
    timing_gates = gates;
    timing_gate_count = 2;
    begin();
    editor_gate_press(34, 30);  // gate 1's handle
    EXPECT_EQ(editor_selected_gate, 1);
    EXPECT_EQ(editor_drag, 2);
    editor_gate_drag(30, 36);
    EXPECT_FLOAT_EQ(gates[1].radius, 6);
    EXPECT_FLOAT_EQ(gates[1].direction[2], 6);
    editor_gate_press(10, 10);
    EXPECT_EQ(editor_drag, 1);
    t->locked = 1;
    editor_gate_drag(12, 12);
    EXPECT_FLOAT_EQ(gates[0].position[0], 10);
    t->locked = 0;
    editor_gate_drag(12, 12);
    EXPECT_FLOAT_EQ(gates[0].position[0], 12);
    editor_gate_press(50, 50);
    EXPECT_EQ(editor_selected_gate, -1);
    timing_gates = nullptr;
    timing_gate_count = 0;
}

static void add_decal(terrain *t, unsigned int texture, float x, float z)
{
    decal d;
    decal_set(&d, texture, x, z, 0, 2, 1);
    growable_array_append(&t->decals, &d);
    decal_insert(t, t->decals.count - 1);
}

TEST_F(object_session, decal_deletion_by_texture_and_radius_moves_the_selection)
{
    decal_storage_create(t);
    add_decal(t, 7, 10, 10);  // 0
    add_decal(t, 8, 12, 10);  // 1
    add_decal(t, 7, 20, 20);  // 2
    add_decal(t, 8, 60, 60);  // 3: beyond 50 ft
    add_decal(t, 7, 30, 30);  // 4
    begin();
    editor_selected_decal = 4;
    editor_hide_different.current = 1;
    editor_delete_decals(20, 20, 50);  // "X": texture 7 within 50 ft
    ASSERT_EQ(t->decals.count, 2);
    EXPECT_EQ(((decal *)growable_array_at(&t->decals, 0))->texture, 8u);
    EXPECT_EQ(((decal *)growable_array_at(&t->decals, 1))->texture, 8u);
    EXPECT_EQ(editor_selected_decal, 1);  // none of texture 7 left: the last decal
    editor_hide_different.current = 0;
    editor_delete_decals(12, 10, 0);
    EXPECT_EQ(t->decals.count, 1);
    EXPECT_EQ(editor_selected_decal, 0);
    editor_delete_decals(60, 60, 0);
    EXPECT_EQ(t->decals.count, 0);
    EXPECT_EQ(editor_selected_decal, 0);
    editor_duplicate_decal(5, 5, 0);  // nothing to copy: nothing happens
    EXPECT_EQ(t->decals.count, 0);
    decal_storage_free(t);
}

TEST_F(object_session, decal_trails_flow_from_the_previous_decal)
{
    decal_storage_create(t);
    add_decal(t, 7, 10, 10);
    begin();
    editor_orientation.current = EDITOR_ORIENT_FLOW;
    editor_decal_click(30, 10);  // empty ground: a copy at the cursor, facing back to the first
    ASSERT_EQ(t->decals.count, 2);
    EXPECT_EQ(editor_selected_decal, 1);
    const decal *d = (const decal *)growable_array_at(&t->decals, 1);
    EXPECT_FLOAT_EQ(d->x, 30);
    EXPECT_NEAR(d->sine, -1, 1e-6);  // (sin, cos) points from the cursor back to the source
    editor_drag = 0;
    editor_decal_drag(30.5f, 10);  // Spacing 0.75 x size 2 = 1.5 ft: not yet
    EXPECT_EQ(t->decals.count, 2);
    editor_decal_drag(30, 12);
    EXPECT_EQ(t->decals.count, 3);
    d = (const decal *)growable_array_at(&t->decals, 2);
    EXPECT_NEAR(d->cosine, -1, 1e-6);
    editor_duplicate_decal(40, 12, 1);  // one step of 1.5 ft toward the cursor
    d = (const decal *)growable_array_at(&t->decals, 3);
    EXPECT_NEAR(d->x, 31.5f, 1e-5);
    EXPECT_NEAR(d->z, 12, 1e-5);
    decal_storage_free(t);
}
