// core/mem.h: allocation that ends the program instead of returning nothing.
#pragma once
#include <cstddef>

// Never null: when memory runs out, closes the audio device and the window, shows
// "Out of virtual memory" and exits with code 1.
void *mem_alloc(size_t size);
[[noreturn]] void mem_out_of_memory(void);
