// editor/editor_view.cpp: the editor's frame: an orthographic top view centred on the view
// centre, the ground with its clipmap following the cursor, the statues, then the mode's
// markers and the panel on top.
#include "editor/editor_view.h"
#include "core/helpers.h"
#include "editor/editor_controls.h"
#include "editor/editor_markers.h"
#include "editor/editor_panel.h"
#include "editor/editor_session.h"
#include "gfx/view_state.h"
#include "gfx/gl_ext.h"
#include "gfx/model.h"
#include "gfx/model_draw.h"
#include "gfx/shader.h"
#include "terrain/clipmap.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/lighting.h"
#include "track/statue_draw.h"
#include "track/statues.h"
#include <cmath>

static const int RING_SEGMENTS = 64;
static const int GROUND_SKIP = 6;  // the top view needs no detailed ground texture, except for decals

// World feet that the window height shows at the current Zoom.
static float shown_height(void)
{
    // With no terrain the field counts as one foot, so the mapping still gives finite points.
    float field = editor_terrain ? editor_terrain->field_size : 1.0f;
    // Each Zoom step halves what is shown: a field of 8192 feet at Zoom 3 shows 1024.
    return field / exp2f((float)editor_zoom.value);
}

// Both axes divide by the window height, so a pixel covers the same distance across and down. With
// 600 pixels showing 1200 feet, a pixel 100 right of the middle lies 200 feet past the view centre
// in x.
void editor_screen_to_world(int px, int py, float out[2])
{
    float h = screen_height > 0 ? (float)screen_height : 1.0f;
    float shown = shown_height();
    out[0] = (float)(px - screen_width / 2) / h * shown + editor_view_centre[0];
    out[1] = (float)(py - screen_height / 2) / h * shown + editor_view_centre[1];
}

void editor_cursor_world(float out[2]) { editor_screen_to_world(cursor_x, cursor_y, out); }

void editor_draw_ring(float x, float z, float radius, float width)
{
    float r0 = radius - width * 0.5f, r1 = radius + width * 0.5f;
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= RING_SEGMENTS; i++) {
        // PI / 32 is a full turn over 64 segments, so it must change along with RING_SEGMENTS. The
        // last pass repeats the first angle and closes the strip.
        float a = (float)i * PI / 32.0f, s = sinf(a), c = cosf(a);
        glVertex3f(x + r0 * s, 0.0f, z + r0 * c);
        glVertex3f(x + r1 * s, 0.0f, z + r1 * c);
    }
    glEnd();
}

// A flat stroke of the given width from (x0, z0) to (x1, z1).
static void stroke(float x0, float z0, float x1, float z1, float width)
{
    float dx = x1 - x0, dz = z1 - z0, len = sqrtf(dx * dx + dz * dz);
    // Coinciding ends give no direction to divide by; the negated test turns away a NaN length
    // too.
    if (!(len > 0.0f))
        return;
    // Half the width along the normal: from (0, 0) to (10, 0) with width 2 this is (0, 1), so the
    // corners lie at z 1 and -1.
    float nx = -dz / len * width * 0.5f, nz = dx / len * width * 0.5f;
    glBegin(GL_QUADS);
    glVertex3f(x0 + nx, 0.0f, z0 + nz);
    glVertex3f(x1 + nx, 0.0f, z1 + nz);
    glVertex3f(x1 - nx, 0.0f, z1 - nz);
    glVertex3f(x0 - nx, 0.0f, z0 - nz);
    glEnd();
}

void editor_draw_arrow(float a, float b, float width)
{
    editor_draw_ring(0.0f, 0.0f, a, width);
    editor_draw_ring(0.0f, -b, a, width);
    // The bar runs from rim to rim, not centre to centre. With a = 1 and b = 8 it goes from z -1
    // to -7, and the head's strokes run back to (-2, -5) and (2, -5).
    stroke(0.0f, -a, 0.0f, a - b, width);
    stroke(0.0f, a - b, -b * 0.25f, a - 0.75f * b, width);
    stroke(0.0f, a - b, b * 0.25f, a - 0.75f * b, width);
}

static void view_transform(void)
{
    glViewport(0, 0, screen_width, screen_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-view_half_width, view_half_width, -view_half_height, view_half_height, -1000.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (gl_has_fragment_shader) {
        static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        shader_envmat_set(identity);
    }
    glEnable(GL_DEPTH_TEST);
    // The test stays enabled because disabling it would also stop depth writes, and the statues
    // are compared with the ground's depth later.
    glDepthFunc(GL_ALWAYS);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Straight down: heights become depth, world z runs down the screen.
    float s = exp2f((float)editor_zoom.value) * 2.0f / editor_terrain->field_size * view_half_height;
    // Vertices meet these calls in reverse: centred, scaled, lowered by one unit, then turned. The
    // scale fits shown_height() feet into the view's full height, which keeps the picture in step
    // with editor_screen_to_world.
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    glTranslatef(0.0f, -1.0f, 0.0f);
    glScalef(s, s, s);
    glTranslatef(-editor_view_centre[0], 0.0f, -editor_view_centre[1]);
}

static void statue_light(void)
{
    // The fourth component 0 makes this a direction. GL turns it by the current modelview matrix,
    // so view_transform must have run.
    float sun[4] = {lighting.sun_vector[0], lighting.sun_vector[1], lighting.sun_vector[2], 0.0f};
    float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_AMBIENT, white);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, black);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
}

// The outline of every statue's first object, so that thin or untextured ones still show.
static void statues_wire_draw(void)
{
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(0, 0, 0, 1);
    for (int i = 0; i < statues.count; i++) {
        statue *s = statue_at(i);
        if (!s || !s->model)
            continue;
        const float *m = s->orientation;
        // GL reads matrices by column, so the row-ordered 3 x 3 orientation is transposed here.
        const GLfloat columns[16] = {m[0], m[3], m[6], 0, m[1], m[4], m[7], 0, m[2], m[5], m[8], 0, 0, 0, 0, 1};
        glPushMatrix();
        glTranslatef(s->x, s->y, s->z);
        glMultMatrixf(columns);
        model_draw_wire(s->model);
        glPopMatrix();
    }
}

void editor_draw(void)
{
    terrain *t = editor_terrain;
    if (!t)
        return;
    float w[2];
    editor_cursor_world(w);
    // The clipmap centres on the viewer position, so the cursor's point stands in for a camera.
    t->viewer_position[0] = w[0];
    t->viewer_position[1] = 0.0f;
    t->viewer_position[2] = w[1];
    t->view_direction[0] = t->view_direction[1] = t->view_direction[2] = 0.0f;
    int updates = editor_mode == EDITOR_MODE_DECALS ? 4 : 1;
    for (int i = 0; i < updates; i++)
        ground_clipmap_update_within(t, EDITOR_COARSE_TILES_PER_FRAME);

    view_transform();
    // The skip is a global shared with other drawing, so it is put back after the terrain.
    int skip = ground_texture_skip;
    if (editor_mode != EDITOR_MODE_DECALS)
        ground_texture_skip = GROUND_SKIP;
    terrain_draw(t);
    ground_texture_skip = skip;

    statue_light();
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_ALPHA_TEST);
    // Rejected fragments write no depth either, so the clear parts of a statue's texture don't
    // hide what is drawn after them.
    glAlphaFunc(GL_GEQUAL, 0.75f);
    statues_wire_draw();
    static const float eye[3] = {0.0f, 1000.0f, 0.0f};
    statues_draw(eye);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    // Markers lie at height 0 and would vanish under higher ground if depth were still compared.
    glDepthFunc(GL_ALWAYS);

    editor_markers_draw(w);
    editor_panel_draw(w);
}
