// editor/editor_markers.cpp: the markers of the current mode, flat at height 0 and drawn on
// top of the ground (the depth test passes everything here).
#include "editor/editor_markers.h"
#include "core/helpers.h"
#include "editor/editor_controls.h"
#include "editor/editor_gradient.h"
#include "editor/editor_session.h"
#include "editor/editor_terrain_tools.h"
#include "editor/editor_view.h"
#include "gfx/view_state.h"
#include "gfx/font.h"
#include "gfx/gl_ext.h"
#include "gfx/ui.h"
#include "terrain/decal.h"
#include "terrain/terrain.h"
#include "track/billboards.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include <cmath>
#include <cstdio>

// Draws the markers that belong to the current editor mode onto the map, in the plane of height 0
// with -z up the screen. editor_markers_draw sets the common drawing state, gets the marker size
// in world units and calls the functions for the mode. These build their pictures from the small
// helpers for circles, lines, rings and arrows, and read the selection to colour the chosen object
// differently. Those that turn blending on turn it off again before they return, since the others
// expect it off.
static const ui_colour WHITE = {1, 1, 1, 1};
static const ui_colour BLACK = {0, 0, 0, 1};
static const ui_colour GREY = {0.5f, 0.5f, 0.5f, 1};
static const float OUTER_RING = 0.375f;  // ring widths, in marker sizes
static const float INNER_RING = 0.25f;
static const float ARROW_RADIUS = 0.5f;
static const float ARROW_LENGTH = 4.0f;  // the handle lies 4 marker sizes from the object
static const float GATE_TEXT_SCALE = 25.0f;
static const float DECAL_REACH = 100.0f;  // feet around the cursor that show decal markers
static const float GRAPH_TOP = 100.0f;    // the profile graph's grid, in feet of height

static const float CURVE_STEP = 0.25f;    // feet between the drawn points of a Curve
static const int MAX_GRAPH_STEPS = 65536;  // a damaged profile must not hang the frame

// Whole steps in a span, within what a frame can draw.
static int steps_within(float span, float step)
{
    // A span of 100 with a step of 2.5 gives 40. The negated test also turns a NaN into 0, and the
    // upper limit is checked before the cast because a float too large for an int cannot be
    // converted in a defined way.
    float n = span / step;
    if (!(n >= 0.0f))
        return 0;
    return n < (float)MAX_GRAPH_STEPS ? (int)n : MAX_GRAPH_STEPS;
}

static void colour(ui_colour c) { glColor4f(c.r, c.g, c.b, c.a); }

static void circle(float x, float z, float r)
{
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 64; i++) {
        // 64 points at steps of PI / 32 make one full turn, and the line loop joins the last to
        // the first.
        float a = (float)i * PI / 32.0f;
        glVertex3f(x + r * sinf(a), 0.0f, z + r * cosf(a));
    }
    glEnd();
}

static void line(float x0, float z0, float x1, float z1)
{
    glBegin(GL_LINES);
    glVertex3f(x0, 0.0f, z0);
    glVertex3f(x1, 0.0f, z1);
    glEnd();
}

// The two rings of a point marker: the wide outer one, then the narrow inner one over it.
static void rings(float x, float z, float m, ui_colour outer, ui_colour inner)
{
    colour(outer);
    // Both rings have the radius m / 2, which is also the reach within which a press picks a
    // gradient's end, so the marker shows where to click.
    editor_draw_ring(x, z, m * 0.5f, m * OUTER_RING);
    colour(inner);
    editor_draw_ring(x, z, m * 0.5f, m * INNER_RING);
}

// An object's arrow, turned by its angle, its second ring on the object's handle.
static void arrow(float x, float z, float angle, float m, ui_colour outer, ui_colour inner)
{
    glPushMatrix();
    glTranslatef(x, 0.0f, z);
    // OpenGL wants degrees, while the angle comes in radians. The calls act on the arrow in
    // reverse order: it is scaled to the marker size, turned about its own origin and only then
    // moved to the object.
    glRotatef(angle * 180.0f / PI, 0.0f, 1.0f, 0.0f);
    glScalef(m, m, m);
    colour(outer);
    editor_draw_arrow(ARROW_RADIUS, ARROW_LENGTH, OUTER_RING);
    colour(inner);
    editor_draw_arrow(ARROW_RADIUS, ARROW_LENGTH, INNER_RING);
    glPopMatrix();
}

static void brush_draw(const float w[2])
{
    float k = editor_world_per_pixel(screen_height);
    // The radius control counts screen pixels, so the circle keeps its size on the screen when the
    // zoom changes: 50 pixels at 2 feet each make a circle of 100 feet. The inner circle is the
    // focus share of it and is left out at 0.
    float r = (float)editor_radius.value * k;
    colour(WHITE);
    if (editor_focus.value > 0)
        circle(w[0], w[1], r * (float)editor_focus.value);
    circle(w[0], w[1], r);
}

// The block that Snap sets under the cursor.
static void snap_cell_draw(const float w[2])
{
    // The block comes as grid indices, which the cell size turns into feet: indices 4 to 8 with
    // cells of 5 feet span 20 to 40.
    editor_snap_block k = editor_snap_block_at(editor_terrain, w[0], w[1]);
    float cell = editor_terrain->cell_size;
    float x0 = (float)k.i0 * cell, z0 = (float)k.j0 * cell, x1 = (float)k.i1 * cell, z1 = (float)k.j1 * cell;
    colour(WHITE);
    glBegin(GL_LINE_LOOP);
    glVertex3f(x0, 0.0f, z0);
    glVertex3f(x1, 0.0f, z0);
    glVertex3f(x1, 0.0f, z1);
    glVertex3f(x0, 0.0f, z1);
    glEnd();
}

static const gradient_point *point_at(const gradient *g, int i)
{
    return (const gradient_point *)growable_array_at(&g->points, i);
}

static void gradient_handles_draw(float m)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int i = 0; i < editor_gradients.count; i++) {
        const gradient *g = gradient_at(i);
        if (!g)
            continue;
        int selected = i == editor_selected_gradient;
        // Only the selected gradient in Gradient Placement is drawn at full strength. In the other
        // modes, and for the other gradients, the handles are faint so that they do not hide the
        // ground.
        float a = selected && editor_mode == EDITOR_MODE_GRADIENT_PLACEMENT ? 1.0f : 0.25f;
        glColor4f(1, 1, 1, a);
        line(g->start_x, g->start_z, g->end_x, g->end_z);
        // The cross, two marker sizes to each side, marks the start and tells it apart from the
        // end, which has rings only.
        line(g->start_x - 2 * m, g->start_z, g->start_x + 2 * m, g->start_z);
        line(g->start_x, g->start_z - 2 * m, g->start_x, g->start_z + 2 * m);
        rings(g->start_x, g->start_z, m, {0, 0, 0, a}, {1, 1, 1, a});
        rings(g->end_x, g->end_z, m, {0, 0, 0, a}, {1, 1, 1, a});
        if (!selected)
            continue;
        // Where the selected point lies for every direction, or the whole length.
        float r = gradient_length(g);
        // With no point selected p can be null; the circle then keeps the gradient's whole length
        // as its radius.
        const gradient_point *p = point_at(g, editor_selected_point);
        if (editor_mode == EDITOR_MODE_GRADIENT_EDIT && p)
            r = p->distance;
        glColor4f(1, 1, 1, 0.25f);
        circle(g->start_x, g->start_z, r);
    }
    glDisable(GL_BLEND);
}

// The selected gradient's profile as a graph on the map: distance to the right of its start,
// height up the screen.
static void profile_graph_draw(float m)
{
    const gradient *g = gradient_selected();
    if (!g || g->points.count < 1)
        return;
    int n = g->points.count;
    float d0 = point_at(g, 0)->distance, d1 = point_at(g, n - 1)->distance;
    glPushMatrix();
    // With the origin at the gradient's start, a point is drawn at its distance in x and its
    // negated height in z. gradient_edit_click looks for the points at the same places, so the two
    // must change together.
    glTranslatef(g->start_x, 0.0f, g->start_z);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 0.25f);
    glBegin(GL_QUADS);
    glVertex3f(d0, 0.0f, 0.0f);
    glVertex3f(d1, 0.0f, 0.0f);
    glVertex3f(d1, 0.0f, -GRAPH_TOP);
    glVertex3f(d0, 0.0f, -GRAPH_TOP);
    glEnd();
    // A coarse grid every 10 feet and a fainter one every 2.5 feet. Over 100 feet of height they
    // give 11 and 41 horizontal lines, both edges included.
    struct { float step, alpha; } grids[] = {{10.0f, 0.25f}, {2.5f, 0.0625f}};
    for (auto &grid : grids) {
        glColor4f(0, 0, 0, grid.alpha);
        for (int k = 0; k * grid.step <= GRAPH_TOP; k++)
            line(d0, -k * grid.step, d1, -k * grid.step);
        // The width comes from the profile and may be huge, so the number of columns is limited;
        // the height of the graph is fixed and needs no limit.
        int columns = steps_within(d1 - d0, grid.step);
        for (int k = 0; k <= columns; k++)
            line(d0 + k * grid.step, 0.0f, d0 + k * grid.step, -GRAPH_TOP);
    }
    glDisable(GL_BLEND);
    colour(BLACK);
    // The outline starts on the zero line under the first point, follows the profile and comes
    // back down under the last one. The loop then closes along the zero line.
    glBegin(GL_LINE_LOOP);
    glVertex3f(d0, 0.0f, 0.0f);
    for (int i = 0; i + 1 < n; i++) {
        const gradient_point *p = point_at(g, i), *q = point_at(g, i + 1);
        const uint8_t *type = (const uint8_t *)growable_array_at(&g->segment_types, i);
        // A Line needs only its start, since the next vertex drawn is its end. A Curve without a
        // positive length is treated the same way, which keeps the division by span below from
        // meeting a zero.
        if (!type || *type != GRADIENT_SEGMENT_CURVE || !(q->distance > p->distance)) {
            glVertex3f(p->distance, 0.0f, -p->height);
            continue;
        }
        float span = q->distance - p->distance;
        int samples = steps_within(span, CURVE_STEP);
        for (int k = 0; k <= samples; k++) {
            float d = p->distance + k * CURVE_STEP;
            // The end point is left to the next segment, or to the vertex after the loop. A span
            // of 1 gives 4 steps, and the sample at k = 4 falls on the end and is skipped; a span
            // of 1.1 keeps all five.
            if (d < q->distance)
                glVertex3f(d, 0.0f, -gradient_segment_value(i, (d - p->distance) / span));
        }
    }
    glVertex3f(d1, 0.0f, -point_at(g, n - 1)->height);
    glVertex3f(d1, 0.0f, 0.0f);
    glEnd();
    // Drawn after the outline, so that the rings lie on top of it.
    for (int i = 0; i < n; i++) {
        const gradient_point *p = point_at(g, i);
        if (i == editor_selected_point)
            rings(p->distance, -p->height, m, BLACK, WHITE);
        else
            rings(p->distance, -p->height, m, GREY, BLACK);
    }
    glPopMatrix();
}

static void gates_draw(float m)
{
    for (int i = 0; i < timing_gate_count; i++) {
        const timing_gate *g = &timing_gates[i];
        int selected = i == editor_selected_gate;
        float x = g->position[0], z = g->position[2];
        // Measured from +z toward +x, so the sine gives x and the cosine gives z in the vertices
        // below.
        float a = atan2f(g->direction[0], g->direction[2]);
        colour(selected ? WHITE : BLACK);
        glBegin(GL_LINE_LOOP);
        glVertex3f(x, 0.0f, z);
        // Half a circle in 32 steps, from a quarter turn before the gate's direction to a quarter
        // turn after it. The first vertex is the centre, so the loop closes as a half disc. For a
        // direction of +z it runs from -x through +z to +x.
        for (int s = 0; s <= 32; s++) {
            float b = a - PI * 0.5f + (float)s * PI / 32.0f;
            glVertex3f(x + g->radius * sinf(b), 0.0f, z + g->radius * cosf(b));
        }
        glEnd();
        float len = sqrtf(g->direction[0] * g->direction[0] + g->direction[2] * g->direction[2]);
        float hx = x, hz = z;
        // The handle sits on the middle of the arc, with the direction scaled to length 1 on the
        // ground. A gate without a horizontal direction keeps its handle on the centre and avoids
        // a division by zero.
        if (len > 0.0f) {
            hx += g->direction[0] / len * g->radius;
            hz += g->direction[2] / len * g->radius;
        }
        ui_colour outer = selected ? BLACK : GREY, inner = selected ? WHITE : BLACK;
        rings(x, z, m, outer, inner);
        rings(hx, hz, m, outer, inner);
    }
    char number[16];
    // The numbers come in a second pass, so that no later gate is drawn over them. They are the
    // gates' indices, counted from 0.
    for (int i = 0; i < timing_gate_count; i++) {
        glPushMatrix();
        glTranslatef(timing_gates[i].position[0], 0.0f, timing_gates[i].position[2]);
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);  // the text's up is up the screen
        glScalef(GATE_TEXT_SCALE, GATE_TEXT_SCALE, GATE_TEXT_SCALE);
        snprintf(number, sizeof number, "%d", i);
        text_draw(1, 1, 1, 1, number);
        glPopMatrix();
    }
    // The text drawing may have changed these, so they are put back to what editor_markers_draw
    // chose.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

static void billboard_marker(const billboard *b, float m, int selected)
{
    colour(selected ? WHITE : BLACK);
    circle(b->x, b->z, b->width * b->height * 0.5f);
    if (selected)
        rings(b->x, b->z, m, BLACK, WHITE);
    else
        rings(b->x, b->z, m, GREY, BLACK);
}

static void billboards_draw(float m)
{
    // Billboards with an index below first_track_billboard get no marker.
    for (int i = first_track_billboard; i < billboards.count; i++)
        billboard_marker(billboard_at(i), m, 0);
    // The selected one is drawn once more after all the others, so that its colours are not
    // covered by a neighbour. The range test covers the case of no selection.
    if (editor_selected_billboard >= first_track_billboard && editor_selected_billboard < billboards.count)
        billboard_marker(billboard_at(editor_selected_billboard), m, 1);
}

static void statues_draw_markers(float m)
{
    for (int i = 0; i < statues.count; i++) {
        const statue *s = statue_at(i);
        // The heading is in radians, as arrow expects.
        if (i == editor_selected_statue)
            arrow(s->x, s->z, s->heading, m, BLACK, WHITE);
        else
            arrow(s->x, s->z, s->heading, m, GREY, BLACK);
    }
}

static const decal *decal_of(int i) { return (const decal *)growable_array_at(&editor_terrain->decals, i); }

// Only the decals near the cursor, found through the decal grid.
static void decal_markers_draw(const float w[2], float m)
{
    terrain *t = editor_terrain;
    if (!t->decals.data)
        return;
    const decal *chosen = decal_of(editor_selected_decal);
    // Hiding needs a selected decal to compare with; without one, all textures are shown.
    int same_only = editor_hide_different.current == 1 && chosen;
    unsigned int texture = chosen ? chosen->texture : 0;
    const growable_array *near =
        decals_in_rect(t, w[0] - DECAL_REACH, w[1] - DECAL_REACH, w[0] + DECAL_REACH, w[1] + DECAL_REACH);
    // The list holds indices into the terrain's decals, not the decals themselves. A null list is
    // treated as empty.
    for (int k = 0; near && k < near->count; k++) {
        int i = *(const int *)growable_array_at(near, k);
        const decal *d = decal_of(i);
        if (!d)
            continue;
        float dx = d->x - w[0], dz = d->z - w[1];
        // The search covers a square, and this test cuts it down to a circle. A decal 80 feet away
        // in both x and z is inside the square, but 12800 exceeds 10000, so it is not shown.
        if (dx * dx + dz * dz > DECAL_REACH * DECAL_REACH || (same_only && d->texture != texture))
            continue;
        if (i == editor_selected_decal)
            arrow(d->x, d->z, d->angle, m, BLACK, WHITE);
        else
            arrow(d->x, d->z, d->angle, m, GREY, BLACK);
    }
}

void editor_markers_draw(const float w[2])
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    // Without culling a flat shape is visible whichever way round its corners are listed.
    glDisable(GL_CULL_FACE);
    float m = editor_marker_size();
    switch (editor_mode) {
    case EDITOR_MODE_SNAP: snap_cell_draw(w); break;
    case EDITOR_MODE_GRADIENT_LINEAR_PAINT:
    case EDITOR_MODE_GRADIENT_LINEAR_ADD:
    case EDITOR_MODE_GRADIENT_RADIAL_PAINT:
    case EDITOR_MODE_GRADIENT_RADIAL_ADD:
        // The brush comes after the handles, so that its circle stays visible where they overlap.
        gradient_handles_draw(m);
        brush_draw(w);
        break;
    case EDITOR_MODE_RAISE:
    case EDITOR_MODE_LOWER:
    case EDITOR_MODE_SMOOTH:
    case EDITOR_MODE_SMUDGE:
    case EDITOR_MODE_TILEMAP_EDIT: brush_draw(w); break;
    case EDITOR_MODE_GRADIENT_PLACEMENT: gradient_handles_draw(m); break;
    case EDITOR_MODE_GRADIENT_EDIT:
        gradient_handles_draw(m);
        profile_graph_draw(m);
        break;
    case EDITOR_MODE_TIMING_GATE: gates_draw(m); break;
    case EDITOR_MODE_BILLBOARDS: billboards_draw(m); break;
    case EDITOR_MODE_STATUES: statues_draw_markers(m); break;
    case EDITOR_MODE_DECALS: decal_markers_draw(w, m); break;
    default: break;
    }
}
