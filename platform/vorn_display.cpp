// platform/vorn_display.cpp: the display-mode list, the fullscreen mode choice and the switches.
#include "platform/vorn_array.h"
#include "platform/vorn_log.h"
#include "platform/vorn_window_record.h"
#include <SDL.h>

// Finds the display modes, picks one for a requested size and moves a window between fullscreen
// and windowed. The list is read from SDL on first use and cached; reading it also fills
// desktop_mode, the size used when no other is known or fits. vorn_display_request_mode only posts
// an event carrying the window and size, while the two switch functions do the work and mark the
// window busy under its mutex meanwhile.
static display_mode *mode_list;  // built once the video is up, kept for the process
static int mode_list_read;       // 1: read from a running video driver, not the empty stand-in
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

static int mode_kept(const vorn_array *list, const display_mode &d)
{
    const display_mode *m = (const display_mode *)list->data;
    // Refresh rate is not compared: 1920x1080x32 at 60 and at 144 Hz is one entry, the first
    // found.
    for (int i = 0; i < list->count; i++)
        if (m[i].width == d.width && m[i].height == d.height && m[i].bits == d.bits)
            return 1;
    return 0;
}

display_mode *vorn_display_build_list(const display_mode_found *desktop, const display_mode_found *found, int count)
{
    vorn_array list = {nullptr, 0, 0, sizeof(display_mode)};
    // Room for the desktop mode too, when the enumeration lacks it, and for the end.
    list.data = malloc((size_t)(count + 2) * sizeof(display_mode));
    if (!list.data)
        return nullptr;
    list.capacity = count + 2;
    // The desktop mode goes in first, so the enumeration's copy of it is dropped as a duplicate
    // and it wins ties in vorn_display_choose_mode.
    if (desktop) {
        const display_mode &d = desktop->mode;
        if (depth_usable(d.bits)) {
            vorn_array_append(&list, &d);
            vorn_log("Registry mode is %dx%dx%d@%dhz\n", d.width, d.height, d.bits, desktop->refresh);
        } else {
            vorn_log("Registry mode is %dx%dx%d@%dhz (ignored)\n", d.width, d.height, d.bits, desktop->refresh);
        }
    }
    for (int i = 0; i < count; i++) {
        const display_mode &d = found[i].mode;
        if (!depth_usable(d.bits)) {
            vorn_log("Found mode %dx%dx%d@%dhz (ignored)\n", d.width, d.height, d.bits, found[i].refresh);
            continue;
        }
        if (mode_kept(&list, d))
            continue;
        vorn_array_append(&list, &d);
        vorn_log("Found mode %dx%dx%d@%dhz\n", d.width, d.height, d.bits, found[i].refresh);
    }
    // The null append adds the end entry, which vorn_display_choose_mode needs: it walks on until
    // width, height and bits are all 0. A list without an end is given up. The finished block
    // passes to the caller.
    if (!vorn_array_append(&list, nullptr)) {
        vorn_array_free(&list);
        return nullptr;
    }
    return (display_mode *)list.data;
}

const display_mode *vorn_display_list_modes(void)
{
    // Only a list read from a running driver is final. An earlier one is freed at the next call,
    // so pointers to it do not outlive that.
    if (mode_list && mode_list_read)
        return mode_list;
    // A list made while no display could be reached is read again once one can.
    free(mode_list);
    mode_list = nullptr;
    int count = 0;
    mode_list_read = vorn_video_start();
    if (mode_list_read)
        count = SDL_GetNumDisplayModes(0);
    if (count < 0)
        count = 0;
    // One entry extra keeps the size above zero when there are no modes, so null can only mean out
    // of memory.
    display_mode_found *found = (display_mode_found *)calloc((size_t)count + 1, sizeof(display_mode_found));
    if (!found)
        return nullptr;
    SDL_DisplayMode m;
    int n = 0;
    // Stops at the first mode SDL can't give; n then counts the filled entries, and only those are
    // passed on.
    for (; n < count && SDL_GetDisplayMode(0, n, &m) == 0; n++)
        found[n] = {{m.w, m.h, mode_bits(m.format)}, m.refresh_rate};
    display_mode_found desktop;
    int have_desktop = SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &m) == 0;
    if (have_desktop) {
        desktop = {{m.w, m.h, mode_bits(m.format)}, m.refresh_rate};
        desktop_mode = desktop.mode;
        desktop_known = 1;
    }
    mode_list = vorn_display_build_list(have_desktop ? &desktop : nullptr, found, n);
    free(found);
    return mode_list;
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
    // Takes the smallest width plus height that covers the request: 1000x700 among 1920x1080,
    // 1280x720 and 1024x768 gets the last, 1792 against 2000. Equal sums keep the earlier entry,
    // depth is not weighed, and a null list or no fit gives the desktop size.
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
    // The size is recorded before SDL is asked, so it stands even if a later step fails.
    vorn_display_choose_mode(vorn_display_list_modes(), width, height, dw, dh, &w->fullscreen_width,
                             &w->fullscreen_height);
    // Format and refresh rate 0 leave both to SDL, which takes the desktop's.
    SDL_DisplayMode want = {0, w->fullscreen_width, w->fullscreen_height, 0, nullptr}, got;
    int display = SDL_GetWindowDisplayIndex(w->handle);
    if (!SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &want, &got))
        return 0;
    // The mode must be set first: SDL_WINDOW_FULLSCREEN switches to the mode the window holds.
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
    // Only a window manager answers SDL's fullscreen request; without one the window kept its
    // size while SDL reported the screen's. So the window first covers the screen itself.
    int dw, dh, cover_width = 0, cover_height = 0;
    vorn_display_desktop_size(&dw, &dh);
    // The same choice display_set_mode makes below, so the covered size and the recorded size
    // agree.
    if (width && height)
        vorn_display_choose_mode(vorn_display_list_modes(), width, height, dw, dh, &cover_width, &cover_height);
    else
        cover_width = dw, cover_height = dh;
    SDL_SetWindowBordered(w->handle, SDL_FALSE);
    SDL_SetWindowPosition(w->handle, 0, 0);
    SDL_SetWindowSize(w->handle, cover_width, cover_height);
    // 0 x 0 ("Default Fullscreen") keeps the desktop mode but still covers the screen.
    int switched = width && height ? display_set_mode(w, width, height)
                                   : display_set_mode(w, 0, 0) &&
                                         SDL_SetWindowFullscreen(w->handle, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    if (!switched)
        vorn_log("Can't switch to %dx%d: %s\n", width, height, SDL_GetError());
    // Set even when SDL refused the switch, since the borderless window was already sized to cover
    // the screen.
    w->flags |= WINDOW_FULLSCREEN_NOW;
    window_set_busy(w, 0);
}

void vorn_window_switch_windowed(window *w, int width, int height)
{
    window_set_busy(w, 1);
    w->flags &= (uint8_t)~WINDOW_FULLSCREEN_NOW;
    if (w->flags & WINDOW_OPENGL) {
        // Fullscreen is left before the border and size are restored, so they apply to an ordinary
        // window.
        display_set_mode(w, 0, 0);
        if (!width || !height)
            vorn_display_desktop_size(&width, &height);
        SDL_SetWindowBordered(w->handle, SDL_TRUE);
        SDL_SetWindowSize(w->handle, width, height);
        SDL_SetWindowPosition(w->handle, 0, 0);
        SDL_ShowWindow(w->handle);
    }
    window_set_busy(w, 0);
}

uint32_t vorn_window_message_event(void)
{
    static Uint32 type = (Uint32)-1;
    // SDL returns (Uint32)-1 when no event type is left, which is also the unset value, so the
    // next call tries again.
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
    // Width in the high 16 bits, height in the low: 1024x768 travels as 0x04000300. The window
    // pointer travels too, so the window must outlive the event.
    e.user.data2 = (void *)(intptr_t)(((width & 0xFFFF) << 16) | (height & 0xFFFF));
    SDL_PushEvent(&e);
    return 1;
}
