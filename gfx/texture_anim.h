// gfx/texture_anim.h: ".seq" textures whose pixels step through a list of pictures in race time.
#pragma once
#include "gfx/image.h"

// One allocation: the record, then its images, then its frame list.
struct texture_anim {
    int id;             // the GL texture
    int frame_count;    // at least 1
    int current_image;  // whose pixels the texture holds now
    int frame_time;     // race ticks per frame, at least 1
    int loop;           // 0 holds the last frame
    int start_time;     // race tick at which frame 0 began
    int paused;
    int image_count;
    image *images;      // all of one width, height and depth
    int *frame_images;  // the image of each frame, each below image_count
};

// Files claiming more than this are taken as damaged rather than allocated.
constexpr int TEXTURE_ANIM_MAX_FRAMES = 65536;
constexpr int TEXTURE_ANIM_MAX_IMAGES = 4096;

void texture_anims_update(int time);  // once per drawn frame, with the race tick
void texture_anim_start(int id, int time);
void texture_anim_pause(int id);

texture_anim *texture_anim_find(int id);  // null when the texture is not animated
