// tests/bench/connect_env.cpp: qv-ride's race mode runs on the floors connected as its start-up
// (and the game's) connects them.
#include "ai/ai_connect.h"
#include "frontend/frontend_connect.h"

static const int connected = (ai_connect(), frontend_connect(), 1);
