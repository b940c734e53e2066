// frontend/startup.cpp: the program's life: start-up in its fixed order, the frame loop,
// and the shutdown that releases everything in the opposite order of need.
#include "race/series.h"
#include "net/net_client.h"
#include "frontend/frontend_connect.h"
#include "ai/ai_connect.h"
#include "track/racing_lines.h"
#include "race/demo.h"
#include "frontend/startup.h"
#include "frontend/particle_fog.h"
#include "frontend/particle_layer.h"
#include "frontend/cmdline.h"
#include "frontend/config_file.h"
#include "frontend/controls.h"
#include "frontend/frame_loop.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/menu.h"
#include "frontend/menus_race.h"
#include "frontend/net_answers.h"
#include "frontend/race_lists.h"
#include "frontend/riding_aids.h"
#include "frontend/settings.h"
#include "bike/bike_build.h"
#include "bike/engine_sound.h"
#include "bike/physics_world.h"
#include "core/console.h"
#include "core/search_path.h"
#include "core/startup_check.h"
#include "core/stream.h"
#include "gfx/font.h"
#include "gfx/gl_ext.h"
#include "gfx/menu_items.h"
#include "gfx/shader.h"
#include "gfx/texture.h"
#include "platform/vorn_audio.h"
#include "platform/vorn_clock.h"
#include "platform/vorn_input.h"
#include "platform/vorn_key_names.h"
#include "platform/vorn_log.h"
#include "platform/vorn_os.h"
#include "platform/vorn_window.h"
#include "race/race.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/race_reset.h"
#include "track/object_grid.h"
#include "track/track.h"
#include "track/track_list.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static const int DRAWABLE_ATTEMPTS = 161;
static const char *const NAV_KEY_NAMES[MENU_NAV_COUNT] = {
    "up", "down", "left", "right", "enter", "keypad enter", "esc", "pause", "cursor-left",
    "cursor-right", "page up", "page down",
};

static void settings_prepare(void)
{
    for (auto &entry : server_name_history)
        entry[0] = '\0';
    console_clear();
    video_modes_build();
    config_apply_stability(100);
    settings_build_skins();
    config_read();
    current_track = nullptr;
    current_track_name = nullptr;
    for (engine_sound &es : engine_sounds)
        es.sound = nullptr;
    detail_from_settings();
}

static void track_preselect(void)
{
    const char *wanted = current_track ? current_track : "rabbithill";
    for (int i = 0; i < track_choice.count; i++)
        if (strcmp(track_ids[i], wanted) == 0) {
            track_choice.current = i;
            return;
        }
}

static void window_fallback_say(int width, int height, const char *why, int dw, int dh)
{
    fprintf(stderr, "The %dx%d window %s: using the desktop mode %dx%d\n", width, height, why, dw, dh);
    console_printf("The %dx%d window %s: using the desktop mode %dx%d\n", width, height, why, dw, dh);
}

// The program as it was started, for a command line the user can type again: a build tree's
// "build/bin/qorvane" is on no PATH. Quoted when the shell would split or expand it.
static std::string program_as_started(const char *argv0)
{
    std::string name = argv0 && *argv0 ? argv0 : "qorvane";
    if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./+,:@") ==
        std::string::npos)
        return name;
    std::string quoted = "'";
    for (char c : name)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Without a display the game would run where nobody sees it: it says so and what to do.
static void no_display_say(const char *argv0)
{
    const char *x11 = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
    if ((x11 && *x11) || (wayland && *wayland))
        fprintf(stderr, "no display: the desktop named by DISPLAY ('%.200s') or WAYLAND_DISPLAY ('%.200s') "
                        "does not answer. ",
                x11 ? x11 : "", wayland ? wayland : "");
    else
        fprintf(stderr, "no display: DISPLAY and WAYLAND_DISPLAY are not set, so the window has nowhere to open. ");
    fprintf(stderr, "Start the game from a desktop session, set DISPLAY to a running X server, or run it "
                    "on a virtual one (xvfb-run %s).\n", program_as_started(argv0).c_str());
    vorn_log("No display: the game ends\n");
}

// 1 when the window is open; 0 means exit code 1.
static int window_open(const char *argv0)
{
    if (!vorn_video_start() && vorn_video_no_display()) {
        no_display_say(argv0);
        return 0;
    }
    int entry = cfg_video_mode.current, flags = run.window_depth;
    int dw, dh;
    vorn_display_desktop_size(&dw, &dh);
    // A size the display cannot show would fail every start, as the file keeps it, and a
    // later switch to "Windowed" would ask for it again: the desktop's size replaces it
    // whatever the mode, and the configuration saves that at the end.
    if (cfg_xres < 1 || cfg_yres < 1 || cfg_xres > dw || cfg_yres > dh) {
        window_fallback_say(cfg_xres, cfg_yres, "is too large for the display", dw, dh);
        cfg_xres = dw;
        cfg_yres = dh;
    }
    int width = cfg_xres, height = cfg_yres;
    // "--width" and "--height" open a window of that size whatever the mode set, for this run:
    // the configuration keeps the mode and size chosen in Graphics/Sound Setup.
    int by_option = run.window_width > 0 || run.window_height > 0;
    if (by_option) {
        entry = 1;
        width = run.window_width > 0 ? run.window_width : cfg_xres;
        height = run.window_height > 0 ? run.window_height : cfg_yres;
        if (width > dw || height > dh) {
            window_fallback_say(width, height, "is too large for the display", dw, dh);
            width = dw;
            height = dh;
        }
    }
    if (entry != 1) {
        width = video_mode_sizes ? video_mode_sizes[entry][0] : 0;
        height = video_mode_sizes ? video_mode_sizes[entry][1] : 0;
        flags |= VORN_WINDOW_FULLSCREEN;
    }
    video_mode_opened = by_option ? VIDEO_MODE_BY_OPTION : entry;
    game_window = vorn_gl_open("Qorvane", width, height, flags, 0, 16, 0, 0);
    if (!game_window && (entry != 1 || width != dw || height != dh)) {
        window_fallback_say(width, height, "can't be opened", dw, dh);
        if (!by_option) {
            video_mode_opened = 1;
            cfg_xres = dw;
            cfg_yres = dh;
        }
        game_window = vorn_gl_open("Qorvane", dw, dh, run.window_depth, 0, 16, 0, 0);
    }
    if (!game_window)
        fprintf(stderr, "Can't open the window\n");
    return game_window != nullptr;
}

static void audio_open(void)
{
    if (run.record_audio_path) {
        audio_capture_file = stream_open(run.record_audio_path, "wb");  // says why when it can't
        game_audio = vorn_audio_open_readback(game_window, CAPTURE_RATE, samples_per_tick);
    } else if (!run.no_sound) {
        game_audio = vorn_audio_open(game_window);
    }
}

static int wait_drawable(void)
{
    for (int i = 0; i < DRAWABLE_ATTEMPTS; i++) {
        if (vorn_gl_begin_frame(game_window))
            return 1;
        vorn_clock_sleep(0, 62500);
    }
    return 0;
}

static void graphics_prepare(void)
{
    gl_extensions_init();
    particle_layer_forget();
    particle_fog_forget();
    vorn_log("GL_VENDOR: %s\n", gl_vendor);
    vorn_log("GL_RENDERER: %s\n", gl_renderer);
    vorn_log("GL_VERSION: %s\n", gl_version);
    vorn_log("GL_EXTENSIONS: %s\n", gl_extensions);
    fbo_available = gl_has_framebuffer_object;
    shaders_available = gl_has_fragment_shader;
    if (cfg_ground_mipmaps.current == 0)
        gl_has_generate_mipmap = 0;
    if (cfg_use_fbo.current == 0)
        gl_has_framebuffer_object = 0;
    if (cfg_use_shader.current == 0)
        gl_has_fragment_shader = gl_has_vertex_shader = 0;
    else if (gl_has_fragment_shader)
        shader_programs_build();
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.196078f, 0.6f, 0.8f, 0.0f);
    glEnable(GL_CULL_FACE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (low_quality)
        glShadeModel(GL_FLAT);
    font_load_all();
    tach_texture = texture_get("!@tach.png");
    shifter_texture = texture_get("!@shifter.png");
    pitboard_texture = texture_get("!@pitboard.png");
    title_texture = texture_get("!@title.ppm");
}

static void inputs_bind(frame_loop_state *s)
{
    s->cursor_axes[0] = vorn_axis_open(game_window, "cursor-x");
    s->cursor_axes[1] = vorn_axis_open(game_window, "cursor-y");
    controls_resolve(game_window, s->rows);
    for (int i = 0; i < MENU_NAV_COUNT; i++) {
        uint32_t code = 0;
        menu_nav_keys[i] = vorn_key_from_name(game_window, &code, NAV_KEY_NAMES[i]) ? (int)code : -1;
    }
}

// The track of the demo named on the command line; null after a console line that says why
// it can't be played.
static const char *demo_argument_track(const char *demo)
{
    const char *track = demo_header_track(demo);  // says why when it can't
    if (!track)
        return nullptr;
    if (!track_name_of(track)) {
        console_printf("Demo \"%.800s\" was recorded on the track '%.100s', which is not installed\n", demo,
                       track);
        return nullptr;
    }
    return track;
}

// The race shown behind the main menu: one robot, or the demo named on the command line.
static void first_race(const char *demo)
{
    if (demo) {
        console_also_to_stderr(1);  // the user named it in a terminal: say there why it is not shown
        const char *track = demo_argument_track(demo);
        console_also_to_stderr(0);
        if (track)
            current_track = track;
        else
            demo = nullptr;  // the start goes on as without one
    }
    for (int i = 0; i < MAX_RIDERS; i++) {
        bike_slots[i] = nullptr;
        slot_control[i] = CONTROL_EXTERNAL;
        slot_lineup[i] = SLOT_EMPTY;
    }
    standings_count = 0;
    if (!demo)
        slot_lineup[0] = SLOT_ROBOT;
    if (current_track) {
        current_track = nullptr;  // so that the reset loads the track
        if (!demo && track_choice_id())
            race_chosen_track = track_choice_id();
        demo_choose(demo);
        race_reset(slot_lineup, demo != nullptr, 0, 0, 1000, cfg_skill.current);
        if (demo)
            playback_view_player();
    }
    demo_choose(nullptr);
}

void game_stop(void)
{
    frame_loop_state *s = &game_loop;
    net_disconnect();
    series_record_result();
    race_up.lines_write();
    lines_clear();
    vorn_log("Deallocating bikes\n");
    for (int i = 0; i < MAX_RIDERS; i++) {
        engine_sound_free(&engine_sounds[i]);
        if (bike_slots[i])
            bike_destroy(bike_slots[i]);
        bike_slots[i] = nullptr;
    }
    standings_count = 0;
    vorn_log("Finished deallocating bikes\n");
    demo_play_close();
    demo_record_stop();
    track_unload();
    current_track = nullptr;  // no track is loaded now: a later race loads its own again
    physics_world_close();  // the contact group with it
    for (growable_array &scratch : object_grid_scratch)
        growable_array_free(&scratch);
    for (axis_handle *&axis : s->cursor_axes) {
        if (axis)
            vorn_axis_close(axis);
        axis = nullptr;
    }
    controls_release();
    if (game_audio)
        vorn_audio_close(game_audio);
    game_audio = nullptr;
    if (audio_capture_file)
        stream_close(audio_capture_file);
    audio_capture_file = nullptr;
    if (game_window)
        vorn_gl_close(game_window);
    game_window = nullptr;
    console_warn_on_stderr(1);  // no console is shown any more
    config_write();
    console_warn_on_stderr(0);
    net_shutdown();
}

int game_start(int argc, char **argv)
{
    frame_loop_state *s = &game_loop;
    // The floors below learn what they ask of the ones above before anything runs.
    ai_connect();
    frontend_connect();
    controls_copy_table(s->rows);
    if (cmdline_show_info(argc, argv))
        return 0;
    // A wrong option is said before the user folder, the log or the display is touched.
    int code = cmdline_check(argc, argv);
    if (code >= 0)
        return code;
    console_warn_on_stderr(1);  // until the first race shows the console
    // Standard output carries raw video frames; on this platform it is binary already.
    if (!startup_data_check()) {
        vorn_window_message_box("Problem starting Qorvane", "Can't find game data\n");
        return 0;
    }
    samples_per_tick = (int)(CAPTURE_RATE * tick_seconds);
    run_options_default(&run);
    settings_prepare();
    user_folder_check();  // the saves at quit would fail unseen
    const char *demo = nullptr;
    code = cmdline_parse(argc, argv, &demo);
    if (run.open_home) {
        console_also_to_stderr(1);  // the user asked in a terminal, where no console is drawn
        int opened = user_folder_open();
        console_also_to_stderr(0);
        return opened ? 0 : 1;
    }
    if (code >= 0)
        return code;
    if (net_host) {
        current_track = nullptr;
        // The page shows the server joined, so that Disconnect and Connect go back to it.
        menu_text_set(&cfg_server_name, net_host);
    }
    net_answers_install();
    if (tracks_discover() == 0) {
        fprintf(stderr, "No tracks found\n");
        return 1;
    }
    demos_discover();
    playback_rows_fill();
    series_load_all();
    track_preselect();
    if (!window_open(argc > 0 ? argv[0] : nullptr))
        return 1;
    audio_open();
    if (!wait_drawable()) {
        game_stop();
        return 0;
    }
    graphics_prepare();
    if (!vorn_gl_end_frame(game_window)) {
        game_stop();
        return 0;
    }
    inputs_bind(s);
    for (growable_array &scratch : object_grid_scratch)
        if (scratch.elem_size == 0)
            growable_array_create(&scratch, sizeof(int));
    physics_world_open();
    first_race(demo);
    console_warn_on_stderr(0);
    screen_width = cfg_xres;
    screen_height = cfg_yres;
    menu_screen = net_host ? MENU_NONE : MENU_MAIN;
    menu_item = 0;
    frame_loop_start(s);
    return -1;
}

int game_main(int argc, char **argv)
{
    vorn_os_catch_quit_signals();
    // Until the frame loop runs nothing has changed that a Quit would save, while reading the
    // user's files and loading the first track may take long: a signal ends the start at once.
    vorn_os_quit_signals_at_once(1);
    int code = game_start(argc, argv);
    vorn_os_quit_signals_at_once(0);
    if (code >= 0)
        return code;
    vorn_log("Start-up complete\n");  // from here a signal ends the game as its Quit does
    frame_loop_run(&game_loop);
    game_stop();
    return 0;
}
