// tests/gfx/caches_env.cpp: the texture and model caches emptied after each test, and the
// fonts put back as the process started, so the next test finds them as a new process would.
#include "gfx/font.h"
#include "tests/gfx/caches_empty.h"
#include "tests/test_env.h"
#include <GL/gl.h>
#include <SDL.h>
#include <cstdlib>

static font *const FONTS[] = {&font_main, &font_numbers, &font_numbers_condensed};
static font start_fonts[3];

static void fonts_keep(void)
{
    static int kept;
    for (int i = 0; !kept && i < 3; i++)
        start_fonts[i] = *FONTS[i];
    kept = 1;
}

// The fonts' pictures are the tests' to free; font_main's texture belongs to the shared window.
static void fonts_put_back(void)
{
    for (int i = 0; i < 3; i++) {
        font *f = FONTS[i];
        if (f->pixels != start_fonts[i].pixels)
            free(f->pixels);
        if (f->texture && f->texture != start_fonts[i].texture && SDL_GL_GetCurrentContext()) {
            GLuint name = (GLuint)f->texture;
            glDeleteTextures(1, &name);
        }
        *f = start_fonts[i];
    }
}

static const int emptied = test_env_hooks(nullptr, caches_empty) + test_env_hooks(fonts_keep, fonts_put_back);
