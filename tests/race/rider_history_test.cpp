// tests/race/rider_history_test.cpp
#include "race/rider_history.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "frame_bytes.h"

// Gives all bytes outside the two quaternions the same value, so that a frame can be told by its
// fill and its fields are easy to halve.
static frame_bytes frame_of(uint8_t fill)
{
    frame_bytes f(RIDER_FRAME_BYTES, fill);
    // Identity quaternions, so that the interpolation's normalisation keeps them.
    for (int base : {9, 26}) {
        // Components are stored low byte first over -1 to 1: 0xFFFF is w = 1, and 0x7FFF is the
        // step next to 0.
        f[base] = 0xFF, f[base + 1] = 0xFF;
        for (int i = 1; i < 4; i++)
            f[base + 2 * i] = 0xFF, f[base + 2 * i + 1] = 0x7F;
    }
    return f;
}

static frame_bytes at(int slot, int tick)
{
    // Filled with 0xAA beforehand, so that bytes the lookup fails to write show up even where
    // zeros are expected.
    frame_bytes out(RIDER_FRAME_BYTES, 0xAA);
    rider_history_frame_at(slot, out.data(), tick);
    return out;
}

TEST(rider_history, lookups_between_before_and_after_the_stored_ticks)
{
    rider_history_reset();
    frame_bytes a = frame_of(0x00), b = frame_of(0xFE);
    rider_history_append(3, a.data(), 100);
    rider_history_append(3, b.data(), 104);
    // Tick 102 lies half way from 100 to 104, and the even fill 0xFE makes each half exact.
    frame_bytes mid = at(3, 102);
    EXPECT_EQ(field(mid, 0, 3), (uint32_t)(0xFEFEFE / 2));
    EXPECT_EQ(mid[17], 0x7F);
    EXPECT_EQ(field(mid, 37, 2), (uint32_t)(0xFEFE / 2));
    EXPECT_EQ(at(3, 104), b);
    EXPECT_EQ(at(3, 110), b);  // no extrapolation
    EXPECT_EQ(at(3, 100), a);
    EXPECT_EQ(at(3, 50), a);   // older than all while the ring has room: the oldest
}

TEST(rider_history, oldest_stored_frame_when_asked_for_the_past)
{
    rider_history_reset();
    // Frame i has fill i and tick 60 + i, so tick 70 must bring back fill 10, and tick 50, before
    // them all, fill 0.
    for (int i = 0; i < 20; i++) {
        frame_bytes f = frame_of((uint8_t)i);
        rider_history_append(0, f.data(), 60 + i);
    }
    EXPECT_EQ(at(0, 50), frame_of(0));
    EXPECT_EQ(at(0, 70), frame_of(10));
}

TEST(rider_history, full_ring_of_newer_frames_or_no_history_gives_the_live_state)
{
    rider_history_reset();
    bike_slots[5] = nullptr;
    EXPECT_EQ(at(5, 10), frame_bytes(RIDER_FRAME_BYTES, 0));  // empty slot: zeros
    // Ten frames more than the ring holds, so ticks 1000 to 1009 are overwritten.
    for (int i = 0; i < HISTORY_FRAMES + 10; i++) {
        frame_bytes f = frame_of((uint8_t)i);
        rider_history_append(5, f.data(), 1000 + i);
    }
    // Once the ring has dropped frames, its oldest one no longer answers for earlier ticks; the
    // empty slot's live state, all zeros, does.
    EXPECT_EQ(at(5, 900), frame_bytes(RIDER_FRAME_BYTES, 0));
    EXPECT_EQ(at(5, 1011), frame_of(11));  // just after the oldest kept entry (1010)
    EXPECT_EQ(at(-1, 1010), frame_bytes(RIDER_FRAME_BYTES, 0));
    EXPECT_EQ(at(MAX_RIDERS, 1010), frame_bytes(RIDER_FRAME_BYTES, 0));
}

TEST(rider_history, the_same_tick_is_stored_once)
{
    rider_history_reset();
    frame_bytes a = frame_of(1), b = frame_of(2);
    rider_history_append(1, a.data(), 7);
    rider_history_append(1, b.data(), 7);
    // The second append is dropped whole: the count stays at 1 and the first frame's bytes are
    // kept.
    EXPECT_EQ(history_newest[1], 1);
    EXPECT_EQ(rider_history_newest_tick(1), 7);
    EXPECT_EQ(at(1, 7), a);
}

TEST(rider_history, opposite_quaternions_interpolate_to_a_unit_one)
{
    frame_bytes a = frame_of(0), b = frame_of(0), out(RIDER_FRAME_BYTES);
    b[9] = 0, b[10] = 0;  // w = -1: the same orientation as a's w = +1
    // A plain average of w = 1 and w = -1 is near zero and has no usable direction, so one of the
    // two must change sign before they are mixed.
    rider_frame_interpolate(out.data(), a.data(), b.data(), 0.5f);
    float w = 2.0f * (float)field(out, 9, 2) / 65535.0f - 1.0f;
    EXPECT_NEAR(std::fabs(w), 1.0f, 1e-3f);
}

TEST(rider_history, wheels_interpolate_forward_across_the_full_turn)
{
    // A byte holds one full turn. From 13 to 217 is 204 forward or a fifth of a turn back; forward
    // wins, and half way is 13 + 102 = 115.
    struct { uint8_t a, b; int want; } cases[] = {
        {242, 13, 0},    // 0.95 -> 0.05: forward across the turn
        {13, 242, 0},    // 0.05 -> 0.95: a small backward turn
        {13, 217, 115},  // 0.05 -> 0.85: more than 1/8 back is taken as forward
        {100, 110, 105},
    };
    for (auto &c : cases) {
        frame_bytes a = frame_of(0), b = frame_of(0), out(RIDER_FRAME_BYTES);
        a[34] = c.a, b[34] = c.b;
        rider_frame_interpolate(out.data(), a.data(), b.data(), 0.5f);
        int d = std::abs((int)out[34] - c.want);
        // The difference is taken round the turn, so 255 against a wanted 0 counts as 1.
        EXPECT_LE(d < 128 ? d : 256 - d, 1) << (int)c.a << " " << (int)c.b;
    }
}

TEST(rider_history, state_keeps_the_throttle_and_interpolates_gear_and_dab)
{
    frame_bytes a = frame_of(0), b = frame_of(0), out(RIDER_FRAME_BYTES);
    a[36] = 0x52;  // throttle 5, gear 2
    b[36] = 0xFD;  // throttle 15, dab, gear 5 (low bits 13)
    // The high four bits stay at the first frame's 5 instead of the midpoint 10. The low four,
    // gear plus 8 for the dab, are mixed as one number.
    rider_frame_interpolate(out.data(), a.data(), b.data(), 0.5f);
    EXPECT_EQ(out[36], 0x57);  // 2 + 0.5 x 11 = 7.5, truncated
}
