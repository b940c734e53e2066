// frontend/net_answers.h: what the network client asks of the front end (the clock, the
// player's rider, the appearance lists, the installed tracks, the open menus), handed over
// once at start-up.
#pragma once

void net_answers_install(void);
