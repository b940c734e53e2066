// bike/engine_sound.cpp
#include "bike/engine_sound.h"
#include "core/helpers.h"
#include "bike/bike.h"
#include "bike/drivetrain.h"
#include "bike/body_query.h"
#include "core/stream.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "platform/vorn_audio.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// Synthesises engine noise into a looping 8-bit sound and places it for the camera. The update
// compares the play position with write_position, and synthesise fills the gap: it adds the
// current firing's pulse to echoes read back from ring, then stores the result there and, as
// bytes, at the same offsets of the platform sound. When a firing's phase runs out, firing_begin
// draws the next one from rpm, throttle and torque. engine_sound_init must come first, since it
// supplies the pipe and clears the history.
engine_sound engine_sounds[MAX_RIDERS];

static const int RING_MASK = ENGINE_RING_SAMPLES - 1;
static const int PHASE_ONE = 1 << 24;
static const int LEAD_SAMPLES = 4410;       // kept ahead of playback at least: 0.1 s
static const int MAX_SAMPLES = 8820;        // made per call at most with that lead: 0.2 s
// The ring must not be written where it is being played.
static const int LEAD_SAMPLES_MAX = ENGINE_RING_SAMPLES - 2 * LEAD_SAMPLES;
static int lead_samples = LEAD_SAMPLES;
static const int START_WRITE_POSITION = 11025;

static float four_stroke_table[EXCITATION_ENTRIES];
static float two_stroke_table[EXCITATION_ENTRIES];
static pipe_info four_stroke_pipe;
static pipe_info two_stroke_pipe;
static int defaults_ready;

static void defaults_build(void)
{
    for (int i = 0; i < EXCITATION_ENTRIES; i++) {
        float x = (float)i / (float)(EXCITATION_ENTRIES - 1);
        // Three half waves of a rectified sine, shifted to -0.25..0.25; the four-stroke adds two
        // cycles of a burst that fades out by x = 0.25.
        float b = (std::fabs(std::sin(3.0f * PI * x + 0.5246f)) - 0.5f) * 0.5f;
        four_stroke_table[i] = x < 0.25f ? b + std::sin(16.0f * PI * x) * (1.0f - 4.0f * x) : b;
        two_stroke_table[i] = x < 0.25f ? (1.0f - 4.0f * x) * std::sin(8.0f * PI * x) : 0.0f;
    }
    four_stroke_pipe = {four_stroke_table, 0.5f, -2.5f, 2.5f, 0.5f, 1.0f, {}, {}};
    pipe_set_taps(&four_stroke_pipe, 5.0f, 0.9182072f, -0.85f, 0, PIPE_TAPS - 1);
    two_stroke_pipe = {two_stroke_table, 1.0f, -3.5f, 3.5f, 0.75f, 1.0f, {}, {}};
    pipe_set_taps(&two_stroke_pipe, 1.75f, 0.3f, -0.75f, 0, PIPE_TAPS - 1);
    defaults_ready = 1;
}

// The skin's own pipe file, then its name shortened at each "-", then the engine kind's default.
static stream *pipe_file_open(const char *name, int two_stroke)
{
    if (name && *name) {
        std::string path = name;
        size_t slash = path.rfind('/');
        size_t base = slash == std::string::npos ? 0 : slash + 1;
        size_t dot = path.rfind('.');
        if (dot != std::string::npos && dot >= base)
            path.erase(dot);
        for (;;) {
            stream *s = stream_open((path + ".pipeinfo").c_str(), "rb");
            if (s)
                return s;
            size_t dash = path.rfind('-');
            if (dash == std::string::npos || dash < base)
                break;
            path.erase(dash);
        }
    }
    return stream_open(two_stroke ? "@default125.pipeinfo" : "@default250f.pipeinfo", "rb");
}

void engine_sound_init(engine_sound *es, const bike *b, const char *file_name)
{
    if (!defaults_ready)
        defaults_build();
    // A sound left from the slot's last bike would go on looping its last samples.
    engine_sound_free(es);
    if (game_audio) {
        static uint8_t silence[ENGINE_RING_SAMPLES];
        // 0x80 is the middle of the unsigned 8-bit range, so the buffer starts silent until
        // synthesised bytes replace it.
        memset(silence, 0x80, sizeof silence);
        es->sound = vorn_sound_create(game_audio, ENGINE_RING_SAMPLES, silence, 0);
        vorn_sound_set_loop(es->sound, 1);
        vorn_sound_set_volume(es->sound, 0);
        vorn_sound_play(es->sound);
    }
    memset(es->ring, 0, sizeof es->ring);
    es->pulse_amplitude = 0.0f;
    // With amplitude 0 this first cycle is a silent tenth of a second; after it firing_begin takes
    // over with the bike's real values.
    es->firing_rate = 10.0f;
    es->gain = 1.0f;
    es->write_position = START_WRITE_POSITION;
    es->phase = 0;
    es->firing_count = 0;
    es->misfire = 0;
    int two_stroke = bike_is_two_stroke(b);
    es->pipe = two_stroke ? two_stroke_pipe : four_stroke_pipe;
    stream *s = pipe_file_open(file_name ? file_name : bike_get_bike_texture_name(b), two_stroke);
    if (s) {
        pipe_info_read(&es->pipe, s);
        stream_close(s);
    }
}

void engine_sound_free(engine_sound *es)
{
    if (es->sound)
        vorn_sound_free(es->sound);
    es->sound = nullptr;
}

// The runtime library's random number in 0..1, in the steps of a 15-bit generator.
static float random_unit(void) { return (float)(rand() & 0x7fff) / 32767.0f; }

static int phase_step(float firing_rate)
{
    // At 50 firings per second this gives 19022, so one firing lasts about 882 samples.
    return (int)std::lround(firing_rate / (float)PIPE_SAMPLE_RATE * (float)PHASE_ONE);
}

static void firing_begin(engine_sound *es, float rpm, float throttle, float torque)
{
    const pipe_info *p = &es->pipe;
    es->pulse_amplitude = p->amplitude_closed + (p->amplitude_full - p->amplitude_closed) * throttle;
    es->firing_count++;
    // Torque at or above the high mark leaves no weak firings; halfway between the marks about
    // half are weak.
    float q = clampf((torque - p->misfire_torque_low) / (p->misfire_torque_high - p->misfire_torque_low), 0.0f, 1.0f);
    es->misfire = q < random_unit();
    float rate = (random_unit() + 32.0f) / 32.0f * rpm * p->firings_per_revolution / 60.0f;
    // The floor keeps phase advancing when rpm is zero or negative; otherwise no new firing would
    // begin.
    es->firing_rate = rate > 20.0f ? rate : 20.0f;
}

static void synthesise(const bike *b, engine_sound *es, int n)
{
    static uint8_t bytes[MAX_SAMPLES];
    float rpm = bike_get_rpm(b);
    float throttle = bike_throttle(b);
    float torque = bike_engine_torque(b);
    const pipe_info *p = &es->pipe;
    int step = phase_step(es->firing_rate);
    int w = es->write_position;
    for (int i = 0; i < n; i++) {
        float s = 0.0f;
        // An offset is 32768 minus the delay, so the masked sum is w minus the delay. A delay of 0
        // reads the sample of a whole ring ago, since ring[w] is not yet overwritten.
        for (int t = 0; t < PIPE_TAPS; t++)
            s += p->tap_gains[t] * es->ring[(p->tap_offsets[t] + w) & RING_MASK];
        float a = es->pulse_amplitude < (es->misfire ? 0.25f : 1.0f) ? es->pulse_amplitude : (es->misfire ? 0.25f : 1.0f);
        // Dropping 14 of the 24 phase bits leaves a table index: half a firing, 1 << 23, reads
        // entry 512.
        s += p->excitation[(es->phase >> 14) & (EXCITATION_ENTRIES - 1)] * a;
        s = s > -16.0f ? (s < 16.0f ? s : 16.0f) : -16.0f;  // also turns a damaged pipe's NaN into a bound
        es->ring[w] = s;
        // -1..1 maps to 0..254 and louder samples clip here, while ring keeps the larger value for
        // the echoes.
        bytes[i] = (uint8_t)clampf(std::round(s * 127.0f + 127.0f), 0.0f, 255.0f);
        es->phase += step;
        if (es->phase >= PHASE_ONE) {
            es->phase -= PHASE_ONE;
            firing_begin(es, rpm, throttle, torque);
            step = phase_step(es->firing_rate);
        }
        w = (w + 1) & RING_MASK;
    }
    es->write_position = w;
    // w has moved on by n, so the block began at w - n: w = 100 after 300 samples means offset
    // 32568.
    if (es->sound)
        vorn_sound_write(es->sound, n, bytes, (w - n) & RING_MASK);
}

static int round_clamped(float x, float lo, float hi)
{
    if (!(x >= lo))  // NaN too
        return (int)lo;
    return (int)std::lround(x < hi ? x : hi);
}

void engine_sound_set_lead(float seconds)
{
    float samples = seconds * (float)PIPE_SAMPLE_RATE;
    lead_samples = !(samples > LEAD_SAMPLES) ? LEAD_SAMPLES
                 : samples < LEAD_SAMPLES_MAX ? (int)samples
                                              : LEAD_SAMPLES_MAX;
}

void engine_sound_update(const bike *b, engine_sound *es, float g)
{
    int position = es->sound ? vorn_sound_get_position(es->sound) : 0;
    // Samples missing up to the lead, across the wrap: playing at 32000 with the writer at 1000
    // and a lead of 4410 gives 2642.
    int n = (position + ENGINE_RING_SAMPLES + lead_samples - es->write_position) & RING_MASK;
    int most = MAX_SAMPLES - LEAD_SAMPLES + lead_samples;
    if (n > most)
        n = most;
    if (n > 0)
        synthesise(b, es, n);
    if (!es->sound)
        return;

    dBodyID frame = bike_get_frame_body(b);
    vec3 p = v3(dBodyGetPosition(frame)), v = v3(dBodyGetLinearVel(frame));
    vec3 listener = v3(camera.position), listener_velocity = v3(camera.velocity);
    const float *o = camera.orientation;
    vec3 right = {o[0], o[3], o[6]};
    vec3 d = listener - p;
    float ratio = 1.0f, pan = 0.0f, distance = length(d);
    // Closer than 1/32 ft there is no usable direction, so pitch and pan stay neutral.
    if (length_sq(d) >= 1.0f / 1024.0f) {
        vec3 u = d * (1.0f / distance);
        // An engine approaching a still camera at a tenth of the speed of sound gives sent = 0.9,
        // so the pitch rises by 1 / 0.9.
        float heard = 1.0f - dot(listener_velocity, u) / speed_of_sound;
        float sent = 1.0f - dot(v, u) / speed_of_sound;
        ratio = heard <= 8.0f * sent ? heard / sent : 0.125f;
        // u points from the engine to the listener, hence the minus: an engine to the camera's
        // right gets a positive pan.
        pan = -dot(u, right) * 32767.0f;
    }
    // Full volume within 1 ft, half at 49 ft, a third at 97 ft.
    float k = (distance - 1.0f) / 48.0f + 1.0f;
    k = k > 1.0f ? k : 1.0f;
    vorn_sound_set_rate(es->sound, round_clamped(ratio * (float)PIPE_SAMPLE_RATE, 100.0f, 1000000.0f));
    vorn_sound_set_volume(es->sound, round_clamped(g * es->gain * 32767.0f / k, 0.0f, 32767.0f));
    vorn_sound_set_pan(es->sound, round_clamped(pan, -32767.0f, 32767.0f));
}
