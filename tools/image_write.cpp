// tools/image_write.cpp
#include "tools/image_write.h"
#include "gfx/png_file.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Pictures are tightly packed bytes, top row first, with a pixel's bytes starting at (y * width +
// x) * depth. Each writer turns such a buffer into the complete bytes of one file format and
// returns them for the caller to store. PPM and PNG take just the first three bytes of a pixel, so
// alpha is dropped, while W7 emits four channels whatever the depth. Coordinates and depth are not
// checked here, so callers must keep them in range.
tool_image image_make(int width, int height, int depth)
{
    tool_image image;
    image.width = width;
    image.height = height;
    image.depth = depth;
    image.pixels.assign((size_t)width * height * depth, 0);
    return image;
}

uint8_t *image_pixel(tool_image *image, int x, int y)
{
    return image->pixels.data() + ((size_t)y * image->width + x) * image->depth;
}

static std::vector<uint8_t> with_header(const char *magic, int width, int height)
{
    char text[64];
    // Two ints of at most 11 characters each fit easily in 64 bytes, so n is the full length; the
    // terminating zero is not copied.
    int n = snprintf(text, sizeof text, "%s\n%d %d\n255\n", magic, width, height);
    return std::vector<uint8_t>(text, text + n);
}

std::vector<uint8_t> image_ppm_bytes(const tool_image *image)
{
    std::vector<uint8_t> out = with_header("P6", image->width, image->height);
    for (size_t i = 0; i < image->pixels.size(); i += image->depth)
        out.insert(out.end(), image->pixels.begin() + i, image->pixels.begin() + i + 3);
    return out;
}

std::vector<uint8_t> image_pgm_bytes(int width, int height, const uint8_t *grey)
{
    std::vector<uint8_t> out = with_header("P5", width, height);
    out.insert(out.end(), grey, grey + (size_t)width * height);
    return out;
}

// The reader predicts each byte from its decoded neighbours; the file holds the residuals.
std::vector<uint8_t> image_w7_bytes(const tool_image *image)
{
    char text[64];
    int n = snprintf(text, sizeof text, "W7\n%d %d\n", image->width, image->height);
    std::vector<uint8_t> out(text, text + n);
    int w = image->width, d = image->depth;
    const uint8_t *p = image->pixels.data();
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 4; c++) {
                // A depth-3 picture reads as 255 in its fourth channel: the first pixel stores 255
                // there and all later ones store 0.
                auto at = [&](int xx, int yy) -> int {
                    if (c >= d)
                        return 255;
                    return p[((size_t)yy * w + xx) * d + c];
                };
                int predicted;
                if (x == 0 && y == 0)
                    predicted = 0;
                else if (y == 0)
                    predicted = at(x - 1, y);
                else if (x == 0)
                    predicted = at(x, y - 1);
                else {
                    // Left 100, above 110 and above-left 90 predict 120; a real value of 118 is
                    // stored as -2, which is 254 as a byte. Adding the prediction modulo 256
                    // restores it, so a reader must clamp in the same way.
                    predicted = at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1);
                    predicted = predicted < 0 ? 0 : predicted > 255 ? 255 : predicted;
                }
                out.push_back((uint8_t)(at(x, y) - predicted));
            }
    return out;
}

// The game's PNG writer works on files: write a temporary one and take its bytes.
std::vector<uint8_t> image_png_bytes(const tool_image *image)
{
    std::vector<uint8_t> rgb, out;
    for (int y = image->height - 1; y >= 0; y--)  // the writer takes rows bottom-up
        for (int x = 0; x < image->width; x++) {
            const uint8_t *p = image->pixels.data() + ((size_t)y * image->width + x) * image->depth;
            rgb.insert(rgb.end(), p, p + 3);
        }
    char path[] = "/tmp/qv-data-XXXXXX";
    // mkstemp creates the file and puts its unique name into path. The descriptor is closed at
    // once because the PNG writer is given the name.
    int fd = mkstemp(path);
    if (fd >= 0)
        close(fd);
    if (png_write_rgb(path, rgb.data(), image->width, image->height)) {
        FILE *f = fopen(path, "rb");
        if (f) {
            uint8_t buffer[65536];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
                out.insert(out.end(), buffer, buffer + n);
            fclose(f);
        }
    }
    // Removed before the check below, because exit would otherwise leave the temporary file
    // behind.
    remove(path);
    if (out.empty()) {
        // A build tool has no one to carry on for: a missing picture must stop the build.
        fprintf(stderr, "qv-data: can't write a PNG through '%s'\n", path);
        exit(1);
    }
    return out;
}
