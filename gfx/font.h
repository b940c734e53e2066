// gfx/font.h: bitmap fonts found by marker pixels in their images, text drawn as quads in
// the current 2-D transform (one unit per line), and numbers painted into pixel buffers.
#pragma once

struct font {
    int texture;            // GL texture of the image; 0 = none (only font_main gets one)
    unsigned char *pixels;  // RGBA with its mip chain; null when not loaded or released
    int width;
    int height;
    float glyph[256][4];    // s0, t0, s1, t1 of each character's cell; t from the top row
    float advance[256];     // cell width / cell height: the pen advance in lines
};

extern font font_main;               // every string on screen; texture only
extern font font_numbers;            // number plates; pixels only
extern font font_numbers_condensed;  // number plates too wide for font_numbers

void font_load_all(void);  // once, after the GL window exists

float text_width(const char *text);  // of the last line, in lines, with font_main
void text_draw(float r, float g, float b, float a, const char *text);
void text_draw_white(const char *text);
void text_draw_shadowed(float r, float g, float b, float a, const char *text);
void text_draw_white_shadowed(const char *text);
void text_draw_centred(float r, float g, float b, float a, float x_left, float x_right, const char *text);
void text_draw_centred_shadowed(float r, float g, float b, float a, float x_left, float x_right, const char *text);
void text_draw_right_shadowed(float r, float g, float b, float a, float x_right, const char *text);

// Only the tests call these:
// Leaves the font cleared (no pixels, texture 0) when the image cannot be read.
void font_load(font *f, const char *path, const char *characters);
// Paints the digits of text centred into an RGBA buffer (row 0 first), tinted and blended;
// leaves the buffer alone while font_numbers has no pixels.
void text_render_pixels(unsigned char *buffer, int width, int height, float r, float g, float b, float a,
                        const char *text);
