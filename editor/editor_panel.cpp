// editor/editor_panel.cpp: the side panel: 64 units to the window height, a darkened column
// with the mode buttons, the brush values, the current mode's own controls and the status.
#include "editor/editor_panel.h"
#include "editor/editor_controls.h"
#include "editor/editor_gradient.h"
#include "editor/editor_objects.h"
#include "editor/editor_session.h"
#include "gfx/view_state.h"
#include "gfx/gl_ext.h"
#include "gfx/texture.h"
#include "gfx/font.h"
#include "gfx/ui.h"
#include "terrain/terrain.h"
#include "track/billboards.h"
#include <cmath>
#include <cstdio>

// Draws the side panel as one column of rows and passes input codes to the control under the
// cursor. Drawing moves the GL matrix and a pixel pen down together, and the widgets get their
// screen rectangles from the pen. editor_hover_update looks the cursor up in those rectangles, and
// editor_panel_action sends a code to the control found. The rectangles therefore come from the
// last draw, and controls that a mode doesn't show have theirs cleared so they can't be hit.
static const float PANEL_UNITS = 64.0f;  // units to the window height
static const float PANEL_WIDTH = 20.0f;  // every widget and text box
static const float ROW = 1.5f;
static const float SPLIT = 0.5f;
static const float GAP_BEFORE_ACTIONS = 3.0f;

void editor_hover_update(void)
{
    // The lookup runs only when the cursor has moved; at rest it keeps its control even if the
    // rows beneath it change.
    if (cursor_x == editor_hover_mouse[0] && cursor_y == editor_hover_mouse[1])
        return;
    editor_hover_mouse[0] = cursor_x;
    editor_hover_mouse[1] = cursor_y;
    editor_hover_control = ui_rect_under_mouse(editor_controls);
}

// Acts on the control that editor_hover_update found last, so that has to run before the code is
// handed over.
void editor_panel_action(int code)
{
    int c = editor_hover_control;
    if (c >= EDITOR_CONTROL_MODE_FIRST && c < (int)EDITOR_CONTROL_MODE_FIRST + (int)EDITOR_MODE_COUNT) {
        if (menu_button_activated(&editor_mode_buttons[c], code))
            editor_set_mode(c - EDITOR_CONTROL_MODE_FIRST);
        return;
    }
    // Most choices and numbers just change their own value, which is read where it is needed.
    // Segment type and billboard height also have to be written to the selected item, and the
    // buttons start an action once activated.
    switch (c) {
    case EDITOR_CONTROL_SUBMODE: menu_choice_event(&editor_submode, code); break;
    case EDITOR_CONTROL_ORIENTATION: menu_choice_event(&editor_orientation, code); break;
    case EDITOR_CONTROL_HIDE_DIFFERENT: menu_choice_event(&editor_hide_different, code); break;
    case EDITOR_CONTROL_SEGMENT_TYPE:
        // The segment is written only when the code changed the choice, so pointing at the control
        // leaves the gradient alone.
        if (menu_choice_event(&editor_segment_type, code))
            gradient_set_segment_type(editor_segment_type.current);
        break;
    case EDITOR_CONTROL_SAVE:
        if (menu_button_activated(&editor_save_button, code))
            editor_save_all();
        break;
    case EDITOR_CONTROL_ZOOM: menu_number_event(&editor_zoom, code); break;
    case EDITOR_CONTROL_STRENGTH: menu_number_event(&editor_strength, code); break;
    case EDITOR_CONTROL_FOCUS: menu_number_event(&editor_focus, code); break;
    case EDITOR_CONTROL_RADIUS: menu_number_event(&editor_radius, code); break;
    case EDITOR_CONTROL_BILLBOARD_SPACING: menu_number_event(&editor_billboard_spacing, code); break;
    case EDITOR_CONTROL_GRANULARITY: menu_number_event(&editor_granularity, code); break;
    case EDITOR_CONTROL_TILE: menu_number_event(&editor_tile, code); break;
    case EDITOR_CONTROL_DECAL_SPACING: menu_number_event(&editor_decal_spacing, code); break;
    case EDITOR_CONTROL_BILLBOARD_HEIGHT:
        // Only a code that set the slider moves the billboard: hovering it must not edit.
        if (menu_number_event(&editor_billboard_height, code))
            editor_billboard_set_height();
        break;
    case EDITOR_CONTROL_NEW_GRADIENT:
        if (menu_button_activated(&editor_new_gradient_button, code))
            gradient_new();
        break;
    case EDITOR_CONTROL_COPY_GRADIENT:
        if (menu_button_activated(&editor_copy_gradient_button, code))
            gradient_copy();
        break;
    case EDITOR_CONTROL_SET_FROM_TERRAIN:
        if (menu_button_activated(&editor_set_from_terrain_button, code))
            gradient_set_from_terrain();
        break;
    case EDITOR_CONTROL_FLATTEN:
        if (menu_button_activated(&editor_flatten_button, code))
            gradient_flatten();
        break;
    default: break;  // the dummy, or nothing hovered
    }
}

// The pen is the current place in window pixels from the top left, and scale is pixels per unit.
// The y scale is negative because units go up and pixels go down: at a window height of 960 it is
// -15, so a row of -1.5 units moves the pen 22.5 pixels down.
struct panel_pen {
    float pen[2];
    float scale[2];
};

// Rows step down before they draw, so a helper needs no knowledge of what comes after it.
static void row(panel_pen *p, float down = ROW) { ui_translate(p->pen, p->scale, 0.0f, -down); }
static int hovered(int control) { return editor_hover_control == control; }

// A button lights up when hovered or selected, which keeps the current mode's button lit wherever
// the cursor is.
static void button_row(panel_pen *p, menu_button *b, int control, int selected = 0)
{
    row(p);
    menu_button_draw(b, selected || hovered(control), p->pen, p->scale, PANEL_WIDTH, 0.0f);
}

static void choice_row(panel_pen *p, menu_choice *c, int control)
{
    row(p);
    menu_choice_draw(c, hovered(control), p->pen, p->scale, PANEL_WIDTH, 0.0f, SPLIT);
}

static void number_row(panel_pen *p, menu_number *n, int control)
{
    row(p);
    menu_number_draw(n, hovered(control), p->pen, p->scale, PANEL_WIDTH, 0.0f, SPLIT);
}

// A text box gets no pen and has no rectangle of its own; the cursor over it finds the column's
// dummy button.
static void text_row(panel_pen *p, const char *text)
{
    row(p);
    ui_draw_box(text, ui_colour_caption_text, ui_colour_caption, PANEL_WIDTH, 0.0f);
}

// Counts the characters for one line, breaking after the last blank that fits. With room for five
// equally wide characters "ab cdef" gives 3, so the next line starts at "cdef". A word too long
// for a line is cut where it stops fitting.
int editor_panel_line_length(const char *text, float width)
{
    char line[256];
    int n = 0, last_blank = 0;
    while (text[n] && n < (int)sizeof line - 1) {
        line[n] = text[n];
        line[n + 1] = 0;
        // The first character is accepted whatever its width. A text that isn't empty thus gives
        // at least 1, without which wrapped_text_rows would never end.
        if (n > 0 && text_width(line) > width)
            return last_blank ? last_blank : n;
        n++;
        if (text[n - 1] == ' ')
            last_blank = n;
    }
    return n;
}

// A text box for every line of a text wider than the panel ("Not saved: ..." names up to
// five files), so nothing of it runs past the column.
static void wrapped_text_rows(panel_pen *p, const char *text)
{
    char line[256];
    // The test comes last, so an empty text still draws one empty box. A line has at most 255
    // characters, which fits the buffer with its terminator.
    do {
        int n = editor_panel_line_length(text, PANEL_WIDTH);
        snprintf(line, sizeof line, "%.*s", n, text);
        text_row(p, line);
        text += n;
    } while (*text);
}

static void background_draw(void)
{
    // Drawn before the half unit indent: 21 units leave a margin of 0.5 on both sides of the 20
    // unit widgets.
    ui_fill_rect(0, 0, 0, 0.5f, 0.0f, 0.0f, PANEL_WIDTH + 1.0f, -PANEL_UNITS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);  // a soft edge toward the map
    glColor4f(0, 0, 0, 0.5f);
    glVertex2f(PANEL_WIDTH + 1.0f, 0.0f);
    glVertex2f(PANEL_WIDTH + 1.0f, -PANEL_UNITS);
    glColor4f(0, 0, 0, 0.0f);
    glVertex2f(PANEL_WIDTH + 1.25f, -PANEL_UNITS);
    glVertex2f(PANEL_WIDTH + 1.25f, 0.0f);
    glEnd();
    glDisable(GL_BLEND);
}

// A picture of the tile type the Tile control paints.
static void tile_preview_draw(panel_pen *p)
{
    int type = (int)editor_tile.value;
    // The value indexes tile_texture, so it is clamped to the table whatever the control holds.
    type = type < 0 ? 0 : type > MAX_TILE_TYPES - 1 ? MAX_TILE_TYPES - 1 : type;
    unsigned int texture = editor_terrain ? editor_terrain->tile_texture[type] : 0;
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    // In decal mode a texture's alpha mixes it with the vertex colour, so with blending off the
    // transparent parts of a tile show white, not the map behind.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    texture_bind(texture);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    // The texture's t = 1 goes to the lower edge, so its first row of pixels is at the top of the
    // picture.
    glTexCoord2f(0, 1);
    glVertex2f(0.5f, -4.5f);
    glTexCoord2f(1, 1);
    glVertex2f(4.5f, -4.5f);
    glTexCoord2f(1, 0);
    glVertex2f(4.5f, -0.5f);
    glTexCoord2f(0, 0);
    glVertex2f(0.5f, -0.5f);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    // Moves to the picture's lower edge, or the next row would be drawn over it.
    ui_translate(p->pen, p->scale, 0.0f, -4.5f);
}

static void billboard_rows(panel_pen *p, int shown)
{
    // A hidden control keeps the rectangle of its last draw unless it is cleared, and would still
    // take clicks meant for what is now drawn there. The other row groups do the same.
    if (!shown) {
        ui_rect_clear(&editor_billboard_spacing.rect);
        ui_rect_clear(&editor_billboard_height.rect);
        return;
    }
    number_row(p, &editor_billboard_spacing, EDITOR_CONTROL_BILLBOARD_SPACING);
    number_row(p, &editor_billboard_height, EDITOR_CONTROL_BILLBOARD_HEIGHT);
    // Game billboards below first_track_billboard show as "[none]", as does a missing selection or
    // a texture without a name.
    const billboard *b = editor_selected_billboard >= first_track_billboard ? billboard_at(editor_selected_billboard)
                                                                           : nullptr;
    const char *name = b && b->texture ? texture_name((int)b->texture) : nullptr;
    text_row(p, name ? name : "[none]");
}

static void placement_rows(panel_pen *p, int shown)
{
    if (!shown) {
        ui_rect_clear(&editor_new_gradient_button.rect);
        ui_rect_clear(&editor_copy_gradient_button.rect);
        return;
    }
    button_row(p, &editor_new_gradient_button, EDITOR_CONTROL_NEW_GRADIENT);
    button_row(p, &editor_copy_gradient_button, EDITOR_CONTROL_COPY_GRADIENT);
    char text[64];
    // The length needs a gradient; with none selected the row is left out and the rows below move
    // up.
    if (const gradient *g = gradient_selected()) {
        snprintf(text, sizeof text, "Length: %.2f", gradient_length(g));
        text_row(p, text);
    }
}

static void edit_rows(panel_pen *p, int shown)
{
    if (!shown) {
        ui_rect_clear(&editor_segment_type.rect);
        ui_rect_clear(&editor_granularity.rect);
        ui_rect_clear(&editor_set_from_terrain_button.rect);
        ui_rect_clear(&editor_flatten_button.rect);
        return;
    }
    choice_row(p, &editor_segment_type, EDITOR_CONTROL_SEGMENT_TYPE);
    number_row(p, &editor_granularity, EDITOR_CONTROL_GRANULARITY);
    // The next button steps down a row by itself, so only the rest is added here: 1.5 + 1.5 makes
    // the gap of 3.
    row(p, GAP_BEFORE_ACTIONS - ROW);  // the profile's own actions stand apart
    button_row(p, &editor_set_from_terrain_button, EDITOR_CONTROL_SET_FROM_TERRAIN);
    button_row(p, &editor_flatten_button, EDITOR_CONTROL_FLATTEN);
    const gradient *g = gradient_selected();
    const gradient_point *point =
        g ? (const gradient_point *)growable_array_at(&g->points, editor_selected_point) : nullptr;
    // With no gradient or no selected point there is nothing to report, but the controls above are
    // already drawn.
    if (!point)
        return;
    // On a Line the point's own slope is the Line's, which the next point reports.
    const uint8_t *type = (const uint8_t *)growable_array_at(&g->segment_types, editor_selected_point);
    // With point 3 at the start of a Line the slope is read at point 4. A point without a segment
    // type entry reports its own.
    int slope_point = type && *type == GRADIENT_SEGMENT_LINE ? editor_selected_point + 1 : editor_selected_point;
    char text[64];
    snprintf(text, sizeof text, "Slope: %.3f", gradient_slope_at(slope_point));
    text_row(p, text);
    snprintf(text, sizeof text, "Height: %.2f", point->height);
    text_row(p, text);
}

static void tile_rows(panel_pen *p, int shown)
{
    if (!shown) {
        ui_rect_clear(&editor_tile.rect);
        return;
    }
    number_row(p, &editor_tile, EDITOR_CONTROL_TILE);
    tile_preview_draw(p);
}

static void decal_rows(panel_pen *p, int shown)
{
    if (!shown) {
        ui_rect_clear(&editor_decal_spacing.rect);
        ui_rect_clear(&editor_orientation.rect);
        ui_rect_clear(&editor_hide_different.rect);
        return;
    }
    number_row(p, &editor_decal_spacing, EDITOR_CONTROL_DECAL_SPACING);
    choice_row(p, &editor_orientation, EDITOR_CONTROL_ORIENTATION);
    choice_row(p, &editor_hide_different, EDITOR_CONTROL_HIDE_DIFFERENT);
}

void editor_panel_draw(const float w[2])
{
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    // The map's depth values must not hide the panel, so every fragment passes and later drawing
    // covers earlier.
    glDepthFunc(GL_ALWAYS);
    // The pen starts at the window's top left corner, the same place to which the matrix below is
    // moved. Both have to begin together, or the hit rectangles would drift from what is seen.
    panel_pen p = {{0.0f, 0.0f}, {(float)screen_height / PANEL_UNITS, -(float)screen_height / PANEL_UNITS}};
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(-view_half_width, view_half_height, -1.0f);
    // Makes 64 units fill the view height at distance 1: a half height of 0.5 gives 1/64. The same
    // scale is used across, so the panel keeps its proportions in a window of any shape.
    float s = 2.0f * view_half_height / PANEL_UNITS;
    glScalef(s, s, s);
    // The whole column counts as a control, so a click on its empty part never reaches the map.
    editor_dummy_button.rect = {0, 0, (int)(PANEL_WIDTH * p.scale[0]), (int)(-PANEL_UNITS * p.scale[1])};
    background_draw();
    ui_translate(p.pen, p.scale, 0.5f, 0.0f);

    for (int i = 0; i < EDITOR_MODE_COUNT; i++)
        button_row(&p, &editor_mode_buttons[i], EDITOR_CONTROL_MODE_FIRST + i, i == editor_mode);
    choice_row(&p, &editor_submode, EDITOR_CONTROL_SUBMODE);
    button_row(&p, &editor_save_button, EDITOR_CONTROL_SAVE);
    number_row(&p, &editor_zoom, EDITOR_CONTROL_ZOOM);
    number_row(&p, &editor_strength, EDITOR_CONTROL_STRENGTH);
    number_row(&p, &editor_focus, EDITOR_CONTROL_FOCUS);
    number_row(&p, &editor_radius, EDITOR_CONTROL_RADIUS);
    char text[112];
    // The radius is held in pixels and k turns it into world units. The bracket shows it
    // multiplied by the focus: radius 50, focus 0.5 and k 0.2 print 10.00 (5.00).
    float k = editor_world_per_pixel(screen_height);
    snprintf(text, sizeof text, "Actual Radius: %.2f (%.2f)", editor_radius.value * k,
             editor_radius.value * editor_focus.value * k);
    text_row(&p, text);

    // All the groups are called in every mode, since the ones not shown have to clear their
    // rectangles; at most one of them draws.
    billboard_rows(&p, editor_mode == EDITOR_MODE_BILLBOARDS);
    placement_rows(&p, editor_mode == EDITOR_MODE_GRADIENT_PLACEMENT);
    edit_rows(&p, editor_mode == EDITOR_MODE_GRADIENT_EDIT);
    tile_rows(&p, editor_mode == EDITOR_MODE_TILEMAP_EDIT);
    decal_rows(&p, editor_mode == EDITOR_MODE_DECALS);

    // w holds x and z, so the ground height is looked up and printed between them.
    float ground = editor_terrain ? terrain_height_at(editor_terrain, w[0], w[1]) : 0.0f;
    snprintf(text, sizeof text, "%.2f %.2f %.2f", w[0], ground, w[1]);
    text_row(&p, text);
    wrapped_text_rows(&p, editor_status ? editor_status : "");
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glPopMatrix();
}
