// tools/font_glyphs.h: the data tool's own 5 x 9 bitmap alphabet (7 rows above the baseline,
// 2 below for descenders) from which the font images are drawn.
#pragma once
#include <cstdint>

constexpr int FONT_GLYPH_COLUMNS = 5;
constexpr int FONT_GLYPH_ROWS = 9;

// Rows top first; bit 4 is the leftmost column. Codes 32..126, anything else blank.
const uint8_t *font_glyph_rows(int code);
