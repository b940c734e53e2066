// tests/platform/window_test.cpp: the window, its OpenGL context, frames and display modes (under Xvfb).
#include "platform/vorn_events.h"
#include "platform/vorn_window.h"
#include "platform/vorn_window_record.h"
#include "tests/platform/window_fixture.h"
#include "tests/test_env.h"
#include <GL/gl.h>
#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

// Opens real SDL windows with vorn_gl_open, takes events and frames from them, and checks the
// results against SDL's own state, pixels read back from OpenGL and the log. Mode switches are
// only requested by the tests; they take effect while events are taken, so those tests wait
// through pump_until before they look at a size or flag. The tests that build a mode list or
// choose from one work on literal tables and open no window. With QV_TEST_X11 defined, sizes are
// also compared with what the X server reports, once with a window manager that the test starts
// and waits for before it opens its window.
static std::string log_text(void) { return test_log_text(); }

// Takes every event until the condition holds (a loaded machine can take seconds over a
// display-mode switch; only a hang ends the wait).
template <class F> static int pump_until(window *w, F condition)
{
    // Each try first empties the event queue and then asks the condition. The condition runs again
    // on every try, so one that begins a frame must also end it before the next try.
    return test_wait_until([&] {
        uint32_t code;
        int pressed;
        // Codes are thrown away here, so a test that looks for a particular event needs its own
        // loop, as the close request test has.
        while (vorn_event_next(w, &code, &pressed)) {
        }
        return condition() ? 1 : 0;
    });
}

TEST(vorn_window, opens_a_compatibility_context_that_draws_and_closes_cleanly)
{
    TEST_IN_OWN_PROCESS();  // what SDL and the window do the first time in a process
    SKIP_WITHOUT_DISPLAY();
    window *w = vorn_gl_open("Qorvane", 320, 240, 32, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr);
    int r = 0, g = 0, b = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
    EXPECT_EQ(r + g + b, 24);  // 32 bits asked: 24 of colour
    EXPECT_NE(vorn_gl_get_proc_address("glActiveTextureARB"), nullptr);

    // The condition stores the frame as it tests it, so the frame that ended the wait is the one
    // drawn into below. It stays open until vorn_gl_end_frame.
    frame_info *f = nullptr;
    ASSERT_TRUE(pump_until(w, [&] { return (f = vorn_gl_begin_frame(w)) != nullptr; }));
    // An OpenGL frame carries a size but no pixel memory and no pitch; drawing goes through the
    // context.
    EXPECT_EQ(f->pixels, nullptr);
    EXPECT_EQ(f->width, 320);
    EXPECT_EQ(f->height, 240);
    EXPECT_EQ(f->pitch, 0);
    // Fixed-function drawing works only in a compatibility context.
    glViewport(0, 0, f->width, f->height);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    // With both matrices at identity the vertices are clip coordinates: x from -1 to 0 covers the
    // left 160 of the 320 pixels in red, and the right half keeps the blue of the clear.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(0, -1);
    glVertex2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    unsigned char left[4] = {0}, right[4] = {0};
    // Both samples lie at half height and far from the seam at x = 160: 40 falls in the red half,
    // 280 in the blue. They are read before the frame ends, since a back buffer's content is
    // undefined once it has been swapped.
    glReadPixels(40, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    glReadPixels(280, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    // An OpenGL error flag stays set until it is read, so this one query covers the drawing and
    // both reads.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[2], 0);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[2], 255);
    EXPECT_EQ(vorn_gl_end_frame(w), 1);

    vorn_gl_close(w);
    // The log is read only after the close, because the last three lines looked for belong to the
    // shutdown.
    std::string log = log_text();
    for (const char *line : {"Options:\n", "  threaded: [off]\n", "Creating window\n", "Creating OpenGL context\n",
                             "Deleting OpenGL context\n", "Destroying window\n", "Window shutdown complete\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // find gives positions in the log, so the smaller one was written first: the context goes
    // before the window it belongs to.
    EXPECT_LT(log.find("Deleting OpenGL context"), log.find("Destroying window"));
}

TEST(vorn_window, hidden_window_draws_nothing_and_busy_window_waits)
{
    SKIP_WITHOUT_DISPLAY();
    window *w = vorn_gl_open("Qorvane", 200, 150, 24, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr);
    // One complete frame first proves that the window can draw. The null frames below then come
    // from the busy mark and the hiding, not from a window that is still starting.
    ASSERT_TRUE(pump_until(w, [&] {
        frame_info *f = vorn_gl_begin_frame(w);
        if (f)
            vorn_gl_end_frame(w);
        return f != nullptr;
    }));
    // The mark is set directly in the record. A null frame was never begun, so no
    // vorn_gl_end_frame follows it.
    w->busy = 1;
    EXPECT_EQ(vorn_gl_begin_frame(w), nullptr);
    w->busy = 0;
    // The window is hidden through SDL itself and the test takes no event before the next begin,
    // which must give null all the same.
    SDL_HideWindow(w->handle);
    EXPECT_EQ(vorn_gl_begin_frame(w), nullptr);
    vorn_gl_close(w);
}

TEST(vorn_window, close_request_is_one_event_and_the_window_stays)
{
    SKIP_WITHOUT_DISPLAY();
    window *w = vorn_gl_open("Qorvane", 200, 150, 24, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr);
    uint32_t code;
    int pressed;
    // Takes what opening the window queued, so that the count below starts from an empty queue.
    while (vorn_event_next(w, &code, &pressed)) {
    }
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    // The event carries the window's SDL id, as a real close request for this window would.
    e.window.windowID = SDL_GetWindowID(w->handle);
    SDL_PushEvent(&e);
    int closes = 0;
    // Only the pressed half is counted, so a release with the same code would not make it two.
    while (vorn_event_next(w, &code, &pressed))
        if (code == VORN_EVENT_CLOSE && pressed)
            closes++;
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(vorn_window_is_open(w));
    EXPECT_NE(vorn_gl_begin_frame(w), nullptr);
    vorn_gl_end_frame(w);
    vorn_gl_close(w);
}

TEST(vorn_display, list_has_the_desktop_first_without_duplicates_or_odd_depths)
{
    TEST_IN_OWN_PROCESS();  // what SDL and the window do the first time in a process
    SKIP_WITHOUT_DISPLAY();
    // The list belongs to the display code and is not freed here, unlike the ones
    // vorn_display_build_list returns.
    const display_mode *modes = vorn_display_list_modes();
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(vorn_display_list_modes(), modes);  // cached
    int dw, dh;
    vorn_display_desktop_size(&dw, &dh);
    ASSERT_GT(modes[0].width, 0);
    EXPECT_EQ(modes[0].width, dw);
    EXPECT_EQ(modes[0].height, dh);
    int n = 0;
    // The list ends at the entry whose three values are all zero; an entry with just one of them
    // zero would still be walked and checked.
    for (; modes[n].width || modes[n].height || modes[n].bits; n++) {
        int b = modes[n].bits;
        EXPECT_TRUE(b == 8 || b == 15 || b == 16 || b == 24 || b == 32) << b;
        // Each entry is compared with those before it, so every pair is checked once. Refresh
        // rates aren't part of a display_mode and can't tell two entries apart.
        for (int k = 0; k < n; k++)
            EXPECT_FALSE(modes[k].width == modes[n].width && modes[k].height == modes[n].height &&
                         modes[k].bits == b);
    }
    EXPECT_GE(n, 1);
    EXPECT_NE(log_text().find("Registry mode is "), std::string::npos);
}

TEST(vorn_display, built_list_keeps_the_desktop_first_and_drops_duplicates_and_odd_depths)
{
    // The desktop mode is missing from the enumeration: the list still has room for it.
    display_mode_found desktop = {{1920, 1080, 32}, 60};
    display_mode_found found[] = {
        {{800, 600, 32}, 60}, {{800, 600, 32}, 75}, {{640, 480, 4}, 60},  {{1024, 768, 16}, 60},
        {{1024, 768, 32}, 60}, {{1920, 1080, 32}, 50}, {{320, 200, 8}, 70},
    };
    // With a count of 1 only 800x600x32 is looked at: the list is the desktop, that mode and the
    // zero entry.
    display_mode *list = vorn_display_build_list(&desktop, found, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].width, 1920);
    EXPECT_EQ(list[1].width, 800);
    EXPECT_EQ(list[2].width, 0);
    EXPECT_EQ(list[2].bits, 0);
    free(list);
    // Of the seven found, 800x600 at 75 Hz repeats a mode that differs only in rate, 640x480 has 4
    // bits, and 1920x1080 at 50 Hz repeats the desktop. Four are left, in the order found, behind
    // the desktop.
    list = vorn_display_build_list(&desktop, found, 7);
    ASSERT_NE(list, nullptr);
    const display_mode want[] = {{1920, 1080, 32}, {800, 600, 32}, {1024, 768, 16}, {1024, 768, 32}, {320, 200, 8},
                                 {0, 0, 0}};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(list[i].width, want[i].width) << i;
        EXPECT_EQ(list[i].height, want[i].height) << i;
        EXPECT_EQ(list[i].bits, want[i].bits) << i;
    }
    free(list);
    display_mode_found odd = {{1280, 1024, 4}, 60};
    // A desktop with an odd depth is dropped like any other mode. With nothing found either, the
    // result is a list holding just the zero entry, not null, and it is still the caller's to
    // free.
    list = vorn_display_build_list(&odd, found, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].width, 0);
    free(list);
    std::string log = log_text();
    EXPECT_NE(log.find("Registry mode is 1920x1080x32@60hz\n"), std::string::npos);
    EXPECT_NE(log.find("Registry mode is 1280x1024x4@60hz (ignored)\n"), std::string::npos);
    EXPECT_NE(log.find("Found mode 640x480x4@60hz (ignored)\n"), std::string::npos);
    EXPECT_NE(log.find("Found mode 1024x768x16@60hz\n"), std::string::npos);
    // A mode of odd depth is logged as ignored, but a duplicate leaves no line at all.
    EXPECT_EQ(log.find("Found mode 800x600x32@75hz"), std::string::npos);
}

TEST(vorn_display, choice_takes_the_smallest_mode_that_fits_else_the_desktop)
{
    // The list is deliberately unsorted, and its 16-bit entry shows that depth doesn't keep a mode
    // from being chosen: 1100x900 takes 1280x960x16 over the larger 1280x1024x32.
    const display_mode modes[] = {{1024, 768, 32}, {800, 600, 32}, {1280, 1024, 32}, {1280, 960, 16},
                                  {960, 1240, 32}, {0, 0, 0}};
    struct {
        int w, h, want_w, want_h;
    } cases[] = {
        {800, 600, 800, 600},     {900, 700, 1024, 768},   {640, 480, 800, 600},
        {1100, 900, 1280, 960},   {1281, 100, 1600, 1200}, {1000, 1100, 1600, 1200},
        {900, 1200, 960, 1240},   {2000, 2000, 1600, 1200},
    };
    for (auto &c : cases) {
        int cw = 0, ch = 0;
        // A mode fits only if both sides are large enough. For 1000x1100, 1280x1024 is too low and
        // 960x1240 too narrow, so the desktop's 1600x1200 is given although each side alone could
        // be met.
        vorn_display_choose_mode(modes, c.w, c.h, 1600, 1200, &cw, &ch);
        EXPECT_EQ(cw, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(ch, c.want_h) << c.w << "x" << c.h;
    }
    // A tie goes to the first in list order.
    const display_mode tie[] = {{1000, 800, 32}, {900, 900, 32}, {0, 0, 0}};
    int cw, ch;
    // The two tie on width plus height, 1000 + 800 and 900 + 900 both being 1800. By area they
    // would differ, 800000 against 810000.
    vorn_display_choose_mode(tie, 800, 600, 1600, 1200, &cw, &ch);
    EXPECT_EQ(cw, 1000);
    // Without a list the desktop size passed in comes back.
    vorn_display_choose_mode(nullptr, 800, 600, 640, 480, &cw, &ch);
    EXPECT_EQ(cw, 640);
    EXPECT_EQ(ch, 480);
}

TEST(vorn_display, switches_to_fullscreen_and_back_to_a_window)
{
    SKIP_WITHOUT_DISPLAY();
    int dw, dh;
    vorn_display_desktop_size(&dw, &dh);
    window *w = vorn_gl_open("Qorvane", 320, 240, 32, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr);
    // The 1 says that the request was taken, not that the mode has changed.
    EXPECT_EQ(vorn_display_request_mode(w, dw, dh, VORN_WINDOW_FULLSCREEN), 1);
    EXPECT_FALSE(w->flags & WINDOW_FULLSCREEN_NOW);  // the switch waits for the events
    ASSERT_TRUE(pump_until(w, [&] { return (w->flags & WINDOW_FULLSCREEN_NOW) != 0; }));
    EXPECT_EQ(w->fullscreen_width, dw);
    EXPECT_EQ(w->fullscreen_height, dh);
    EXPECT_TRUE(SDL_GetWindowFlags(w->handle) & SDL_WINDOW_FULLSCREEN);
    // The fullscreen flag alone doesn't prove that frames have the new size, so this waits for a
    // frame that does. Each begun frame is ended, also when its size is still the old one.
    EXPECT_TRUE(pump_until(w, [&] {
        frame_info *f = vorn_gl_begin_frame(w);
        int ok = f && f->width == dw && f->height == dh;
        if (f)
            vorn_gl_end_frame(w);
        return ok;
    }));

    vorn_display_request_mode(w, 400, 300, 0);
    // The wait is on SDL's flag; the record's own flag must then already agree, without further
    // events.
    ASSERT_TRUE(pump_until(w, [&] { return !(SDL_GetWindowFlags(w->handle) & SDL_WINDOW_FULLSCREEN); }));
    EXPECT_FALSE(w->flags & WINDOW_FULLSCREEN_NOW);
    EXPECT_TRUE(pump_until(w, [&] {
        frame_info *f = vorn_gl_begin_frame(w);
        int ok = f && f->width == 400 && f->height == 300;
        if (f)
            vorn_gl_end_frame(w);
        return ok;
    }));
    // 0 x 0 windowed: the desktop's size.
    vorn_display_request_mode(w, 0, 0, 0);
    EXPECT_TRUE(pump_until(w, [&] {
        int ww, wh;
        SDL_GetWindowSize(w->handle, &ww, &wh);
        return ww == dw && wh == dh;
    }));
    // 0 x 0 fullscreen ("Default Fullscreen"): the whole screen in the desktop's mode.
    vorn_display_request_mode(w, 400, 300, 0);
    // The window is brought back to 400x300 first. It had the desktop's size from the step before,
    // and the frame check after the next switch could otherwise pass on that old size.
    ASSERT_TRUE(pump_until(w, [&] {
        int ww, wh;
        SDL_GetWindowSize(w->handle, &ww, &wh);
        return ww == 400 && wh == 300;
    }));
    vorn_display_request_mode(w, 0, 0, VORN_WINDOW_FULLSCREEN);
    ASSERT_TRUE(pump_until(w, [&] { return (SDL_GetWindowFlags(w->handle) & SDL_WINDOW_FULLSCREEN) != 0; }));
    EXPECT_TRUE(w->flags & WINDOW_FULLSCREEN_NOW);
    EXPECT_EQ(w->fullscreen_width, dw);
    EXPECT_EQ(w->fullscreen_height, dh);
    EXPECT_TRUE(pump_until(w, [&] {
        frame_info *f = vorn_gl_begin_frame(w);
        int ok = f && f->width == dw && f->height == dh;
        if (f)
            vorn_gl_end_frame(w);
        return ok;
    }));
    vorn_gl_close(w);
    EXPECT_NE(log_text().find("WM_SIZE message "), std::string::npos);
}

TEST(vorn_window, message_box_without_a_display_does_not_wait)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    // The title and the formatted text are joined by a colon, and the same line must reach both
    // stderr and the log.
    vorn_window_message_box("Problem starting Qorvane", "Can't find game data\n%s", "");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Problem starting Qorvane: Can't find game data"), std::string::npos);
    EXPECT_NE(log_text().find("Problem starting Qorvane: Can't find game data"), std::string::npos);
}

TEST(vorn_display, a_window_opened_fullscreen_takes_the_mode_that_fits)
{
    SKIP_WITHOUT_DISPLAY();
    int dw, dh;
    vorn_display_desktop_size(&dw, &dh);
    // The depth argument also carries the fullscreen flag. Half the desktop's size is asked for,
    // so a full-size result shows that a mode was chosen rather than the request copied.
    window *w = vorn_gl_open("Qorvane", dw / 2, dh / 2, 32 | VORN_WINDOW_FULLSCREEN, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr);
    // No events are taken in between: a window opened fullscreen is already so when vorn_gl_open
    // returns, while a later request has to wait for them.
    EXPECT_TRUE(w->flags & WINDOW_FULLSCREEN_NOW);
    EXPECT_TRUE(SDL_GetWindowFlags(w->handle) & SDL_WINDOW_FULLSCREEN);
    // Xvfb has the one mode of its screen: the smallest that fits is the desktop's.
    EXPECT_EQ(w->fullscreen_width, dw);
    EXPECT_EQ(w->fullscreen_height, dh);
    vorn_gl_close(w);
}

#ifdef QV_TEST_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to the spawned window manager, which finds the test's display through DISPLAY in it.
extern char **environ;

// The window's size as the X server has it, whatever SDL believes.
static void x_window_size(window *w, int *width, int *height)
{
    // SDL compares this version with its own before it fills the record, so it has to be set
    // first. On failure both sizes stay -1, which matches no frame.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    *width = *height = -1;
    if (!SDL_GetWindowWMInfo(w->handle, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    Window root;
    int x, y;
    unsigned int ww, wh, border, depth;
    // Waits until the server has handled every request sent on SDL's connection, so that the
    // geometry is not older than SDL's last resize. False leaves queued events in place for SDL.
    XSync(info.info.x11.display, False);
    if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &ww, &wh, &border, &depth)) {
        *width = (int)ww;
        *height = (int)wh;
    }
}

// A window manager of the test's own display, while the test runs.
struct window_manager {
    // Zero means that there is no process to stop; the destructor relies on it.
    pid_t pid = 0;
    int start(const char *program)  // 0: the program is not there
    {
        const char *args[] = {program, nullptr};
        // posix_spawnp returns an error number and leaves pid unspecified when it fails. Setting
        // it back to 0 keeps the destructor from signalling an unrelated process.
        if (posix_spawnp(&pid, program, nullptr, nullptr, const_cast<char **>(args), environ) != 0) {
            pid = 0;
            return 0;
        }
        return 1;
    }
    // Running once it has mapped a window of ours. It names itself on the root window before
    // it has finished starting, and openbox left a map request that came meanwhile until its
    // next event: the game's first window then waited for good. So each try sends it one.
    int ready(void)
    {
        // A connection of its own, apart from SDL's, since no game window is open yet.
        Display *d = XOpenDisplay(nullptr);
        if (!d)
            return 0;
        Window root = DefaultRootWindow(d);
        Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        Atom poke = XInternAtom(d, "QV_TEST_POKE", False);
        int named = test_wait_until([&] {
            Atom type;
            int format;
            unsigned long n, left;
            unsigned char *data = nullptr;
            int there = 0;
            // A missing property also returns Success, so the item count decides. Data that was
            // returned must be freed on every try.
            if (XGetWindowProperty(d, root, check, 0, 1, False, XA_WINDOW, &type, &format, &n, &left, &data) ==
                    Success && data) {
                there = n > 0;
                XFree(data);
            }
            return there;
        });
        // A plain child of the root window: once a manager controls the root, mapping it becomes a
        // request that the manager has to carry out.
        Window probe = XCreateSimpleWindow(d, root, 0, 0, 8, 8, 0, 0, 0);
        XMapWindow(d, probe);
        long tries = 0;
        // If the manager never named itself, the second wait is skipped and the result is 0.
        int mapped = named && test_wait_until([&] {
            tries++;
            // Each change of the root's property is an event for a manager that listens there.
            // Xlib reads 32-bit items from an array of long, which is why tries is a long.
            XChangeProperty(d, root, poke, XA_CARDINAL, 32, PropModeReplace, (unsigned char *)&tries, 1);
            XWindowAttributes a;
            return XGetWindowAttributes(d, probe, &a) && a.map_state == IsViewable;
        });
        XDestroyWindow(d, probe);
        XDeleteProperty(d, root, poke);
        XCloseDisplay(d);
        return mapped;
    }
    ~window_manager()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status;
            // Waiting after the signal reaps the process, so the manager is gone before the next
            // test uses the display.
            waitpid(pid, &status, 0);
        }
    }
};

// From "Default Fullscreen" to a window and back, twice: after every switch the frame the
// game is given to draw is the window the X server shows, and the one asked for.
static void switch_both_ways(void)
{
    int dw, dh;
    vorn_display_desktop_size(&dw, &dh);
    window *w = vorn_gl_open("Qorvane", 0, 0, 32 | VORN_WINDOW_FULLSCREEN, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr);
    // The two window sizes differ, so the second switch to a window can't pass on the size left by
    // the first.
    struct { int width, height, flags, want_width, want_height; } steps[] = {
        {640, 480, 0, 640, 480},
        {0, 0, VORN_WINDOW_FULLSCREEN, dw, dh},
        {800, 600, 0, 800, 600},
        {0, 0, VORN_WINDOW_FULLSCREEN, dw, dh},
    };
    for (auto &s : steps) {
        vorn_display_request_mode(w, s.width, s.height, s.flags);
        // Kept outside the condition so that a failure can print the last sizes seen.
        int fw = 0, fh = 0, xw = 0, xh = 0;
        int settled = pump_until(w, [&] {
            frame_info *f = vorn_gl_begin_frame(w);
            if (!f)
                return 0;
            fw = f->width;
            fh = f->height;
            vorn_gl_end_frame(w);
            x_window_size(w, &xw, &xh);
            // Three sizes must agree at once. For the first step the frame is 640x480 as asked and
            // the server's window is 640x480 too; a resize that reached only one side keeps the
            // wait going.
            return (int)(fw == s.want_width && fh == s.want_height && xw == fw && xh == fh);
        });
        EXPECT_TRUE(settled) << "to " << s.want_width << "x" << s.want_height << ": frame " << fw << "x" << fh
                             << ", window " << xw << "x" << xh;
    }
    vorn_gl_close(w);
}

TEST(vorn_display, default_fullscreen_and_windows_fit_the_picture_without_a_window_manager)
{
    SKIP_WITHOUT_DISPLAY();
    switch_both_ways();
}

TEST(vorn_display, default_fullscreen_and_windows_fit_the_picture_under_a_window_manager)
{
    SKIP_WITHOUT_DISPLAY();
    test_hang_guard guard;  // SDL waits for the window manager to map a window, without a bound
    // Declared after the guard and so destroyed before it: the guard also covers the wait for the
    // manager to exit.
    window_manager wm;
    if (!wm.start("openbox"))
        GTEST_SKIP() << "needs the openbox window manager";
    ASSERT_TRUE(wm.ready()) << "openbox maps no window";
    switch_both_ways();
}
#endif
