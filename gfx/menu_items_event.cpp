// gfx/menu_items_event.cpp: the menu items' answers to keys, characters and clicks, and
// their settings taken from text.
#include <cmath>
#include "core/helpers.h"
#include <cstdio>
#include <cstring>
#include "gfx/view_state.h"
#include "gfx/menu_items.h"

// Turns key, character and mouse codes into changes of the menu items' settings, and sets the same
// items from text. An event function returns 1 when it used the code and 0 when the caller may
// pass it elsewhere. Navigation codes are compared with the table below, while clicks are tested
// against the rectangles and bar ends stored by the last draw. Numbers are held within their
// limits and texts within their buffers on both routes, by event and by text.
int menu_nav_keys[MENU_NAV_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

static int is_nav(int code, int which)
{
    // Unbound entries are -1, so without the sign test a code of -1 would match every one of them.
    return code >= 0 && code == menu_nav_keys[which];
}

static int is_press(int code)
{
    return is_nav(code, MENU_NAV_ENTER) || is_nav(code, MENU_NAV_KEYPAD_ENTER) || code == ' ';
}

static int is_click(int code, const ui_rect *rect)
{
    return is_nav(code, MENU_NAV_CLICK) && ui_mouse_in_rect(rect);
}

int menu_button_activated(const menu_button *button, int code)
{
    // A press is accepted without asking which item is selected, so the caller must send keys to
    // the selected button only; a click finds its own button.
    return is_press(code) || is_click(code, &button->rect);
}

int menu_choice_event(menu_choice *choice, int code)
{
    int step;
    if (is_press(code) || is_nav(code, MENU_NAV_RIGHT) || is_click(code, &choice->rect))
        step = 1;
    else if (is_nav(code, MENU_NAV_LEFT))
        step = -1;
    else
        return 0;
    if (choice->count <= 0)
        return 0;
    int next = choice->current + step;
    // The ends wrap: with three names, 2 steps right to 0 and 0 steps left to 2.
    choice->current = next < 0 ? choice->count - 1 : next >= choice->count ? 0 : next;
    return 1;
}

// The setting's value is kept as the float the menus show.
static double clamp_single(double v, double minimum, double maximum)
{
    return clampf((float)v, (float)minimum, (float)maximum);
}

int menu_number_event(menu_number *number, int code)
{
    double v;
    if (is_nav(code, MENU_NAV_LEFT)) {
        v = number->value - number->step;
    } else if (is_nav(code, MENU_NAV_RIGHT)) {
        // The arrows add to the current value without snapping it, unlike the bar below.
        v = number->value + number->step;
    } else if ((is_nav(code, MENU_NAV_CLICK) || code == MENU_CODE_HELD) && ui_mouse_in_rect(&number->rect) &&
               number->bar_x0 - 15 <= cursor_x && cursor_x <= number->bar_x1 + 15 &&
               number->bar_x1 > number->bar_x0) {
        double fraction = (double)(cursor_x - number->bar_x0) / (number->bar_x1 - number->bar_x0);
        double range = number->maximum - number->minimum;
        if (number->step > 0)
            v = number->minimum + number->step * floor(fraction * range / number->step + 0.5);
        else
            v = number->minimum + fraction * range;  // no step to snap to
    } else {
        return 0;
    }
    number->value = clamp_single(v, number->minimum, number->maximum);
    return 1;
}

static void text_remove_at(char *text, int at)
{
    // The count takes the terminator along; at must be below the length. Removing 1 from "abcd"
    // moves "cd" and its zero down, leaving "acd".
    memmove(text + at, text + at + 1, strlen(text + at + 1) + 1);
}

static void text_type(menu_text *item, int length, char c)
{
    // The caller guarantees a caret within the text and below max_length, which keeps every write
    // inside the buffer. Inserting X at 1 into a full "abc" of maximum 3 gives "aXb".
    char *t = item->text;
    int at = item->caret;
    if (item->insert_mode == 1) {
        // A full text loses its last character to make room.
        int kept = length < item->max_length ? length : item->max_length - 1;
        memmove(t + at + 1, t + at, kept - at);
        t[kept + 1] = 0;
        t[at] = c;
    } else {
        t[at] = c;
        // Typing at the end has just overwritten the terminator, so a new one is needed.
        if (at == length)
            t[at + 1] = 0;
    }
    item->caret = at + 1;
}

int menu_text_event(menu_text *item, int code)
{
    int length = (int)strlen(item->text);
    // A caret left past the end by a new text edits at the end.
    int caret = item->caret < 0 ? 0 : item->caret > length ? length : item->caret;
    if (is_nav(code, MENU_NAV_LEFT) || is_nav(code, MENU_NAV_RIGHT)) {
        caret += is_nav(code, MENU_NAV_LEFT) ? -1 : 1;
        item->caret = caret < 0 ? 0 : caret > length ? length : caret;
        return 1;
    }
    if (code == MENU_CODE_HOME || code == MENU_CODE_END) {
        item->caret = code == MENU_CODE_HOME ? 0 : length;
        return 1;
    }
    if (code == MENU_CODE_BACKSPACE) {
        if (caret > 0)
            text_remove_at(item->text, --caret);
        item->caret = caret;
        return 1;
    }
    if (code == MENU_CODE_DELETE) {
        if (caret < length)
            text_remove_at(item->text, caret);
        item->caret = caret;
        return 1;
    }
    if (code < 32 || code > 126)
        return 0;
    // text_type reads the caret from the record, so the corrected one must be stored first. With
    // the caret at max_length the character is dropped but still counts as used.
    item->caret = caret;
    if (caret < item->max_length)
        text_type(item, length, (char)code);
    return 1;
}

int menu_choice_select(menu_choice *choice, const char *text)
{
    // The match is exact, case included, and the first of equal names wins; without a match the
    // setting stays.
    for (int i = 0; i < choice->count; i++)
        if (strcmp(choice->names[i], text) == 0) {
            choice->current = i;
            return 1;
        }
    return 0;
}

int menu_number_parse(menu_number *number, const char *text)
{
    float v;
    // "nan" scans as a number but no limit holds it back.
    if (sscanf(text, "%f", &v) != 1 || std::isnan(v))
        return 0;
    number->value = clamp_single(v, number->minimum, number->maximum);
    return 1;
}

int menu_text_set(menu_text *item, const char *source)
{
    int n = 0;
    for (; n < item->max_length && source[n]; n++)
        item->text[n] = source[n];
    // Clears at least one byte, the terminator, even when the source was cut at max_length. The
    // caret is left alone, and menu_text_event pulls it back into range.
    memset(item->text + n, 0, item->max_length + 1 - n);
    return 1;
}
