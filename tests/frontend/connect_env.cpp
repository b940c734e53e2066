// tests/frontend/connect_env.cpp: the front end's tests run on the floors connected as the
// game's start-up connects them.
#include "ai/ai_connect.h"
#include "frontend/frontend_connect.h"

static const int connected = (ai_connect(), frontend_connect(), 1);
