// race/rider_history.cpp: per-slot rings of packed frames and the interpolation between two.
#include "race/rider_history.h"
#include <cmath>
#include <cstring>

// Keeps a ring of recent packed frames with their ticks for each slot, and answers which pose a
// rider had at a given tick. Appending advances history_newest and overwrites the oldest entry
// once the ring is full. Lookup walks back from the newest entry to the two frames around the tick
// and blends them in packed form. A tick of -1 marks an unused entry, so the rings must be reset
// before use, and ticks must be appended in rising order.
uint8_t history_frames[MAX_RIDERS][HISTORY_FRAMES][RIDER_FRAME_BYTES];
int history_ticks[MAX_RIDERS][HISTORY_FRAMES];
int history_newest[MAX_RIDERS];

// Starts empty, as after a reset.
static struct history_init {
    // Zeroed memory would pass for frames of tick 0, so the ticks are set to -1 at program start.
    history_init() { rider_history_reset(); }
} history_init_at_start;

void rider_history_reset(void)
{
    for (int s = 0; s < MAX_RIDERS; s++) {
        history_newest[s] = 0;
        for (int i = 0; i < HISTORY_FRAMES; i++)
            history_ticks[s][i] = -1;
    }
}

void rider_history_append(int slot, const uint8_t frame[RIDER_FRAME_BYTES], int tick)
{
    // A second frame for the newest tick is dropped; the first one stays.
    if (!race_slot_valid(slot) || history_ticks[slot][history_newest[slot]] == tick)
        return;
    int i = (history_newest[slot] + 1) % HISTORY_FRAMES;
    history_newest[slot] = i;
    memcpy(history_frames[slot][i], frame, RIDER_FRAME_BYTES);
    history_ticks[slot][i] = tick;
}

int rider_history_newest_tick(int slot)
{
    return race_slot_valid(slot) ? history_ticks[slot][history_newest[slot]] : -1;
}

static void live_or_zero(int slot, uint8_t out[RIDER_FRAME_BYTES])
{
    if (race_slot_valid(slot) && bike_slots[slot])
        rider_frame_pack(bike_slots[slot], out);
    else
        memset(out, 0, RIDER_FRAME_BYTES);
}

void rider_history_frame_at(int slot, uint8_t out[RIDER_FRAME_BYTES], int tick)
{
    if (!race_slot_valid(slot)) {
        memset(out, 0, RIDER_FRAME_BYTES);
        return;
    }
    const int *ticks = history_ticks[slot];
    int b = history_newest[slot];
    int steps = 0;
    // Stops at the newest entry strictly before tick, so an exact match becomes the entry after
    // it. The step count ends the walk when no entry is earlier, as with a negative tick early in
    // a race: tick -27 is below even the unused entries' -1.
    while (steps < HISTORY_FRAMES && ticks[b] >= tick) {
        b = (b + HISTORY_FRAMES - 1) % HISTORY_FRAMES;
        steps++;
    }
    int c = (b + 1) % HISTORY_FRAMES;
    int d = ticks[b], e = ticks[c];
    if (steps == HISTORY_FRAMES || (d < 0 && e < 0)) {
        live_or_zero(slot, out);
    } else if (e <= d) {
        // The following entry is not newer, so b is the newest frame and tick lies past it: the
        // newest pose is held.
        memcpy(out, history_frames[slot][b], RIDER_FRAME_BYTES);
    } else if (d < 0 || tick >= e) {
        // Either nothing is stored before tick, so the first frame is held, or c matches tick
        // exactly.
        memcpy(out, history_frames[slot][c], RIDER_FRAME_BYTES);
    } else {
        // Frames at ticks 100 and 104 asked for tick 101 blend at 0.25.
        rider_frame_interpolate(out, history_frames[slot][b], history_frames[slot][c],
                                (float)(tick - d) / (float)(e - d));
    }
}

static uint32_t read_le(const uint8_t *p, int bytes)
{
    uint32_t n = 0;
    for (int i = 0; i < bytes; i++)
        n |= (uint32_t)p[i] << (8 * i);
    return n;
}

static void write_le(uint8_t *p, int bytes, uint32_t n)
{
    for (int i = 0; i < bytes; i++)
        p[i] = (uint8_t)(n >> (8 * i));
}

static void lerp_field(uint8_t *out, const uint8_t *a, const uint8_t *b, int offset, int bytes,
                       float t)
{
    float max = (float)((1u << (8 * bytes)) - 1u);
    float u = (float)read_le(a + offset, bytes) / max;
    float w = (float)read_le(b + offset, bytes) / max;
    float v = u + (w - u) * t;
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    write_le(out + offset, bytes, (uint32_t)std::floor(v * max));
}

static void lerp_quaternion(uint8_t *out, const uint8_t *a, const uint8_t *b, int offset, float t)
{
    float qa[4], qb[4], q[4], dotp = 0.0f, len = 0.0f;
    for (int i = 0; i < 4; i++) {
        qa[i] = 2.0f * (float)read_le(a + offset + 2 * i, 2) / 65535.0f - 1.0f;
        qb[i] = 2.0f * (float)read_le(b + offset + 2 * i, 2) / 65535.0f - 1.0f;
        dotp += qa[i] * qb[i];
    }
    for (int i = 0; i < 4; i++) {
        // Opposite signs can describe nearly the same orientation; flipping one makes the blend
        // take the shorter way.
        if (dotp < 0.0f)
            qa[i] = -qa[i];
        q[i] = qa[i] + (qb[i] - qa[i]) * t;
        len += q[i] * q[i];
    }
    // A straight blend falls short of unit length, so it is scaled back before packing.
    len = std::sqrt(len);
    for (int i = 0; i < 4; i++) {
        float c = len > 0.0f ? q[i] / len : q[i];
        c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
        write_le(out + offset + 2 * i, 2, (uint32_t)std::floor((c + 1.0f) / 2.0f * 65535.0f));
    }
}

// Wheels turn forward: a move of up to 7/8 of a turn is taken as forward.
static void lerp_wheel(uint8_t *out, const uint8_t *a, const uint8_t *b, int offset, float t)
{
    float u = (float)a[offset] / 255.0f, w = (float)b[offset] / 255.0f;
    // From byte 250 to 10, u drops to -5/255, and halfway the wheel is at byte 2 instead of
    // spinning back through 130. Backward moves of up to an eighth of a turn stay backward.
    if (w < u - 0.125f)
        u -= 1.0f;
    else if (w > u + 0.875f)
        w -= 1.0f;
    float v = u + (w - u) * t;
    if (v < 0.0f)
        v += 1.0f;
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    out[offset] = (uint8_t)std::floor(v * 255.0f);
}

void rider_frame_interpolate(uint8_t out[RIDER_FRAME_BYTES], const uint8_t *a, const uint8_t *b,
                             float t)
{
    // Offsets of the type 5 layout. Quaternions, wheels and the state byte are left out because
    // plain blending would spoil them.
    static const struct { int offset, bytes; } fixed[] = {
        {0, 3}, {3, 3}, {6, 3}, {17, 1}, {18, 1}, {19, 1}, {20, 2}, {22, 2}, {24, 2}, {37, 2},
    };
    for (auto &f : fixed)
        lerp_field(out, a, b, f.offset, f.bytes, t);
    lerp_quaternion(out, a, b, 9, t);
    lerp_quaternion(out, a, b, 26, t);
    lerp_wheel(out, a, b, 34, t);
    lerp_wheel(out, a, b, 35, t);
    int low_a = a[36] & 15, low_b = b[36] & 15;
    int low = (int)((float)low_a + t * (float)(low_b - low_a));
    // The high four bits are not blended but taken from a.
    out[36] = (uint8_t)((a[36] & 0xF0) | (low & 15));
}
