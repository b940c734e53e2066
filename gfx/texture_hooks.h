// gfx/texture_hooks.h: what the texture cache needs from the font and animation modules.
// gfx/font.cpp and gfx/texture_anim.cpp supply them.
#pragma once

struct stream;

// Paints text into level 0 of an RGBA buffer; 0 when no font is there to paint with.
int texture_text_paint(unsigned char *pixels, int width, int height, const char *text);
// A ".seq" animation after its "ANIM1" word: the new texture's id, or 0.
int texture_anim_read(stream *s, int horizontal_repeat, int vertical_repeat);
// Drops the animations whose texture the cache no longer holds.
void texture_anims_purge(void);
