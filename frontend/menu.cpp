// frontend/menu.cpp: the page table, input routing to the page shown, mouse hover, the
// backdrop and the quit screen.
#include "frontend/menu.h"
#include "frontend/menu_pages.h"
#include "frontend/menus_series.h"
#include "frontend/menus_setup.h"
#include "frontend/controls.h"
#include "gfx/view_state.h"
#include "gfx/font.h"
#include "gfx/gl_ext.h"
#include "gfx/menu_items.h"

// Runs one menu page at a time: menu_screen selects the page's draw and key functions in two
// parallel switches, and menu_item is the highlight those functions read. A key code passes
// menu_handle_key, which first lets a click move the highlight to the item under the pointer and
// then hands the code to the page. menu_hover moves the same highlight when the pointer moves.
// Both mouse paths look up the page's rectangles in menu_hover_lists, so the item numbers in a
// page's key function must follow the order of its list.
int menu_screen = MENU_MAIN;
int menu_item = 0;
int menu_screen_changed = 0;
int menu_hover_last_x = 0, menu_hover_last_y = 0;
int quit_requested = 0;

// Indexed by menu_page, so the order must follow the enum. The null entries cover 13 to 17, among
// them the console and the quit screen, where the mouse selects nothing.
const ui_rect *const *menu_hover_lists[MENU_PAGES] = {
    menu_main_hover,       menu_new_race_hover, menu_chooser_hover, menu_playback_hover,
    menu_series_list_hover, menu_series_hover,  menu_time_trial_hover, menu_bike_setup_hover,
    menu_suspension_hover, menu_stability_hover, menu_controls_hover, menu_graphics_hover,
    menu_multiplayer_hover,    nullptr,             nullptr,             nullptr,
    nullptr,               nullptr,
};

// Does not set menu_screen_changed; a caller whose key must not reach the new page sets it itself,
// as menu_key_main does for the quit screen.
void menu_open(int screen)
{
    menu_screen = screen;
    menu_item = 0;
}

void menu_navigate(int code, int last)
{
    if (code == menu_nav_keys[MENU_NAV_DOWN])
        menu_item++;
    else if (code == menu_nav_keys[MENU_NAV_UP])
        menu_item--;
    // Clamping runs for every code, not just up and down, so a page can index its items with
    // menu_item right after this call. There is no wrap: with last 3, down on item 3 gives 4 and
    // then 3 again.
    if (menu_item > last)
        menu_item = last;
    if (menu_item < 0)
        menu_item = 0;
}

void menu_draw_backdrop(void)
{
    float hw = view_half_width, hh = view_half_height;
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    // At distance 1 the view's half extents are the plane's coordinates, so the rectangle below
    // covers the whole window.
    glTranslatef(0, 0, -1);
    ui_colour c = ui_colour_backdrop;
    ui_fill_rect(c.r, c.g, c.b, c.a, -hw, -hh, hw, hh);
    glLoadIdentity();
    glTranslatef(hw, -hh, -1);
    float s = hh / 16;  // a line is 1/32 of the view's height
    glScalef(s, s, s);
    text_draw_right_shadowed(0.75f, 0.75f, 0.75f, 1, 0, "2011-01-23 snapshot");
    glPopMatrix();
}

// Leaves the drawing begun by ui_begin open: the page goes on from pen and scale and must call
// ui_end itself.
void menu_page_begin(const char *title, float pen[2], float scale[2])
{
    menu_draw_backdrop();
    ui_begin(32, 0, -(1 + ui_border), pen, scale);
    ui_draw_box(title, ui_colour_caption_text, ui_colour_caption, ui_item_width, 0);
    ui_translate(pen, scale, 0, -2);
}

// Quit screen.
static void menu_draw_quit(void)
{
    float pen[2], scale[2];
    menu_draw_backdrop();
    // 16.6667 is half of 25 * 4/3, the width that goes with 25 units of height at 4:3, so the
    // texts from -12.5 to 12.5 are centred.
    ui_begin(25, 16.6667f, -10, pen, scale);
    text_draw_centred_shadowed(1, 1, 1, 1, -12.5f, 12.5f, "Qorvane");
    ui_translate(pen, scale, 0, -1.5f);
    text_draw_centred_shadowed(1, 1, 1, 1, -12.5f, 12.5f, "Press any key to exit or ESC to keep playing");
    ui_end();
}

// Esc never gets here: the frame loop closes the menu with it first.
static void menu_key_quit(int) { quit_requested = 1; }

void menu_draw(void)
{
    switch (menu_screen) {
    case MENU_MAIN: menu_draw_main(); break;
    case MENU_NEW_RACE: menu_draw_new_race(); break;
    case MENU_CHOOSER: menu_draw_chooser(); break;
    case MENU_PLAYBACK: menu_draw_playback(); break;
    case MENU_SERIES_LIST: menu_draw_series_list(); break;
    case MENU_SERIES: menu_draw_series(); break;
    case MENU_TIME_TRIAL: menu_draw_time_trial(); break;
    case MENU_BIKE_SETUP:
    case MENU_SUSPENSION:
    case MENU_STABILITY: menu_draw_setup(menu_screen); break;
    case MENU_CONTROLS: menu_draw_controls(); break;
    case MENU_GRAPHICS: menu_draw_graphics(); break;
    case MENU_MULTIPLAYER: menu_draw_multiplayer(); break;
    case MENU_CONSOLE: menu_draw_console(); break;
    case MENU_QUIT: menu_draw_quit(); break;
    default: break;
    }
}

// A click means the item under the pointer, also when the pointer has not moved since the
// page opened or since a key moved the highlight away (hover follows motion only).
static void menu_click_select(int code)
{
    // While a control binding is being watched for, a click leaves the highlight where it is.
    if (code < 0 || code != menu_nav_keys[MENU_NAV_CLICK] || binding_watch_row)
        return;
    // The range test comes first because MENU_NONE is -1 and would index before the table.
    if (menu_screen < 0 || menu_screen >= MENU_PAGES || !menu_hover_lists[menu_screen])
        return;
    int i = ui_rect_under_mouse(menu_hover_lists[menu_screen]);
    if (i != -1)
        menu_item = i;
}

void menu_handle_key(int code)
{
    if (menu_screen_changed)
        return;
    // Must precede the switch: the page functions act on menu_item, so a click has to select its
    // item before it can activate it.
    menu_click_select(code);
    switch (menu_screen) {
    case MENU_MAIN: menu_key_main(code); break;
    case MENU_NEW_RACE: menu_key_new_race(code); break;
    case MENU_CHOOSER: menu_key_chooser(code); break;
    case MENU_PLAYBACK: menu_key_playback(code); break;
    case MENU_SERIES_LIST: menu_key_series_list(code); break;
    case MENU_SERIES: menu_key_series(code); break;
    case MENU_TIME_TRIAL: menu_key_time_trial(code); break;
    case MENU_BIKE_SETUP:
    case MENU_SUSPENSION:
    case MENU_STABILITY: menu_key_setup(menu_screen, code); break;
    case MENU_CONTROLS: menu_key_controls(code); break;
    case MENU_GRAPHICS: menu_key_graphics(code); break;
    case MENU_MULTIPLAYER: menu_key_multiplayer(code); break;
    case MENU_CONSOLE: console_input_key(code); break;
    case MENU_QUIT: menu_key_quit(code); break;
    default: break;
    }
}

void menu_hover(void)
{
    // Returns before the position is stored, so motion made during a binding still counts as
    // motion afterwards.
    if (binding_watch_row)
        return;
    if (cursor_x == menu_hover_last_x && cursor_y == menu_hover_last_y)
        return;
    // Stored even when the page has no list, so a page opened later keeps its first item
    // highlighted until the pointer moves again.
    menu_hover_last_x = cursor_x;
    menu_hover_last_y = cursor_y;
    if (menu_screen < 0 || menu_screen >= MENU_PAGES || !menu_hover_lists[menu_screen])
        return;
    int i = ui_rect_under_mouse(menu_hover_lists[menu_screen]);
    if (i != -1)
        menu_item = i;
}
