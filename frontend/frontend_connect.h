// frontend/frontend_connect.h: hands the floors below what they ask of the player's side: the
// player's settings for a new bike, progress frames, the free camera, engine sounds, the
// series rows.
#pragma once

// Once at start-up (and by qv-ride), after ai_connect; the editor and the network client hand
// in their own entries after it.
void frontend_connect(void);
