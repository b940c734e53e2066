// tests/platform/audio_driver_test.cpp: the driver table, the opening order by options, and the
// three drivers on SDL's dummy audio or on demand.
#include "platform/vorn_audio.h"
#include "platform/vorn_audio_drivers.h"
#include "platform/vorn_clock.h"
#include "platform/vorn_log.h"
#include "platform/vorn_option.h"
#include "tests/test_env.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The game reads its options once; the test environment has them read again for each test.
static void use_options(const char *options)
{
    setenv("VORN_OPTIONS", options, 1);
    vorn_option_reset();
    vorn_log("test begins\n");  // opens the log before the driver writes to it
}

static std::string log_text(void) { return test_log_text(); }
static int logged(const char *line) { return log_text().find(line) != std::string::npos; }

struct open_case {
    const char *name;
    const char *options;
    const audio_driver_ops *driver;  // the one that opens, or none
    int waveout_tried;
};

static void PrintTo(const open_case &c, std::ostream *out) { *out << c.options; }

class audio_open_order : public ::testing::TestWithParam<open_case> {};

TEST_P(audio_open_order, follows_the_dsnd_and_waveout_options)
{
    const open_case &c = GetParam();
    use_options(c.options);
    audio_device *d = vorn_audio_open(nullptr);
    EXPECT_EQ(current_audio_driver, c.driver);
    EXPECT_EQ(d != nullptr, c.driver != nullptr);
    EXPECT_EQ(logged("Opening waveOut audio...\n"), c.waveout_tried);
    if (!d) {
        EXPECT_FALSE(logged("Audio"));
        // Without a driver every call is harmless.
        EXPECT_EQ(vorn_sound_create(nullptr, 4, (const uint8_t *)"\x80\x80\x80\x80", 0), nullptr);
        EXPECT_EQ(vorn_audio_update(nullptr), 0);
        vorn_audio_close(nullptr);
        return;
    }
    EXPECT_EQ(vorn_audio_open(nullptr), nullptr);  // one device at a time
    EXPECT_EQ(vorn_audio_render(d), nullptr);
    EXPECT_EQ(vorn_audio_update(d), 1);
    vorn_audio_close(d);
    EXPECT_EQ(current_audio_driver, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    audio, audio_open_order,
    ::testing::Values(open_case{"both_off", "[dsnd:no][waveout:no]", nullptr, 0},
                      open_case{"directsound_first", "", &dsound_driver_ops, 0},
                      open_case{"waveout_off", "[waveout:no]", &dsound_driver_ops, 0},
                      open_case{"waveout_without_dsnd", "[dsnd:no]", &waveout_driver_ops, 1}),
    [](const ::testing::TestParamInfo<open_case> &c) { return std::string(c.param.name); });

TEST(audio_open, the_tables_fill_only_their_own_open_and_render)
{
    EXPECT_EQ(dsound_driver_ops.open_readback(nullptr, 88320, 690), nullptr);
    EXPECT_EQ(waveout_driver_ops.open_readback(nullptr, 88320, 690), nullptr);
    EXPECT_EQ(readback_driver_ops.open(nullptr), nullptr);
    EXPECT_EQ(waveout_driver_ops.render(nullptr), nullptr);
    EXPECT_EQ(readback_driver_ops.update(nullptr), 1);
    EXPECT_EQ(waveout_driver_ops.update(nullptr), 1);
}

struct waveout_case {
    const char *name;
    const char *options;
    int fragments_ahead;
    int frames;  // per fragment
    int voice_limit;
    const char *lines;
};

static void PrintTo(const waveout_case &c, std::ostream *out) { *out << c.options; }

class waveout_options : public ::testing::TestWithParam<waveout_case> {};

TEST_P(waveout_options, set_the_fragments_and_are_logged)
{
    const waveout_case &c = GetParam();
    use_options(c.options);
    audio_device *d = vorn_audio_open(nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(waveout_fragments_ahead(), c.fragments_ahead);
    EXPECT_EQ(waveout_mixer()->frames, c.frames);
    EXPECT_EQ(waveout_mixer()->voice_limit, c.voice_limit);
    EXPECT_EQ(waveout_mixer()->sixteen_bit, 0);
    vorn_audio_close(d);
    std::string text = log_text();
    EXPECT_NE(text.find(c.lines), std::string::npos) << text;
    EXPECT_NE(text.find("Closing audio\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    audio, waveout_options,
    ::testing::Values(
        waveout_case{"defaults", "[dsnd:no]", 8, 344, 16, "Waveout rate: 22050\n"},
        waveout_case{"defaults_logged", "[dsnd:no]", 8, 344, 16, "Waveout mixahead: 125\n"},
        waveout_case{"mixahead_5", "[dsnd:no][sound-mixahead:5]", 1, 344, 16, "Waveout mixahead: 15\n"},
        waveout_case{"mixahead_1000", "[dsnd:no][sound-mixahead:1000][sound-channels:4]", 32, 344, 4,
                     "Waveout mixahead: 500\n"},
        waveout_case{"channels_4", "[dsnd:no][sound-channels:4]", 8, 344, 4, "Waveout channels: 4\n"},
        waveout_case{"rate_44100", "[dsnd:no][sound-rate:44100]", 8, 689, 16, "Waveout rate: 44100\n"},
        waveout_case{"rate_0", "[dsnd:no][sound-rate:0]", 8, 344, 16, "Bad sound-rate 0, using 22050\n"}),
    [](const ::testing::TestParamInfo<waveout_case> &c) { return std::string(c.param.name); });

// Waits for the device to consume some of a sound; the audio thread may be slow to run on a
// busy machine, so only a hang ends the wait.
static int position_moves(audio_device *d, sound *s)
{
    int start = vorn_sound_get_position(s);
    return test_wait_until([&] {
        vorn_audio_update(d);  // the DirectSound driver mixes here; the others ignore it
        return vorn_sound_get_position(s) != start;
    });
}

TEST(waveout_driver, mixes_on_its_own_thread)
{
    use_options("[dsnd:no]");
    audio_device *d = vorn_audio_open(nullptr);
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> tone(32768, 0x80);
    sound *s = vorn_sound_create(d, (int)tone.size(), tone.data(), 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(vorn_sound_set_loop(s, 1), 1);
    EXPECT_EQ(vorn_sound_play(s), 1);
    EXPECT_EQ(waveout_driver_ops.open(nullptr), nullptr);
    EXPECT_TRUE(logged("Audio already open\n"));
    EXPECT_TRUE(position_moves(d, s));
    // Whole fragments of 344 frames, soon nine of them: the one handed to the device and the
    // eight kept mixed ahead of it. The audio thread may still be mixing them on a busy machine.
    int position = 0;
    test_wait_until([&] { return (position = vorn_sound_get_position(s)) >= 9 * 344; });
    EXPECT_EQ(position % 344, 0);
    EXPECT_GE(position, 9 * 344);
    EXPECT_EQ(vorn_sound_write(s, 4, tone.data(), 100), 1);
    vorn_sound_free(s);
    vorn_audio_close(d);
    waveout_driver_ops.close(d);
    EXPECT_TRUE(logged("Can't close audio, not open\n"));
    std::string text = log_text();
    EXPECT_LT(text.find("Audio thread begin\n"), text.find("Audio opened!\n"));
    EXPECT_LT(text.find("Closing audio\n"), text.find("Audio thread end\n"));
}

TEST(readback_driver, hands_back_one_block_of_stereo_frames_per_render)
{
    use_options("[sound-channels:1]");
    audio_device *d = vorn_audio_open_readback(nullptr, 88320, 690);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(current_audio_driver, &readback_driver_ops);
    EXPECT_TRUE(logged("Opening readback audio...\nAudio opened!\n") ||
                (logged("Opening readback audio...\n") && logged("Audio opened!\n")));

    // Two blocks' worth of a ramp, fully left: each render holds the next 690 samples.
    std::vector<uint8_t> ramp(1380);
    for (int i = 0; i < 1380; i++)
        ramp[(size_t)i] = i < 690 ? 255 : 0;
    sound *s = vorn_sound_create(d, 1380, ramp.data(), 0);
    sound *quiet = vorn_sound_create(d, 1380, ramp.data(), 0);
    vorn_sound_set_pan(s, -32768);
    vorn_sound_set_loop(s, 1);
    vorn_sound_play(s);
    vorn_sound_play(quiet);  // centred, so quieter: beyond the voice limit of one
    const uint8_t *block = vorn_audio_render(d);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 690; i++) {
        ASSERT_EQ(block[2 * i], 250) << i;
        ASSERT_EQ(block[2 * i + 1], 128) << i;
    }
    EXPECT_EQ(vorn_sound_get_position(s), 690);
    block = vorn_audio_render(d);
    EXPECT_EQ(block[0], 5);
    EXPECT_EQ(block[1378], 5);
    EXPECT_EQ(block[1379], 128);
    EXPECT_EQ(vorn_sound_get_position(s), 0);
    vorn_sound_free(s);
    vorn_sound_free(quiet);
    vorn_audio_close(d);
    EXPECT_EQ(current_audio_driver, nullptr);
}

TEST(dsound_driver, converts_volume_and_pan_to_hundredths_of_a_decibel)
{
    struct {
        int volume, pan, volume_db, pan_db;
    } cases[] = {
        {32767, 0, -603, 0},        {16384, 0, -1204, 0},      {0, 0, -10000, 0},
        {0, 32767, -10000, 10000},  {0, -20000, -10000, -819}, {32767, 32767, 0, 10000},
        {32767, -32767, 0, -10000}, {32767, 40000, 0, 10000},
    };
    use_options("");
    audio_device *d = vorn_audio_open(nullptr);
    ASSERT_NE(d, nullptr);
    uint8_t silence[64] = {};
    sound *s = vorn_sound_create(d, 64, silence, 0);
    for (auto &c : cases) {
        EXPECT_EQ(vorn_sound_set_volume(s, c.volume), 1);
        EXPECT_EQ(vorn_sound_set_pan(s, c.pan), 1);
        int v, p;
        dsound_sound_attenuation(s, &v, &p);
        EXPECT_EQ(v, c.volume_db) << c.volume << " " << c.pan;
        EXPECT_EQ(p, c.pan_db) << c.volume << " " << c.pan;
    }
    EXPECT_EQ(dsound_volume_to_db(-1), -10000);
    EXPECT_EQ(dsound_volume_to_db(40000), 0);
    EXPECT_EQ(dsound_volume_to_db(8192), -1204);
    vorn_sound_free(s);
    vorn_audio_close(d);
}

TEST(dsound_driver, streams_a_looping_buffer_at_its_frequency)
{
    use_options("");
    audio_device *d = vorn_audio_open(nullptr);
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> tone(32768, 0x80);
    sound *fixed = vorn_sound_create(d, 100, tone.data(), 11025);
    EXPECT_EQ(vorn_sound_set_rate(fixed, 22050), 0);  // made with a rate: no frequency control

    sound *s = vorn_sound_create(d, (int)tone.size(), tone.data(), 0);
    sound *copy = vorn_sound_duplicate(s);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(vorn_sound_set_loop(s, 1), 1);
    EXPECT_EQ(vorn_sound_play(s), 1);
    // The first update fills an empty queue with 1/8 s at 44100: 5512 frames, half as many
    // samples of a 22050 buffer.
    vorn_audio_update(d);
    EXPECT_EQ(vorn_sound_get_position(s), 2756);
    EXPECT_EQ(vorn_sound_get_position(copy), 0);
    EXPECT_EQ(vorn_sound_set_rate(s, 44100), 1);
    EXPECT_TRUE(position_moves(d, s));
    EXPECT_EQ(vorn_sound_write(s, 10, tone.data(), 32765), 1);
    EXPECT_EQ(vorn_sound_stop(s), 1);
    vorn_sound_free(s);
    vorn_sound_free(copy);
    vorn_sound_free(fixed);
    vorn_audio_close(d);
}
