// gfx/text_draw.cpp: text in font_main as textured quads, one unit per line, and its
// placed and shadowed forms.
#include <GL/gl.h>
#include <cmath>
#include "gfx/font.h"
#include "gfx/texture.h"

// Draws strings from font_main as textured quads in the current GL colour and matrix state, one
// unit per line with y falling at each newline. Every public form but text_width ends in
// text_draw, and the placed and shadowed ones reach it through text_draw_at. Placement is done by
// translating the matrix, so tab stops count from the text's own start both when measuring and
// when drawing.
static const float SHADOW_OFFSET = 1.0f / 16.0f;

// Stops lie every eight space widths, and a position on a stop moves to the next: with a space of
// 0.25, both 2 and 3.1 go to 4. A font without a space width would divide by zero, so x is
// returned unchanged.
static float next_tab_stop(float x)
{
    float stop = 8 * font_main.advance[' '];
    if (stop <= 0)
        return x;
    return (floorf(x / stop) + 1) * stop;
}

// Line breaks reset the sum, so the result is the width of whatever follows the last one.
float text_width(const char *text)
{
    float x = 0;
    for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
        if (*c == '\t')
            x = next_tab_stop(x);
        else if (*c == '\n' || *c == '\r')
            x = 0;
        else
            x += font_main.advance[*c];
    }
    return x;
}

// Blending, texturing and the font's binding are left set afterwards.
void text_draw(float r, float g, float b, float a, const char *text)
{
    if (!font_main.texture)
        return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    texture_bind((GLuint)font_main.texture);
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    float x = 0, y = 0;
    for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
        if (*c == '\t') {
            x = next_tab_stop(x);
        } else if (*c == '\n') {
            y -= 1;
            x = 0;
        } else if (*c == '\r') {
            x = 0;
        } else if (*c == ' ') {
            x += font_main.advance[' '];
        } else {
            const float *t = font_main.glyph[*c];
            float w = font_main.advance[*c];
            glTexCoord2f(t[0], t[1]);
            glVertex2f(x, y + 1);
            glTexCoord2f(t[0], t[3]);
            glVertex2f(x, y);
            glTexCoord2f(t[2], t[3]);
            glVertex2f(x + w, y);
            glTexCoord2f(t[2], t[1]);
            glVertex2f(x + w, y + 1);
            x += w;
        }
    }
    glEnd();
}

// The text at x, with its black shadow first when shadow_alpha is above 0.
static void text_draw_at(float r, float g, float b, float a, float x, float shadow_alpha, const char *text)
{
    if (shadow_alpha > 0) {
        glPushMatrix();
        glTranslatef(x + SHADOW_OFFSET, -SHADOW_OFFSET, 0);
        text_draw(0, 0, 0, shadow_alpha, text);
        glPopMatrix();
    }
    glPushMatrix();
    glTranslatef(x, 0, 0);
    text_draw(r, g, b, a, text);
    glPopMatrix();
}

void text_draw_white(const char *text)
{
    text_draw(1, 1, 1, 1, text);
}

void text_draw_shadowed(float r, float g, float b, float a, const char *text)
{
    text_draw_at(r, g, b, a, 0, a / 2, text);
}

void text_draw_white_shadowed(const char *text)
{
    text_draw_at(1, 1, 1, 1, 0, 0.5f, text);
}

// With 0 to 10 and a width of 4 the text starts at 3; a text wider than the span sticks out
// equally on both sides.
void text_draw_centred(float r, float g, float b, float a, float x_left, float x_right, const char *text)
{
    text_draw_at(r, g, b, a, x_left + (x_right - x_left - text_width(text)) / 2, 0, text);
}

void text_draw_centred_shadowed(float r, float g, float b, float a, float x_left, float x_right, const char *text)
{
    text_draw_at(r, g, b, a, x_left + (x_right - x_left - text_width(text)) / 2, a / 2, text);
}

void text_draw_right_shadowed(float r, float g, float b, float a, float x_right, const char *text)
{
    text_draw_at(r, g, b, a, x_right - text_width(text), a / 2, text);
}
