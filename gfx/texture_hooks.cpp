// gfx/texture_hooks.cpp: stand-ins until fonts and animated textures are built.
#include "gfx/texture_hooks.h"

int texture_text_paint(unsigned char *, int, int, const char *)
{
    return 0;
}

int texture_anim_read(stream *, int, int)
{
    return 0;
}

void texture_anims_purge(void)
{
}
