// frontend/menus_multiplayer.h: the Multiplayer page's state that the configuration and the
// tests reach.
#pragma once

constexpr double MULTIPLAYER_SILENT_SECONDS = 5.0;

extern int server_history_pos;  // the history entry shown in "Server"; -1: the player's own text
extern char net_host_buffer[];  // the address handed to the network client

// Once a tick: while the server has not answered, the page stays open and after
// MULTIPLAYER_SILENT_SECONDS says once that it does not answer yet; its answer closes the page.
void multiplayer_contact_watch(void);

// Only the tests call these:
void server_history_remember(const char *text);  // a new newest entry unless it is the newest
void multiplayer_connect_press(void);
const char *multiplayer_contact_text(void);  // the page's status line; "" when none
