// gfx/menu_items_draw.cpp: drawing the menu items and storing where they answer the mouse.
#include <GL/gl.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "gfx/font.h"
#include "gfx/menu_items.h"

// Draws buttons, choices, numbers and text fields as coloured boxes from the current GL origin,
// and records where each one landed. Each draw stores the item's rectangle in its record, and a
// number also stores the window ends of its bar. Clicks are later tested against these stored
// places, so an item has to be drawn before it can answer the mouse where it appears. Captioned
// items divide their width at the fraction split and leave one border free on either side of the
// division.
static ui_colour box_colour(int selected)
{
    return selected ? ui_colour_selected : ui_colour_item;
}

static ui_colour text_colour(int selected)
{
    return selected ? ui_colour_selected_text : ui_colour_item_text;
}

void menu_button_draw_coloured(menu_button *button, const float pen[2], const float scale[2], float width, float align,
                               ui_colour text, ui_colour box)
{
    button->rect = ui_rect_at(pen, scale, width);
    ui_draw_box(button->label, text, box, width, align);
}

void menu_button_draw(menu_button *button, int selected, const float pen[2], const float scale[2], float width,
                      float align)
{
    menu_button_draw_coloured(button, pen, scale, width, align, text_colour(selected), box_colour(selected));
}

void menu_button_draw_row(menu_button *button, int selected, const float pen[2], const float scale[2], float width,
                          float align, int row)
{
    // Selection outranks the stripes; otherwise rows 0, 2, 4 take the even colours and rows 1, 3,
    // 5 the odd ones.
    if (selected)
        menu_button_draw_coloured(button, pen, scale, width, align, ui_colour_selected_text, ui_colour_selected);
    else if (row % 2)
        menu_button_draw_coloured(button, pen, scale, width, align, ui_colour_row_odd_text, ui_colour_row_odd);
    else
        menu_button_draw_coloured(button, pen, scale, width, align, ui_colour_row_even_text, ui_colour_row_even);
}

// A box drawn dx units right of the origin.
static void box_at(float dx, const char *label, ui_colour text, ui_colour box, float width, float align)
{
    // The shift is undone afterwards because callers go on drawing with x measured from the item's
    // own origin.
    glPushMatrix();
    glTranslatef(dx, 0, 0);
    ui_draw_box(label, text, box, width, align);
    glPopMatrix();
}

void menu_choice_draw(menu_choice *choice, int selected, const float pen[2], const float scale[2], float width,
                      float align, float split)
{
    // With width 10, split 0.4 and border 0.1 the caption covers 0 to 3.9 and the value 4.1 to 10.
    const float s = width * split, b = ui_border;
    choice->rect = ui_rect_at(pen, scale, width);
    ui_draw_box(choice->label, ui_colour_caption_text, ui_colour_caption, s - b, align);
    // A setting outside the list, or an empty list, draws an empty box instead of reading past
    // names.
    const char *value = choice->count > 0 && choice->current >= 0 && choice->current < choice->count
                            ? choice->names[choice->current]
                            : "";
    box_at(s + b, value, text_colour(selected), box_colour(selected), width * (1 - split) - b, align);
}

void menu_number_draw(menu_number *number, int selected, const float pen[2], const float scale[2], float width,
                      float align, float split)
{
    const float b = ui_border;
    char text[64];
    // The value column is sized for the maximum, or for 1000.00 if that is larger, so the boxes do
    // not shift as the value changes.
    snprintf(text, sizeof text, "%.2f", std::max(number->maximum, 1000.0));
    float W = text_width(text);
    snprintf(text, sizeof text, "%.2f", number->value);
    double range = number->maximum - number->minimum;
    // A range of zero gives an empty bar rather than a division by zero. With limits 10 and 30, a
    // value of 15 fills a quarter.
    float fraction = range != 0 ? (float)((number->value - number->minimum) / range) : 0;
    fraction = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    float s = width * split, d = s - W;
    number->rect = ui_rect_at(pen, scale, width);
    ui_draw_box(number->label, ui_colour_caption_text, ui_colour_caption, d - 3 * b, align);
    box_at(d - b, text, ui_colour_caption_text, ui_colour_caption, W, 1);
    float X = s + b;
    ui_draw_frame(box_colour(selected), X, width);
    ui_colour bar = text_colour(selected);
    ui_fill_rect(bar.r, bar.g, bar.b, bar.a, X, 1, X + (width - X) * fraction, 0);
    // menu_number_event turns the cursor position back into a value with these two, so they must
    // match the bar just drawn.
    number->bar_x0 = (int)((pen[0] + X) * scale[0]);
    number->bar_x1 = (int)((pen[0] + width) * scale[0]);
}

void menu_text_draw(menu_text *item, int focused, const float pen[2], const float scale[2], float width, float align,
                    float split)
{
    const float s = width * split, b = ui_border;
    item->rect = ui_rect_at(pen, scale, width);
    ui_draw_box(item->label, ui_colour_caption_text, ui_colour_caption, s - b, align);
    glPushMatrix();
    glTranslatef(s + b, 0, 0);
    ui_draw_frame(box_colour(focused), 0, width * (1 - split) - b);
    int length = (int)strlen(item->text);
    // Only the change from unfocused to focused moves the caret; later draws leave it where
    // editing put it.
    if (focused && !item->was_focused)
        item->caret = length;
    item->was_focused = focused != 0;
    // The block is as wide as the character under the caret, or as a space at the end of the text.
    // It is drawn before the text so that the character shows on top. A caret past the end,
    // possible after menu_text_set shortened the text, gets no block.
    if (focused && item->caret >= 0 && item->caret <= length) {
        std::string before(item->text, item->caret);
        char under[2] = {item->caret < length ? item->text[item->caret] : ' ', 0};
        float x0 = text_width(before.c_str()), x1 = x0 + text_width(under);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glColor3f(0.5f, 0.5f, 0.5f);
        glBegin(GL_QUADS);
        glVertex2f(x0, 0);
        glVertex2f(x1, 0);
        glVertex2f(x1, 1);
        glVertex2f(x0, 1);
        glEnd();
    }
    ui_colour text = text_colour(focused);
    text_draw(text.r, text.g, text.b, text.a, item->text);
    glPopMatrix();
}
