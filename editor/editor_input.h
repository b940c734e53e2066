// editor/editor_input.h: the editor's answers to the frame loop: every input event of the
// editor view, and one call per tick for panning, held controls and the tool strokes.
#pragma once
#include <cstdint>

// 1 when the editor consumed the event, 0 when the frame loop should handle it too.
int editor_handle_event(uint32_t code, int pressed);
void editor_tick(void);
// Hands the frame loop editor_draw, editor_handle_event and editor_tick; once at start-up.
void editor_frame_install(void);
