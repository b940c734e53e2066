// frontend/instruments.cpp
#include "frontend/instruments.h"
#include "gfx/texture.h"
#include "core/helpers.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/riding_aids.h"
#include "frontend/startup.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "gfx/font.h"
#include "gfx/gl_ext.h"
#include "race/race_progress.h"
#include "race/series.h"
#include "terrain/ground_program.h"
#include "terrain/terrain.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include <cmath>
#include <cstdio>
#include <cstring>

// Draws the riding instruments over the finished scene with fixed-function OpenGL. hud_draw sets
// the common state, then runs the instruments in turn; they read bikes, standings and track data
// afresh and place themselves on the plane z = -1, which spans view_half_width and
// view_half_height to each side of the centre. Filling text buffers is kept apart from drawing
// them. The textured_program flag is shared by the begin and end helpers, and the program has to
// be ended before flat shapes or text are drawn.
static const float LEAN_LIMIT = 0.6283185307179586f;  // pi / 5: beyond it the arc turns red
static const float START_TEXT_SECONDS = 3.0f;

static int textured_program;  // 1 while the tinted program draws the textured quads

// With shaders, the tinted program gives what GL_MODULATE gives (fog is off here) without the
// projective q the fixed-function pipeline interpolates and divides by per pixel.
static void textured_program_end(void)
{
    // The flag makes this harmless when no program is on, so callers need not know what was drawn
    // before.
    if (textured_program)
        ground_program_end();
    textured_program = 0;
}

static void begin_textured(unsigned texture)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    texture_bind(texture);
    // White leaves the texture's own colours unchanged under GL_MODULATE.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Begun once for a run of textured quads. When it returns 0, the fixed-function state set
    // above does the drawing and the next call tries again.
    if (!textured_program)
        textured_program = ground_program_begin_tinted();
}

static void begin_flat(void)
{
    // Must come first: disabling GL_TEXTURE_2D has no effect on a shader program that is still in
    // use.
    textured_program_end();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
}

// Callers pass the top left corner as x0, y0 with s0, t0, so t grows down the screen.
static void quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0), glVertex2f(x0, y0);
    glTexCoord2f(s1, t0), glVertex2f(x1, y0);
    glTexCoord2f(s1, t1), glVertex2f(x1, y1);
    glTexCoord2f(s0, t1), glVertex2f(x0, y1);
    glEnd();
}

// An invalid slot and an empty one both give null, so one test covers both.
static bike *slot_bike(int slot) { return race_slot_valid(slot) ? bike_slots[slot] : nullptr; }

// The count returned for an absent slot is one past the last entry: check it before indexing
// standings.
int hud_position(int slot)
{
    for (int i = 0; i < standings_count; i++)
        if (standings[i].slot == slot)
            return i;
    return standings_count;
}

// A zero time counts as unmeasured and gives way to the next lap; ties keep the earlier lap. Times
// of 0, 41.2, 40.8 and 40.8 for laps 2 to 5 give lap 4. If all are zero the newest lap number is
// returned, and hud_pitboard_fill drops it by testing for a positive time.
int hud_best_lap(const bike *b)
{
    int n = bike_lap_and_gate(b);
    if (n <= 1)
        return 0;
    int best = 2;
    for (int i = 3; i <= n; i++) {
        float t = bike_lap_time(b, i);
        if (bike_lap_time(b, best) == 0.0f)
            best = i;
        else if (t != 0.0f && t < bike_lap_time(b, best))
            best = i;
    }
    return best;
}

// Ticks to the rider just ahead (or, for the leader, the second): positive when ahead.
static int gap_ticks(int p)
{
    if (standings_count < 2 || p >= standings_count)
        return 0;
    // The leader is compared with entry 1, and entry 3, for example, with entry 2.
    return standings_gap_ticks(&standings[p], &standings[p == 0 ? 1 : p - 1]);
}

static void lap_text(char *out, const char *label, float seconds)
{
    // Rounds to whole milliseconds, then cuts to tenths: 83.456 s becomes 83456 ms and reads
    // 1:23.4. Cutting in integers keeps 59.96 s at 0:59.9 instead of showing 60 seconds.
    int ms = (int)lroundf(seconds * 1000.0f);
    snprintf(out, HUD_TEXT_LENGTH, "%s - %d:%02d.%d", label, ms / 60000, (ms / 1000) % 60, (ms % 1000) / 100);
}

void hud_pitboard_fill(int slot, hud_pitboard *out)
{
    // Cleared first, so an empty slot yields a board whose lines are all empty.
    memset(out, 0, sizeof *out);
    bike *b = slot_bike(slot);
    if (!b)
        return;
    int p = hud_position(slot), n = bike_lap_and_gate(b);
    snprintf(out->number, sizeof out->number, "%s", bike_get_number(b));
    // Positions count from 1; a slot missing from the standings shows one past the last entry.
    if (time_trial)
        snprintf(out->plate, sizeof out->plate, "P%d", p + 1);
    else
        snprintf(out->plate, sizeof out->plate, "L%d P%d", n + 1, p + 1);
    // The sign is printed even for zero, so a lone rider reads +0.0.
    snprintf(out->gap, sizeof out->gap, "%+.1f ", gap_ticks(p) * tick_seconds);
    // Outside a time trial, lap times exist from lap 2 on, hence n > 1. Zero leaves the line
    // empty.
    float last = time_trial ? last_lap_ticks * tick_seconds : n > 1 ? bike_lap_time(b, n) : 0.0f;
    if (last > 0.0f) {
        lap_text(out->last, "Last", last);
        strcat(out->last, " ");
    }
    int best_lap = hud_best_lap(b);
    float best = time_trial ? best_lap_ticks * tick_seconds : best_lap ? bike_lap_time(b, best_lap) : 0.0f;
    if (best > 0.0f)
        lap_text(out->best, "Best", best);
}

// Lists riders with more crossings who are coming up behind on the track. Each one's newest gate
// is looked up in this rider's own history, and the number is listed when the other followed
// through that gate less than 3 seconds later. Numbers come in standings order, and out is emptied
// even when 0 is returned.
int hud_lapping_list(int slot, char *out)
{
    out[0] = 0;
    bike *self = slot_bike(slot);
    int p = hud_position(slot);
    // p must lie inside the standings because it indexes them, and lap_gates must be positive
    // because it divides below.
    if (!self || standings_count < 2 || p >= standings_count || lap_gates <= 0)
        return 0;
    const standings_entry *me = &standings[p];
    if (me->crossings < first_lap_gates)
        return 0;
    size_t length = 0;
    for (int i = 0; i < p; i++) {
        const standings_entry *e = &standings[i];
        int d = e->crossings - me->crossings;
        bike *other = slot_bike(e->slot);
        if (d <= 0 || !other)
            continue;
        // k is the number of extra whole laps in the lead. With lap_gates 10, 25 crossings here
        // and 33 there, d is 8, k is 0 and c is 32 - 10 = 22, this rider's pass of the same gate.
        // Using d - 1 makes a lead of exactly 10 give c = 24, the newest crossing, where d would
        // give 14.
        int k = (d - 1) / lap_gates;
        int c = (e->crossings - 1) - (k + 1) * lap_gates;
        int t = bike_gate_tick(self, c);
        // behind is the time this rider took from that gate to its newest one; passed is how long
        // after this rider the other came through it.
        float behind = (me->newest_tick - t) * tick_seconds, passed = (e->newest_tick - t) * tick_seconds;
        // A t later than the other's newest tick means the other went through first and is no
        // longer behind.
        if (t < 0 || t > e->newest_tick || behind > 15.0f || passed >= 3.0f)
            continue;
        char item[HUD_TEXT_LENGTH];
        int w = snprintf(item, sizeof item, " %s ", bike_get_number(other));
        // Keeps room for the terminating zero, which the copy of w + 1 bytes includes. The list
        // stops at the first number that does not fit, without cutting it.
        if (length + (size_t)w > HUD_LAPPING_LENGTH - 1)
            break;
        memcpy(out + length, item, (size_t)w + 1);
        length += (size_t)w;
    }
    return length > 0;
}

int hud_start_lines(char lines[2][HUD_TEXT_LENGTH])
{
    if (race_tick * tick_seconds >= START_TEXT_SECONDS)
        return 0;
    // A series shows one line, the event's name. The indices are checked before the lists are
    // read; when one is out of range the line is blank but still counts.
    if (series_active >= 0) {
        const char *name = "";
        if (series_active < series_count && series_event_active >= 0 &&
            series_event_active < series_list[series_active].event_count)
            name = series_list[series_active].events[series_event_active].name;
        snprintf(lines[0], HUD_TEXT_LENGTH, "%s", name ? name : "");
        return 1;
    }
    snprintf(lines[0], HUD_TEXT_LENGTH, "%s", current_track_name ? current_track_name : "");
    // Adding a half before the cut rounds to the nearest minute: 100 s gives 2, 80 s gives 1.
    int minutes = (int)(race_time_limit * tick_seconds / 60.0f + 0.5f);
    const char *min_word = minutes == 1 ? "minute" : "minutes", *lap_word = race_laps == 1 ? "lap" : "laps";
    // The last branch also takes the case of neither limit, which reads 0 laps.
    if (race_time_limit && race_laps)
        snprintf(lines[1], HUD_TEXT_LENGTH, "%d %s + %d %s", minutes, min_word, race_laps, lap_word);
    else if (race_time_limit)
        snprintf(lines[1], HUD_TEXT_LENGTH, "%d %s", minutes, min_word);
    else
        snprintf(lines[1], HUD_TEXT_LENGTH, "%d %s", race_laps, lap_word);
    return 2;
}

// Turns the ground normal under the bike into the frame's own axes and measures its angle from the
// frame's y axis towards x. A bike square to a side slope therefore reads 0. Without a body or
// terrain the result is also 0.
static float hud_lean_angle(bike *b)
{
    dBodyID body = bike_get_frame_body(b);
    if (!body || !track_terrain)
        return 0.0f;
    const dReal *at = dBodyGetPosition(body);
    float normal[3];
    terrain_normal_at(track_terrain, (float)at[0], (float)at[2], normal);
    dVector3 local;
    dBodyVectorFromWorld(body, normal[0], normal[1], normal[2], local);
    return (float)atan2(local[0], local[1]);
}

void hud_draw_lean_arc(float from, float to, float inner, float outer, const float inner_colour[4],
                       const float outer_colour[4])
{
    // A quarter circle gives 15 + 2 = 17 pairs. The added 2 keeps pairs - 1 from being zero in the
    // division below, even for an empty arc.
    int pairs = (int)(fabsf(to - from) * 31.0f / PI) + 2;
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < pairs; i++) {
        float a = from + (to - from) * (float)i / (float)(pairs - 1);
        // Angles start at straight up and grow clockwise, hence sine for x and cosine for y.
        float s = sinf(a), c = cosf(a);
        glColor4fv(inner_colour);
        glVertex2f(inner * s, inner * c);
        glColor4fv(outer_colour);
        glVertex2f(outer * s, outer * c);
    }
    glEnd();
}

// The result points into static tables, so it stays valid and is not freed. The inner alpha of 0
// makes the arc fade in towards its outer edge. A lean of exactly the limit, 36 degrees, is still
// black.
const float (*hud_lean_colours(float angle))[4]
{
    static const float black[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0.25f}};
    static const float red[2][4] = {{1, 0, 0, 0}, {1, 0, 0, 0.25f}};
    return fabsf(angle) > LEAN_LIMIT ? red : black;
}

static void hud_draw_lean_indicator(bike *b)
{
    float angle = hud_lean_angle(b);
    const float(*colour)[4] = hud_lean_colours(angle);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -1.0f);
    // Scaling both axes by the view's half height keeps the arc round and its share of the window
    // height fixed.
    float scale = view_half_height * 0.9336100509462797f;
    glScalef(scale, scale, 1.0f);
    begin_flat();
    // A positive angle grows the wedge upwards from the left horizontal, a negative one from the
    // right horizontal.
    if (angle >= 0.0f)
        hud_draw_lean_arc(angle - PI / 2, -PI / 2, 0.5f, 1.0f, colour[0], colour[1]);
    else
        hud_draw_lean_arc(PI / 2, angle + PI / 2, 0.5f, 1.0f, colour[0], colour[1]);
    glPopMatrix();
}

static void draw_tachometer(bike *b)
{
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(view_half_width, -view_half_height, -1.0f);
    float scale = view_half_height * 0.23340251273656992f;
    glScalef(scale, scale, 1.0f);
    // From the lower right corner, one unit in and up lets the dial, 2 units wide, touch both
    // window edges.
    glTranslatef(-1.0f, 1.0f, 0.0f);
    begin_textured(tach_texture);
    quad(-1, 1, 1, -1, 0, 0, 1, 1);
    int g = bike_get_gear(b);
    g = g < 0 ? 0 : g;
    // The shifter texture is a 3 by 3 grid read row by row: gear 4 is column 1, row 1, so s and t
    // are both 1/3. The remainders keep higher gears inside the grid.
    float s = (float)(g % 3) / 3.0f, t = (float)((g / 3) % 3) / 3.0f;
    begin_textured(shifter_texture);
    quad(-1.0f / 3, 1.0f / 3, 1.0f / 3, -1.0f / 3, s, t, s + 1.0f / 3, t + 1.0f / 3);
    glPushMatrix();
    // The needle is modelled pointing up and turns clockwise about -z. At 8000 rpm the turn is
    // 0.375 - 0.375 = 0, straight up; at 0 rpm it is -135 degrees, to the lower left.
    glRotatef((bike_get_rpm(b) * 4.6875e-05f - 0.375f) * 360.0f, 0.0f, 0.0f, -1.0f);
    begin_flat();
    glColor4f(0.75f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_TRIANGLES);
    glVertex2f(0.0f, 0.75f), glVertex2f(-0.1f, 0.25f), glVertex2f(0.1f, 0.25f);
    glEnd();
    glPopMatrix();
    glPopMatrix();
}

static void draw_pitboard(int slot)
{
    hud_pitboard board;
    hud_pitboard_fill(slot, &board);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(-view_half_width, -view_half_height, -1.0f);
    float scale = view_half_height * 0.6227179039811686f;
    glScalef(scale, scale, 1.0f);
    begin_textured(pitboard_texture);
    quad(0.0f, 0.8125f, 1.0f, 0.125f, 0.0f, 0.1875f, 1.0f, 0.875f);
    textured_program_end();  // the text keeps its own texturing
    glTranslatef(0.371094f, 0.679688f, 0.0f);
    glScalef(0.0703125f, 0.0703125f, 1.0f);
    text_draw(0, 0, 0, 1, board.number);
    glTranslatef(0.0f, -2.0f, 0.0f);
    glScalef(1.25f, 1.25f, 1.0f);
    text_draw(0, 0, 0, 1, board.plate);
    glTranslatef(0.0f, -1.0f, 0.0f);
    text_draw(0, 0, 0, 1, board.gap);
    glTranslatef(-2.0f, -1.0f, 0.0f);
    // The origin moves down only when the last lap is drawn, so the best lap takes its place when
    // there is none.
    if (board.last[0]) {
        text_draw(0, 0, 0, 1, board.last);
        glTranslatef(0.0f, -1.0f, 0.0f);
    }
    if (board.best[0])
        text_draw(0, 0, 0, 1, board.best);
    glPopMatrix();
}

static void draw_lapping(int slot)
{
    static char list[HUD_LAPPING_LENGTH];
    if (!hud_lapping_list(slot, list))
        return;
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(-view_half_width, -view_half_height, -1.0f);
    float scale = view_half_height * 0.06666666666666667f;
    glScalef(scale, scale, 1.0f);
    // The window's width in scaled units: half sizes of 0.5 and 0.375 give a scale of 0.025 and a
    // right edge at 40.
    float right = 2.0f * view_half_width / scale;
    begin_flat();
    glColor4f(0.0f, 0.5f, 1.0f, 0.5f);
    quad(0.0f, 1.0f, right, 0.0f, 0, 0, 0, 0);
    text_draw_centred(1, 1, 1, 1, 0.0f, right, list);
    glPopMatrix();
}

// Dividing by field_size turns world x and z into fractions of the map's side, the unit of half
// too. draw_track_map has already checked the terrain and its size.
static void map_square(const dReal *at, float half, float r, float g, float b)
{
    float size = track_terrain->field_size;
    float x = (float)at[0] / size, y = (float)at[2] / size;
    glColor4f(r, g, b, 1.0f);
    glBegin(GL_QUADS);
    glVertex3f(x - half, 0.0f, y - half), glVertex3f(x + half, 0.0f, y - half);
    glVertex3f(x + half, 0.0f, y + half), glVertex3f(x - half, 0.0f, y + half);
    glEnd();
}

static void map_arrow(bike *b)
{
    dBodyID body = bike_get_frame_body(b);
    const dReal *at = dBodyGetPosition(body), *r = dBodyGetRotation(body);
    float hx = -(float)r[2], hz = -(float)r[10];  // forward, the frame's -z, on the ground
    float length = sqrtf(hx * hx + hz * hz);
    // A frame pointing straight up or down has no heading on the ground; a fixed one avoids
    // dividing by zero.
    if (length <= 0.0f)
        hx = 0.0f, hz = -1.0f, length = 1.0f;
    hx /= length, hz /= length;
    float size = track_terrain->field_size;
    // Map plane axes: x right, z down; the arrow's tip (local -y) points along the heading.
    float m[16] = {-hz, 0, hx, 0, 0, 1, 0, 0, -hx, 0, -hz, 0, (float)at[0] / size, 0, (float)at[2] / size, 1};
    // Units are 1/256 of the map's side. The larger shape is drawn first in black and the smaller
    // over it in red, which leaves a black rim.
    static const float shapes[2][6][2] = {
        {{0, -9}, {-9, 9}, {9, 9}, {0, -9}, {-6, 15}, {6, 15}},
        {{0, -6}, {-6, 6}, {6, 6}, {0, -6}, {-3, 12}, {3, 12}}};
    glPushMatrix();
    glMultMatrixf(m);
    glBegin(GL_TRIANGLES);
    for (int s = 0; s < 2; s++) {
        glColor4f(s ? 1.0f : 0.0f, 0.0f, 0.0f, 1.0f);
        for (int v = 0; v < 6; v++)
            glVertex3f(shapes[s][v][0] / 256.0f, 0.0f, shapes[s][v][1] / 256.0f);
    }
    glEnd();
    glPopMatrix();
}

static void draw_track_map(int slot)
{
    // The size test also covers map_square and map_arrow, which divide by field_size untested.
    if (!track_map_texture || !track_terrain || track_terrain->field_size <= 0.0f)
        return;
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(view_half_width, view_half_height, -1.0f);
    // hud_map_pixels works out this same square in window pixels, so a change of place or size
    // here has to be made there too.
    float scale = view_half_height * HUD_MAP_SCALE;
    glScalef(scale, scale, scale);
    glTranslatef(-1.0f, 0.0f, 0.0f);
    // Turns the map's z axis to point down the screen, so world x and z serve directly as map
    // coordinates.
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    begin_textured(track_map_texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex3f(0, 0, 0);
    glTexCoord2f(1, 0), glVertex3f(1, 0, 0);
    glTexCoord2f(1, 1), glVertex3f(1, 0, 1);
    glTexCoord2f(0, 1), glVertex3f(0, 0, 1);
    glEnd();
    begin_flat();
    // Black squares twice as wide go down for all bikes first, so they rim the coloured ones
    // without covering another rider's colour.
    for (int i = 0; i < MAX_RIDERS; i++)
        if (bike_slots[i] && bike_get_frame_body(bike_slots[i]))
            map_square(dBodyGetPosition(bike_get_frame_body(bike_slots[i])), 0.015625f, 0, 0, 0);
    // Runs from last to first so that the leader's green square ends on top. A finished rider is
    // grey even when leading.
    for (int i = standings_count - 1; i >= 0; i--) {
        bike *b = slot_bike(standings[i].slot);
        if (!b || !bike_get_frame_body(b))
            continue;
        const dReal *at = dBodyGetPosition(bike_get_frame_body(b));
        if (bike_check_finished(b))
            map_square(at, 0.0078125f, 0.25f, 0.25f, 0.25f);
        else if (i == 0)
            map_square(at, 0.0078125f, 0, 1, 0);
        else
            map_square(at, 0.0078125f, 1, 1, 1);
    }
    bike *viewed = slot_bike(slot);
    if (viewed && bike_get_frame_body(viewed))
        map_arrow(viewed);
    glPopMatrix();
}

static void draw_start_text(void)
{
    char lines[2][HUD_TEXT_LENGTH] = {};
    int count = hud_start_lines(lines);
    if (!count)
        return;
    // The seconds left serve as alpha: full until 2 s into the race, 0.75 at 2.25 s, gone at 3 s.
    float a = START_TEXT_SECONDS - race_tick * tick_seconds;
    a = a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a;
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -1.0f);
    glScalef(0.1f, 0.1f, 1.0f);
    for (int i = 0; i < count; i++) {
        text_draw_centred_shadowed(1, 1, 1, a, -10.0f, 10.0f, lines[i]);
        glTranslatef(0.0f, -1.0f, 0.0f);
    }
    glPopMatrix();
}

void hud_draw(int slot)
{
    // The scene leaves depth, culling, lighting and fog on; the instruments lie over it all.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    // The instruments replace only the modelview matrix; their placement relies on the scene's
    // projection staying in force.
    glMatrixMode(GL_MODELVIEW);
    bike *b = slot_bike(slot);
    if (b) {
        draw_tachometer(b);
        draw_pitboard(slot);
        draw_lapping(slot);
        if (cfg_lean_indicator.current == 1)
            hud_draw_lean_indicator(b);
    }
    // Outside the bike test, so a slot without a bike still gets the map and the start text.
    draw_track_map(slot);
    // glPopAttrib does not restore the program in use, so it is ended by hand, before the text.
    textured_program_end();
    draw_start_text();
    glPopAttrib();
}
