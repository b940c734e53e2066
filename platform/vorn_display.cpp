// platform/vorn_display.cpp: the display-mode list, the fullscreen mode choice and the switches.
#include "platform/vorn_array.h"
#include "platform/vorn_log.h"
#include "platform/vorn_window_record.h"
#include <SDL.h>

static vorn_array mode_list = {nullptr, 0, 0, sizeof(display_mode)};
static int modes_listed;
static int desktop_known;
static display_mode desktop_mode;

static int depth_usable(int bits) { return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// SDL reports the 32-bit desktop formats as 24 bits of colour; the game knows them as 32.
static int mode_bits(Uint32 format)
{
    int bits = SDL_BITSPERPIXEL(format);
    if (bits == 24 && SDL_BYTESPERPIXEL(format) == 4)
        return 32;
    return bits;
}

static int mode_kept(int width, int height, int bits)
{
    const display_mode *m = (const display_mode *)mode_list.data;
    for (int i = 0; i < mode_list.count; i++)
        if (m[i].width == width && m[i].height == height && m[i].bits == bits)
            return 1;
    return 0;
}

const display_mode *vorn_display_list_modes(void)
{
    if (modes_listed)
        return (const display_mode *)mode_list.data;
    int count = 0;
    if (vorn_video_start())
        count = SDL_GetNumDisplayModes(0);
    if (count < 0)
        count = 0;
    // Room for the desktop mode too, when the enumeration lacks it, and the end.
    int want = count + 2;
    mode_list.data = malloc((size_t)want * sizeof(display_mode));
    if (!mode_list.data)
        return nullptr;
    mode_list.capacity = want;
    SDL_DisplayMode m;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &m) == 0) {
        display_mode d = {m.w, m.h, mode_bits(m.format)};
        desktop_mode = d;
        desktop_known = 1;
        if (depth_usable(d.bits)) {
            vorn_array_append(&mode_list, &d);
            vorn_log("Registry mode is %dx%dx%d@%dhz\n", d.width, d.height, d.bits, m.refresh_rate);
        } else {
            vorn_log("Registry mode is %dx%dx%d@%dhz (ignored)\n", d.width, d.height, d.bits, m.refresh_rate);
        }
    }
    for (int i = 0; i < count; i++) {
        if (SDL_GetDisplayMode(0, i, &m) != 0)
            break;
        display_mode d = {m.w, m.h, mode_bits(m.format)};
        if (!depth_usable(d.bits)) {
            vorn_log("Found mode %dx%dx%d@%dhz (ignored)\n", d.width, d.height, d.bits, m.refresh_rate);
            continue;
        }
        if (mode_kept(d.width, d.height, d.bits))
            continue;
        vorn_array_append(&mode_list, &d);
        vorn_log("Found mode %dx%dx%d@%dhz\n", d.width, d.height, d.bits, m.refresh_rate);
    }
    vorn_array_append(&mode_list, nullptr);
    modes_listed = 1;
    return (const display_mode *)mode_list.data;
}

void vorn_display_desktop_size(int *width, int *height)
{
    vorn_display_list_modes();
    *width = desktop_known ? desktop_mode.width : 640;
    *height = desktop_known ? desktop_mode.height : 480;
}

void vorn_display_choose_mode(const display_mode *modes, int width, int height, int desktop_width,
                              int desktop_height, int *chosen_width, int *chosen_height)
{
    int best = -1;
    for (int i = 0; modes && (modes[i].width || modes[i].height || modes[i].bits); i++) {
        if (modes[i].width < width || modes[i].height < height)
            continue;
        if (best < 0 || modes[i].width + modes[i].height < modes[best].width + modes[best].height)
            best = i;
    }
    *chosen_width = best >= 0 ? modes[best].width : desktop_width;
    *chosen_height = best >= 0 ? modes[best].height : desktop_height;
}

// Records the chosen size and changes the display to it; 0 x 0 goes back to the desktop.
static int display_set_mode(window *w, int width, int height)
{
    int dw, dh;
    vorn_display_desktop_size(&dw, &dh);
    if (!width || !height) {
        w->fullscreen_width = dw;
        w->fullscreen_height = dh;
        return SDL_SetWindowFullscreen(w->handle, 0) == 0;
    }
    vorn_display_choose_mode(vorn_display_list_modes(), width, height, dw, dh, &w->fullscreen_width,
                             &w->fullscreen_height);
    SDL_DisplayMode want = {0, w->fullscreen_width, w->fullscreen_height, 0, nullptr}, got;
    int display = SDL_GetWindowDisplayIndex(w->handle);
    if (!SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &want, &got))
        return 0;
    if (SDL_SetWindowDisplayMode(w->handle, &got) != 0)
        return 0;
    return SDL_SetWindowFullscreen(w->handle, SDL_WINDOW_FULLSCREEN) == 0;
}

static void window_set_busy(window *w, int busy)
{
    SDL_LockMutex(w->mutex);
    w->busy = busy;
    SDL_UnlockMutex(w->mutex);
}

void vorn_window_switch_fullscreen(window *w, int width, int height)
{
    if (!(w->flags & WINDOW_OPENGL))
        return;
    window_set_busy(w, 1);
    w->flags &= (uint8_t)~WINDOW_FULLSCREEN_NOW;
    if (!display_set_mode(w, width, height))
        vorn_log("Can't switch to %dx%d: %s\n", width, height, SDL_GetError());
    w->flags |= WINDOW_FULLSCREEN_NOW;
    window_set_busy(w, 0);
}

void vorn_window_switch_windowed(window *w, int width, int height)
{
    window_set_busy(w, 1);
    w->flags &= (uint8_t)~WINDOW_FULLSCREEN_NOW;
    if (w->flags & WINDOW_OPENGL) {
        display_set_mode(w, 0, 0);
        if (!width || !height)
            vorn_display_desktop_size(&width, &height);
        SDL_SetWindowSize(w->handle, width, height);
        SDL_SetWindowPosition(w->handle, 0, 0);
        SDL_ShowWindow(w->handle);
    }
    window_set_busy(w, 0);
}

uint32_t vorn_window_message_event(void)
{
    static Uint32 type = (Uint32)-1;
    if (type == (Uint32)-1)
        type = SDL_RegisterEvents(1);
    return type;
}

int vorn_display_request_mode(window *w, int width, int height, int flags)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = vorn_window_message_event();
    e.user.windowID = w->handle ? SDL_GetWindowID(w->handle) : 0;
    e.user.code = (flags & VORN_WINDOW_FULLSCREEN) ? VORN_WM_FULLSCREEN : VORN_WM_WINDOWED;
    e.user.data1 = w;
    e.user.data2 = (void *)(intptr_t)(((width & 0xFFFF) << 16) | (height & 0xFFFF));
    SDL_PushEvent(&e);
    return 1;
}
