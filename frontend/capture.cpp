// frontend/capture.cpp
#include "frontend/capture.h"
#include "core/console.h"
#include "core/file_index.h"
#include "gfx/view_state.h"
#include <GL/gl.h>
#include "gfx/png_file.h"
#include <cstdlib>
#include <cstring>

int screenshot_next = 0;
FILE *capture_video_out = nullptr;

// The number of "screenshot<digits>..." (whatever follows: a copy the user converted keeps its
// number taken), 0 for any other name. Only plain digits, and no more than make a number with
// room for the next, so a sign or a long run of digits never gives a number below 1.
static int screenshot_name_number(const char *name)
{
    static const char PREFIX[] = "screenshot";
    static const int MOST_DIGITS = 9;
    if (strncmp(name, PREFIX, sizeof PREFIX - 1) != 0)
        return 0;
    const char *p = name + sizeof PREFIX - 1;
    int n = 0, digits = 0;
    for (; *p >= '0' && *p <= '9'; p++, digits++)
        n = digits < MOST_DIGITS ? n * 10 + (*p - '0') : n;
    return digits > MOST_DIGITS ? 0 : n;
}

// The first screenshot of a run counts on from the highest one already saved; the index is
// built once, so later ones are counted here.
static int screenshot_number(void)
{
    if (screenshot_next > 0)
        return screenshot_next++;
    file_index_build();
    int highest = 0;
    for (const char *const *name = file_index_list(); name && *name; name++) {
        int n = screenshot_name_number(*name);
        if (n > highest)
            highest = n;
    }
    int n = highest + 1;
    screenshot_next = n + 1;
    return n;
}

static unsigned char *frame_read(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    unsigned char *pixels = (unsigned char *)malloc((size_t)width * height * 3);
    if (!pixels)
        return nullptr;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    return pixels;
}

int screenshot_save(void)
{
    int n = screenshot_number();
    unsigned char *pixels = frame_read(screen_width, screen_height);
    if (!pixels) {
        console_print("Not enough memory for a screenshot");
        return 0;
    }
    char path[64];
    snprintf(path, sizeof path, "@screenshot%03d.png", n);
    int ok = png_write_rgb(path, pixels, screen_width, screen_height);
    free(pixels);
    if (ok)  // a failed save has said why on the console
        console_printf("Saved \"screenshot%03d.png\"", n);
    return ok;
}

int capture_video_frame_write(void)
{
    int width = screen_width, height = screen_height;
    unsigned char *pixels = frame_read(width, height);
    if (!pixels)
        return 0;
    FILE *out = capture_video_out ? capture_video_out : stdout;
    fprintf(out, "P6\n%d %d\n255\n", width, height);
    size_t row = (size_t)width * 3;
    // GL reads bottom-up; the picture goes out top row first.
    for (int y = height - 1; y >= 0; y--)
        fwrite(pixels + row * y, 1, row, out);
    fflush(out);
    free(pixels);
    return 1;
}
