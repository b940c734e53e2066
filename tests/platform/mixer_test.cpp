// tests/platform/mixer_test.cpp: the software mixer against blocks worked out by hand.
#include "platform/vorn_mixer.h"
#include <gtest/gtest.h>
#include <vector>

// A mixer with its own accumulators and output.
struct test_mixer {
    // Value-initialised, so whatever the constructor doesn't set starts as zero or null.
    mixer m{};
    // The mixer holds bare pointers into these vectors. They must not be resized, and a copied
    // test_mixer would still mix into the buffers of its source.
    std::vector<int> left, right;
    std::vector<uint8_t> out;
    // The output has room for two bytes a frame even when mono. A mono mixer gets a null right
    // accumulator.
    test_mixer(int frames, int stereo, int limit = 16, int rate = 22050)
        : left((size_t)frames), right((size_t)frames), out((size_t)frames * 2)
    {
        m.output = out.data();
        m.left = left.data();
        m.right = stereo ? right.data() : nullptr;
        m.voice_limit = limit;
        m.stereo = stereo;
        m.device_rate = rate;
        m.frames = frames;
    }
    // Mixes one block and returns a copy of the bytes it covers: one a frame in mono, left then
    // right in stereo. A test may lower m.frames between blocks, but must not raise it above the
    // size given at construction.
    std::vector<uint8_t> mix(void)
    {
        mixer_mix(&m);
        return std::vector<uint8_t>(out.begin(), out.begin() + m.frames * (m.stereo ? 2 : 1));
    }
    // Rate 0 means no resampling, so positions count the bytes as given. The vector dies on
    // return, which works because the voice gets its own copy of the data. The caller frees the
    // voice.
    mixer_voice *voice(std::vector<uint8_t> bytes, int loop = 1)
    {
        mixer_voice *v = mixer_sound_create(&m, (int)bytes.size(), bytes.data(), 0);
        mixer_sound_set_loop(v, loop);
        return v;
    }
};

// 255 scaled to level L is floor(126 L / 32); 0 is -floor(127 L / 32); 129 is 0 at every level.
static int up(int level) { return 128 + 126 * level / 32; }
// The division comes first and drops the fraction: at level 31, 127 * 31 / 32 is 123, which leaves
// 5.
static int down(int level) { return 128 - 127 * level / 32; }

TEST(mixer, scales_by_table_level_on_a_mono_device)
{
    test_mixer t(4, 0);
    mixer_voice *v = t.voice({255, 0, 129, 128});
    mixer_sound_set_pan(v, 32767);  // a mono device hears every voice as fully left
    mixer_sound_play(v);
    EXPECT_EQ(t.mix(), (std::vector<uint8_t>{250, 5, 128, 128}));  // 122 and -123 at level 31
    mixer_sound_free(v);
}

TEST(mixer, volume_and_pan_choose_the_levels_of_each_side)
{
    // A full-volume voice at the centre gets level 15 a side, and 31 on one side when panned all
    // the way. Half volume at the centre splits unevenly into 7 and 8. Volume 1000 falls below
    // level 1, and values out of range are clamped: 40000 with -40000 acts as full volume, fully
    // left, and -5 as silence.
    struct {
        int volume, pan, left, right;
    } cases[] = {
        {32767, 0, 15, 15},     {32767, -32768, 31, 0}, {32767, 32767, 0, 31}, {16384, 0, 7, 8},
        {1000, 0, 0, 0},        {40000, -40000, 31, 0}, {-5, 0, 0, 0},
    };
    for (auto &c : cases) {
        // In stereo the first two bytes are the left and right of the first frame.
        test_mixer t(2, 1);
        mixer_voice *v = t.voice({255, 255});
        mixer_sound_set_volume(v, c.volume);
        mixer_sound_set_pan(v, c.pan);
        mixer_sound_play(v);
        std::vector<uint8_t> block = t.mix();
        EXPECT_EQ(block[0], up(c.left)) << c.volume << " " << c.pan;
        EXPECT_EQ(block[1], up(c.right)) << c.volume << " " << c.pan;
        mixer_sound_free(v);
    }
}

TEST(mixer, voice_limit_hears_the_loudest_and_the_newest_first)
{
    // A budget of one: of two centred voices only the left node of the one started last; a
    // louder voice wins whatever its age.
    struct {
        int first_pan;
        int left;
    } cases[] = {{0, down(15)}, {-32768, up(31)}};
    // The budget counts sides, not voices. With both centred at level 15, the left side of b is
    // heard, giving 128 - 59 = 69. With a fully left, its level 31 beats b's 15 and gives 250. The
    // right side stays at 128 in both cases.
    for (auto &c : cases) {
        test_mixer t(2, 1, 1);
        mixer_voice *a = t.voice({255, 255});
        mixer_voice *b = t.voice({0, 0});
        mixer_sound_set_pan(a, c.first_pan);
        mixer_sound_play(a);
        mixer_sound_play(b);
        EXPECT_EQ(t.mix(), (std::vector<uint8_t>{(uint8_t)c.left, 128, (uint8_t)c.left, 128})) << c.first_pan;
        mixer_sound_free(a);
        mixer_sound_free(b);
    }
}

TEST(mixer, a_voice_below_level_one_moves_on_unheard_and_costs_no_budget)
{
    // With a budget of one, the loud voice would go missing if the quiet one were counted.
    test_mixer t(4, 1, 1);
    mixer_voice *quiet = t.voice(std::vector<uint8_t>(10, 255));
    mixer_sound_set_volume(quiet, 1000);
    mixer_voice *loud = t.voice({0, 0, 0, 0});
    mixer_sound_set_pan(loud, 32767);
    mixer_sound_play(quiet);
    mixer_sound_play(loud);
    std::vector<uint8_t> block = t.mix();
    EXPECT_EQ(block, (std::vector<uint8_t>{128, (uint8_t)down(31), 128, (uint8_t)down(31), 128,
                                           (uint8_t)down(31), 128, (uint8_t)down(31)}));
    // Its position moved by the whole block although nothing of it was mixed.
    EXPECT_EQ(mixer_sound_get_position(quiet), 4);
    t.mix();
    t.mix();
    EXPECT_EQ(mixer_sound_get_position(quiet), 2);  // wrapped: 12 mod 10
    mixer_sound_free(quiet);
    mixer_sound_free(loud);
}

TEST(mixer, looping_wraps_and_a_one_shot_finishes_in_the_block_that_reaches_its_end)
{
    test_mixer t(8, 0);
    mixer_voice *loop = t.voice({129, 130, 131, 132, 133, 134});
    mixer_sound_play(loop);
    EXPECT_EQ(mixer_sound_get_position(loop), 0);  // restart pending until the next mix
    std::vector<uint8_t> block = t.mix();
    // Sample 129 + k at level 31 is floor(k * 31 / 32).
    std::vector<uint8_t> expected;
    for (int k : {0, 1, 2, 3, 4, 5, 0, 1})
        expected.push_back((uint8_t)(128 + k * 31 / 32));
    EXPECT_EQ(block, expected);
    EXPECT_EQ(mixer_sound_get_position(loop), 2);
    mixer_sound_free(loop);

    // 100 samples in blocks of 64 end 36 frames into the second block: frame 35 is the last sample
    // and frame 36 is already silent.
    test_mixer u(64, 0);
    mixer_voice *once = u.voice(std::vector<uint8_t>(100, 255), 0);
    mixer_sound_play(once);
    u.mix();
    EXPECT_EQ(mixer_sound_get_position(once), 64);
    block = u.mix();
    EXPECT_EQ(block[35], 250);
    EXPECT_EQ(block[36], 128);
    // The voice is rewound and its playing flag cleared within that same block, without waiting
    // for another mix.
    EXPECT_EQ(mixer_sound_get_position(once), 0);
    EXPECT_FALSE(once->flags & VOICE_PLAYING);
    EXPECT_EQ(u.mix(), std::vector<uint8_t>(64, 128));
    mixer_sound_play(once);  // plays again from the start
    EXPECT_EQ(u.mix()[0], 250);
    mixer_sound_free(once);
}

TEST(mixer, a_lowered_volume_waits_for_the_waveform_to_cross_the_midpoint)
{
    test_mixer t(4, 0);
    // 200 lies above the midpoint and 100 below it. A new level applied in mid-swing would put a
    // step into the output, so it is held back until the wave changes sides.
    mixer_voice *v = t.voice({200, 200, 200, 100, 100, 200, 200, 200});
    mixer_sound_play(v);
    // A block of two frames stops inside the first run of 200s, so the volume changes before any
    // crossing.
    t.m.frames = 2;
    EXPECT_EQ(t.mix(), (std::vector<uint8_t>{196, 196}));  // 200 at level 31: 71 * 31 / 32 = 68
    mixer_sound_set_volume(v, 16384);                        // mono level 15
    t.m.frames = 4;
    // The third 200 still at level 31, then 100 (-27 * 15 / 32 = -12) and 200 (33) at 15.
    EXPECT_EQ(t.mix(), (std::vector<uint8_t>{196, 116, 116, 161}));
    mixer_sound_free(v);
}

TEST(mixer, a_stopped_voice_ends_at_the_midpoint_and_leaves_the_lists)
{
    test_mixer t(4, 0);
    // The loop is as long as the block, so the mix after the stop starts at the first 255. Both
    // 255s still play, and the drop to 0 is the crossing where the voice ends, so neither 0 is
    // heard.
    mixer_voice *v = t.voice({255, 255, 0, 0});
    mixer_sound_play(v);
    t.mix();
    mixer_sound_stop(v);
    EXPECT_EQ(t.mix(), (std::vector<uint8_t>{250, 250, 128, 128}));
    EXPECT_FALSE(v->flags & VOICE_PLAYING);
    EXPECT_EQ(mixer_sound_get_position(v), 0);
    EXPECT_EQ(t.mix(), std::vector<uint8_t>(4, 128));
    mixer_sound_free(v);
}

TEST(mixer, playback_rate_steps_in_fixed_point)
{
    // 11025 on a 22050 device: a step just short of one half, so the first sample is read three times.
    test_mixer t(8, 0);
    mixer_voice *v = t.voice({129, 161, 193, 225, 255, 255, 255, 255});
    mixer_sound_set_rate(v, 11025);
    mixer_sound_play(v);
    std::vector<uint8_t> expected;
    // Positions run 0, just under 0.5, just under 1, just under 1.5 and so on, and the whole part
    // picks the sample.
    for (int at : {0, 0, 0, 1, 1, 2, 2, 3})
        expected.push_back((uint8_t)(128 + (32 * at) * 31 / 32));
    EXPECT_EQ(t.mix(), expected);
    EXPECT_EQ(mixer_sound_get_position(v), 3);

    mixer_sound_set_rate(v, 44100);  // every other sample: 5, 7, then from the start 0, 2, .. 6, 0, 2
    t.mix();
    EXPECT_EQ(mixer_sound_get_position(v), 2);
    mixer_sound_set_rate(v, -22050);  // held still rather than read before the data
    t.mix();
    EXPECT_EQ(mixer_sound_get_position(v), 2);
    mixer_sound_free(v);
}

TEST(mixer, creation_resamples_once_to_the_device_rate)
{
    test_mixer t(4, 0);
    std::vector<uint8_t> in(1000);
    // Neighbouring bytes differ, so an index off by one shows.
    for (int i = 0; i < 1000; i++)
        in[(size_t)i] = (uint8_t)(i * 7);
    mixer_voice *v = mixer_sound_create(&t.m, 1000, in.data(), 11025);
    ASSERT_NE(v, nullptr);
    // Twice the rate doubles the length, and each input byte appears twice.
    ASSERT_EQ(v->data->length, 2000);
    for (int k = 0; k < 2000; k++)
        ASSERT_EQ(v->data->bytes[k], in[(size_t)k / 2]) << k;
    // The voice takes the device's rate, since its data has already been converted.
    EXPECT_EQ(v->rate, 22050);
    // 1000 * 22050 / 30000 is 735. Output byte 734 reads input floor(998.6) = 998, and byte 3
    // reads floor(4.08) = 4.
    mixer_voice *w = mixer_sound_create(&t.m, 1000, in.data(), 30000);  // 735: floor(k * 1000 / 735)
    ASSERT_EQ(w->data->length, 735);
    EXPECT_EQ(w->data->bytes[734], in[998]);
    EXPECT_EQ(w->data->bytes[1], in[1]);
    EXPECT_EQ(w->data->bytes[3], in[4]);
    // No bytes or a negative rate makes no voice.
    EXPECT_EQ(mixer_sound_create(&t.m, 0, in.data(), 0), nullptr);
    EXPECT_EQ(mixer_sound_create(&t.m, 10, in.data(), -1), nullptr);
    mixer_sound_free(v);
    mixer_sound_free(w);
}

TEST(mixer, writes_wrap_at_the_end_and_keep_the_last_bytes_of_a_long_write)
{
    test_mixer t(4, 0);
    std::vector<uint8_t> silence(32768, 0x80);
    mixer_voice *v = t.voice(silence);
    std::vector<uint8_t> src(40000);
    // The pattern repeats every 251 bytes, which doesn't divide 32768, so a byte that lands a
    // whole buffer away has a different value.
    for (size_t i = 0; i < src.size(); i++)
        src[i] = (uint8_t)(i % 251);

    // Three bytes fit before the end and the other seven go to offsets 0 to 6. The bytes on either
    // side of the written range must keep the silence.
    mixer_sound_write(v, 10, src.data(), 32765);
    const uint8_t *d = v->data->bytes;
    EXPECT_EQ(d[32765], src[0]);
    EXPECT_EQ(d[32767], src[2]);
    EXPECT_EQ(d[0], src[3]);
    EXPECT_EQ(d[6], src[9]);
    EXPECT_EQ(d[7], 0x80);
    EXPECT_EQ(d[32764], 0x80);

    // 40000 - 32768 = 7232 bytes are overwritten by the end of the same write. Source byte 7232
    // lands at offset 7232, and the final byte, 39999, at 7231.
    mixer_sound_write(v, 40000, src.data(), 0);  // the last 32768 bytes, from offset 7232
    for (int j = 0; j < 32768; j++)
        ASSERT_EQ(d[j], j >= 7232 ? src[(size_t)j] : src[(size_t)(32768 + j)]) << j;

    mixer_sound_write(v, 2, src.data(), -1);  // a negative offset counts back from the end
    EXPECT_EQ(d[32767], src[0]);
    EXPECT_EQ(d[0], src[1]);
    mixer_sound_free(v);
}

TEST(mixer, a_duplicate_shares_the_data_and_outlives_its_source)
{
    test_mixer t(2, 1);
    mixer_voice *v = t.voice({255, 255});
    mixer_sound_set_volume(v, 16384);
    mixer_sound_set_pan(v, 32767);
    mixer_sound_play(v);
    // The copy takes over volume, pan and looping but not the playing state, and raises the
    // reference count instead of copying the samples.
    mixer_voice *d = mixer_sound_duplicate(v);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->data, v->data);
    EXPECT_EQ(d->data->references, 2);
    EXPECT_FALSE(d->flags & VOICE_PLAYING);
    EXPECT_TRUE(d->flags & VOICE_LOOP);
    EXPECT_EQ(d->volume, 16384);
    EXPECT_EQ(d->pan, 32767);
    mixer_sound_free(v);  // a playing voice leaves the lists
    // Freeing the source only drops its reference; the data stays for the copy.
    EXPECT_EQ(d->data->references, 1);
    EXPECT_EQ(t.mix(), (std::vector<uint8_t>{128, 128, 128, 128}));
    mixer_sound_play(d);
    // Half volume panned fully right gives level 15 on that side: 128 + 59 = 187.
    EXPECT_EQ(t.mix(), (std::vector<uint8_t>{128, (uint8_t)up(15), 128, (uint8_t)up(15)}));
    mixer_sound_free(d);
}
