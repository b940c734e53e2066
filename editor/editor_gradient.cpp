// editor/editor_gradient.cpp: height profiles along a line (gradients), their evaluation and
// the operations of the panel, Gradient Placement and Gradient Edit.
#include "editor/editor_gradient.h"
#include <algorithm>
#include <cmath>
#include "editor/editor_controls.h"
#include "editor/editor_session.h"
#include "editor/editor_terrain_tools.h"
#include "terrain/terrain.h"

// Holds the editor's gradients, evaluates the selected one's height profile and answers the mouse
// that places and shapes it. A world position becomes a distance in gradient_linear_at or
// gradient_radial_at, and gradient_profile_at turns that distance into a height, using
// gradient_slope_at for the ends of Curves. Points and segment types are parallel arrays, so code
// that adds or removes a point changes both. A press or click sets editor_drag, which the drag
// functions read on the following ticks. Pointers into the arrays hold only until the next append.
static gradient_point *point_at(const gradient *g, int i) { return (gradient_point *)growable_array_at(&g->points, i); }
static uint8_t *type_at(const gradient *g, int i) { return (uint8_t *)growable_array_at(&g->segment_types, i); }

gradient *gradient_at(int i) { return (gradient *)growable_array_at(&editor_gradients, i); }
gradient *gradient_selected(void) { return editor_selected_gradient < 0 ? nullptr : gradient_at(editor_selected_gradient); }

gradient *gradient_append(float start_x, float start_z, float end_x, float end_z)
{
    if (!editor_gradients.data)
        growable_array_create(&editor_gradients, sizeof(gradient));
    gradient g = {start_x, start_z, end_x, end_z, {}, {}};
    growable_array_create(&g.points, sizeof(gradient_point));
    growable_array_create(&g.segment_types, sizeof(uint8_t));
    // Until the append succeeds the two inner arrays belong to this local value and must be freed
    // here. Afterwards the stored element owns them, until gradient_free_all.
    if (!growable_array_append(&editor_gradients, &g)) {
        growable_array_free(&g.points);
        growable_array_free(&g.segment_types);
        return nullptr;
    }
    editor_selected_gradient = editor_gradients.count - 1;
    editor_selected_point = -1;
    // The pointer leads into the array, not to the local value, so the caller can fill in the
    // gradient's points through it.
    return gradient_selected();
}

void gradient_free_all(void)
{
    for (int i = 0; i < editor_gradients.count; i++) {
        // The inner arrays go first, because their handles are stored in the outer array and would
        // be lost with it.
        gradient *g = gradient_at(i);
        growable_array_free(&g->points);
        growable_array_free(&g->segment_types);
    }
    growable_array_free(&editor_gradients);
    editor_gradients.count = 0;
}

// Adds to both arrays or to neither: when the type cannot be stored, the point's count is stepped
// back.
static int append_point(gradient *g, float distance, float height, uint8_t type)
{
    gradient_point p = {distance, height};
    if (!growable_array_append(&g->points, &p))
        return 0;
    if (!growable_array_append(&g->segment_types, &type)) {
        g->points.count--;
        return 0;
    }
    return 1;
}

// The segment before the removed point now reaches to the point after it and keeps its own type.
// With points A, B, C, removing B leaves A to C with A's type.
static void remove_point(gradient *g, int i)
{
    growable_array_remove(&g->points, i);
    growable_array_remove(&g->segment_types, i);
}

float gradient_length(const gradient *g) { return std::hypot(g->end_x - g->start_x, g->end_z - g->start_z); }

// Rise over run; a run of no length (a damaged file, a zero-length gradient) is flat.
static float rise(float dh, float dd) { return dd != 0.0f && std::isfinite(dh / dd) ? dh / dd : 0.0f; }

// The slope in which a Curve starts or ends at point i. An end point takes the slope of its only
// segment.
float gradient_slope_at(int i)
{
    const gradient *g = gradient_selected();
    int n = g ? g->points.count : 0;
    if (n < 2)
        return 0.0f;
    auto slope = [g](int a) { return rise(point_at(g, a + 1)->height - point_at(g, a)->height,
                                          point_at(g, a + 1)->distance - point_at(g, a)->distance); };
    if (i < 1)
        return slope(0);
    if (i >= n - 1)
        return slope(n - 2);
    // A Curve that meets a Line takes over the Line's slope, so the two join without a kink.
    // Between two Lines the one before the point decides.
    if (*type_at(g, i - 1) == GRADIENT_SEGMENT_LINE)
        return slope(i - 1);
    if (*type_at(g, i) == GRADIENT_SEGMENT_LINE)
        return slope(i);
    // Between two Curves the slope is the mean of both neighbours: 0.2 before and 0.6 after give
    // 0.4.
    return (slope(i - 1) + slope(i)) * 0.5f;
}

// The height at t, 0 to 1, on the cubic that passes through points i and i + 1 with the slopes of
// gradient_slope_at. A negative i or an empty profile gives 0, and the last point or beyond gives
// the last height.
float gradient_segment_value(int i, float t)
{
    const gradient *g = gradient_selected();
    int n = g ? g->points.count : 0;
    if (n == 0 || i < 0)
        return 0.0f;
    if (i >= n - 1)
        return point_at(g, n - 1)->height;
    const gradient_point *a = point_at(g, i), *b = point_at(g, i + 1);
    float L = b->distance - a->distance;
    // Slopes are per foot but t runs over the whole segment, so they are multiplied by its length.
    // With both slopes 0 and a rise of 8, t = 0.5 gives 24 * 0.25 - 16 * 0.125 = 4, half the rise.
    float f = gradient_slope_at(i) * L, h = gradient_slope_at(i + 1) * L;
    float d = b->height - a->height;
    return a->height + f * t + (3 * d - 2 * f - h) * t * t + (-2 * d + f + h) * t * t * t;
}

// Outside the profile the height stays level: the first point's before it, the last point's after
// it.
float gradient_profile_at(float x)
{
    const gradient *g = gradient_selected();
    int n = g ? g->points.count : 0;
    if (n == 0)
        return 0.0f;
    if (!(x >= point_at(g, 0)->distance))  // also a NaN distance
        return point_at(g, 0)->height;
    // Each segment includes its start but not its end, so a shared point belongs to the segment
    // that begins there. A segment of no length can never match, which keeps L above zero in the
    // divisions below.
    for (int i = 0; i + 1 < n; i++) {
        const gradient_point *a = point_at(g, i), *b = point_at(g, i + 1);
        if (!(a->distance <= x && x < b->distance))
            continue;
        float L = b->distance - a->distance;
        if (*type_at(g, i) == GRADIENT_SEGMENT_CURVE)
            return gradient_segment_value(i, (x - a->distance) / L);
        // From (0, 0) to (40, 10), a distance of 10 gives 10 * 10 / 40 = 2.5.
        return a->height + (x - a->distance) * (b->height - a->height) / L;
    }
    return point_at(g, n - 1)->height;
}

// The unit vector from start to end; zero for a gradient of no length.
static void direction(const gradient *g, float *ux, float *uz)
{
    float dx = g->end_x - g->start_x, dz = g->end_z - g->start_z, len = std::hypot(dx, dz);
    *ux = len > 0 ? dx / len : 0.0f;
    *uz = len > 0 ? dz / len : 0.0f;
}

float gradient_linear_at(float x, float z)
{
    const gradient *g = gradient_selected();
    if (!g || g->points.count == 0)
        return 0.0f;
    float ux, uz;
    direction(g, &ux, &uz);
    // Only the offset along the gradient counts, not the one across it: for a gradient from (0, 0)
    // toward +x, the position (3, 7) has distance 3. A gradient of no length has a zero direction,
    // so every position gets distance 0.
    return gradient_profile_at((x - g->start_x) * ux + (z - g->start_z) * uz);
}

float gradient_radial_at(float x, float z)
{
    const gradient *g = gradient_selected();
    if (!g || g->points.count == 0)
        return 0.0f;
    float px = x - g->start_x, pz = z - g->start_z;
    // Behind the start the part along the gradient is taken away and only the sideways distance is
    // left, so the rings continue as straight bands. With the start at (0, 0) and the end toward
    // +x, (3, 4) has distance 5 but (-3, 4) has 4. Level with the start both rules agree, so there
    // is no step.
    if (px * (g->end_x - g->start_x) + pz * (g->end_z - g->start_z) < 0) {
        float ux, uz;
        direction(g, &ux, &uz);
        float along = px * ux + pz * uz;
        px -= along * ux;
        pz -= along * uz;
    }
    return gradient_profile_at(std::hypot(px, pz));
}

void gradient_reset_profile(void)
{
    gradient *g = gradient_selected();
    if (!g)
        return;
    g->points.count = g->segment_types.count = 0;
    append_point(g, 0.0f, 0.0f, GRADIENT_SEGMENT_LINE);
    append_point(g, gradient_length(g), 0.0f, GRADIENT_SEGMENT_LINE);
    editor_selected_point = -1;
}

void gradient_flatten(void) { gradient_reset_profile(); }

void gradient_new(void)
{
    if (!editor_terrain)
        return;
    // The new gradient starts in the middle of the field and runs a sixteenth of its size toward
    // +x: on a field of 1600 feet, from (800, 800) to (900, 800).
    float s = editor_terrain->field_size;
    if (gradient_append(s / 2, s / 2, s * 9 / 16, s / 2))
        gradient_reset_profile();
}

void gradient_copy(void)
{
    gradient *source = gradient_selected();
    if (!source) {
        editor_status = "No gradient selected";
        return;
    }
    // The append below selects the copy, so the source's index has to be remembered before it.
    int from = editor_selected_gradient;
    float dx = source->end_x - source->start_x, dz = source->end_z - source->start_z, len = std::hypot(dx, dz);
    // The copy is moved 10 feet at right angles to the gradient: one that points toward +x is
    // shifted by -10 in z. Without a length there is no such direction, and the copy lies on the
    // source.
    float ox = len > 0 ? dz / len * 10 : 0.0f, oz = len > 0 ? -dx / len * 10 : 0.0f;
    gradient *g = gradient_append(source->start_x + ox, source->start_z + oz, source->end_x + ox, source->end_z + oz);
    if (!g)
        return;
    source = gradient_at(from);  // the append may have moved the array
    for (int i = 0; i < source->points.count; i++)
        append_point(g, point_at(source, i)->distance, point_at(source, i)->height, *type_at(source, i));
    editor_selected_point = -1;
}

void gradient_set_segment_type(int type)
{
    gradient *g = gradient_selected();
    if (g && editor_selected_point >= 0 && editor_selected_point < g->segment_types.count)
        *type_at(g, editor_selected_point) = type == 1 ? GRADIENT_SEGMENT_CURVE : GRADIENT_SEGMENT_LINE;
}

// The height of the straight line through points a and c at point b's distance.
static float chord_height(const gradient *g, int a, int b, int c)
{
    const gradient_point *p = point_at(g, a), *q = point_at(g, b), *r = point_at(g, c);
    return p->height + rise(r->height - p->height, r->distance - p->distance) * (q->distance - p->distance);
}

// Samples the saved ground from start to end, then thins the points in two passes: first those on
// a straight line, which turn their segment into a Line, then those that hardly bend the remaining
// Curves.
void gradient_set_from_terrain(void)
{
    gradient *g = gradient_selected();
    if (!g || !editor_terrain)
        return;
    const terrain *t = editor_terrain;
    g->points.count = g->segment_types.count = 0;
    float L = gradient_length(g), cell = t->cell_size;
    auto saved = [&](float s) {
        float f = L > 0 ? s / L : 0.0f;
        return editor_saved_height_world(t, t->level_count, g->start_x + (g->end_x - g->start_x) * f,
                                         g->start_z + (g->end_z - g->start_z) * f);
    };
    // A gradient from a damaged "edinfo" may be far longer than the field: beyond a few
    // lengths of the field the samples only repeat its edge, so their count is bounded.
    float step = std::max(cell, L / (float)(4 * t->side));
    // Each distance is computed from k, so rounding does not add up, and the end is added
    // separately at exactly L. A step of 10 over a length of 25 gives points at 0, 10, 20 and 25.
    if (L > 0)
        for (int k = 0; (float)k * step < L; k++)
            append_point(g, (float)k * step, saved((float)k * step), GRADIENT_SEGMENT_LINE);
    // A gradient of no length keeps its single point at the start.
    if (L > 0 || g->points.count == 0)
        append_point(g, L, saved(L), GRADIENT_SEGMENT_LINE);
    // All segments start as Curves, so that the passes below can tell by the type which have been
    // found straight.
    for (int i = 0; i < g->segment_types.count; i++)
        *type_at(g, i) = GRADIENT_SEGMENT_CURVE;
    // Going from the end to the start, a removal shifts only points that have already been
    // checked. Heights 0, 5, 10 at distances 0, 10, 20 put the middle one exactly on the chord, so
    // it goes and one Line from 0 to 20 remains.
    for (int i = g->points.count - 2; i >= 1; i--)
        if (std::fabs(point_at(g, i)->height - chord_height(g, i - 1, i, i + 1)) < 1.0f / 1024) {
            remove_point(g, i);
            *type_at(g, i - 1) = GRADIENT_SEGMENT_LINE;
        }
    // The wider tolerance applies only where both neighbouring segments are Curves, so the ends of
    // the Lines found above stay in place.
    for (int i = g->points.count - 2; i >= 1; i--)
        if (*type_at(g, i - 1) == GRADIENT_SEGMENT_CURVE && *type_at(g, i) == GRADIENT_SEGMENT_CURVE &&
            std::fabs(point_at(g, i)->height - chord_height(g, i - 1, i, i + 1)) < 1.0f / 16)
            remove_point(g, i);
    editor_selected_point = -1;
}

static float pick_size(void) { return editor_marker_size(); }

static float distance_to(float x, float z, float px, float pz) { return std::hypot(x - px, z - pz); }

// True for a profile that still looks untouched: at most two points, all at height 0. Placement
// may stretch such a gradient freely, since no shape is lost.
static int flat_default(const gradient *g)
{
    if (g->points.count > 2)
        return 0;
    for (int i = 0; i < g->points.count; i++)
        if (point_at(g, i)->height != 0.0f)
            return 0;
    return 1;
}

void gradient_placement_press(float x, float z)
{
    gradient *g = gradient_selected();
    if (!g)
        return;
    float r = pick_size() * 0.5f;
    // Drag 1 holds the start and 2 the end. The start is tested first, so it wins when the two lie
    // within reach of the same press.
    if (distance_to(x, z, g->start_x, g->start_z) < r) {
        editor_drag = 1;
    } else if (distance_to(x, z, g->end_x, g->end_z) < r) {
        editor_drag = 2;
    } else {
        editor_drag = 0;
        // A press elsewhere only changes the selection and starts no drag. The loop does not stop
        // at a match, so the last gradient within reach is chosen.
        for (int i = 0; i < editor_gradients.count; i++) {
            const gradient *o = gradient_at(i);
            if (distance_to(x, z, o->start_x, o->start_z) < r || distance_to(x, z, o->end_x, o->end_z) < r) {
                editor_selected_gradient = i;
                editor_selected_point = -1;
            }
        }
    }
}

void gradient_placement_drag(float x, float z)
{
    gradient *g = gradient_selected();
    if (!g)
        return;
    int flat = flat_default(g);
    if (editor_drag == 1) {
        if (flat) {
            g->start_x = x;
            g->start_z = z;
        } else {
            // A shaped gradient moves as a whole, so its length and direction, which the profile
            // was drawn for, stay the same.
            float dx = x - g->start_x, dz = z - g->start_z;
            g->start_x += dx;
            g->start_z += dz;
            g->end_x += dx;
            g->end_z += dz;
        }
    } else if (editor_drag == 2) {
        if (flat || g->points.count == 0) {
            g->end_x = x;
            g->end_z = z;
        } else {
            float dx = x - g->start_x, dz = z - g->start_z, len = std::hypot(dx, dz);
            if (len <= 0)
                return;  // no direction to turn to
            // The end of a shaped gradient can only be turned; it stays at the last point's
            // distance from the start. With the start at (0, 0), a last distance of 50 and the
            // cursor at (6, 8), the end lands on (30, 40).
            float last = point_at(g, g->points.count - 1)->distance;
            g->end_x = g->start_x + dx / len * last;
            g->end_z = g->start_z + dz / len * last;
        }
    }
}

void gradient_placement_release(void)
{
    gradient *g = gradient_selected();
    // Dragging may have changed the length of a flat gradient, so its two points are rebuilt to
    // span the new one.
    if (g && editor_drag != 0 && flat_default(g))
        gradient_reset_profile();
}

void gradient_edit_click(float x, float z)
{
    gradient *g = gradient_selected();
    if (!g)
        return;
    float m = pick_size();
    // Existing points are tried before a new one is inserted. Heights grow toward -z here, as in
    // the graph drawn on the map, which is why the height is subtracted from start_z.
    for (int i = 0; i < g->points.count; i++) {
        const gradient_point *p = point_at(g, i);
        if (distance_to(x, z, g->start_x + p->distance, g->start_z - p->height) <= m / 2) {
            editor_selected_point = i;
            editor_drag = 1;
            editor_segment_type.current = *type_at(g, i);
            return;
        }
    }
    editor_drag = 0;
    for (int i = 1; i < g->points.count; i++) {
        float d0 = g->start_x + point_at(g, i - 1)->distance, d1 = g->start_x + point_at(g, i)->distance;
        // The comparison is strict on both sides, so no point is inserted at a distance already
        // taken and distances keep rising. Only x is tested; the click's z gives the height.
        if (!(d0 < x && x < d1))
            continue;
        gradient_point p = {x - g->start_x, g->start_z - z};
        // The new point takes the type of the segment it splits, so both halves remain what the
        // whole was.
        uint8_t type = *type_at(g, i - 1);
        if (!growable_array_insert(&g->points, i, &p))
            return;
        if (!growable_array_insert(&g->segment_types, i, &type)) {
            growable_array_remove(&g->points, i);
            return;
        }
        editor_selected_point = i;
        editor_drag = 1;
        editor_segment_type.current = type;
        return;
    }
}

void gradient_edit_drag(float x, float z)
{
    gradient *g = gradient_selected();
    int i = editor_selected_point;
    if (!g || editor_drag != 1 || i < 0 || i >= g->points.count)
        return;
    float px = x - g->start_x, py = g->start_z - z;
    float step = (float)editor_granularity.value;
    // A granularity of 0 turns snapping off. Otherwise both values go to the nearest step: with
    // 2.5, a distance of 6.1 becomes 5.
    if (step != 0) {
        px = std::floor(px / step + 0.5f) * step;
        py = std::floor(py / step + 0.5f) * step;
    }
    gradient_point *p = point_at(g, i);
    int n = g->points.count;
    // The first and last points keep their distance and move only in height, so the profile keeps
    // its extent.
    if (i == 0 || i == n - 1) {
        p->height = py;
        return;
    }
    if (point_at(g, i - 1)->distance < px && px < point_at(g, i + 1)->distance) {
        p->distance = px;
        p->height = py;
        return;
    }
    // Pulling an inner point onto or past a neighbour deletes it, since the distances must keep
    // rising. The drag ends too, or the next tick would move whichever point slid into this index.
    remove_point(g, i);
    editor_drag = 0;
    editor_selected_point = -1;
}
