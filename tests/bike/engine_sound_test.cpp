// tests/bike/engine_sound_test.cpp: exhaust files, the synthesis and the listener, on a bare bike
// record with only a frame body, heard through the readback driver.
#include "bike/bike.h"
#include "bike/engine_sound.h"
#include "bike/physics_world.h"
#include "core/stream.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "platform/vorn_audio.h"
#include "platform/vorn_mixer.h"
#include "tests/test_env.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <cmath>

// Only what the engine sound reads: engine kind, engine speed, throttle, torque table, frame body.
struct bare_bike {
    bike *b = (bike *)calloc(1, sizeof(bike));
    bare_bike(int two_stroke, float rpm, float throttle = 1.0f, float torque = 0.0f)
    {
        if (!physics_world)
            physics_world_open();
        b->info.two_stroke = two_stroke;
        b->engine_speed = rpm * 2.0f * 3.14159265f / 60.0f;
        b->throttle = throttle;
        for (int i = 0; i < TORQUE_ENTRIES; i++)
            b->info.closed_torque[i] = b->info.open_torque[i] = torque;
        b->bodies[BODY_FRAME] = dBodyCreate(physics_world);
    }
    ~bare_bike()
    {
        dBodyDestroy(b->bodies[BODY_FRAME]);
        free(b);
    }
};

static void write_home(const char *name, const char *text) { test_write_file(test_path("home/") + name, text); }

TEST(pipe_info, taps_run_from_the_length_down_by_the_second_length)
{
    pipe_info p{};
    pipe_set_taps(&p, 3.0f, 0.9182072f, -0.85f, 0, 15);
    EXPECT_EQ(p.tap_offsets[0], 32536);   // 2 x 3 ft there and back is 232 samples at 44100
    EXPECT_EQ(p.tap_offsets[5], 32559);
    EXPECT_EQ(p.tap_offsets[15], 32607);  // 3 - 0.918 ft
    for (float g : p.tap_gains)
        EXPECT_FLOAT_EQ(g, -0.85f / 16);

    pipe_set_taps(&p, 2.0f, 1.0f, 0.5f, 20, 3);  // first clamped to 15, last raised to it
    EXPECT_EQ(p.tap_offsets[15], 32613);
    EXPECT_FLOAT_EQ(p.tap_gains[15], 0.5f);
    EXPECT_EQ(p.tap_offsets[14], 32602);  // untouched: tap 14 of the first call
    EXPECT_FLOAT_EQ(p.tap_gains[14], -0.85f / 16);

    pipe_set_taps(&p, 1e30f, 1.0f, 1.0f, 2, 2);  // an absurd length stays inside the ring
    EXPECT_GT(p.tap_offsets[2], 0);
}

TEST(pipe_info, files_replace_the_taps_line_by_line)
{
    struct {
        const char *text;
        int tap;
        int offset;
        float gain;
        int silent_tap;
    } cases[] = {
        {"# a comment\npipes 9\n\npipe 3 # defaults after the length\n", 15, 32607, -0.85f / 16, -1},
        {"pipe 2 1 0.5 3 3\n", 3, 32613, 0.5f, 4},
        {"pipe 9 # 9 9 9\n# pipe 2\npipe 2 1 0.5 3 3\n", 3, 32613, 0.5f, -1},
        {"nothing usable\n", 0, 32691, 0.0f, 15},
    };
    for (auto &c : cases) {
        write_home("case.pipeinfo", c.text);
        stream *s = stream_open("@case.pipeinfo", "rb");
        ASSERT_NE(s, nullptr);
        pipe_info p{};
        pipe_info_read(&p, s);
        stream_close(s);
        EXPECT_EQ(p.tap_offsets[c.tap], c.offset) << c.text;
        EXPECT_FLOAT_EQ(p.tap_gains[c.tap], c.gain) << c.text;
        if (c.silent_tap >= 0) {
            EXPECT_EQ(p.tap_gains[c.silent_tap], 0.0f) << c.text;
        }
    }
}

TEST(engine_sound, finds_the_pipe_of_the_skin_then_of_its_shorter_names)
{
    bare_bike four(0, 0.0f);
    engine_sound *es = &engine_sounds[0];

    engine_sound_init(es, four.b, "@bikes/kx250f-blue-2.png");  // nothing there: built in
    EXPECT_EQ(es->pipe.tap_offsets[0], 32381);
    EXPECT_FLOAT_EQ(es->pipe.tap_gains[0], -0.85f / 16);
    EXPECT_FLOAT_EQ(es->pipe.firings_per_revolution, 0.5f);
    EXPECT_EQ(es->sound, nullptr);
    EXPECT_EQ(es->write_position, 11025);

    write_home("bikes/kx250f.pipeinfo", "pipe 2 1 0.5 3 3\n");
    engine_sound_init(es, four.b, "@bikes/kx250f-blue-2.png");
    EXPECT_FLOAT_EQ(es->pipe.tap_gains[3], 0.5f);
    EXPECT_FLOAT_EQ(es->pipe.tap_gains[0], 0.0f);

    write_home("bikes/kx250f-blue.pipeinfo", "pipe 2 1 0.25 4 4\n");
    engine_sound_init(es, four.b, "@bikes/kx250f-blue-2.png");
    EXPECT_FLOAT_EQ(es->pipe.tap_gains[4], 0.25f);
    EXPECT_FLOAT_EQ(es->pipe.tap_gains[3], 0.0f);

    // A "-" in a folder name is not a shorter skin name.
    engine_sound_init(es, four.b, "@bikes/kx250f-blue/plain.png");
    EXPECT_EQ(es->pipe.tap_offsets[0], 32381);
}

TEST(engine_sound, the_data_files_hold_the_built_in_pipes)
{
    test_use_game_data();
    bare_bike two(1, 0.0f), four(0, 0.0f);
    engine_sound_init(&engine_sounds[0], two.b, nullptr);   // no skin: "@default125.pipeinfo"
    engine_sound_init(&engine_sounds[1], four.b, nullptr);  // "@default250f.pipeinfo"
    EXPECT_EQ(engine_sounds[0].pipe.tap_offsets[0], 32633);
    EXPECT_EQ(engine_sounds[0].pipe.tap_offsets[15], 32656);
    EXPECT_FLOAT_EQ(engine_sounds[0].pipe.tap_gains[7], -0.75f / 16);
    EXPECT_FLOAT_EQ(engine_sounds[0].pipe.firings_per_revolution, 1.0f);
    EXPECT_EQ(engine_sounds[1].pipe.tap_offsets[0], 32381);
    EXPECT_EQ(engine_sounds[1].pipe.tap_offsets[15], 32452);
    EXPECT_FLOAT_EQ(engine_sounds[1].pipe.tap_gains[7], -0.85f / 16);
}

TEST(engine_sound, fires_with_engine_speed_and_misfires_on_engine_braking)
{
    struct {
        int two_stroke;
        float rpm, torque;
        float low, high;  // firing rate after the first firings
        int misfire;
    } cases[] = {
        {0, 6000, 3.0f, 50.0f, 51.5625f, 0},   {0, 0, 3.0f, 20.0f, 20.0f, 0},
        {1, 6000, 4.0f, 100.0f, 103.125f, 0},  {0, 12000, 3.0f, 100.0f, 103.125f, 0},
        {0, 6000, -2.5f, 50.0f, 51.5625f, 1},  {1, 6000, -3.5f, 100.0f, 103.125f, 1},
    };
    srand(3);
    for (auto &c : cases) {
        bare_bike bb(c.two_stroke, c.rpm, 0.0f, c.torque);
        engine_sound *es = &engine_sounds[0];
        engine_sound_init(es, bb.b, nullptr);
        engine_sound_update(bb.b, es, 1.0f);  // 0.2 s without a device
        EXPECT_GE(es->firing_rate, c.low) << c.rpm;
        EXPECT_LE(es->firing_rate, c.high) << c.rpm;
        EXPECT_EQ(es->misfire, c.misfire) << c.torque;
        EXPECT_EQ(es->write_position, 11025 + 8820);
    }

    // Pitch: more firings in the same stretch of sound at a higher engine speed.
    int count[2];
    float rpm[2] = {3000, 9000};
    for (int i = 0; i < 2; i++) {
        bare_bike bb(0, rpm[i]);
        engine_sound_init(&engine_sounds[i], bb.b, nullptr);
        for (int update = 0; update < 3; update++)  // 0.1 s at the first rate, then 0.49 s
            engine_sound_update(bb.b, &engine_sounds[i], 1.0f);
        count[i] = engine_sounds[i].firing_count;
    }
    EXPECT_GT(count[1], 2 * count[0]);
}

TEST(engine_sound, the_same_seed_makes_the_same_sound)
{
    bare_bike bb(0, 7000);
    engine_sound *a = &engine_sounds[0], *b = &engine_sounds[1], *c = &engine_sounds[2];
    engine_sound_init(a, bb.b, nullptr);
    engine_sound_init(b, bb.b, nullptr);
    engine_sound_init(c, bb.b, nullptr);
    srand(11);
    engine_sound_update(bb.b, a, 1.0f);
    srand(11);
    engine_sound_update(bb.b, b, 1.0f);
    srand(12);
    engine_sound_update(bb.b, c, 1.0f);
    EXPECT_EQ(memcmp(a->ring, b->ring, sizeof a->ring), 0);
    EXPECT_EQ(a->firing_count, b->firing_count);
    EXPECT_NE(memcmp(a->ring, c->ring, sizeof a->ring), 0);  // the firing jitter differs
    float peak = 0.0f;
    for (float s : a->ring)
        peak = s > peak ? s : peak;
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 16.0f);
}

// The listener is the camera: at the origin, unrotated, still, unless a case moves it.
struct heard_sound : ::testing::Test {
    audio_device *device = nullptr;
    void SetUp() override
    {
        device = vorn_audio_open_readback(nullptr, 88320, 690);
        ASSERT_NE(device, nullptr);
        game_audio = device;
        memset(&camera, 0, sizeof camera);
        camera.orientation[0] = camera.orientation[4] = camera.orientation[8] = 1.0f;
    }
    void TearDown() override
    {
        for (engine_sound &es : engine_sounds)
            engine_sound_free(&es);
        vorn_audio_close(device);
        game_audio = nullptr;
    }
};

TEST_F(heard_sound, follows_the_listener_with_doppler_distance_and_pan)
{
    struct {
        float x, y, z;      // the source
        float vx, vz;       // its velocity
        float listener_vx;  // the camera's
        int rate, volume, pan;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 44100, 32767, 0},
        {0, 0, 1, 0, 0, 0, 44100, 32767, 0},
        {0, 0, 49, 0, 0, 0, 44100, 16384, 0},            // half the volume at 1 ft
        {10, 0, 0, 0, 0, 0, 44100, 27593, 32767},         // on the listener's right
        {-10, 0, 0, 0, 0, 0, 44100, 27593, -32767},
        {0, 0, -100, 0, 570.315f, 0, 88200, 10699, 0},    // coming at half the speed of sound
        {-100, 0, 0, 0, 0, 570.315f, 22050, 10699, -32767},  // the listener going away
    };
    bare_bike bb(0, 6000);
    engine_sound *es = &engine_sounds[0];
    engine_sound_init(es, bb.b, nullptr);
    ASSERT_NE(es->sound, nullptr);
    mixer_voice *v = (mixer_voice *)es->sound;
    EXPECT_EQ(v->volume, 0);
    EXPECT_TRUE(v->flags & VOICE_LOOP);
    for (auto &c : cases) {
        dBodySetPosition(bb.b->bodies[BODY_FRAME], c.x, c.y, c.z);
        dBodySetLinearVel(bb.b->bodies[BODY_FRAME], c.vx, 0, c.vz);
        camera.velocity[0] = c.listener_vx;
        engine_sound_update(bb.b, es, 1.0f);
        EXPECT_EQ(v->rate, c.rate) << c.x << " " << c.z;
        EXPECT_EQ(v->volume, c.volume) << c.x << " " << c.z;
        EXPECT_EQ(v->pan, c.pan) << c.x << " " << c.z;
    }
    es->gain = 0.0f;  // a demo rider whose frames ran out
    engine_sound_update(bb.b, es, 1.0f);
    EXPECT_EQ(v->volume, 0);
}

// Runs a second of frames: update, then the race ticks' renders; 1 when any byte was not silence.
static int heard(audio_device *device, const bike *b, engine_sound *es)
{
    int loud = 0;
    for (int frame = 0; frame < 60; frame++) {
        engine_sound_update(b, es, 1.0f);
        for (int tick = 0; tick < 2; tick++) {
            const uint8_t *block = vorn_audio_render(device);
            for (int i = 0; i < 1380; i++)
                loud |= block[i] != 0x80;
        }
    }
    return loud;
}

TEST_F(heard_sound, is_silent_far_away_and_streams_its_synthesis_near)
{
    bare_bike far(0, 6000), near(0, 6000);
    dBodySetPosition(far.b->bodies[BODY_FRAME], 0, 0, 2000);
    dBodySetPosition(near.b->bodies[BODY_FRAME], 0, 0, 5);
    engine_sound_init(&engine_sounds[0], far.b, nullptr);
    EXPECT_FALSE(heard(device, far.b, &engine_sounds[0]));
    engine_sound_free(&engine_sounds[0]);

    engine_sound *es = &engine_sounds[1];
    engine_sound_init(es, near.b, nullptr);
    EXPECT_TRUE(heard(device, near.b, es));
    engine_sound_update(near.b, es, 1.0f);
    // Playback consumed 44100 samples a second, and the synthesis stays 0.1 s ahead of it.
    int position = vorn_sound_get_position(es->sound);
    EXPECT_EQ((es->write_position - position + 32768) % 32768, 4410);
    const uint8_t *data = ((mixer_voice *)es->sound)->data->bytes;
    for (int back = 1; back < 4000; back += 97) {
        int at = (es->write_position - back + 32768) % 32768;
        float s = es->ring[at] * 127.0f + 127.0f;
        int expected = s < 0 ? 0 : s > 255 ? 255 : (int)std::lround(s);
        ASSERT_EQ(data[at], expected) << back;
    }

    // A new bike in the slot replaces the sound; the old one does not loop on unheard.
    engine_sound_init(es, near.b, nullptr);
    for (int tick = 0; tick < 4; tick++) {
        const uint8_t *block = vorn_audio_render(device);
        for (int i = 0; i < 1380; i++)
            ASSERT_EQ(block[i], 0x80) << tick << " " << i;
    }
}
