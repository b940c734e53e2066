// gfx/ui.h: the 2-D overlay drawn in the plane z = -1 of the projection: its two frames, window
// rectangles for the mouse, the theme colours, filled rectangles and framed text boxes.
#pragma once

// Window pixels of the mouse; a point is inside only when strictly inside.
struct ui_rect {
    int x0, y0, x1, y1;  // left, top, right, bottom
};

struct ui_colour {
    float r, g, b, a;
};

constexpr float ui_item_width = 15.0f;
constexpr float ui_border = 0.125f;  // frame thickness; also the gap between a label and its value

constexpr ui_colour ui_colour_row_odd = {0.2f, 0.2f, 0.2f, 0.25f};
constexpr ui_colour ui_colour_row_odd_text = {0.9f, 0.9f, 0.9f, 0.8f};
constexpr ui_colour ui_colour_row_even = {0.3f, 0.3f, 0.3f, 0.25f};
constexpr ui_colour ui_colour_row_even_text = {0.9f, 0.9f, 0.9f, 0.8f};
constexpr ui_colour ui_colour_item = {0.5f, 0.5f, 0.5f, 0.25f};
constexpr ui_colour ui_colour_item_text = {0.9f, 0.9f, 0.9f, 0.8f};
constexpr ui_colour ui_colour_selected = {0.9f, 0.9f, 0.9f, 0.8f};
constexpr ui_colour ui_colour_selected_text = {0, 0, 0, 1};
constexpr ui_colour ui_colour_start = {0, 1, 0, 0.3f};
constexpr ui_colour ui_colour_start_text = {0.9f, 0.9f, 0.9f, 0.8f};
constexpr ui_colour ui_colour_start_selected = {0, 1, 0, 0.8f};
constexpr ui_colour ui_colour_start_selected_text = {0.9f, 0.9f, 0.9f, 1};
constexpr ui_colour ui_colour_caption = {0, 0, 0, 0.25f};
constexpr ui_colour ui_colour_caption_text = {0.9f, 0.9f, 0.9f, 1};
constexpr ui_colour ui_colour_ok = {0, 1, 0, 0.5f};
constexpr ui_colour ui_colour_ok_text = {0.9f, 0.9f, 0.9f, 1};
constexpr ui_colour ui_colour_warn = {1, 0, 0, 0.5f};
constexpr ui_colour ui_colour_warn_text = {0, 0, 0, 1};
constexpr ui_colour ui_colour_backdrop = {0.2f, 0.2f, 0.2f, 0.5f};

// Pushes the model-view matrix. The menu frame: a 4:3 area centred in the window, units
// spanning its height, origin at its top-left moved by (x, y). pen is the origin in units from
// the window's top-left (y up), scale the window pixels per unit (y negative).
void ui_begin(float units, float x, float y, float pen[2], float scale[2]);
// Pushes the matrix: the whole window, origin at the left one line below the top.
void ui_begin_lines(float lines);
void ui_end(void);
void ui_translate(float pen[2], const float scale[2], float dx, float dy);

// The window rectangle of a widget one line high and width units wide at the pen.
ui_rect ui_rect_at(const float pen[2], const float scale[2], float width);
void ui_rect_clear(ui_rect *rect);  // for a widget not drawn this frame
int ui_mouse_in_rect(const ui_rect *rect);
int ui_rect_under_mouse(const ui_rect *const *rects);  // null-terminated; -1 when none

void ui_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1);
// The frame's five fills from x0 to x1, one line high.
void ui_draw_frame(ui_colour box, float x0, float x1);
// A framed box one line high, at least as wide as its text; align 0 left, 0.5 centred, 1 right.
void ui_draw_box(const char *text, ui_colour text_colour, ui_colour box_colour, float width, float align);
