// ai/ai_connect.h: hands the race step and the reset the auto pilot and line learning.
#pragma once

void ai_connect(void);  // once at start-up, before the first race reset
