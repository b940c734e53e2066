// editor/editor_panel.h: the column of controls at the left of the editor view: drawing it,
// which control the mouse is over, and what an input code does to the hovered control.
#pragma once

// editor_hover_control from the rectangles of the last drawn frame, when the cursor moved
// since it was last worked out.
void editor_hover_update(void);
// The action of the hovered control for an input code (a key, a click or the held code).
void editor_panel_action(int code);
// The panel over the whole view, with the cursor's world point w for its position line.
void editor_panel_draw(const float w[2]);
// How many leading characters of text make one status line of at most width units: up to
// and with the last blank that fits, or as many characters as fit when no blank does (at
// least one of a text that is not empty).
int editor_panel_line_length(const char *text, float width);
