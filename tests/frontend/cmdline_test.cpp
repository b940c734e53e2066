// tests/frontend/cmdline_test.cpp: the option table in both value forms, "--", the errors
// and their exit codes, and start-up without game data or without tracks.
#include "frontend/cmdline.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/frame_loop.h"
#include "frontend/menus_race.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "bike/roost_emit.h"
#include "core/console.h"
#include "core/search_path.h"
#include "core/startup_check.h"
#include "frontend/race_lists.h"
#include "gfx/texture.h"
#include "platform/vorn_window.h"
#include "race/race.h"
#include "track/roost.h"
#include "terrain/terrain.h"
#include "track/track.h"
#include "track/track.h"
#include "tests/display_fixture.h"
#include "tests/no_display_env.h"
#include "tests/test_env.h"
#include "qv_build.h"
#include <SDL.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Parses a command line, capturing the error stream; returns cmdline_parse's result.
static int parse(std::vector<const char *> args, std::string *errors = nullptr, const char **demo = nullptr)
{
    // The parser expects the program's name first, as main gets it.
    args.insert(args.begin(), "qorvane");
    std::vector<char *> argv;
    // The strings are mostly literals, which must not be written to. An option that overwrites its
    // argument, as --password does, needs a writable array from the caller.
    for (const char *a : args)
        argv.push_back(const_cast<char *>(a));
    // The closing null goes into argv alone, so args.size() below is still the right count.
    argv.push_back(nullptr);
    // This resets just the options kept in run. Globals such as current_track, net_host and
    // rotate_lineup carry over from one parse to the next, so tests clear them where it matters.
    run_options_default(&run);
    const char *file = nullptr;
    testing::internal::CaptureStderr();
    // The result is -1 to go on with the start, otherwise the exit code: 0 when the run is done, 1
    // after an error.
    int r = cmdline_parse((int)args.size(), argv.data(), &file);
    // Taking the text also ends the capture, so it is done even when the caller wants no errors; a
    // capture left open would make the next one fail.
    std::string err = testing::internal::GetCapturedStderr();
    if (errors)
        *errors = err;
    if (demo)
        *demo = file;
    return r;
}

TEST(cmdline, matcher_takes_flags_exactly_and_values_in_both_forms)
{
    char a0[] = "--width=800", a1[] = "--width", a2[] = "640", a3[] = "--fugly=1", a4[] = "--", a5[] = "--height";
    char *argv[] = {a0, a1, a2, a3, a4, a5};
    // The cursor holds the count of arguments left, the next one, and whether "--" has been met. A
    // match moves it past the option and its value: six are left at first, five after
    // "--width=800" and three after "--width 640".
    cmdline_cursor c = {6, argv, 0};
    const char *v = nullptr;
    EXPECT_EQ(cmdline_match(&c, "--width", nullptr), 0);  // a flag never matches a value form
    ASSERT_EQ(cmdline_match(&c, "--width", &v), 1);
    EXPECT_STREQ(v, "800");
    ASSERT_EQ(cmdline_match(&c, "--width", &v), 1);
    EXPECT_STREQ(v, "640");
    EXPECT_EQ(c.remaining, 3);
    EXPECT_EQ(cmdline_match(&c, "--fugly", nullptr), 0);
    EXPECT_EQ(c.remaining, 3);
    // Nothing matched "--fugly=1", so the cursor still stands on it and has to be moved by hand.
    c.next++, c.remaining--;  // past "--fugly=1"
    EXPECT_EQ(cmdline_match(&c, "--fugly", nullptr), 0);  // a flag leaves "--" alone
    EXPECT_EQ(c.remaining, 2);
    EXPECT_EQ(cmdline_match(&c, "--height", &v), 0);  // a value option consumes it
    EXPECT_EQ(c.ended, 1);
    EXPECT_EQ(c.remaining, 1);
    // "--height" is now the argument at the cursor, yet it does not match: after "--" it is a file
    // name.
    EXPECT_EQ(cmdline_match(&c, "--height", &v), 0);  // nothing matches once ended
}

TEST(cmdline, a_value_option_as_the_last_argument_reads_no_value)
{
    char a0[] = "--track";
    char *argv[] = {a0};
    cmdline_cursor c = {1, argv, 0};
    // A value set beforehand shows that the match really writes null instead of leaving the
    // pointer as it was.
    const char *v = "unchanged";
    ASSERT_EQ(cmdline_match(&c, "--track", &v), 1);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(c.remaining, 0);
    current_track = nullptr;
    // A track option without a name is passed over and the start goes on, while a number option
    // without its number, below, is an error.
    EXPECT_EQ(parse({"--track"}), -1);
    EXPECT_EQ(current_track, nullptr);
    std::string err;
    EXPECT_EQ(parse({"--texture-detail"}, &err), 1);
    EXPECT_EQ(err, "Bad arg for --texture-detail\n");
}

TEST(cmdline, options_set_their_globals_clamped)
{
    // The cases run in order and one leans on it: "--rotate-lineup x" must leave the 7 set by the
    // case before. Out of range numbers are clamped here, not refused: a lag of 2500 ms becomes 1
    // second, a loss of 150 becomes 100. "--connect" drops a leading "qorvane:" and keeps host and
    // port.
    struct {
        std::vector<const char *> args;
        std::function<bool()> holds;
    } cases[] = {
        {{"--texture-detail", "9"}, [] { return model_texture_skip == 4 && ground_texture_skip == 4; }},
        {{"--ground-texture-detail=-3"}, [] { return ground_texture_skip == 0; }},
        {{"--roostfrequency", "5000"}, [] { return roost_frequency == 1000; }},
        {{"--erode", "2.5"}, [] { return roost_erosion == 1.0f; }},
        {{"--detail", "-7.5"}, [] { return terrain_detail == -7.5f; }},
        {{"--lod-scale", "0"}, [] { return lod_scale == 0.000001f; }},
        {{"--lod-bias=-4"}, [] { return lod_bias == -4.0f; }},
        {{"--lock-fps", "30"}, [] { return run.lock_fps == 30.0f; }},
        {{"--fake-lag", "2500"}, [] { return net_fake_lag == 1.0; }},
        {{"--fake-lag", "-5"}, [] { return net_fake_lag == 0.0; }},
        {{"--fake-loss", "150"}, [] { return net_fake_loss == 100; }},
        {{"--width=800", "--height", "600"}, [] { return run.window_width == 800 && run.window_height == 600; }},
        {{"--width", "wide"}, [] { return run.window_width == 0; }},
        {{"--depth", "x"}, [] { return run.window_depth == 0; }},
        {{"--draw-fps", "3", "--draw-render-stats=1"}, [] { return cfg_draw_fps == 3 && draw_render_stats == 1; }},
        {{"--rotate-lineup", "7"}, [] { return rotate_lineup == 7; }},
        {{"--rotate-lineup", "x"}, [] { return rotate_lineup == 7; }},
        {{"--connect", "qorvane:race.example:19800"}, [] { return net_host && !strcmp(net_host, "race.example:19800"); }},
        {{"--connect=host.example"}, [] { return net_host && !strcmp(net_host, "host.example"); }},
        {{"--chase-center", "1,2.5,-3"}, [] { return run.chase_center[1] == 2.5f && run.chase_center[2] == -3.0f; }},
        {{"--fugly", "--nosound", "--warp", "--record-video", "--hidden-hud", "--glfinish"},
         [] { return low_quality && run.no_sound && run.warp && run.record_video && !run.show_hud && run.use_glfinish; }},
        {{"--debug", "--super-debug"}, [] { return debug_level == 2; }},
        {{"--editor", "--accurate-skip"}, [] { return editor_enabled == 1 && accurate_skip == 1; }},
        {{"--track", "rabbithill"}, [] { return current_track && !strcmp(current_track, "rabbithill"); }},
    };
    for (auto &c : cases) {
        ASSERT_EQ(parse(c.args), -1) << c.args[0];
        // The check reads the globals, so it has to follow this case's parse and come before the
        // next.
        EXPECT_TRUE(c.holds()) << c.args[0];
    }
    // The next parse would not reset these, and a later test would start with this track and host.
    current_track = nullptr;
    net_host = nullptr;
}

TEST(cmdline, errors_end_with_their_text_and_code_1)
{
    // A number outside the range of a window size is refused, while a width that is no number at
    // all, "wide" in the test above, just counts as not given.
    struct {
        std::vector<const char *> args;
        const char *error;
    } cases[] = {
        {{"--fugly=1"}, "bad option '--fugly=1'\n"},
        {{"-x"}, "bad option '-x'\n"},
        {{"--texture-detail", "x"}, "Bad arg for --texture-detail\n"},
        {{"--erode=abc"}, "Bad arg for --erode\n"},
        {{"--fake-loss", ""}, "Bad arg for --fake-loss\n"},
        {{"--chase-center", "1,2"}, "Bad arg for --chase-center\n"},
        // A depth past the low byte would ask for fullscreen or a software window.
        {{"--depth", "256"}, "Bad arg for --depth\n"},
        {{"--depth=-16"}, "Bad arg for --depth\n"},
        {{"--width", "-100"}, "Bad arg for --width\n"},
        {{"--width", "0"}, "Bad arg for --width\n"},
        {{"--height=70000"}, "Bad arg for --height\n"},
        {{"--lock-fps", "nan"}, "Bad arg for --lock-fps\n"},
        {{"a.qvdemo", "b.qvdemo"}, "Too many files!\n"},
        {{"--", "-a", "-b"}, "Too many files!\n"},
    };
    for (auto &c : cases) {
        std::string err;
        EXPECT_EQ(parse(c.args, &err), 1) << c.args[0];
        // Comparing the whole text also shows that nothing else was printed, so the first error
        // ends the parse.
        EXPECT_EQ(err, c.error) << c.args[0];
    }
    std::string err;
    // This option still takes its value, so "4" is not mistaken for a file, and the options after
    // it are read as usual.
    EXPECT_EQ(parse({"--bikes", "4", "--nosound"}, &err), -1);
    EXPECT_EQ(err, "--bikes doesn't do anything anymore\n");
}

TEST(cmdline, a_locked_frame_rate_stays_where_ticks_run_and_frames_end_and_says_so)
{
    // Positive rates are held between 2 and 1000, and the message appears just when the value had
    // to change: 1 becomes 2 with a message, 2 stays without one.
    struct {
        const char *value;
        float want;
        int said;
    } cases[] = {
        {"1e9", 1000, 1}, {"inf", 1000, 1}, {"0.01", 2, 1}, {"1", 2, 1}, {"2", 2, 0}, {"1000", 1000, 0},
        {"64", 64, 0}, {"0", 0, 0}, {"-5", -5, 0},  // 0 or less: unlocked
    };
    for (auto &c : cases) {
        std::string err;
        ASSERT_EQ(parse({"--lock-fps", c.value}, &err), -1) << c.value;
        EXPECT_EQ(run.lock_fps, c.want) << c.value;
        EXPECT_EQ(err.find("--lock-fps") != std::string::npos, c.said != 0) << c.value << ": " << err;
    }
    // run still holds the -5 of the last case.
    EXPECT_NEAR(frame_time_for(&run, 0.01), 0.01, 1e-9);  // unlocked: the measured time
    parse({"--lock-fps", "1e9"});
    // The rate is held at 1000, so a frame lasts at least 1 / 1000 s, whatever time was measured.
    EXPECT_GE(frame_time_for(&run, 0.01), 0.001 - 1e-9);
}

TEST(cmdline, after_a_double_dash_everything_is_a_file)
{
    const char *demo = nullptr;
    // Without the "--" the leading dash would make this name a bad option.
    EXPECT_EQ(parse({"--nosound", "--", "-odd.qvdemo"}, nullptr, &demo), -1);
    EXPECT_STREQ(demo, "-odd.qvdemo");
    EXPECT_EQ(parse({"race.qvdemo", "--"}, nullptr, &demo), -1);  // a last "--" just ends them
    EXPECT_STREQ(demo, "race.qvdemo");
    EXPECT_EQ(parse({"--", "--fugly"}, nullptr, &demo), -1);
    EXPECT_STREQ(demo, "--fugly");
}

TEST(cmdline, open_home_ends_at_once_whatever_follows)
{
    // The 0 is an exit code. Parsing stops at the option, so neither the unknown option nor the
    // two files after it are complained about.
    EXPECT_EQ(parse({"--open-home", "--no-such-option", "a", "b"}), 0);
    EXPECT_EQ(run.open_home, 1);
}

// game_main's stdout and stderr for a command line.
static int run_game(std::vector<const char *> args, std::string *out, std::string *err)
{
    args.insert(args.begin(), "qorvane");
    // The null is part of the vector here, so the count passed on is one less than its size.
    args.push_back(nullptr);
    // Both streams are captured for the length of the call, and out and err are both written, so
    // neither may be null.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = game_main((int)args.size() - 1, const_cast<char **>(args.data()));
    *err = testing::internal::GetCapturedStderr();
    *out = testing::internal::GetCapturedStdout();
    return code;
}

TEST(startup, help_and_version_answer_on_stdout_with_0_even_without_game_data)
{
    // The folder holds no archive, so an answer with 0 and an empty stderr shows that help came
    // before the search for data.
    setenv("QV_HOME", test_path("empty").c_str(), 1);  // no data: they are not looked for
    no_display_env no_display;
    std::string out, err;
    EXPECT_EQ(run_game({"--nosound", "--help"}, &out, &err), 0);
    EXPECT_EQ(out.rfind("usage: qorvane", 0), 0u) << out;
    EXPECT_EQ(err, "");
    // The table ends with an entry whose option is null. Each option has to start a line of its
    // own, indented by two blanks, and be followed by a blank if it takes a value.
    for (const cmdline_usage_line *u = CMDLINE_USAGE; u->option; u++)
        EXPECT_NE(out.find(std::string("\n  ") + u->option + (u->value ? " " : "")), std::string::npos) << u->option;
    EXPECT_EQ(run_game({"--version"}, &out, &err), 0);
    EXPECT_EQ(out, std::string("qorvane ") + QV_VERSION + "\n");
    EXPECT_EQ(err, "");
    // After "--" they are file names; other bad options keep their message and code.
    EXPECT_EQ(run_game({"--", "--help"}, &out, &err), 0);
    // As a file name "--help" no longer answers, so the start goes as far as looking for the data;
    // that failure ends with 0 as well.
    EXPECT_NE(err.find("Can't find game data"), std::string::npos) << err;
    EXPECT_EQ(run_game({"--", "--help", "--version"}, &out, &err), 1);  // two files, said first
    EXPECT_EQ(err, "Too many files!\n");
    // The match is exact: a longer word that begins like "--help" is a bad option.
    EXPECT_EQ(parse({"--helps"}, &err), 1);
    EXPECT_EQ(err, "bad option '--helps'\n");
}

TEST(cmdline, every_option_of_the_usage_is_one_the_parser_takes)
{
    for (const cmdline_usage_line *u = CMDLINE_USAGE; u->option; u++) {
        if (!strcmp(u->option, "--help") || !strcmp(u->option, "--version"))
            continue;  // answered before the parser runs
        // A value that every option with one accepts, writable as an argument is.
        char value[8];
        // An option whose value shows a comma in the usage wants three numbers. The array lets
        // --password blank its value in place.
        strcpy(value, u->value && strchr(u->value, ',') ? "1,2,3" : "1");
        std::string err;
        int r = u->value ? parse({u->option, value}, &err) : parse({u->option}, &err);
        // Not every option goes on with the start: "--open-home" gives 0. So the check is for
        // anything but the error code.
        EXPECT_NE(r, 1) << u->option << ": " << err;
        EXPECT_EQ(err.find("bad option"), std::string::npos) << u->option;
    }
}

TEST(startup, without_game_data_it_says_so_and_ends_with_0)
{
    // The archive is looked for in QV_HOME; this one is empty.
    setenv("QV_HOME", test_path("empty").c_str(), 1);
    // Writing the file also makes sure that the folder exists, holding something but no archive.
    test_write_file(test_path("empty/readme"), "x");
    no_display_env no_display;  // the message box then does not wait for its button
    char a0[] = "qorvane";
    char *argv[] = {a0, nullptr};
    testing::internal::CaptureStderr();
    int code = game_main(1, argv);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_NE(err.find("Can't find game data"), std::string::npos) << err;
    EXPECT_EQ(strlen(data_digest_expected()), 40u);
}

TEST(startup, tracks_are_listed_by_display_name_without_regard_to_case)
{
    test_use_game_data();
    // QV_HOME is pointed at a folder of the test's own after the game data were set up, so the six
    // tracks made here are the ones found.
    std::string home = test_dir() + "/home";
    setenv("QV_HOME", home.c_str(), 1);
    for (const char *id : {"zulu", "alpha", "Beta", "bet", "nodesc", "both"})
        test_write_file(home + "/" + id + "/terrain.hf", "x");
    // A second, packed terrain in the same folder must not list the track twice: the count stays
    // six.
    test_write_file(home + "/both/terrain.hf.gz", "x");
    // The name is the first line without its "\r\n". For "bet" it ends at the zero byte, and a
    // track with no desc goes by its folder's name.
    test_write_file(home + "/zulu/desc", "aardvark Hills\r\nsecond line");
    test_write_file(home + "/alpha/desc", "Mesa\n");
    test_write_file(home + "/Beta/desc", "BETA");
    test_write_file(home + "/bet/desc", std::string("bet\0tail", 8));
    test_write_file(home + "/both/desc", "Both");
    ASSERT_EQ(tracks_discover(), 6);
    // Comparing bytes would put BETA, Both and Mesa before aardvark; without regard to case
    // aardvark comes first and "bet" goes before "BETA".
    const char *ids[] = {"zulu", "bet", "Beta", "both", "alpha", "nodesc"};
    const char *names[] = {"aardvark Hills", "bet", "BETA", "Both", "Mesa", "nodesc"};
    for (int i = 0; i < 6; i++) {
        EXPECT_STREQ(track_ids[i], ids[i]) << i;
        EXPECT_STREQ(track_names[i], names[i]) << i;
    }
    EXPECT_EQ(track_choice.count, 6);
    // The menu's choice uses the very same array, not a copy, so a new search for tracks has to
    // keep the count in step with it.
    EXPECT_EQ(track_choice.names, track_names);
}

TEST(startup, a_bad_option_ends_with_1_before_anything_opens)
{
    // With good data in place, the option is the one thing that can end this start.
    test_use_game_data();
    char a0[] = "qorvane", a1[] = "--nosound", a2[] = "--bad";
    char *argv[] = {a0, a1, a2, nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(game_main(3, argv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad option '--bad'\n");
    EXPECT_EQ(game_window, nullptr);
}

// Restores an environment variable when it goes.
struct env_kept {
    // The pointer is kept, not a copy, so the name has to outlive the object; the callers pass
    // literals.
    const char *name;
    std::string value;
    // Tells a variable that was unset from one that was empty, which the value alone can't.
    bool had;
    // The value is copied because getenv's memory may change with the next setenv.
    explicit env_kept(const char *n) : name(n), had(getenv(n) != nullptr) { value = had ? getenv(n) : ""; }
    // A variable that was not there is removed again, not set to an empty text.
    ~env_kept() { had ? setenv(name, value.c_str(), 1) : unsetenv(name); }
};

TEST(startup, a_wrong_command_line_makes_no_user_folder_no_log_and_starts_no_video)
{
    test_use_game_data();
    env_kept xdg("XDG_DATA_HOME"), log("VORN_LOGFILE");
    unsetenv("VORN_LOGFILE");  // the log would go into the user folder
    // SDL video may be up from an earlier test in this process, and then it can't tell whether
    // this start brought it up.
    int video_was_up = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    struct {
        std::vector<const char *> args;
        const char *error;
    } cases[] = {
        {{"--bogus"}, "bad option '--bogus'\n"},
        {{"--nosound", "--track", "rabbithill", "-x"}, "bad option '-x'\n"},
        {{"--texture-detail", "x"}, "Bad arg for --texture-detail\n"},
        {{"--width=0"}, "Bad arg for --width\n"},
        {{"--depth", "256"}, "Bad arg for --depth\n"},
        {{"a.qvdemo", "b.qvdemo"}, "Too many files!\n"},
    };
    int n = 0;
    for (auto &c : cases) {
        // A new folder for each case ties anything found in it to that case.
        std::string fresh = test_path(("fresh" + std::to_string(n++)).c_str());
        std::filesystem::create_directories(fresh);
        // The user folder lies under this one, so a user folder or log made too early would show
        // up here.
        setenv("XDG_DATA_HOME", fresh.c_str(), 1);
        std::string out, err;
        EXPECT_EQ(run_game(c.args, &out, &err), 1) << c.args[0];
        EXPECT_EQ(err, c.error) << c.args[0];
        EXPECT_TRUE(std::filesystem::is_empty(fresh)) << c.args[0];
        EXPECT_EQ(game_window, nullptr);
        if (!video_was_up) {
            EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO)) << c.args[0];
        }
    }
}

// "--open-home" from a terminal: what went wrong is said there, with status 1.
TEST(startup, open_home_says_on_stderr_why_the_folder_did_not_open_and_ends_with_1)
{
    test_use_game_data();
    env_kept path("PATH");
    const std::string bin = test_path("bin"), asked = test_path("asked");
    std::filesystem::create_directories(bin);
    // The path ends in "/", while the messages and xdg-open get it without, hence the substr calls
    // below.
    const std::string folder = search_path_user_folder();
    struct {
        const char *xdg_open;  // the script at bin/xdg-open, null for none
        int code;
        const char *said;
    } cases[] = {
        {nullptr, 1, "xdg-open is not installed (it comes with xdg-utils)"},
        {"#!/bin/sh\nprintf '%s' \"$1\" > \"$0.asked\"\nexit 4\n", 1, "xdg-open found no program to show it"},
        {"#!/bin/sh\nprintf '%s' \"$1\" > \"$0.asked\"\n", 0, nullptr},
    };
    for (auto &c : cases) {
        // The script and the note it left are removed, so a case can't pass on what the one before
        // did.
        std::filesystem::remove(bin + "/xdg-open");
        std::filesystem::remove(bin + "/xdg-open.asked");
        if (c.xdg_open) {
            test_write_file(bin + "/xdg-open", c.xdg_open);
            // A file just written is not executable, and without this the script could not be run.
            std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        }
        // With nothing else in PATH a real xdg-open is not found. The scripts still run, since
        // they name /bin/sh in full. Each writes its argument next to itself, as "xdg-open.asked",
        // for the check at the end.
        setenv("PATH", bin.c_str(), 1);
        std::string out, err;
        int code = run_game({"--open-home"}, &out, &err);
        // Put back straight after the run, so that the checks and later cases have the usual PATH.
        setenv("PATH", path.value.c_str(), 1);
        EXPECT_EQ(code, c.code) << err;
        if (c.said) {
            EXPECT_NE(err.find("Can't open the folder '" + folder.substr(0, folder.size() - 1) + "': " + c.said),
                      std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("Can't"), std::string::npos) << err;
        }
        if (c.xdg_open) {  // given the folder itself, without the trailing "/"
            EXPECT_EQ(test_read_file(bin + "/xdg-open.asked"), folder.substr(0, folder.size() - 1));
        }
    }
}

TEST(cmdline, the_check_before_start_up_sets_nothing)
{
    run_options_default(&run);
    cfg_xres = 640;
    current_track = nullptr;
    net_password = nullptr;
    low_quality = 0;
    // Arrays, not literals, because the parse further down overwrites the password in its
    // argument.
    char a0[] = "qorvane", a1[] = "--width", a2[] = "800", a3[] = "--track=testfield", a4[] = "--password",
         a5[] = "sesame", a6[] = "--fugly", a7[] = "--open-home";
    char *argv[] = {a0, a1, a2, a3, a4, a5, a6, a7, nullptr};
    // The check goes on to -1 even with "--open-home" in the line, where the parse gives 0. It
    // reports errors and leaves acting on the options to the parse.
    ASSERT_EQ(cmdline_check(8, argv), -1);
    EXPECT_EQ(run.window_width, 0);
    EXPECT_EQ(current_track, nullptr);
    EXPECT_EQ(net_password, nullptr);
    EXPECT_STREQ(a5, "sesame");  // blanked only by the parse that keeps it
    EXPECT_EQ(low_quality, 0);
    EXPECT_EQ(run.open_home, 0);
    // The parse after it still applies them all.
    const char *demo = nullptr;
    ASSERT_EQ(cmdline_parse(8, argv, &demo), 0);
    EXPECT_EQ(run.window_width, 800);
    EXPECT_EQ(cfg_xres, 640);  // the window of this run, not the setting
    EXPECT_STREQ(current_track, "testfield");
    EXPECT_STREQ(net_password, "sesame");
    EXPECT_STREQ(a5, "xxxxxx");
    EXPECT_EQ(low_quality, 1);
    EXPECT_EQ(run.open_home, 1);
    // These globals are not reset by run_options_default, so they are cleared one by one for the
    // tests that follow.
    net_password = nullptr;
    current_track = nullptr;
    low_quality = 0;
    run_options_default(&run);
}

TEST(startup, without_a_display_it_says_so_and_ends_with_1)
{
    // Once SDL has a display in this process, taking the display from the environment no longer
    // makes a start fail.
    SKIP_WHEN_VIDEO_IS_UP();
    test_use_game_data();
    no_display_env no_display;
    std::string out, err;
    EXPECT_EQ(run_game({"--nosound"}, &out, &err), 1);
    size_t said = err.find("no display: ");
    ASSERT_NE(said, std::string::npos) << err;
    // The message has to begin a line, not hang on the end of another one.
    EXPECT_TRUE(said == 0 || err[said - 1] == '\n') << err;
    EXPECT_NE(err.find("xvfb-run", said), std::string::npos) << err;
    // One cause gets one message: neither the failed window nor a fallback to the desktop mode may
    // be reported on top of it.
    EXPECT_EQ(err.find("Can't open the window"), std::string::npos) << err;
    EXPECT_EQ(err.find("using the desktop mode"), std::string::npos) << err;
    EXPECT_EQ(game_window, nullptr);
    EXPECT_NE(test_log_text().find("No display"), std::string::npos);
}

// "xvfb-run qorvane" finds nothing from a build tree: the hint names the program as started.
TEST(startup, the_no_display_hint_names_the_program_as_it_was_started)
{
    SKIP_WHEN_VIDEO_IS_UP();
    test_use_game_data();
    no_display_env no_display;
    // A name the shell would split or misread is put in single quotes. A quote within it closes
    // the text, adds an escaped quote and opens it again, so it's becomes 'it'\''s'. An empty name
    // falls back to plain "qorvane".
    struct {
        const char *argv0, *hint;
    } cases[] = {
        {"qorvane", "(xvfb-run qorvane)"},
        {"build/bin/qorvane", "(xvfb-run build/bin/qorvane)"},
        {"/opt/my games/qorvane", "(xvfb-run '/opt/my games/qorvane')"},
        {"./it's/qorvane", "(xvfb-run './it'\\''s/qorvane')"},
        {"", "(xvfb-run qorvane)"},
    };
    for (auto &c : cases) {
        char a0[64], a1[] = "--nosound";
        // The name is copied so that argv points to writable memory, as it does in main.
        snprintf(a0, sizeof a0, "%s", c.argv0);
        char *argv[] = {a0, a1, nullptr};
        testing::internal::CaptureStderr();
        int code = game_main(2, argv);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1) << c.argv0;
        EXPECT_NE(err.find(c.hint), std::string::npos) << c.argv0 << ": " << err;
    }
}

TEST(startup, data_without_tracks_ends_with_1)
{
    // The archive's first MiB carries the digest the check wants; cut there, it holds no track.
    std::string archive = test_read_file(std::string(QV_TEST_DATA_DIR) + "/zzzz.qva");
    // If the archive were no longer than 1 MiB, cutting it would leave it whole and the test would
    // prove nothing.
    ASSERT_GT(archive.size(), 1u << 20);
    std::string home = test_dir() + "/cut";
    test_write_file(home + "/zzzz.qva", archive.substr(0, 1u << 20));
    setenv("QV_HOME", home.c_str(), 1);
    char a0[] = "qorvane", a1[] = "--nosound";
    char *argv[] = {a0, a1, nullptr};
    testing::internal::CaptureStderr();
    int code = game_main(2, argv);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("No tracks found\n"), std::string::npos) << err;
    // The tracks are looked for before the window opens, so no window flashes up.
    EXPECT_EQ(game_window, nullptr);
}

TEST(cmdline, the_password_is_kept_out_of_the_process_list)
{
    char program[] = "qorvane", option[] = "--password", secret[] = "sesame";
    char *argv[] = {program, option, secret, nullptr};
    const char *demo = nullptr;
    run_options_default(&run);
    net_password = nullptr;
    // The parser keeps a copy and then overwrites the argument in place with as many x, six for
    // "sesame". Other processes can read the arguments, not the copy.
    ASSERT_EQ(cmdline_parse(3, argv, &demo), -1);
    ASSERT_NE(net_password, nullptr);
    EXPECT_STREQ(net_password, "sesame");
    EXPECT_STREQ(secret, "xxxxxx");

    // The copy is the option's own: the next parse frees it.
    net_password = nullptr;
    // The variable is used when the command line gives no password, as in the bare parse below.
    setenv(PASSWORD_VARIABLE, "from-env", 1);
    char *bare[] = {program, nullptr};
    ASSERT_EQ(cmdline_parse(1, bare, &demo), -1);
    EXPECT_STREQ(net_password, "from-env");
    // Left set, it would give later parses in this process a password.
    unsetenv(PASSWORD_VARIABLE);
    net_password = nullptr;
}

TEST(startup, a_window_larger_than_the_display_opens_at_the_desktop_size_and_says_so)
{
    test_use_game_data();
    const std::string config = std::string(search_path_user_folder()) + "config";
    int dw, dh;
    vorn_display_desktop_size(&dw, &dh);
    const std::string desktop = "xres=" + std::to_string(dw) + "\nyres=" + std::to_string(dh) + "\n";
    // The size saved depends on where the oversized one came from. If from the configuration, the
    // desktop's size replaces it there; if from the options, the 500 by 400 in the file stays.
    struct {
        const char *file;
        std::vector<const char *> args;
        std::string saved;  // the size the configuration keeps
    } cases[] = {
        {"video_mode=Windowed\nxres=9000\nyres=7000\n", {}, desktop},
        // The options' window is this run's: the configuration keeps its own size.
        {"video_mode=Windowed\nxres=500\nyres=400\n", {"--width", "20000", "--height", "300"}, "xres=500\nyres=400\n"},
        {"video_mode=Default Fullscreen\nxres=500\nyres=400\n", {"--width", "4000", "--height", "3000"},
         "xres=500\nyres=400\n"},
    };
    for (auto &c : cases) {
        test_write_file(config, c.file);
        std::vector<const char *> args = {"qorvane", "--nosound"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        testing::internal::CaptureStderr();
        // The start succeeds all the same: a size too large is a reason for a message, not for an
        // error.
        int code = game_start((int)args.size(), const_cast<char **>(args.data()));
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(code, -1) << c.file;
        EXPECT_NE(err.find("too large for the display: using the desktop mode"), std::string::npos) << err;
        EXPECT_NE(test_log_text().find("using the desktop mode"), std::string::npos);
        ASSERT_NE(game_window, nullptr);
        // The frame is begun to learn the window's real size, and has to be ended before the game
        // stops.
        frame_info *f = vorn_gl_begin_frame(game_window);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->width, dw);
        EXPECT_EQ(f->height, dh);
        vorn_gl_end_frame(game_window);
        game_stop();
        // The next start opens as it is.
        std::string saved = test_read_file(config);
        // The configuration is read after game_stop, which leaves the sizes in the file.
        EXPECT_NE(saved.find(c.saved), std::string::npos) << saved;
    }
}

// The README's "--width 800 --height 600" shows a window of that size also on a first start,
// when the mode is "Default Fullscreen"; the next start without them opens as the menu set it.
TEST(startup, the_window_size_options_open_a_window_for_this_run_only)
{
    SKIP_WITHOUT_DISPLAY();
    test_use_game_data();
    const std::string config = std::string(search_path_user_folder()) + "config";
    int dw, dh;
    vorn_display_desktop_size(&dw, &dh);
    // On a smaller display the 800 wide window would open at the desktop size instead.
    ASSERT_GT(dw, 800);
    // A size option turns the fullscreen mode into a window for this run, and the dimension not
    // given comes from the configuration: "--width=700" with 500 by 400 saved opens 700 by 400.
    // The mode and size saved stay as they were.
    struct {
        const char *file;  // null: no configuration yet
        std::vector<const char *> args;
        int width, height;
        const char *saved;
    } cases[] = {
        {nullptr, {"--width", "800", "--height", "600"}, 800, 600, "xres=640\nyres=480\n"},
        {"video_mode=Default Fullscreen\nxres=500\nyres=400\n", {"--width=700"}, 700, 400, "xres=500\nyres=400\n"},
        {"video_mode=Windowed\nxres=500\nyres=400\n", {"--height", "300"}, 500, 300, "xres=500\nyres=400\n"},
        {"video_mode=Windowed\nxres=500\nyres=400\n", {}, 500, 400, "xres=500\nyres=400\n"},
        {"video_mode=Default Fullscreen\n", {}, dw, dh, "xres=640\nyres=480\n"},
    };
    for (auto &c : cases) {
        std::filesystem::remove(config);
        if (c.file)
            test_write_file(config, c.file);
        // The cases share one process, and a configuration changes just the settings it names.
        // Without this the last case, which names no size, would keep the 500 by 400 of the case
        // before.
        cfg_xres = 640;  // as a new process starts
        cfg_yres = 480;
        cfg_video_mode.current = 0;
        std::string mode = c.file && strstr(c.file, "Windowed") ? "Windowed" : "Default Fullscreen";
        std::vector<const char *> args = {"qorvane", "--nosound"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(game_start((int)args.size(), const_cast<char **>(args.data())), -1) << c.width;
        // A few frames let the window take its size before it is measured.
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(frame_once(&game_loop), 1);
        frame_info *f = vorn_gl_begin_frame(game_window);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->width, c.width);
        EXPECT_EQ(f->height, c.height);
        vorn_gl_end_frame(game_window);
        game_stop();
        std::string saved = test_read_file(config);
        EXPECT_NE(saved.find(c.saved), std::string::npos) << c.width << ": " << saved;
        EXPECT_NE(saved.find("video_mode=" + mode + "\n"), std::string::npos) << c.width << ": " << saved;
    }
}

TEST(startup, a_demo_that_cannot_be_read_is_named_on_the_console_and_the_game_goes_on)
{
    test_use_game_data();
    // Three ways to fail besides a missing file: a header cut short, no header at all, and a good
    // header that names a track which is not there.
    test_write_file(test_path("damaged.qvdemo"), "QV05 x\n");
    test_write_file(test_path("empty.qvdemo"), "");
    test_write_file(test_path("elsewhere.qvdemo"), "QV05 0 0 1 1700\nnosuchtrack\n");
    std::string missing = test_path("missing.qvdemo"), damaged = test_path("damaged.qvdemo");
    std::string empty = test_path("empty.qvdemo"), elsewhere = test_path("elsewhere.qvdemo");
    // not_said is the text of a different complaint, which would mean that the wrong cause, or a
    // second one, was reported.
    struct {
        std::string demo, said, not_said;
    } cases[] = {
        {missing, "Can't open '" + missing + "': No such file or directory", "is damaged"},
        {damaged, "Demo \"" + damaged + "\" is damaged: not a demo header", "Can't open"},
        {empty, "Demo \"" + empty + "\" is damaged: no header", "Can't open"},
        {elsewhere, "Demo \"" + elsewhere + "\" was recorded on the track 'nosuchtrack', which is not installed",
         "terrain.hf"},
    };
    for (auto &c : cases) {
        const std::string &demo = c.demo;
        // Lines of an earlier case would otherwise be counted below.
        console_clear();
        std::vector<const char *> args = {"qorvane", "--nosound", "--width", "160", "--height", "120",
                                          "--track", "testfield", demo.c_str()};
        testing::internal::CaptureStderr();
        int code = game_start((int)args.size(), const_cast<char **>(args.data()));
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(code, -1) << demo;
        // Also in the terminal it was named in, as a line of its own.
        size_t told = err.find(c.said + "\n");
        EXPECT_TRUE(told != std::string::npos && (told == 0 || err[told - 1] == '\n')) << err;
        EXPECT_EQ(err.find(c.not_said), std::string::npos) << err;
        int said = 0, wrong = 0;
        for (int i = 0; i < CONSOLE_LINES; i++) {
            // The comparison adds 1 for a line that holds the text, so the sum is the number of
            // such lines.
            said += strstr(console_lines[i], c.said.c_str()) != nullptr;
            wrong += strstr(console_lines[i], c.not_said.c_str()) != nullptr;
        }
        EXPECT_EQ(said, 1) << demo;
        EXPECT_EQ(wrong, 0) << demo;
        // In the log as a line of its own: after the driver's long list of extensions too.
        std::string log = test_log_text();
        size_t at = log.find(c.said);
        ASSERT_NE(at, std::string::npos) << demo;
        // When the message is in the first line, rfind gives npos, and adding 1 wraps it to 0, the
        // start of the log.
        size_t line_start = log.rfind('\n', at) + 1;
        EXPECT_EQ(log[line_start], '[') << log.substr(line_start, 80);
        // The message follows the first "] " of its line directly, so nothing else was written
        // between the bracketed prefix and the text.
        EXPECT_EQ(log.find("] ", line_start) + 2, at) << log.substr(line_start, 80);
        // The demo failed, so "--track" decides the race, and slot 0 is ridden by a robot as
        // without a demo.
        EXPECT_STREQ(current_track, "testfield");  // the race of a start without a demo
        EXPECT_EQ(slot_control[0], CONTROL_ROBOT);
        game_stop();
    }
}

TEST(startup, a_user_folder_that_cannot_be_written_is_said_once_at_the_start)
{
    test_use_game_data();
    const std::string folder = search_path_user_folder();
    const std::string bare = folder.substr(0, folder.size() - 1);
    std::filesystem::remove_all(bare);
    // A file in the folder's place stops writing for any user, while a folder without write
    // permission would not stop root. It also fixes the reason given as "Not a directory".
    test_write_file(bare, "a file where the folder should be");
    const std::string line = "Can't write in the user folder '" + folder + "': Not a directory; nothing will be saved";
    console_clear();
    std::vector<const char *> args = {"qorvane", "--nosound", "--width", "160", "--height", "120"};
    testing::internal::CaptureStderr();
    int code = game_start((int)args.size(), const_cast<char **>(args.data()));
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(code, -1);
    int said = 0;
    // The search goes on one character past each hit, so a second copy of the message would be
    // counted.
    for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1))
        said++;
    EXPECT_EQ(said, 1) << err;
    said = 0;
    for (auto &l : console_lines)
        said += strstr(l, line.c_str()) != nullptr;
    EXPECT_EQ(said, 1);
    game_stop();
    // The file has to go before the folder can be made again, which later tests in this process
    // need.
    std::filesystem::remove(bare);
    ASSERT_EQ(user_folder_create(), 1);
}

// Before the window shows the console, stderr is where a file that can't be read is said: a
// config that won't open (a link looping onto itself, which root can't open either) is named
// there with the reason, and where it was kept.
TEST(startup, a_config_that_cannot_be_read_is_said_on_stderr_at_the_start)
{
    test_use_game_data();
    const std::string config = std::string(search_path_user_folder()) + "config";
    // The link needs a folder to lie in, and the start has not made one yet.
    ASSERT_EQ(user_folder_create(), 1);
    std::filesystem::remove(config);
    // The target is relative to the link's own folder, so it leads back to itself and opening it
    // fails with ELOOP.
    std::filesystem::create_symlink("config", config);
    std::vector<const char *> args = {"qorvane", "--nosound", "--width", "160", "--height", "120"};
    testing::internal::CaptureStderr();
    int code = game_start((int)args.size(), const_cast<char **>(args.data()));
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(code, -1);
    const std::string said[] = {"Can't read '" + config + "': " + strerror(ELOOP) + "\n",
                                "config: the file that can't be read is kept as '" + config + ".bad'"};
    for (const std::string &line : said) {
        EXPECT_NE(err.find(line), std::string::npos) << err;
        // The first and the last place found are the same just when the text appears once.
        EXPECT_EQ(err.find(line), err.rfind(line)) << "once: " << err;
    }
    game_stop();
    // The link itself was renamed, not followed.
    EXPECT_TRUE(std::filesystem::is_symlink(config + ".bad"));
    // symlink_status does not follow links, so this shows that a real file now stands at the old
    // name.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(config)));
}
