// gfx/texture_anim.cpp: reading ".seq" files and swapping the animated textures' pixels.
#include "gfx/texture_anim.h"
#include <GL/gl.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include "core/console.h"
#include "core/growable_array.h"
#include "core/mem.h"
#include "core/stream.h"
#include "gfx/png_file.h"
#include "gfx/texture.h"
#include "gfx/texture_hooks.h"

// Plays picture sequences on ordinary GL textures. texture_anim_read loads the frame list and all
// images, uploads the first frame's image and registers the animation in texture_anims;
// texture_anims_update later derives the frame from the time and overwrites the pixels under the
// same texture id, so holders of the id need not know. texture_anims_purge relies on the texture
// cache to tell which animations are still in use, so it runs after the cache has been purged.
static texture_anim *texture_anim_at(int i)
{
    return *(texture_anim **)growable_array_at(&texture_anims, i);
}

// The image and frame tables share the record's allocation, so only the pixels need freeing
// separately. images_read limits that to the images that were read completely.
static void texture_anim_free(texture_anim *anim, int images_read)
{
    for (int j = 0; j < images_read; j++)
        free(anim->images[j].pixels);
    free(anim);
}

// Reads image j of the file; 0 after a console line, or silently at the end of the file.
static int texture_anim_read_image(stream *s, image *picture, int j)
{
    char word[16];
    if (stream_scanf(s, "%15s", word) != 1)
        return 0;
    if (strcmp(word, "W7") == 0) {
        picture->depth = 4;
        if (!pred_image_read("W7", s, &picture->pixels, &picture->width, &picture->height, 4)) {
            console_printf("Error reading .seq frame %d", j);
            return 0;
        }
        return 1;
    }
    if (strcmp(word, "PNG") != 0) {
        console_printf("Error reading .seq frame %d", j);
        return 0;
    }
    char line[1024];
    if (!stream_gets(s, line, sizeof line)) {
        console_printf("EOF while reading .seq");
        return 0;
    }
    // The rest of the line after the word PNG is the file name. White space goes from both ends
    // but stays inside, so a name may contain spaces.
    size_t end = strlen(line);
    while (end > 0 && isspace((unsigned char)line[end - 1]))
        line[--end] = 0;
    const char *name = line;
    while (isspace((unsigned char)*name))
        name++;
    if (!png_read(name, &picture->pixels, &picture->width, &picture->height, &picture->depth)) {
        console_printf("Can't read %.900s", name);
        return 0;
    }
    return 1;
}

// All images share one GL texture whose storage is fixed by the first upload, and
// texture_anim_show replaces its levels in place, which needs equal sizes and format.
static int texture_anim_images_match(const texture_anim *anim)
{
    const image *first = &anim->images[0];
    for (int j = 1; j < anim->image_count; j++) {
        if (anim->images[j].width != first->width || anim->images[j].height != first->height) {
            console_printf("Width/height mismatch reading .seq");
            return 0;
        }
        if (anim->images[j].depth != first->depth) {
            console_printf("Depth mismatch reading .seq");
            return 0;
        }
    }
    return 1;
}

int texture_anim_read(stream *s, int horizontal_repeat, int vertical_repeat)
{
    int frames, images, frame_time, loop;
    if (stream_scanf(s, "%d %d %d %d", &frames, &images, &frame_time, &loop) != 4 || frames <= 0 || images <= 0)
        return 0;
    // Checked before the sizes below are computed, which bounds the allocation.
    if (frames > TEXTURE_ANIM_MAX_FRAMES || images > TEXTURE_ANIM_MAX_IMAGES) {
        console_printf("Too many frames in .seq");
        return 0;
    }
    // One block holds the record, then the images, then the frame list. Frames are indexes into
    // the images, so a list of 0 1 0 2 plays four frames from three stored pictures.
    size_t size = sizeof(texture_anim) + sizeof(image) * images + sizeof(int) * frames;
    texture_anim *anim = (texture_anim *)mem_alloc(size);
    // Zeroing leaves start_time at 0 and paused off, so an animation runs from time 0 even if
    // texture_anim_start is never called.
    memset(anim, 0, size);
    anim->images = (image *)(anim + 1);
    anim->frame_images = (int *)(anim->images + images);
    anim->frame_count = frames;
    anim->image_count = images;
    // The update divides by the frame time, so a zero or negative one means one tick.
    anim->frame_time = frame_time < 1 ? 1 : frame_time;
    anim->loop = loop;
    for (int f = 0; f < frames; f++)
        if (stream_scanf(s, "%d", &anim->frame_images[f]) != 1) {
            free(anim);
            return 0;
        }
    // The update uses these values as image indexes without another check, so a bad one rejects
    // the whole file.
    for (int f = 0; f < frames; f++)
        if (anim->frame_images[f] < 0 || anim->frame_images[f] >= images) {
            console_printf("Bad image %d in .seq frame %d", anim->frame_images[f], f);
            free(anim);
            return 0;
        }
    int read = 0;
    while (read < images && texture_anim_read_image(s, &anim->images[read], read))
        read++;
    if (read < images || !texture_anim_images_match(anim)) {
        texture_anim_free(anim, read);
        return 0;
    }
    // The first frame need not show image 0, so the upload follows the frame list.
    anim->current_image = anim->frame_images[0];
    const image *shown = &anim->images[anim->current_image];
    anim->id = texture_upload(shown->pixels, shown->width, shown->height, shown->depth, horizontal_repeat,
                              vertical_repeat);
    // An unregistered animation could be neither updated nor purged, so its GL texture and memory
    // are both given back.
    if (!growable_array_append(&texture_anims, &anim)) {
        GLuint id = (GLuint)anim->id;
        glDeleteTextures(1, &id);
        texture_anim_free(anim, read);
        return 0;
    }
    return anim->id;
}

// Walks the chain just as texture_upload does, with sides held at 1 or more, but writes into
// existing levels. The animation's texture stays bound afterwards.
static void texture_anim_show(texture_anim *anim, int index)
{
    const image *picture = &anim->images[index];
    GLenum format = picture->depth == 4 ? GL_RGBA : GL_RGB;
    texture_bind((GLuint)anim->id);
    const unsigned char *data = picture->pixels;
    int w = picture->width, h = picture->height;
    for (int level = 0;; level++) {
        int lw = w > 1 ? w : 1, lh = h > 1 ? h : 1;
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, lw, lh, format, GL_UNSIGNED_BYTE, data);
        data += (size_t)lw * lh * picture->depth;
        if (w <= 1 && h <= 1)
            break;
        w /= 2;
        h /= 2;
    }
    anim->current_image = index;
}

void texture_anims_update(int time)
{
    if (time < 0 || !texture_cache_ready)
        return;
    for (int i = 0; i < texture_anims.count; i++) {
        texture_anim *anim = texture_anim_at(i);
        if (anim->paused)
            continue;
        // With a frame time of 50 and 4 frames, 230 elapsed gives frame 4: looping wraps it to 0,
        // otherwise it holds at 3. A start time still ahead counts as no time elapsed and shows
        // frame 0.
        int elapsed = time - anim->start_time;
        int f = (elapsed > 0 ? elapsed : 0) / anim->frame_time;
        if (anim->loop)
            f %= anim->frame_count;
        else if (f > anim->frame_count - 1)
            f = anim->frame_count - 1;
        int index = anim->frame_images[f];
        // Frames that repeat the image already shown cost no upload.
        if (index != anim->current_image)
            texture_anim_show(anim, index);
    }
}

texture_anim *texture_anim_find(int id)
{
    if (!texture_cache_ready)
        return nullptr;
    for (int i = 0; i < texture_anims.count; i++)
        if (texture_anim_at(i)->id == id)
            return texture_anim_at(i);
    return nullptr;
}

// Always begins at the first frame, even after a pause, because the start time is replaced. The
// picture changes at the next texture_anims_update.
void texture_anim_start(int id, int time)
{
    texture_anim *anim = texture_anim_find(id);
    if (anim) {
        anim->start_time = time;
        anim->paused = 0;
    }
}

void texture_anim_pause(int id)
{
    texture_anim *anim = texture_anim_find(id);
    if (anim)
        anim->paused = 1;
}

void texture_anims_purge(void)
{
    if (!texture_cache_ready)
        return;
    for (int i = texture_anims.count - 1; i >= 0; i--) {
        texture_anim *anim = texture_anim_at(i);
        // A name still in the cache means the texture is alive. Otherwise texture_purge has
        // already deleted the GL texture, and only the memory is left to free.
        if (texture_name(anim->id))
            continue;
        texture_anim_free(anim, anim->image_count);
        growable_array_remove(&texture_anims, i);
    }
}
