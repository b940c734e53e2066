// frontend/menus_multiplayer.cpp: the Multiplayer page: the server to join (with the history
// of servers joined before), connecting and leaving, asking for a restart, the riders online.
#include "frontend/menu.h"
#include "frontend/menu_pages.h"
#include "frontend/menus_multiplayer.h"
#include "frontend/settings.h"
#include "bike/physics_world.h"
#include "core/console.h"
#include "gfx/font.h"
#include "gfx/menu_items.h"
#include "net/net_client.h"
#include "net/net_messages.h"
#include "net/net_packet.h"
#include "frontend/frame_loop.h"
#include "race/race_reset.h"
#include <cstdio>
#include <cstring>

// Edits the server address, starts or ends the connection and shows how contact is going. The
// connect button only hands an address to the network client through net_host or asks it to leave;
// progress is then read back from net_socket and net_state. multiplayer_contact_watch turns those
// two into the status text and closes the page on an answer, and the draw function shows the text
// and, while racing, the rider table. The history keeps the newest address at index 0, and
// server_history_pos remembers how far back the player has paged.
int server_history_pos = -1;
// A copy apart from the text field, because net_host keeps pointing here while the player may go
// on editing the server name.
char net_host_buffer[SERVER_NAME_LENGTH + 1];

#define BUTTON(text) {text, {-1, -1, -1, -1}}
static menu_button multi_back = BUTTON("Back to Main Menu");
static menu_button multi_connect = BUTTON("Connect");
static menu_button multi_restart = BUTTON("Request Restart");

// The order gives the item numbers 0 to 3 used by the key and draw functions.
const ui_rect *const menu_multiplayer_hover[] = {&multi_back.rect, &multi_connect.rect, &multi_restart.rect,
                                                 &cfg_server_name.rect, nullptr};

static void menu_close(void)
{
    menu_screen = MENU_NONE;
    menu_item = 0;
}

// Only a repeat of the newest entry is skipped; an older duplicate stays, so remembering B over A,
// B gives B, A, B. The text must not point into the history, since the entries move before it is
// copied.
void server_history_remember(const char *text)
{
    if (!text[0] || strcmp(text, server_name_history[0]) == 0)
        return;
    // The ranges overlap, hence memmove. The last entry drops off the end.
    memmove(server_name_history[1], server_name_history[0],
            sizeof server_name_history[0] * (SERVER_HISTORY - 1));
    snprintf(server_name_history[0], sizeof server_name_history[0], "%s", text);
}

// One button for three situations: past the hello state it asks for an orderly disconnect, during
// hello it drops the socket at once, and without a socket it sets the address to contact.
void multiplayer_connect_press(void)
{
    if (net_socket >= 0 && net_state != NET_STATE_HELLO) {
        net_enter(NET_STATE_DISCONNECT);
        return;
    }
    if (net_socket >= 0) {
        console_print("Disconnected\n");
        net_drop();
        return;
    }
    server_history_remember(cfg_server_name.text);
    // The next Page Up starts again from the newest entry.
    server_history_pos = -1;
    snprintf(net_host_buffer, sizeof net_host_buffer, "%s", cfg_server_name.text);
    net_host = net_host_buffer;
    // The page stays while the server is contacted: the player sees how it goes and can
    // leave or change the server; the server's answer closes it.
}

// Negative while no contact is under way, so it also tells the watch whether an attempt has just
// ended.
static double contact_started = -1.0;
static int contact_silent = 0;
static char contact_text[SERVER_NAME_LENGTH + 64];

static void contact_address(char *out, size_t size)
{
    const char *host = net_host ? net_host : "";
    // A colon means that the player gave a port; otherwise the default one is appended for
    // display.
    if (strchr(host, ':'))
        snprintf(out, size, "%s", host);
    else
        snprintf(out, size, "%s:%d", host, NET_DEFAULT_PORT);
}

void multiplayer_contact_watch(void)
{
    int contacting = net_socket >= 0 && net_state == NET_STATE_HELLO;
    if (!contacting) {
        // An attempt was running and is now over. A socket still open means the server answered;
        // without one the attempt was dropped and the page stays. Another page opened meanwhile is
        // not closed.
        if (contact_started >= 0.0 && net_socket >= 0 && menu_screen == MENU_MULTIPLAYER)
            menu_close();  // the server answered: on to its race
        contact_started = -1.0;
        contact_silent = 0;
        contact_text[0] = 0;
        return;
    }
    char address[SERVER_NAME_LENGTH + 16];
    contact_address(address, sizeof address);
    double now = clock_seconds();
    if (contact_started < 0.0) {
        contact_started = now;
        snprintf(contact_text, sizeof contact_text, "Contacting %s", address);
    }
    // The flag limits the message to once per attempt: started at 100.0 s, it appears on the first
    // tick at or after 105.0 s, on the page and in the console.
    if (!contact_silent && now - contact_started >= MULTIPLAYER_SILENT_SECONDS) {
        contact_silent = 1;
        snprintf(contact_text, sizeof contact_text, "%s does not answer yet - still trying", address);
        console_printf("%s\n", contact_text);
    }
}

const char *multiplayer_contact_text(void) { return contact_text; }

static void request_restart(void)
{
    // The server decides; it answers in a chat line how many have asked.
    if (net_socket >= 0 && net_state == NET_STATE_RACING && net_send_restart_request())
        console_print("Requesting restart: a new race starts when more than half of the riders ask\n");
    // The menu closes whether or not a request went out.
    menu_close();
}

static void history_step(int code)
{
    int pos = server_history_pos;
    if (code == menu_nav_keys[MENU_NAV_PAGE_UP]) {
        // Page Up goes to older entries and stops at the last one.
        pos = pos + 1 < SERVER_HISTORY - 1 ? pos + 1 : SERVER_HISTORY - 1;
        // Connecting makes the current text entry 0, so the first Page Up would seem to do
        // nothing; it goes straight to entry 1 instead.
        if (pos == 0 && strcmp(server_name_history[0], cfg_server_name.text) == 0)
            pos = 1;
        if (!server_name_history[pos][0])
            pos = server_history_pos;  // nothing older: stay
        else
            menu_text_set(&cfg_server_name, server_name_history[pos]);
    } else if (code == menu_nav_keys[MENU_NAV_PAGE_DOWN]) {
        // Going back past the newest entry only resets the position; the text stays as it is.
        if (pos == 0)
            pos = -1;
        else if (pos > 0) {
            pos--;
            menu_text_set(&cfg_server_name, server_name_history[pos]);
        }
    } else {
        return;
    }
    server_history_pos = pos;
    int length = (int)strlen(cfg_server_name.text);
    // The replaced text may be shorter than the old one, and the caret must not lie beyond its
    // end.
    if (cfg_server_name.caret > length)
        cfg_server_name.caret = length;
}

void menu_key_multiplayer(int code)
{
    menu_navigate(code, 3);
    switch (menu_item) {
    case 0:
        if (menu_button_activated(&multi_back, code))
            menu_open(MENU_MAIN);
        break;
    case 1:
        if (menu_button_activated(&multi_connect, code))
            multiplayer_connect_press();
        break;
    case 2:
        if (menu_button_activated(&multi_restart, code))
            request_restart();
        break;
    case 3:
        // The history goes first, so the text field handles the code with the new text and a caret
        // already within it.
        history_step(code);
        menu_text_event(&cfg_server_name, code);
        break;
    }
}

static void draw_rider_table(float pen[2], float scale[2])
{
    static const struct { const char *title; float x0, x1; } COLUMNS[] = {
        {"Slot", 0.5f, 4}, {"Ping", 4, 8}, {"No.", 8, 12}, {"Bike", 12, 20}, {"Name", 20, 39.5f}};
    ui_fill_rect(0, 0, 0, 0.25f, 0.5f, 1, 39.5f, 0);
    for (auto &c : COLUMNS)
        text_draw_centred(1, 1, 1, 1, c.x0, c.x1, c.title);
    int row = 0;
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
        if (net_slot_kind[slot] != SLOT_NETWORK && net_slot_kind[slot] != SLOT_HUMAN)
            continue;
        ui_translate(pen, scale, 0, -1);
        // Shades every second listed rider; row counts the riders drawn, not the slots, so skipped
        // slots do not break the stripes.
        if (row++ % 2)
            ui_fill_rect(1, 1, 1, 0.25f, 0.5f, 1, 39.5f, 0);
        char text[2][16];
        snprintf(text[0], sizeof text[0], "%d", slot);
        // slot_ping counts ticks; this gives whole milliseconds, cut off. With a tick of 1/128 s,
        // 8 ticks are 62.5 and show as 62.
        snprintf(text[1], sizeof text[1], "%d", (int)(slot_ping[slot] * tick_seconds * 1000.0f));
        text_draw_centred_shadowed(1, 1, 1, 1, 0.5f, 4, text[0]);
        text_draw_centred_shadowed(1, 1, 1, 1, 4, 8, text[1]);
        text_draw_centred_shadowed(1, 1, 1, 1, 8, 12, net_slot_info[slot].number);
        text_draw_centred_shadowed(1, 1, 1, 1, 12, 20, net_slot_info[slot].model);
        // The name is drawn from the pen instead of centred in a column, so the pen moves to x 20
        // and back for the next row.
        ui_translate(pen, scale, 20, 0);
        text_draw_white_shadowed(net_slot_info[slot].name);
        ui_translate(pen, scale, -20, 0);
    }
}

void menu_draw_multiplayer(void)
{
    float pen[2], scale[2];
    // Set on each draw, since the connection can change while the page is open.
    multi_connect.label = net_socket == -1 ? "Connect" : "Disconnect";
    menu_page_begin("Multiplayer", pen, scale);
    menu_button_draw(&multi_back, menu_item == 0, pen, scale, ui_item_width, 0.5f);
    ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    menu_button_draw(&multi_connect, menu_item == 1, pen, scale, ui_item_width, 0.5f);
    ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    menu_button_draw(&multi_restart, menu_item == 2, pen, scale, ui_item_width, 0.5f);
    ui_translate(pen, scale, 5.3333f, -2.875f);
    menu_text_draw(&cfg_server_name, menu_item == 3, pen, scale, 32, 0, 0.1875f);
    if (contact_text[0]) {
        ui_translate(pen, scale, 0, -1.375f);
        ui_colour box = contact_silent ? ui_colour_warn : ui_colour_caption;
        ui_colour text = contact_silent ? ui_colour_warn_text : ui_colour_caption_text;
        ui_draw_box(contact_text, text, box, 32, 0);
        // Undoes the step down, so the rider table keeps its place with or without a status line.
        ui_translate(pen, scale, 0, 1.375f);
    }
    if (net_socket >= 0 && net_state == NET_STATE_RACING) {
        ui_translate(pen, scale, -5.3333f + 1.3333f, -2.375f);
        draw_rider_table(pen, scale);
    }
    ui_end();
}

void menu_net_disconnect(void) { net_disconnect(); }
