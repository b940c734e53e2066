// gfx/ui.cpp: the overlay frames, rectangles and boxes.
#include "gfx/ui.h"
#include <GL/gl.h>
#include "gfx/view_state.h"
#include "gfx/font.h"

// Places overlay widgets on the GL matrix stack and mirrors each position in a pen and scale, so
// the same numbers serve drawing and mouse tests. ui_begin or ui_begin_lines pushes a matrix that
// ui_end has to pop; in between, ui_translate moves matrix and pen together so they stay in step.
// ui_rect_at turns the pen into window pixels, which the mouse tests compare with the cursor.
// Boxes are blended quads from ui_fill_rect, with their text drawn afterwards on top.
void ui_begin(float units, float x, float y, float pen[2], float scale[2])
{
    float hw = view_half_width, hh = view_half_height;
    glPushMatrix();
    glLoadIdentity();
    if (hw / hh > 4.0f / 3.0f) {
        glTranslatef(-hh * 4.0f / 3.0f, hh, -1);
        float k = 2 * hh / units;
        glScalef(k, k, k);
        // Wide window: the side bar is added in units. With 24 units in 1280x720 (hw 0.667, hh
        // 0.375) it is 5.33 units, and at 30 pixels per unit that is 160 pixels.
        pen[0] = x + (hw - hh * 4.0f / 3.0f) * units / (2 * hh);
        pen[1] = y;
        scale[0] = (float)screen_height / units;
        scale[1] = -(float)screen_height / units;
    } else {
        glTranslatef(-hw, 0.75f * hw, -1);
        float k = 1.5f * hw / units;
        glScalef(k, k, k);
        pen[0] = x;
        // Narrow window: the bar lies above, so the pen moves down. In a 640x640 window with 24
        // units it is 4 units, or 80 pixels.
        pen[1] = y - (hh - 0.75f * hw) * (units * 4.0f / 3.0f) / (2 * hw);
        scale[0] = (float)screen_width / (units * 4.0f / 3.0f);
        scale[1] = -(float)screen_width / (units * 4.0f / 3.0f);
    }
    glTranslatef(x, y, 0);
}

void ui_begin_lines(float lines)
{
    float hw = view_half_width, hh = view_half_height;
    float a = 2 * hh / lines;
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(-hw, hh - a, -1);
    glScalef(a, a, a);
}

void ui_end(void)
{
    glPopMatrix();
}

void ui_translate(float pen[2], const float *, float dx, float dy)
{
    glTranslatef(dx, dy, 0);
    pen[0] += dx;
    pen[1] += dy;
}

ui_rect ui_rect_at(const float pen[2], const float scale[2], float width)
{
    ui_rect rect;
    rect.x0 = (int)(pen[0] * scale[0]);
    rect.x1 = (int)((pen[0] + width) * scale[0]);
    // The y scale is negative, so the upper edge at pen + 1 gives the smaller pixel row: pen -1 at
    // scale -20 gives rows 0 to 20.
    rect.y0 = (int)((pen[1] + 1) * scale[1]);
    rect.y1 = (int)(pen[1] * scale[1]);
    return rect;
}

void ui_rect_clear(ui_rect *rect)
{
    // With equal edges the strict comparisons of ui_mouse_in_rect can't hold, wherever the cursor
    // is.
    rect->x0 = rect->y0 = rect->x1 = rect->y1 = -1;
}

int ui_mouse_in_rect(const ui_rect *rect)
{
    return rect->x0 < cursor_x && cursor_x < rect->x1 && rect->y0 < cursor_y && cursor_y < rect->y1;
}

int ui_rect_under_mouse(const ui_rect *const *rects)
{
    for (int i = 0; rects && rects[i]; i++)
        if (ui_mouse_in_rect(rects[i]))
            return i;
    return -1;
}

// Callers give the corners in either order, so the quad's winding varies: a culled back
// face would leave the menu backdrop and the console cover undrawn.
void ui_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1)
{
    GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x0, y1);
    glVertex2f(x1, y1);
    glVertex2f(x1, y0);
    glEnd();
    glDisable(GL_BLEND);
    if (culling)
        glEnable(GL_CULL_FACE);
}

static void fill(ui_colour c, float x0, float y0, float x1, float y1)
{
    ui_fill_rect(c.r, c.g, c.b, c.a, x0, y0, x1, y1);
}

void ui_draw_frame(ui_colour box, float x0, float x1)
{
    // The ring is covered twice, so the frame shows darker than the inside.
    const float b = ui_border;
    fill(box, x0 - b, 1 + b, x1 + b, 1);
    fill(box, x0 - b, 0, x1 + b, -b);
    fill(box, x0 - b, 1, x0, 0);
    fill(box, x1, 1, x1 + b, 0);
    fill(box, x0 - b, 1 + b, x1 + b, -b);
}

void ui_draw_box(const char *text, ui_colour text_colour, ui_colour box_colour, float width, float align)
{
    float tw = text_width(text);
    float w = width > tw ? width : tw;
    ui_draw_frame(box_colour, 0, w);
    glPushMatrix();
    // The slack is shared out by align: width 15, text 9 and align 0.5 move the text 3 units. Text
    // wider than the box leaves no slack.
    glTranslatef((w - tw) * align, 0, 0);
    text_draw(text_colour.r, text_colour.g, text_colour.b, text_colour.a, text);
    glPopMatrix();
}
