// core/mem.cpp
#include "core/mem.h"
#include "core/game_state.h"
#include "platform/vorn_audio.h"
#include "platform/vorn_window.h"
#include <cstdlib>

[[noreturn]] void mem_out_of_memory(void)
{
    // Give the screen and the sound device back before the message, or it may never be seen.
    if (game_audio) {
        vorn_audio_close(game_audio);
        game_audio = nullptr;
    }
    if (game_window) {
        vorn_gl_close(game_window);
        game_window = nullptr;
    }
    vorn_window_message_box("Error", "Out of virtual memory");
    exit(1);
}

void *mem_alloc(size_t size)
{
    void *block = malloc(size ? size : 1);
    if (!block)
        mem_out_of_memory();
    return block;
}

