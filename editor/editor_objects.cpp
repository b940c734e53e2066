// editor/editor_objects.cpp: the Timing Gate, Billboards, Statues and Decals modes: picking
// at the cursor, dragging, placing copies and deleting.
#include "editor/editor_objects.h"
#include "core/helpers.h"
#include <cmath>
#include <cstdlib>
#include "core/collision_shape.h"
#include "editor/editor_controls.h"
#include "editor/editor_session.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "terrain/decal.h"
#include "terrain/terrain.h"
#include "track/billboards.h"
#include "track/object_grid.h"
#include "track/statues.h"
#include "track/timing_gates.h"


// Turns presses and drags at a ground point into edits of the gates, billboards, statues and
// decals. A press stores the index of the item it hits as that kind's selection and, except for
// billboards, sets editor_drag: 1 for the body, 2 for the direction handle, 0 for neither. The
// drag functions act on that state, so a press has to come first. Pick distances and handle
// offsets scale with editor_marker_size. Billboards and decals can also be laid in trails, where a
// drag adds a copy once the cursor is far enough from the previous one.
static float pick_radius(void) { return editor_marker_size() * 0.5f; }
static float distance_to(float x, float z, float px, float pz) { return std::hypot(x - px, z - pz); }
// Having no terrain counts as locked, so callers that test this may use the terrain afterwards.
static int is_locked(void) { return !editor_terrain || editor_terrain->locked; }
static void mark_changed(void)
{
    if (editor_terrain)
        editor_terrain->changed = 1;
}

// Takes the first gate in array order whose centre or handle lies within the pick radius. For one
// gate the centre wins over the handle; a miss leaves nothing selected and no drag.
void editor_gate_press(float x, float z)
{
    float r = pick_radius();
    editor_drag = 0;
    editor_selected_gate = -1;
    for (int i = 0; i < timing_gate_count; i++) {
        const timing_gate *g = &timing_gates[i];
        // The handle sits radius away along the direction, which need not be unit length:
        // direction (3, 0, 4) with radius 10 gives length 5 and a handle at +6, +8. A zero
        // direction leaves it on the centre and avoids a division by zero.
        float len = std::hypot(g->direction[0], g->direction[2]);
        float hx = g->position[0], hz = g->position[2];
        if (len > 0) {
            hx += g->direction[0] / len * g->radius;
            hz += g->direction[2] / len * g->radius;
        }
        if (distance_to(x, z, g->position[0], g->position[2]) < r)
            editor_drag = 1;
        else if (distance_to(x, z, hx, hz) < r)
            editor_drag = 2;
        else
            continue;
        editor_selected_gate = i;
        return;
    }
}

void editor_gate_drag(float x, float z)
{
    if (is_locked() || editor_selected_gate < 0 || editor_selected_gate >= timing_gate_count || editor_drag == 0)
        return;
    timing_gate *g = &timing_gates[editor_selected_gate];
    if (editor_drag == 1) {
        g->position[0] = x;
        g->position[1] = 0;
        g->position[2] = z;
    } else {
        // The direction keeps its full length and the radius is set to the same length, so the
        // handle worked out at the next press lies where the cursor left it.
        g->direction[0] = x - g->position[0];
        g->direction[1] = 0;
        g->direction[2] = z - g->position[2];
        g->radius = std::hypot(g->direction[0], g->direction[2]);
    }
    mark_changed();
}

static int billboard_valid(int i) { return i >= 0 && i < billboards.count; }

// The first billboard within radius of (x, z), searched cyclically from the one after the
// selection so that repeated clicks step through overlapping billboards; -1 when none.
static int billboard_near(float x, float z, float radius, int strictly)
{
    int n = billboards.count;
    if (n == 0)
        return -1;
    // The start is clamped into the array, and the selection itself is tried last: with 5
    // billboards and number 4 selected the order is 0, 1, 2, 3, 4. With no selection, from is 0,
    // so number 1 is tried first.
    int from = editor_selected_billboard < 0 ? 0 : (editor_selected_billboard >= n ? n - 1 : editor_selected_billboard);
    for (int k = 1; k <= n; k++) {
        int i = (from + k) % n;
        const billboard *b = billboard_at(i);
        float d = distance_to(x, z, b->x, b->z);
        if (strictly ? d < radius : d <= radius)
            return i;
    }
    return -1;
}

// Falls back to the file name stored in the billboard when it has no texture or the texture has no
// name.
static const char *billboard_name(const billboard *b)
{
    const char *name = b->texture ? texture_name((int)b->texture) : nullptr;
    return name ? name : b->texture_file;
}

// A copy of the selected billboard at (x, z); it becomes the trail billboard.
static void billboard_copy(float x, float z)
{
    const billboard *s = billboard_at(editor_selected_billboard);
    // The values are taken out before the add, so nothing is read through s once the array may
    // have grown.
    float y_offset = s->y_offset, width = s->width, height = s->height;
    uint8_t tint[3] = {s->tint[0], s->tint[1], s->tint[2]};
    int i = billboard_add(x, y_offset, z, width, height, billboard_name(s));
    billboard *c = billboard_at(i);
    if (!c)
        return;
    // billboard_add takes no tint, so it is carried over by hand. If the add gave no billboard,
    // the trail keeps its old index.
    for (int k = 0; k < 3; k++)
        c->tint[k] = tint[k];
    editor_trail_billboard = i;
}

void editor_billboard_press(float x, float z)
{
    int hit = billboard_near(x, z, pick_radius(), 1);
    if (hit >= 0) {
        editor_selected_billboard = hit;
        // Without a trail billboard editor_billboard_drag does nothing, so selecting a billboard
        // and moving the mouse lays no copies.
        editor_trail_billboard = -1;
        // The slider takes over the offset of the new selection, so a later change starts from
        // that billboard's own height.
        editor_billboard_height.value = billboard_at(hit)->y_offset;
        return;
    }
    // A press on empty ground copies the selection, but only a billboard of the track; those below
    // first_track_billboard can be selected yet not copied.
    if (billboard_valid(editor_selected_billboard) && editor_selected_billboard >= first_track_billboard)
        billboard_copy(x, z);
}

void editor_billboard_drag(float x, float z)
{
    if (!billboard_valid(editor_selected_billboard) || !billboard_valid(editor_trail_billboard))
        return;
    const billboard *trail = billboard_at(editor_trail_billboard);
    // The gap grows with the billboard's size: spacing 1.5, height 4 and width 2 give 12 world
    // units.
    float d = (float)editor_billboard_spacing.value * trail->height * trail->width;
    if (distance_to(x, z, trail->x, trail->z) < d)
        return;
    // The trail billboard has just passed the distance test, so this one is for the others:
    // dragging back over a laid trail doesn't stack copies on it.
    if (billboard_near(x, z, d, 1) >= 0)
        return;
    billboard_copy(x, z);
}

void editor_billboard_set_height(void)
{
    if (!billboard_valid(editor_selected_billboard))
        return;
    billboard *b = billboard_at(editor_selected_billboard);
    b->y_offset = (float)editor_billboard_height.value;
    // The offset is measured from the ground, so y has to be worked out again: ground at 12 and an
    // offset of 3 give 15. Without a terrain the ground counts as 0.
    b->y = (editor_terrain ? terrain_height_at(editor_terrain, b->x, b->z) : 0.0f) + b->y_offset;
}

void editor_delete_billboard(float x, float z)
{
    int i = billboard_near(x, z, pick_radius(), 1);
    // The roost particles' and the flaggers' billboards belong to the game, not the track.
    if (i >= first_track_billboard)
        growable_array_remove(&billboards, i);
}

static int statue_valid(int i) { return i >= 0 && i < statues.count; }

// Tests the bodies of all statues before any handle, so a handle lying over another statue's body
// never takes the press from it.
void editor_statue_press(float x, float z)
{
    float r = pick_radius(), m = editor_marker_size();
    editor_drag = 0;
    for (int i = 0; i < statues.count; i++)
        if (distance_to(x, z, statue_at(i)->x, statue_at(i)->z) < r) {
            editor_selected_statue = i;
            editor_drag = 1;
            return;
        }
    for (int i = 0; i < statues.count; i++) {
        const statue *s = statue_at(i);
        // The handle stands 4 marker sizes behind the heading: with heading 0 and a marker size of
        // 2 it is at z - 8.
        float hx = s->x - 4 * m * std::sin(s->heading), hz = s->z - 4 * m * std::cos(s->heading);
        if (distance_to(x, z, hx, hz) < r) {
            editor_selected_statue = i;
            editor_drag = 2;
            return;
        }
    }
    editor_selected_statue = -1;
}

void editor_statue_drag(float x, float z)
{
    if (is_locked() || !statue_valid(editor_selected_statue) || editor_drag == 0)
        return;
    // The starting gates stand where "timing_gates" puts them, which no editor tool changes:
    // a moved gate statue would silently jump back at the next load.
    if (editor_selected_statue < first_track_statue) {
        editor_status = "Starting gates can't be moved";
        return;
    }
    statue *s = statue_at(editor_selected_statue);
    if (editor_drag == 1) {
        s->x = x;
        s->z = z;
        // The statue is reseated at its new place first, then the object grid is rebuilt from the
        // moved position.
        statue_reseat(s);
        object_grid_rebuild();
    } else {
        // atan2 yields at most pi, so a heading of 3.25 or more can't come from a drag; such a
        // statue can be moved but is never turned.
        if (s->heading >= 3.25f)
            return;
        // Both differences are negated because the handle is behind the statue; this turns it so
        // that the handle points at the cursor.
        float heading = std::atan2(-(x - s->x), -(z - s->z));
        // Headings at or below -TWO_PI stay in that range: 1.0 becomes about -11.57. The shifted
        // result lies between -5 pi and -3 pi, so the next drag takes this branch again.
        if (s->heading <= -TWO_PI)
            heading -= 2 * TWO_PI;
        s->heading = heading;
        statue_reseat(s);
    }
    mark_changed();
}

// Removes at most one statue, the first within reach. The search starts at first_track_statue, so
// the starting gates can't be deleted.
void editor_delete_statue(float x, float z)
{
    if (is_locked())
        return;
    float r = pick_radius();
    for (int i = first_track_statue; i < statues.count; i++) {
        statue *s = statue_at(i);
        if (distance_to(x, z, s->x, s->z) >= r)
            continue;
        // The shape is freed while the record still holds its pointer; after the removal that slot
        // is gone or holds another statue.
        free(s->shape);
        growable_array_remove(&statues, i);
        object_grid_rebuild();
        mark_changed();
        return;
    }
}

void editor_duplicate_statue(float x, float z)
{
    if (is_locked() || !statue_valid(editor_selected_statue))
        return;
    const statue *s = statue_at(editor_selected_statue);
    if (!s->model)
        return;
    // The names as read: a texture or shape that failed to load has no cached name.
    const char *texture = s->texture ? texture_name((int)s->texture) : nullptr;
    if (!texture)
        texture = s->texture_file;
    const char *shape = s->shape ? collision_shape_name(s->shape) : s->shape_file;
    // As with billboards, what the copy needs is read before statue_add can grow the array.
    float y_offset = s->y_offset, heading = s->heading;
    const char *model_text = model_name(s->model);
    statue_add(x, y_offset, z, heading, model_text, texture, shape);
    object_grid_rebuild();
    mark_changed();
}

// An array without storage counts as no array, so callers have a single null test for both a
// missing terrain and missing decals.
static growable_array *decal_array(void) { return editor_terrain && editor_terrain->decals.data ? &editor_terrain->decals : nullptr; }
static decal *decal_get(int i) { return decal_array() ? (decal *)growable_array_at(decal_array(), i) : nullptr; }

// Hide different "Yes" leaves only the decals of the selected decal's texture.
static int considered(const decal *d, unsigned int selected_texture)
{
    return editor_hide_different.current == 0 || d->texture == selected_texture;
}

// Gives 0 when no decal is selected; with Hide different on, only decals whose texture is 0 then
// pass the filter.
static unsigned int selected_texture(void)
{
    const decal *s = decal_get(editor_selected_decal);
    return s ? s->texture : 0;
}

// Uniform steps from -pi to pi, both ends included: a remainder of 0 gives -pi and 32767 gives pi.
// The modulo keeps the range the same where rand() returns larger numbers.
static float random_angle(void) { return (float)(rand() % 32768) / 32767.0f * 6.2831855f - 3.1415927f; }

void editor_decal_click(float x, float z)
{
    growable_array *a = decal_array();
    if (!a)
        return;
    float r = pick_radius(), m = editor_marker_size();
    unsigned int tex = selected_texture();
    // The pass number doubles as the drag kind: pass 1 tests the centres, pass 2 the handles, so
    // any centre in reach wins over any handle.
    for (int pass = 1; pass <= 2; pass++)
        for (int i = 0; i < a->count; i++) {
            const decal *d = decal_get(i);
            if (!considered(d, tex))
                continue;
            float px = d->x, pz = d->z;
            if (pass == 2) {
                px -= 4 * m * std::sin(d->angle);
                pz -= 4 * m * std::cos(d->angle);
            }
            if (distance_to(x, z, px, pz) < r) {
                editor_selected_decal = i;
                editor_drag = pass;
                return;
            }
        }
    // A miss stamps a copy of the selected decal at the cursor. With editor_drag at 0, moving on
    // with the button held lays a trail from it.
    editor_drag = 0;
    editor_duplicate_decal(x, z, 0);
}

// The point half a spacing behind the centre, on the handle's side. With spacing 1, size 4, sine 0
// and cosine 1 it is at z - 2. Flow2 joins its decals there.
static void back_point(const decal *d, float *bx, float *bz)
{
    float half = (float)editor_decal_spacing.value * d->size * 0.5f;
    *bx = d->x - d->sine * half;
    *bz = d->z - d->cosine * half;
}

void editor_decal_drag(float x, float z)
{
    decal *d = decal_get(editor_selected_decal);
    if (!d)
        return;
    terrain *t = editor_terrain;
    int i = editor_selected_decal;
    if (editor_drag == 1) {
        // Drags arrive every tick, so a cursor at rest must not take the decal out of the grid and
        // put it back each time.
        if (std::fabs(x - d->x) < 0.001f && std::fabs(z - d->z) < 0.001f)
            return;
        // The decal leaves the grid while it still has its old position and goes back in once the
        // new one is set; changing it first would make the removal look in the wrong place.
        decal_remove(t, i);
        d->x = x;
        d->z = z;
        decal_insert(t, i);
    } else if (editor_drag == 2) {
        float a = std::atan2(d->x - x, d->z - z);
        if (std::fabs(d->angle - a) < 0.001f)
            return;
        decal_remove(t, i);
        decal_set(d, d->texture, d->x, d->z, a, d->size, d->factor);
        decal_insert(t, i);
    } else {
        // Neither body nor handle is held, so this is a trail. Each copy becomes the selection,
        // and the next distance is measured from it. Flow2 takes the nearer of centre and back
        // point, so the cursor has to clear both.
        float D = distance_to(x, z, d->x, d->z);
        if (editor_orientation.current == EDITOR_ORIENT_FLOW2) {
            float bx, bz;
            back_point(d, &bx, &bz);
            D = std::min(D, distance_to(x, z, bx, bz));
        }
        if (D > (float)editor_decal_spacing.value * d->size)
            editor_duplicate_decal(x, z, 0);
    }
}

void editor_duplicate_decal(float x, float z, int step)
{
    const decal *s = decal_get(editor_selected_decal);
    if (!s)
        return;
    // A copy by value, so fields that decal_set doesn't touch carry over and the append doesn't
    // read from its own array.
    decal c = *s;
    float spacing = (float)editor_decal_spacing.value;
    float cx = x, cz = z;
    if (step) {
        // One spacing toward the cursor: from (0, 0) with the cursor at (6, 8), spacing 1 and size
        // 5, the centre is (3, 4). A cursor exactly on the source leaves the copy there.
        float dx = x - s->x, dz = z - s->z, len = std::hypot(dx, dz);
        cx = s->x + (len > 0 ? dx / len : 0.0f) * spacing * s->size;
        cz = s->z + (len > 0 ? dz / len : 0.0f) * spacing * s->size;
    }
    float angle = s->angle;
    switch (editor_orientation.current) {
    case EDITOR_ORIENT_COPY: break;
    case EDITOR_ORIENT_RANDOM: angle = random_angle(); break;
    case EDITOR_ORIENT_FLOW: angle = std::atan2(-(x - s->x), -(z - s->z)); break;
    // The copy lines up with the path from the source's back point to the cursor. With that point
    // at (0, 0), the cursor at (0, 10) and e = 2, a step puts the centre at z = 2, its near end
    // touching the source. Otherwise it is at z = 8, with its own back point on the cursor.
    case EDITOR_ORIENT_FLOW2: {
        float bx, bz;
        back_point(s, &bx, &bz);
        angle = std::atan2(-(x - bx), -(z - bz));
        float e = spacing * s->size * 0.5f;
        if (step) {
            cx = bx - e * std::sin(angle);
            cz = bz - e * std::cos(angle);
        } else {
            cx = x + e * std::sin(angle);
            cz = z + e * std::cos(angle);
        }
        break;
    }
    case EDITOR_ORIENT_UPHILL: {
        float n[3];
        terrain_normal_at(editor_terrain, cx, cz, n);
        // The normal leans downhill, so the handle, on the opposite side, points uphill. A normal
        // too short to give a direction gets a random angle instead.
        angle = n[0] * n[0] + n[1] * n[1] + n[2] * n[2] >= 1.0f / 1024 ? std::atan2(n[0], n[2]) : random_angle();
        break;
    }
    }
    decal_set(&c, s->texture, cx, cz, angle, s->size, s->factor);
    growable_array *a = decal_array();
    if (!growable_array_append(a, &c))
        return;
    // The copy becomes the selection, so the next one continues from it. It is inserted by index
    // and therefore has to be in the array already; a failed append changes neither.
    editor_selected_decal = a->count - 1;
    decal_insert(editor_terrain, editor_selected_decal);
}

void editor_delete_decals(float x, float z, float radius)
{
    growable_array *a = decal_array();
    if (!a)
        return;
    if (radius == 0)
        radius = pick_radius();
    // Read before anything is deleted: the selected decal may go, and its texture is still needed
    // for the filter and for the new selection.
    unsigned int tex = selected_texture();
    int selected = editor_selected_decal;
    // Backwards, because a removal shifts the later decals down and those have been visited
    // already. The selection follows: deleting 2 turns a selected 5 into 4, deleting 5 itself
    // gives -1.
    for (int i = a->count - 1; i >= 0; i--) {
        const decal *d = decal_get(i);
        if (!considered(d, tex) || !(distance_to(x, z, d->x, d->z) < radius))
            continue;
        decal_remove(editor_terrain, i);
        growable_array_remove(a, i);
        if (i < selected)
            selected--;
        else if (i == selected)
            selected = -1;
    }
    // Picks a substitute for a lost selection: the last decal with the same texture, else the last
    // of all, else 0 when the array is empty.
    if (selected < 0 || selected >= a->count) {
        selected = -1;
        for (int i = a->count - 1; i >= 0 && selected < 0; i--)
            if (decal_get(i)->texture == tex)
                selected = i;
        if (selected < 0)
            selected = a->count > 0 ? a->count - 1 : 0;
    }
    editor_selected_decal = selected;
    // The removals changed the indices of later decals, so grid entries made with the old ones
    // have to be replaced.
    decal_grid_rebuild(editor_terrain);
}
