// tests/frontend/config_file_test.cpp: "@config" written, read back, and read when damaged.
#include "frontend/config_file.h"
#include "frontend/controls.h"
#include "frontend/riding_aids.h"
#include "frontend/settings.h"
#include "race/race_reset.h"
#include "core/console.h"
#include "core/search_path.h"
#include "tests/core/data_fixture.h"
#include "tests/test_env.h"
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static std::string config_path(void) { return std::string(search_path_user_folder()) + "config"; }

static void read_config_text(const std::string &text)
{
    test_write_file(config_path(), text);
    config_read();
}

static int console_mentions(const char *text)
{
    int n = 0;
    for (int i = 0; i < CONSOLE_LINES; i++)
        if (strstr(console_lines[i], text))
            n++;
    return n;
}

static std::string current(const menu_choice &c) { return c.names[c.current]; }

TEST(config_file, a_written_file_reads_back_as_the_same_settings)
{
    cfg_xres = 1024;
    cfg_spy = 1;
    cfg_skill.current = 2;
    cfg_laps.value = 12;
    gate_slot_choices[0].current = 1;
    gate_slot_choices[39].current = 4;
    cfg_bike.current = 13;
    menu_text_set(&cfg_name, "Ann Other");
    cfg_stability.value = 30;
    config_apply_stability(30);
    cfg_roll_damping.value = 66;  // tuned after the preset: must survive
    cfg_stop_wheelies.current = 2;
    cfg_rider_mass_distribution.value = 0.41;
    strcpy(server_name_history[3], "example.org:5000");
    cfg_first_person_height.value = 0.09375;
    config_parse_binding(&cfg_throttle_key, "(-0.0625,-0.9375)Joystick1 axis 2");
    config_parse_binding(&cfg_dab_key, "(k)space");
    cfg_pause_key.key_name = nullptr;  // neither key nor axis: not written
    config_write();
    std::string first = test_read_file(config_path());
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.find("pause_key"), std::string::npos);
    EXPECT_NE(first.find("\nserver_name_hist00=\n"), std::string::npos);
    EXPECT_NE(first.find("\nthrottle_key=(-0.062500,-0.937500)Joystick1 axis 2\n"), std::string::npos);
    EXPECT_NE(first.find("\ndab_key=(k)space\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(config_path() + ".tmp"));

    // Scramble everything, read the file back, and it must write the very same text.
    cfg_xres = 1;
    cfg_spy = 0;
    cfg_skill.current = 0;
    cfg_laps.value = 1;
    gate_slot_choices[0].current = 0;
    gate_slot_choices[39].current = 0;
    cfg_bike.current = 0;
    menu_text_set(&cfg_name, "x");
    config_apply_stability(100);
    cfg_stop_wheelies.current = 0;
    server_name_history[3][0] = 0;
    config_parse_binding(&cfg_throttle_key, "x");
    cfg_pause_key.key_name = "pause";
    config_read();
    EXPECT_EQ(cfg_xres, 1024);
    EXPECT_EQ(current(cfg_skill), "Expert");
    EXPECT_EQ(cfg_laps.value, 12);
    EXPECT_EQ(current(gate_slot_choices[39]), "Robot (4 stroke)");
    EXPECT_EQ(current(cfg_bike), "cr125");
    EXPECT_STREQ(cfg_name.text, "Ann Other");
    EXPECT_EQ(cfg_roll_damping.value, 66);
    EXPECT_FLOAT_EQ((float)cfg_roll_limit_factor.value, 7.5f);
    EXPECT_EQ(current(cfg_stop_wheelies), "Front Only");
    EXPECT_STREQ(server_name_history[3], "example.org:5000");
    EXPECT_STREQ(cfg_throttle_key.axis_name, "Joystick1 axis 2");
    EXPECT_EQ(cfg_throttle_key.key_name, nullptr);
    EXPECT_FLOAT_EQ(cfg_throttle_key.axis_b, -0.9375f);
    EXPECT_STREQ(cfg_pause_key.key_name, "pause");  // back to its default
    cfg_pause_key.key_name = nullptr;
    config_write();
    EXPECT_EQ(test_read_file(config_path()), first);
}

TEST(config_file, is_written_in_the_order_of_its_keys)
{
    config_write();
    std::string text = test_read_file(config_path());
    const char *order[] = {
        "xres=640\n", "yres=480\n", "draw_fps=0\n", "draw_time=0\n", "draw_ping=1\n", "spy=0\n",
        "record=No\n", "skill=Novice\n", "minutes=0.000000\n", "laps=5.000000\n",
        "slot00=Empty\n", "slot39=Empty\n", "ghost_fade_distance=10.000000\n",
        "time_trial_abort=Yes\n", "bike=crf250(2009)\n", "name=Zed Berming\n", "number=999\n",
        "rider_texture=default\n", "wheel_texture=default\n", "stability=100.000000\n",
        "leveling=20.000000\n", "max_steering_force=400.000000\n", "direct_steering=0.000000\n",
        "land_damping_factor=2.000000\n", "arcade=Yes\n", "front_brake=Antilock\n",
        "rear_brake=Normal\n", "stop_wheelies=No\n", "lean_indicator=Yes\n",
        "auto_clutch_rpms=5000.000000\n", "rider_mass_distribution=0.330000\n",
        "video_mode=Default Fullscreen\n", "server_name=", "server_name_hist15=\n",
        "ground_detail=50.000000\n", "ground_texture_dim=128x128\n", "roost_density=250.000000\n",
        "rigid_camera=No\n", "fov=110.000000\n", "volume=10.000000\n",
        "playback_mode=Playback Only\n", "billboard_optimize_lookahead=8\n",
        "throttle_key=(k)x\n", "left_key=(k)left\n", "dab_key=(k)right ctrl\n",
        "lean_backward_key=(k)m\n", "pause_key=(k)pause\n", "rewind_key=(k)\\\n",
        "console_key=(k)t\n", "screenshot_key=(k)s\n",
    };
    size_t at = 0;
    for (const char *line : order) {
        size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        EXPECT_TRUE(found == 0 || text[found - 1] == '\n') << line;
        at = found + 1;
    }
    EXPECT_EQ(text.substr(text.size() - 20), "screenshot_key=(k)s\n");
}

TEST(config_file, reads_numbers_choices_and_keys_as_they_stand)
{
    read_config_text(
        "laps=500\n"                 // clamped to 50
        "minutes=abc\n"              // not a number: unchanged
        "LAPS=3\n"                   // keys are exact
        "laps =3\n"
        "ghost_fade_distance=7\r\n"  // trailing CR LF
        "fov=nan\n"                  // not finite: unchanged
        "skill=expert\n"             // entries are exact
        "record=Yes\r\r\n"
        "slot7=Robot\n"              // not "slot07"
        "slot07=Robot\n"
        "xres=12abc\n"
        "yres=99999999999\n"         // beyond an int: unchanged
        "draw_fps=\n"
        "video_mode=1280x1024\n"     // no such display mode here
        "number=12345\n"             // cut to three characters
        "ground_texture_distance=3\n"
        "this line has no equals sign\n"
        "\n"
        "server_name_hist02=" + std::string(126, 'a') + "\n"
        "server_name_hist03=" + std::string(127, 'b') + "\n"
        "server_name_hist16=c\n");
    EXPECT_EQ(cfg_laps.value, 50);
    EXPECT_EQ(cfg_minutes.value, 0);
    EXPECT_EQ(cfg_ghost_fade_distance.value, 7);
    EXPECT_EQ(cfg_fov.value, 110);
    EXPECT_EQ(current(cfg_skill), "Novice");
    EXPECT_EQ(current(cfg_record), "Yes");
    EXPECT_EQ(gate_slot_choices[7].current, SLOT_ROBOT);
    EXPECT_EQ(cfg_xres, 12);
    EXPECT_EQ(cfg_yres, 480);
    EXPECT_EQ(cfg_draw_fps, 0);
    EXPECT_EQ(current(cfg_video_mode), "Default Fullscreen");
    EXPECT_STREQ(cfg_number.text, "123");
    EXPECT_EQ(strlen(server_name_history[2]), 126u);
    EXPECT_STREQ(server_name_history[3], "");
    // Each bad line has its own console line naming it; the good ones have none.
    for (const char *bad : {"config line 1:", "config line 2:", "config line 3:", "config line 4:",
                            "config line 6:", "config line 7:", "config line 9:", "config line 12:",
                            "config line 13:", "config line 14:", "config line 17:",
                            "config line 20:", "config line 21:"})
        EXPECT_EQ(console_mentions(bad), 1) << bad;
    for (const char *good : {"config line 5:", "config line 8:", "config line 10:",
                             "config line 11:", "config line 15:", "config line 16:",
                             "config line 18:", "config line 19:"})
        EXPECT_EQ(console_mentions(good), 0) << good;
}

TEST(config_file, old_bike_names_are_renamed_and_reset_the_bike_graphics)
{
    test_use_game_data();
    settings_build_skins();
    cfg_bike_texture.current = cfg_bike_texture.count - 1;
    read_config_text("bike=kx250f\n");
    EXPECT_EQ(current(cfg_bike), "kx250f(2008)");
    EXPECT_EQ(cfg_bike_texture.current, 0);
    EXPECT_EQ(current(cfg_bike_texture), "default");
    read_config_text("bike=rm125\nbike=nonsense\n");
    EXPECT_EQ(current(cfg_bike), "rm125");
    EXPECT_EQ(console_mentions("config line 2: no such entry: bike=nonsense"), 1);
}

TEST(config_file, stability_sets_the_presets_and_later_keys_override_them)
{
    read_config_text("roll_damping=11\nstability=0\nroll_limit_angle=60\n");
    EXPECT_EQ(cfg_stability.value, 0);
    EXPECT_EQ(cfg_roll_damping.value, 40);  // the preset overwrote the earlier line
    EXPECT_EQ(cfg_roll_limit_angle.value, 60);
    EXPECT_EQ(cfg_direct_steering.value, 1);
    read_config_text("stability=junk\n");  // not a number: the presets stay as they are
    EXPECT_EQ(cfg_roll_limit_angle.value, 60);
}

TEST(config_file, binding_texts_bind_keys_or_axes)
{
    struct {
        const char *text;
        const char *key;
        const char *axis;
        float a, b;
    } cases[] = {
        {"(0.0625,0.9375)Joystick1 axis 1", nullptr, "Joystick1 axis 1", 0.0625f, 0.9375f},
        {"(k)x", "x", nullptr, 0, 1},
        {"x", "x", nullptr, 0, 1},
        {"  right ctrl", "right ctrl", nullptr, 0, 1},
        {"(k)", "", nullptr, 0, 1},
        {"(x,1)pedal", "(x,1)pedal", nullptr, 0, 1},   // not two numbers: a key name
        {"(0.5,0.9", "(0.5,0.9", nullptr, 0, 1},        // no ")"
        {"(nan,1)pedal", "(nan,1)pedal", nullptr, 0, 1},
        {"(-1,1)", nullptr, "", -1, 1},
    };
    for (auto &c : cases) {
        menu_binding b = cfg_clutch_key;
        b.key_code = 77;
        EXPECT_EQ(config_parse_binding(&b, c.text), 1);
        EXPECT_EQ(b.key_code, 0) << c.text;
        if (c.key)
            EXPECT_STREQ(b.key_name, c.key) << c.text;
        else
            EXPECT_EQ(b.key_name, nullptr) << c.text;
        if (c.axis)
            EXPECT_STREQ(b.axis_name, c.axis) << c.text;
        else
            EXPECT_EQ(b.axis_name, nullptr) << c.text;
        EXPECT_FLOAT_EQ(b.axis_a, c.a) << c.text;
        EXPECT_FLOAT_EQ(b.axis_b, c.b) << c.text;
    }
}

TEST(config_file, a_hostile_file_is_read_line_by_line_without_harm)
{
    std::string text = "name=" + std::string(3000, 'Q') + "\n";  // one line of three pieces
    text += std::string("na\0me=1\n", 8);
    text += "\x1b[2Jevil=\x07\x08\n";
    for (int i = 0; i < 100; i++)
        text += "junk" + std::to_string(i) + "=1\n";
    text += "laps=9\n";
    read_config_text(text);
    EXPECT_EQ(strlen(cfg_name.text), 63u);
    EXPECT_EQ(cfg_laps.value, 9);  // the rest of the file is still read
    EXPECT_EQ(console_mentions("\x1b"), 0);  // control bytes never reach the console
    EXPECT_EQ(console_mentions("config line 3: unknown setting: ?[2Jevil=??"), 1);
    EXPECT_EQ(console_mentions("more bad lines not shown"), 1);
}

TEST(config_file, a_failed_write_keeps_the_old_file)
{
    test_write_file(config_path(), "laps=7\n");
    std::filesystem::create_directories(config_path() + ".tmp");  // cannot be created as a file
    config_write();
    EXPECT_EQ(test_read_file(config_path()), "laps=7\n");
    std::filesystem::remove(config_path() + ".tmp");
    config_write();
    EXPECT_NE(test_read_file(config_path()).find("laps=5.000000\n"), std::string::npos);
}

TEST(config_file, without_a_file_every_setting_keeps_its_default)
{
    config_read();
    EXPECT_EQ(cfg_laps.value, 5);
    EXPECT_EQ(current(cfg_bike), "crf250(2009)");
    EXPECT_STREQ(cfg_left_key.key_name, "left");
    EXPECT_EQ(cfg_roll_damping.value, 80);
}

TEST(config_file, an_empty_or_unreadable_binding_returns_to_its_default_and_says_so)
{
    struct {
        const char *line;
        menu_binding *binding;
        const char *want;
    } cases[] = {
        {"right_key=", &cfg_right_key, "right"},
        {"throttle_key=   ", &cfg_throttle_key, "x"},
        {"clutch_key=(k)", &cfg_clutch_key, "z"},
        {"lean_forward_key=(0.0625,0.9375)", &cfg_lean_forward_key, "n"},
    };
    for (auto &c : cases) {
        config_parse_binding(c.binding, "q");
        console_clear();
        read_config_text(std::string(c.line) + "\n");
        ASSERT_NE(c.binding->key_name, nullptr) << c.line;
        EXPECT_STREQ(c.binding->key_name, c.want) << c.line;
        EXPECT_EQ(c.binding->axis_name, nullptr) << c.line;
        EXPECT_EQ(console_mentions("nothing bound, back to"), 1) << c.line;
    }
    // Written back, the default stays.
    config_write();
    EXPECT_NE(test_read_file(config_path()).find("right_key=(k)right\n"), std::string::npos);
    // A key binding that names something keeps it.
    read_config_text("right_key=(k)d\n");
    EXPECT_STREQ(cfg_right_key.key_name, "d");
}

TEST(config_file, a_damaged_file_is_kept_beside_the_one_written_back)
{
    const std::string bad = std::string(search_path_user_folder()) + "config.bad";
    read_config_text("laps=7\nfov=95\n");
    EXPECT_FALSE(std::filesystem::exists(bad)) << "a sound file needs no copy";
    const std::string damaged = "laps=9\n\x01\x02garbage without equals\nno_such_key=3\n";
    console_clear();
    read_config_text(damaged);
    EXPECT_EQ(cfg_laps.value, 9);
    EXPECT_EQ(test_read_file(bad), damaged);
    EXPECT_EQ(console_mentions("the damaged file is kept as"), 1);
    config_write();
    EXPECT_EQ(test_read_file(bad), damaged);
    EXPECT_NE(test_read_file(config_path()).find("laps=9"), std::string::npos);

    // Damaged again, later: the earlier copy stays and this one is kept beside it.
    const std::string again = "laps=4\nfov=abc\n";
    console_clear();
    read_config_text(again);
    EXPECT_EQ(test_read_file(bad), damaged);
    EXPECT_EQ(test_read_file(bad + ".2"), again);
    EXPECT_EQ(console_mentions(("the damaged file is kept as '" + bad + ".2'").c_str()), 1);
    // Read again before a quit saved over it: kept already, not once more.
    read_config_text(again);
    EXPECT_FALSE(std::filesystem::exists(bad + ".3"));
}

// A FIFO would hold the start for ever, and a link to a device would be kept as damaged
// without end: each is refused in one line, the settings stay, and the quit writes a file.
TEST(config_file, a_fifo_or_a_device_at_its_name_is_refused_in_one_line)
{
    namespace fs = std::filesystem;
    alarm(300);  // a blocked open would hang the test: a guard, not a measure
    const std::string bad = config_path() + ".bad";
    struct {
        const char *kind, *said;
    } cases[] = {{"fifo", "a FIFO"}, {"zero", "a device"}};
    for (auto &c : cases) {
        fs::remove_all(config_path());
        fs::remove_all(bad);
        user_folder_create();
        ASSERT_EQ(c.kind[0] == 'f' ? mkfifo(config_path().c_str(), 0644) : symlink("/dev/zero", config_path().c_str()), 0);
        cfg_laps.value = 7;
        console_clear();
        config_read();
        EXPECT_EQ(cfg_laps.value, 7) << c.kind;
        EXPECT_EQ(console_mentions(("Can't read '" + config_path() + "': " + c.said + ", not a file").c_str()), 1)
            << c.kind;
        EXPECT_EQ(console_mentions("Can't read"), 1) << c.kind;
        EXPECT_FALSE(fs::exists(bad)) << c.kind;
        EXPECT_EQ(config_write(), 1) << c.kind;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(config_path()))) << c.kind;
        EXPECT_NE(test_read_file(config_path()).find("laps=7.000000\n"), std::string::npos) << c.kind;
    }
    fs::remove_all(config_path());
    alarm(0);
}

// The table of keys may be rearranged in the code, never in the file.
TEST(config_file, the_default_file_is_written_byte_for_byte_as_before)
{
    config_write();
    std::string text = test_read_file(config_path());
    if (const char *dump = getenv("QV_DUMP_CONFIG"))
        test_write_file(dump, text);
    EXPECT_EQ(text, test_read_file(QV_TEST_SOURCE_DIR "/tests/frontend/config_default.txt"));
}

// A config the user can't read (root's after one run as root, or mode 000) was taken for none
// and replaced by the defaults at quit. It is said, moved aside unread, and the settings of
// the run are saved in its place; where it can't be moved, nothing is saved over it.
TEST(config_file, a_file_the_user_cannot_read_is_said_and_kept_and_never_saved_over)
{
    namespace fs = std::filesystem;
    struct {
        const char *name;
        int root_owned, aside_blocked;
    } cases[] = {
        {"root's, mode 600", 1, 0},
        {"the user's, mode 000", 0, 0},
        {"root's, mode 600, a folder at the kept name", 1, 1},
    };
    const std::string mine = "laps=9\nfov=95\n";
    const std::string bad = config_path() + ".bad";
    for (auto &c : cases) {
        fs::remove_all(config_path());
        fs::remove_all(bad);
        std::vector<std::string> roots;
        if (!test_plant_unreadable(config_path(), mine, c.root_owned, &roots))
            GTEST_SKIP() << c.name << ": only root can make a file of root's";
        if (c.aside_blocked)
            test_write_file(bad + "/keep", "the user's");
        TEST_AS_NOBODY(roots, c.name, [&] {
            std::string out;
            config_read();
            TEST_CHILD_CHECK(out, cfg_laps.value == 5, "the defaults");
            TEST_CHILD_CHECK(out, console_mentions(("Can't read '" + config_path() + "': " + strerror(EACCES)).c_str()) == 1,
                             "said once, with the file and the reason");
            TEST_CHILD_CHECK(out, console_mentions(c.aside_blocked ? "is left as it is" : "is kept as") == 1, "");
            cfg_laps.value = 8;  // chosen in this run
            TEST_CHILD_CHECK(out, config_write() == !c.aside_blocked, "");
            return out;
        });
        if (c.aside_blocked) {
            EXPECT_EQ(test_read_file(config_path()), mine) << c.name << ": never saved over";
        } else {
            EXPECT_EQ(test_read_file(bad), mine) << c.name << ": kept";
            EXPECT_NE(test_read_file(config_path()).find("laps=8.000000\n"), std::string::npos) << c.name;
        }
    }
}

// A configuration of 1 GB (sparse: it takes no room) is no user's: refused at once and kept,
// the settings left at their defaults, and the next save writes a configuration of its own.
// A compressed one that inflates far beyond it keeps what came before the limit.
TEST(config_file, a_file_far_larger_than_any_configuration_is_refused_at_once_and_kept)
{
    test_write_file(config_path(), "laps=7\n");
    std::filesystem::resize_file(config_path(), 1LL << 30);
    console_clear();
    config_read();
    EXPECT_EQ(cfg_laps.value, 5);
    EXPECT_EQ(console_mentions("config: 'config' is larger than 1048576 bytes, which no such file reaches"), 1);
    EXPECT_EQ(console_mentions("config: the damaged file is kept as"), 1);
    EXPECT_EQ(console_mentions("no '='"), 0) << "nothing of it was read";
    EXPECT_EQ(std::filesystem::file_size(config_path() + ".bad"), 1ull << 30);
    config_write();
    EXPECT_NE(test_read_file(config_path()).find("laps=5.000000\n"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(config_path() + ".bad"), 1ull << 30);

    std::filesystem::remove(config_path());
    test_write_file(config_path() + ".gz", fixture_gzip("laps=9\n" + std::string(3 << 20, '\n')));
    console_clear();
    config_read();
    EXPECT_EQ(cfg_laps.value, 9);
    EXPECT_EQ(console_mentions("is larger than 1048576 bytes"), 1);
    EXPECT_TRUE(std::filesystem::exists(config_path() + ".gz.bad"));
}
