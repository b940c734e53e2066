// tests/race/connect_env.cpp: the race tests ride with computer riders, as the game does, so
// the auto pilot and line learning are handed to the race before any test runs.
#include "ai/ai_connect.h"

static const int connected = (ai_connect(), 1);
