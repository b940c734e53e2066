// gfx/menu_items.h: the item records of the menus and the editor panel, drawn each frame at
// the overlay's origin, answering keys and clicks, and set from text by the configuration.
#pragma once
#include "gfx/ui.h"

struct axis_handle;

struct menu_button {
    const char *label;
    ui_rect rect;  // where it was drawn last
};

struct menu_choice {
    const char *label;
    const char *const *names;
    int count;
    int current;  // 0..count - 1: the setting
    ui_rect rect;
};

struct menu_number {
    const char *label;
    double value;  // the setting
    double step;
    double minimum;
    double maximum;
    ui_rect rect;
    int bar_x0, bar_x1;  // window x of the bar's ends as drawn last
};

struct menu_text {
    const char *label;
    int max_length;
    char *text;       // max_length + 1 bytes, terminated: the setting
    int caret;        // 0..length
    int insert_mode;  // 1 inserts, anything else overwrites
    ui_rect rect;
    int was_focused;  // focused when last drawn: a field entered anew edits at its end
};

// A key or an analogue axis bound to a control; binding one clears the other.
struct menu_binding {
    const char *label;
    const char *key_name;   // null when no key is bound
    int key_code;
    const char *axis_name;  // null when no axis is bound
    axis_handle *axis_id;
    float axis_a, axis_b;   // axis fractions at which the control reads 0 and 1
    ui_rect rect;
};

// The navigation codes, bound by name at start-up; -1 until then.
enum menu_nav {
    MENU_NAV_UP,
    MENU_NAV_DOWN,
    MENU_NAV_LEFT,
    MENU_NAV_RIGHT,
    MENU_NAV_ENTER,
    MENU_NAV_KEYPAD_ENTER,
    MENU_NAV_ESC,
    MENU_NAV_PAUSE,
    MENU_NAV_CLICK,  // "cursor-left", the left mouse button
    MENU_NAV_CURSOR_RIGHT,
    MENU_NAV_PAGE_UP,
    MENU_NAV_PAGE_DOWN,
    MENU_NAV_COUNT
};
extern int menu_nav_keys[MENU_NAV_COUNT];

constexpr int MENU_CODE_HELD = 16;  // the left button held while the mouse moves
constexpr int MENU_CODE_BACKSPACE = 8;
constexpr int MENU_CODE_DELETE = 127;
constexpr int MENU_CODE_HOME = 0x1147;  // the Home and End keys (scan codes 0x147, 0x14F)
constexpr int MENU_CODE_END = 0x114F;

void menu_button_draw(menu_button *button, int selected, const float pen[2], const float scale[2], float width,
                      float align);
void menu_button_draw_coloured(menu_button *button, const float pen[2], const float scale[2], float width, float align,
                               ui_colour text_colour, ui_colour box_colour);
void menu_button_draw_row(menu_button *button, int selected, const float pen[2], const float scale[2], float width,
                          float align, int row);
void menu_choice_draw(menu_choice *choice, int selected, const float pen[2], const float scale[2], float width,
                      float align, float split);
void menu_number_draw(menu_number *number, int selected, const float pen[2], const float scale[2], float width,
                      float align, float split);
void menu_text_draw(menu_text *item, int focused, const float pen[2], const float scale[2], float width, float align,
                    float split);

int menu_button_activated(const menu_button *button, int code);
int menu_choice_event(menu_choice *choice, int code);  // 1 when the choice stepped
int menu_number_event(menu_number *number, int code);  // 1 when the code set the value
int menu_text_event(menu_text *item, int code);        // 1 when the code was an edit or a caret move

int menu_choice_select(menu_choice *choice, const char *text);
int menu_number_parse(menu_number *number, const char *text);
int menu_text_set(menu_text *item, const char *source);
