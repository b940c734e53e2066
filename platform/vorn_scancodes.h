// platform/vorn_scancodes.h: SDL scancodes to the game's 9-bit keyboard scan codes and back.
#pragma once

int vorn_scan_from_sdl(int sdl_scancode);  // 0x001..0x1FF, or 0 for keys the game does not know
int vorn_scan_to_sdl(int scan);            // SDL_SCANCODE_UNKNOWN (0) when none
