// tests/ai/connect_env.cpp: races in the auto pilot's tests have their computer riders driven,
// as the game's start-up connects the auto pilot to the race.
#include "ai/ai_connect.h"

static const int connected = (ai_connect(), 1);
