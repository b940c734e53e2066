// gfx/png_file.cpp
#include "gfx/png_file.h"
#include "gfx/image.h"
#include "core/console.h"
#include "core/mem.h"
#include "core/stream.h"
#include <png.h>
#include <cstdlib>
#include <cstring>

// What libpng's callbacks reach through png_get_io_ptr. Everything that changes after the
// setjmp lives here, outside the frame that calls setjmp.
struct png_job {
    // Borrowed from the caller and used for messages only.
    const char *path;
    stream *s;
    int ended;  // the file ended before libpng had what it asked for
    png_structp png;
    png_infop info;
    png_infop end_info;
    // Handed to the caller of the read functions on success, freed by png_job_close on failure.
    unsigned char *pixels;
    // Row pointers into the pixel memory; only this table is owned here, not what it points to.
    png_bytep *rows;
    int width;
    int height;
    int depth;
    int flags;   // IMAGE_MAX_ALPHA
    int custom;  // "[mip_custom]"
};

// png_error does not return: it jumps to the setjmp of the body function, which then reports 0.
static void png_read_callback(png_structp png, png_bytep data, png_size_t length)
{
    png_job *job = (png_job *)png_get_io_ptr(png);
    int got = stream_read(job->s, data, (int)length);
    if (got < (int)length) {
        // libpng would go on decoding bytes that were never read.
        job->ended = 1;
        png_error(png, "file ends early");
    }
}

static void png_write_callback(png_structp png, png_bytep data, png_size_t length)
{
    png_job *job = (png_job *)png_get_io_ptr(png);
    if (length > 0 && stream_write(job->s, data, (int)length) != (int)length)
        png_error(png, "write failed");
}

static void png_flush_callback(png_structp png)
{
    png_job *job = (png_job *)png_get_io_ptr(png);
    stream_flush(job->s);
}

// Opens the file, checks the signature and makes libpng's read records.
static int png_job_open(png_job *job, const char *path)
{
    // Null pointers let png_job_close free rows and pixels however early the reading stopped.
    memset(job, 0, sizeof *job);
    job->path = path;
    job->s = stream_open(path, "rb");
    if (!job->s)
        return 0;
    png_byte signature[8];
    if (stream_read(job->s, signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        stream_close(job->s);
        return 0;
    }
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (job->png) {
        job->info = png_create_info_struct(job->png);
        job->end_info = png_create_info_struct(job->png);
    }
    if (!job->png || !job->info || !job->end_info) {
        // Null is passed in place of the address of any record that could not be made.
        png_destroy_read_struct(job->png ? &job->png : nullptr, job->info ? &job->info : nullptr,
                                job->end_info ? &job->end_info : nullptr);
        stream_close(job->s);
        return 0;
    }
    png_set_read_fn(job->png, job, png_read_callback);
    // The signature has already been taken from the stream, so libpng must be told not to expect
    // it again.
    png_set_sig_bytes(job->png, 8);
    return 1;
}

// Releases everything; on failure also the pixels, with a console line for a short file.
static int png_job_close(png_job *job, int ok)
{
    // The caller runs the body first and passes its result as ok. The stream and the records go
    // either way, while the pixels survive success.
    png_destroy_read_struct(&job->png, &job->info, &job->end_info);
    stream_close(job->s);
    free(job->rows);
    job->rows = nullptr;
    if (!ok) {
        if (job->ended)
            console_printf("Can't read '%.900s': the PNG ends early\n", job->path);
        free(job->pixels);
        job->pixels = nullptr;
    }
    return ok;
}

// Looks for the marks anywhere in the text itself; the chunk's keyword is not examined. Without
// text chunks the count stays 0.
static void png_scan_text(png_job *job, png_infop info)
{
    png_textp text = nullptr;
    int count = 0;
    png_get_text(job->png, info, &text, &count);
    for (int i = 0; i < count; i++) {
        if (!text[i].text)
            continue;
        if (strstr(text[i].text, PNG_KEY_MAX_ALPHA))
            job->flags |= IMAGE_MAX_ALPHA;
        if (strstr(text[i].text, PNG_KEY_CUSTOM_MIPS))
            job->custom = 1;
    }
}

// Reads the header; 0 when the picture is too large to hold.
static int png_job_header(png_job *job, int *bit_depth, int *colour_type)
{
    png_uint_32 w, h;
    int interlace, compression, filter;
    png_read_info(job->png, job->info);
    png_get_IHDR(job->png, job->info, &w, &h, bit_depth, colour_type, &interlace, &compression, &filter);
    // Compared while still unsigned, before the casts to int below.
    if (w > (png_uint_32)IMAGE_MAX_SIDE || h > (png_uint_32)IMAGE_MAX_SIDE) {
        console_printf("Bad image size %u x %u in '%.900s'\n", (unsigned)w, (unsigned)h, job->path);
        return 0;
    }
    job->width = (int)w;
    job->height = (int)h;
    if (!image_check_size(job->width, job->height))
        return 0;
    // Each row of the file's samples, with its filter byte, comes out of the compressed data.
    long long raw = ((long long)png_get_rowbytes(job->png, job->info) + 1) * h;
    // Weighs what the rows need against the most that the rest of the stream could inflate to,
    // before the callers allocate any pixels. A tiny file can thus not demand a huge buffer merely
    // by its header.
    return image_check_file_holds(raw, stream_bytes_left_max(job->s) * DEFLATE_MAX_RATIO, job->width,
                                  job->height);
}

// Reads the rows into job->pixels at row_stride, then the chunks after the picture.
static int png_job_rows(png_job *job, size_t row_bytes, size_t row_stride)
{
    // Interlace handling and the callers' conversions must all be requested before
    // png_read_update_info, which works out the row size that they lead to.
    png_set_interlace_handling(job->png);
    png_read_update_info(job->png, job->info);
    // A row that libpng would deliver wider than the buffer is refused, not written past.
    if (png_get_rowbytes(job->png, job->info) != row_bytes)
        return 0;
    // Kept in the job rather than in a local, so that it is still freed when libpng jumps out of
    // the read.
    job->rows = (png_bytep *)mem_alloc(sizeof(png_bytep) * job->height);
    for (int i = 0; i < job->height; i++)
        job->rows[i] = job->pixels + (size_t)i * row_stride;
    png_read_image(job->png, job->rows);
    // Text may stand before or after the picture. What follows it lands in end_info, hence the two
    // scans below.
    png_read_end(job->png, job->end_info);
    png_scan_text(job, job->info);
    png_scan_text(job, job->end_info);
    return 1;
}

static int png_read_body(png_job *job)
{
    // A libpng error anywhere below comes back here with a non-zero value. Only the job is relied
    // on afterwards, since locals changed since setjmp may be lost.
    if (setjmp(png_jmpbuf(job->png)))
        return 0;
    int bit_depth, colour_type;
    if (!png_job_header(job, &bit_depth, &colour_type))
        return 0;
    job->depth = (colour_type & PNG_COLOR_MASK_ALPHA) ? 4 : 3;
    // Transparency kept outside the samples, as with a palette, turns into a full alpha channel
    // and raises the depth from 3 to 4.
    if (png_get_valid(job->png, job->info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(job->png);
        job->depth = 4;
    }
    // Room for the whole mip chain, though only level 0 is read here; png_read fills in the rest.
    size_t bytes = image_chain_pixels(job->width, job->height) * job->depth;
    job->pixels = (unsigned char *)mem_alloc(bytes);
    memset(job->pixels, 0, bytes);
    // Together these conversions bring each kind of picture to 8-bit RGB or RGBA, which the row
    // size passed to png_job_rows depends on.
    if (colour_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(job->png);
    if (colour_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8)
        png_set_expand_gray_1_2_4_to_8(job->png);
    if (bit_depth == 16)
        png_set_strip_16(job->png);
    if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(job->png);
    size_t row = (size_t)job->width * job->depth;
    return png_job_rows(job, row, row);
}

// The levels of a "[mip_custom]" picture (w x H, H = 3n / 2) in the standard layout, or null
// when a level would lie outside the picture.
static unsigned char *png_custom_levels(const png_job *job, int top_height)
{
    int depth = job->depth;
    size_t bytes = image_chain_pixels(job->width, top_height) * depth;
    unsigned char *out = (unsigned char *)mem_alloc(bytes);
    unsigned char *dest = out;
    int x = 0, y = 0;
    // Levels go downwards until the bottom edge is reached, then one step right. For 256 x 384
    // with top height 256, level 0 is at (0,0), level 1 (128 x 128) at (0,256) and ends at the
    // bottom, so level 2 is at (128,256) and level 3 at (128,320).
    for (int k = 0;; k++) {
        int lw = job->width >> k, lh = top_height >> k;
        // A side that has shrunk to nothing stays 1, so a 4 x 1 level is followed by 2 x 1 and 1 x
        // 1.
        lw = lw > 0 ? lw : 1;
        lh = lh > 0 ? lh : 1;
        if (x + lw > job->width || y + lh > job->height) {
            free(out);
            return nullptr;
        }
        for (int r = 0; r < lh; r++) {
            // Source rows are as wide as the picture, while the output rows are packed one after
            // another.
            const unsigned char *src = job->pixels + ((size_t)(y + r) * job->width + x) * depth;
            memcpy(dest, src, (size_t)lw * depth);
            dest += (size_t)lw * depth;
        }
        if (lw == 1 && lh == 1)
            break;
        if (y + lh < job->height)
            y += lh;
        else
            x += lw;
    }
    return out;
}

int png_read(const char *path, unsigned char **pixels, int *width, int *height, int *depth)
{
    png_job job;
    if (!png_job_open(&job, path))
        return 0;
    // The body runs as the argument, before the close. The outputs are set only once both have
    // succeeded.
    if (!png_job_close(&job, png_read_body(&job)))
        return 0;

    if (job.custom) {
        unsigned char *levels = nullptr;
        int top_height = job.height * 2 / 3;
        // The height has to divide by 3: 384 gives a top level of 256, whereas 100 gives 200,
        // which leaves 2, and takes the warning path.
        if ((job.height * 2) % 3 == 0)
            levels = png_custom_levels(&job, top_height);
        if (levels) {
            free(job.pixels);
            job.pixels = levels;
            job.height = top_height;
        } else {
            // Returned as read, with an ordinary chain so no level is left unwritten.
            console_printf("Warning: Invalid height for custom MIP map in '%.950s'\n", path);
            image_build_mips(job.pixels, job.width, job.height, job.depth, job.flags);
        }
    } else {
        image_build_mips(job.pixels, job.width, job.height, job.depth, job.flags);
    }
    *pixels = job.pixels;
    *width = job.width;
    *height = job.height;
    *depth = job.depth;
    return 1;
}

// Leaves one 16-bit sample per pixel in job->pixels, whatever the colour type and depth of the
// file.
static int png_grey16_body(png_job *job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return 0;
    int bit_depth, colour_type;
    if (!png_job_header(job, &bit_depth, &colour_type))
        return 0;
    // Two bytes per pixel even for 8-bit files, whose rows at first fill just the front half of
    // the stride.
    size_t row_stride = (size_t)job->width * 2;
    job->pixels = (unsigned char *)mem_alloc(row_stride * job->height);
    memset(job->pixels, 0, row_stride * job->height);
    if (colour_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(job->png);
    if (colour_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8)
        png_set_expand_gray_1_2_4_to_8(job->png);
    // PNG stores the high byte first; this puts the low byte first in memory.
    if (bit_depth == 16)
        png_set_swap(job->png);
    if (colour_type & PNG_COLOR_MASK_ALPHA)
        png_set_strip_alpha(job->png);
    // Palette pictures have this bit as well, so they pass through RGB to grey. The 1 asks for no
    // complaint about coloured pixels, and the negative weights select libpng's defaults.
    if (colour_type & PNG_COLOR_MASK_COLOR)
        png_set_rgb_to_gray_fixed(job->png, 1, -1, -1);
    int sixteen = bit_depth == 16;
    if (!png_job_rows(job, (size_t)job->width * (sixteen ? 2 : 1), row_stride))
        return 0;
    if (!sixteen) {
        for (int y = 0; y < job->height; y++) {
            unsigned char *row = job->pixels + (size_t)y * row_stride;
            // Runs from the right because the widened samples overlap the narrow ones: going from
            // the left, pixel 1 would overwrite the source of pixels 2 and 3. A byte of 128
            // becomes 128 * 257 = 32896.
            for (int x = job->width - 1; x >= 0; x--)
                row[x * 2] = row[x * 2 + 1] = row[x];
        }
    }
    return 1;
}

int png_read_grey16(const char *path, unsigned short **samples, int *width, int *height)
{
    png_job job;
    if (!png_job_open(&job, path))
        return 0;
    if (!png_job_close(&job, png_grey16_body(&job)))
        return 0;
    *samples = (unsigned short *)job.pixels;
    *width = job.width;
    *height = job.height;
    return 1;
}

// The caller opens the stream and creates both records beforehand; png_write_png then writes
// header, rows and end in one go.
static int png_write_body(png_job *job, int bit_depth, int colour_type, int transforms)
{
    if (setjmp(png_jmpbuf(job->png)))
        return 0;
    png_set_write_fn(job->png, job, png_write_callback, png_flush_callback);
    png_set_IHDR(job->png, job->info, job->width, job->height, bit_depth, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(job->png, job->info, job->rows);
    png_write_png(job->png, job->info, transforms, nullptr);
    return 1;
}

// rows are the file's rows, top first, already pointing into the caller's pixels.
static int png_write(const char *path, png_bytep *rows, int width, int height, int bit_depth, int colour_type,
                     int transforms)
{
    // The row table belongs to this function from here on, so every way out frees it.
    if (!image_check_size(width, height)) {
        free(rows);
        return 0;
    }
    png_job job;
    memset(&job, 0, sizeof job);
    job.path = path;
    job.rows = rows;
    job.width = width;
    job.height = height;
    // Written whole beside the file first: a full disk leaves no half picture.
    job.s = stream_open_replace(path);
    if (!job.s) {
        free(rows);
        return 0;
    }
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (job.png)
        job.info = png_create_info_struct(job.png);
    // Stops at the first record that is missing, so the body never runs without both.
    int ok = job.png && job.info && png_write_body(&job, bit_depth, colour_type, transforms);
    png_destroy_write_struct(job.png ? &job.png : nullptr, job.info ? &job.info : nullptr);
    if (ok) {
        // Committed only after libpng has finished, and the result can still turn to failure here.
        ok = stream_commit(job.s);  // the last bytes are written here
    } else if (stream_close(job.s)) {  // a failed write says itself there
        console_printf("Can't save '%.900s': the picture could not be encoded\n", path[0] == '@' ? path + 1 : path);
    }
    free(rows);
    return ok;
}

int png_write_grey16(const char *path, const unsigned short *samples, int width, int height)
{
    // Sizes below 1 are left to image_check_size before the height is used to size the row table,
    // where a negative one would become enormous.
    if (width < 1 || height < 1)
        return image_check_size(width, height);
    png_bytep *rows = (png_bytep *)mem_alloc(sizeof(png_bytep) * height);
    // The cast drops const only to suit libpng's type; the byte swap is done on its own copy of
    // each row.
    for (int i = 0; i < height; i++)
        rows[i] = (png_bytep)(samples + (size_t)i * width);
    return png_write(path, rows, width, height, 16, PNG_COLOR_TYPE_GRAY, PNG_TRANSFORM_SWAP_ENDIAN);
}

int png_write_rgb(const char *path, const unsigned char *pixels, int width, int height)
{
    if (width < 1 || height < 1)
        return image_check_size(width, height);
    png_bytep *rows = (png_bytep *)mem_alloc(sizeof(png_bytep) * height);
    // Turns the picture over through the row table without moving pixels: with height 3, file row
    // 0 points at memory row 2. Rows are taken as packed, 3 bytes per pixel with no padding.
    for (int i = 0; i < height; i++)
        rows[i] = (png_bytep)(pixels + (size_t)(height - 1 - i) * width * 3);
    return png_write(path, rows, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_TRANSFORM_IDENTITY);
}
