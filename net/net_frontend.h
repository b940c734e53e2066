// net/net_frontend.h: what the network client asks of the front end, through the answers the
// front end hands over once at start-up. Until then (and in tests that set none) each
// question has a plain answer: time 0, default rider, no known skins or tracks.
#pragma once

// The player's rider as the server is told it; empty skins mean the model's own.
struct net_rider_settings {
    const char *model, *gear, *bike, *wheels, *helmet, *number, *name;
};

enum net_skin_list { NET_SKIN_GEAR = 0, NET_SKIN_BIKE = 1, NET_SKIN_WHEELS = 2, NET_SKIN_HELMET = 3 };

struct net_frontend {
    double (*clock)(void);                           // game_time
    void (*rider_settings)(net_rider_settings *out);
    int (*skin_known)(int list, const char *name);   // an entry of the local appearance lists
    const char *(*track_find)(const char *id);       // the installed track of that id, or null
    int (*appearance_menu_open)(void);               // rider information waits while one is
    int (*record_demo)(void);                        // the "Record Demo" setting
    int (*arcade_setting)(void);                     // the player's "Arcade Physics" is on
};

void net_set_frontend(const net_frontend *f);
double net_clock(void);
void net_frontend_rider_settings(net_rider_settings *out);
int net_frontend_skin_known(int list, const char *name);
const char *net_frontend_track_find(const char *id);
int net_frontend_appearance_menu_open(void);
int net_frontend_record_demo(void);
int net_frontend_arcade_setting(void);
