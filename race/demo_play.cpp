// race/demo_play.cpp: the recorded frames posing the external bikes, and skipping in a demo.
#include "race/demo.h"
#include "race/race_progress.h"
#include "race/rider_frame.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "bike/roost_emit.h"
#include "core/console.h"
#include "core/stream.h"
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

// One tick of frames for every rider the header names; riders without a slot are dropped.
static void play_tick(int tick_gap)
{
    if (!demo_play_file || demo_rider_count <= 0)
        return;
    int size = rider_frame_size(demo_version);
    static std::vector<uint8_t> block;
    block.resize((size_t)demo_header_riders * (size_t)size);
    int n = stream_read(demo_play_file, block.data(), (int)block.size());
    int whole = n > 0 ? n / size : 0;
    if (whole < demo_rider_count)
        demo_rider_count = whole;
    int rider = 0;
    for (int slot = 0; slot < MAX_RIDERS && rider < demo_header_riders; slot++) {
        bike *b = bike_slots[slot];
        if (!b || slot_control[slot] != CONTROL_EXTERNAL)
            continue;
        if (rider < whole && !demo_slot_muted[slot])
            rider_frame_apply(b, &block[(size_t)rider * (size_t)size], demo_version, tick_gap);
        else
            demo_slot_muted[slot] = 1;  // ran out: stays where it stopped
        rider++;
    }
}

void demo_play_frames(void) { play_tick(1); }

int demo_seekable(void)
{
    if (!demo_play_file || demo_record_file)
        return 0;
    for (int slot = 0; slot < MAX_RIDERS; slot++)
        if (bike_slots[slot] && slot_control[slot] != CONTROL_EXTERNAL)
            return 0;
    return 1;
}

static void step_to(int target)
{
    int saved = roost_frequency;
    roost_frequency = 0;
    while (race_tick < target) {
        int before = race_tick;
        race_step();
        if (race_tick <= before)
            break;
    }
    roost_frequency = saved;
}

// A skip that runs past the end of the data goes on this long without frames, so that the
// rule for riders who no longer hold the race can still end it, then jumps.
static const int RUN_OUT_TICKS = RACE_STALLED_TICKS + 1;

// The ticks up to the target from the poses in the file, the progress taken from each.
static void replay_to(int target)
{
    int out_since = -1;
    while (race_tick < target) {
        if (demo_rider_count <= 0 && out_since < 0)
            out_since = race_tick;
        if (out_since >= 0 && race_tick - out_since >= RUN_OUT_TICKS) {
            race_tick = target;
            return;
        }
        demo_progress_note();
        play_tick(1);
        demo_progress_tick();
        race_tick++;
    }
}

int demo_seek(float seconds, int accurate)
{
    if (!demo_seekable())
        return 0;
    double ticks = (double)seconds / (double)tick_seconds;
    if (accurate && seconds > 0.0f) {
        double target = std::trunc((double)race_tick + ticks);
        step_to(target < 2147483647.0 ? (int)target : 2147483647);
        return 1;
    }
    double from = std::trunc((double)race_tick + ticks - 2.0);
    int64_t target = (from > 0.0 ? (int64_t)std::fmin(from, 1e12) : 0) + 2;
    int64_t stride = (int64_t)demo_header_riders * rider_frame_size(demo_version);
    int back = target < race_tick;
    int start = back ? demo_progress_kept_at(target) : race_tick;
    if (start < 0)
        return 0;
    // Back: the pose of the tick the progress was kept at, then on from there. On: the next
    // frame is the one the file is at.
    int64_t position = demo_data_offset + (back ? start : start + 1) * stride;
    if (target > 2147483647 || demo_data_offset + target * stride > 2147483647 ||
        !stream_seek(demo_play_file, (int)position))
        return 0;
    // The file is whole again from here: riders that ran out deliver frames once more.
    demo_rider_count = demo_header_riders;
    for (int &muted : demo_slot_muted)
        muted = 0;
    if (back) {
        demo_progress_restore(start);
        race_tick = start;
        play_tick(0);
    }
    replay_to((int)target);
    return 1;
}

const char *demo_header_track(const char *path)
{
    // Named by the player: one that isn't there is said; one there that won't open has been
    // said with its reason by the open, a damaged one by the reading.
    stream *s = stream_open(path, "rb");
    if (!s) {
        if (!stream_last_unreadable().error)
            console_printf("Can't open '%.900s': %s\n", path, strerror(ENOENT));
        return nullptr;
    }
    stream_close(s);
    if (!demo_play_open(path))
        return nullptr;
    const char *track = demo_track;  // interned: outlives the closed file
    demo_play_close();
    return track;
}
