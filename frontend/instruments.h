// frontend/instruments.h: the tachometer, gear, pitboard, lapping band, lean indicator, track
// map and start text drawn over the first-person and chase views.
#pragma once

struct bike;

constexpr int HUD_TEXT_LENGTH = 64;
constexpr int HUD_LAPPING_LENGTH = 1024;
constexpr float HUD_MAP_SCALE = 0.46680502547313985f;  // the track map's side, of view_half_height

// The pitboard's lines; an empty line is not drawn.
struct hud_pitboard {
    char number[HUD_TEXT_LENGTH];
    char plate[HUD_TEXT_LENGTH];  // "L%d P%d", or "P%d" in a time trial
    char gap[HUD_TEXT_LENGTH];
    char last[HUD_TEXT_LENGTH];
    char best[HUD_TEXT_LENGTH];
};

void hud_draw(int slot);

const float (*hud_lean_colours(float angle))[4];  // inner and outer colour of the arc          // radians, 0 upright on the ground under the bike

// Only the tests call these:
void hud_draw_lean_arc(float from, float to, float inner, float outer, const float inner_colour[4],
                       const float outer_colour[4]);
int hud_position(int slot);             // index in the standings; the count when absent
int hud_best_lap(const bike *b);        // lap number from 2 on; 0 when none
void hud_pitboard_fill(int slot, hud_pitboard *out);
int hud_lapping_list(int slot, char *out);   // out holds HUD_LAPPING_LENGTH; 1 when not empty
int hud_start_lines(char lines[2][HUD_TEXT_LENGTH]);  // lines to show (0 after 3 s)
