// frontend/menus_multiplayer.h: the Multiplayer page's state that the configuration and the
// tests reach.
#pragma once

extern int server_history_pos;  // the history entry shown in "Server"; -1: the player's own text
extern char net_host_buffer[];  // the address handed to the network client

void server_history_remember(const char *text);  // a new newest entry unless it is the newest
void multiplayer_connect_press(void);
