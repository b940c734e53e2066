// net/net_frontend.cpp
#include "net/net_frontend.h"

// Keeps one table of callbacks and forwards each question to its callback, with a fixed answer
// where the pointer is null. The table starts out all null, and setting a null table brings that
// state back.
static net_frontend answers = {};

void net_set_frontend(const net_frontend *f) { answers = f ? *f : net_frontend{}; }
double net_clock(void) { return answers.clock ? answers.clock() : 0.0; }

void net_frontend_rider_settings(net_rider_settings *out)
{
    *out = {"crf250(2009)", "", "", "", "", "1", "Player"};
    // The defaults go in first, so fields the callback leaves alone keep them.
    if (answers.rider_settings)
        answers.rider_settings(out);
}

int net_frontend_skin_known(int list, const char *name)
{
    return answers.skin_known ? answers.skin_known(list, name) : 0;
}
const char *net_frontend_track_find(const char *id)
{
    return answers.track_find ? answers.track_find(id) : nullptr;
}
int net_frontend_appearance_menu_open(void)
{
    return answers.appearance_menu_open ? answers.appearance_menu_open() : 0;
}
int net_frontend_record_demo(void) { return answers.record_demo ? answers.record_demo() : 0; }
int net_frontend_arcade_setting(void) { return answers.arcade_setting ? answers.arcade_setting() : 0; }
