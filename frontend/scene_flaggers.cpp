// frontend/scene_flaggers.cpp: the flaggers play the race: the start flagger walks off as the
// gates drop, the finish flagger shows the lap, course flaggers warn of a rider down ahead.
#include "frontend/scene.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "gfx/texture_anim.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "terrain/terrain.h"
#include "track/billboards.h"
#include "track/flaggers.h"
#include "track/timing_gates.h"
#include <cmath>

// An animated texture is restarted whenever its flagger takes it up again.
static void billboard_show(int index, unsigned texture)
{
    billboard *bb = billboard_at(index);
    // A frame that asks for the texture already shown ends here, so calling this every frame lets
    // the running animation go on instead of starting it over.
    if (!bb || bb->texture == texture)
        return;
    // Texture 0 stands for none yet, so there is nothing to pause the first time.
    if (bb->texture)
        texture_anim_pause((int)bb->texture);
    texture_anim_start((int)texture, race_tick);
    bb->texture = texture;
}

static void start_flagger_animate(void)
{
    const start_flagger_info &s = start_flagger;
    billboard *bb = billboard_at(s.billboard);
    if (s.billboard < 0 || !bb)
        return;
    float t = (float)race_tick * tick_seconds;
    // The pre-start time is cut to whole seconds, and the walk begins one second after that: 5.6
    // seconds give p = 5 and a walk from second 6.
    float p = floorf((float)race_prestart_ticks * tick_seconds);
    // Without a positive walk_time there is no division: f jumps from 0 to 1 at p + 1. With p = 5
    // and walk_time = 4, t = 8 gives f = 0.5, half way.
    float f = s.walk_time > 0 ? (t - (p + 1)) / s.walk_time : (t >= p + 1 ? 1.0f : 0.0f);
    f = f < 0 ? 0 : f > 1 ? 1 : f;
    bb->x = s.walk_start[0] + f * (s.walk_end[0] - s.walk_start[0]);
    bb->z = s.walk_start[2] + f * (s.walk_end[2] - s.walk_start[2]);
    float ground = track_terrain->heights ? terrain_height_at(track_terrain, bb->x, bb->z) : 0.0f;
    // The heights in walk_start and walk_end are offsets above the ground under the flagger, so
    // the walk follows the terrain.
    bb->y = ground + s.walk_start[1] + f * (s.walk_end[1] - s.walk_start[1]);
    // With p = 5 and walk_time = 4 the texture changes at 5.1, 5.4, 6 and 10 seconds; texture 3
    // covers the walk itself.
    int k = t < p + 0.1f ? 0 : t < p + 0.4f ? 1 : t < p + 1 ? 2 : t < p + 1 + s.walk_time ? 3 : 4;
    billboard_show(s.billboard, s.textures[k]);
}

static void finish_flagger_animate(void)
{
    if (finish_flagger.billboard < 0 || !billboard_at(finish_flagger.billboard))
        return;
    int lap = 0;
    if (standings_count > 0 && lap_gates > 0) {
        // The gate still ahead counts as crossed, so the sign changes while the first rider in the
        // standings approaches it. With first_lap_gates = 10 and lap_gates = 8, 8 crossings give
        // lap 0, 9 give lap 1 and 17 give lap 2.
        int n = standings[0].crossings + 1;
        lap = n < first_lap_gates ? 0 : (n - first_lap_gates) / lap_gates + 1;
    }
    // The last lap is tested first, so in a short race where the halfway lap is also one of the
    // final two, the later sign wins.
    int k = lap >= race_last_lap           ? 3
            : lap == race_last_lap - 1     ? 2
            : lap == race_halfway_lap      ? 1
                                           : 0;
    billboard_show(finish_flagger.billboard, finish_flagger.textures[k]);
}

// The gate a crashed rider with n crossings has to pass next.
static int next_gate_of(int n)
{
    // The first lap is read straight through, then the index wraps within the later part: with
    // first_lap_gates = 10 and lap_gates = 8, both n = 10 and n = 18 give index 10.
    int index = n < first_lap_gates || lap_gates <= 0 ? n : first_lap_gates + (n - first_lap_gates) % lap_gates;
    if (index < 0 || index >= first_lap_gates + lap_gates)
        return -1;
    int gate = lap_gate_sequence[index];
    return gate >= GATE_NOT_BOUNDARY ? gate - GATE_NOT_BOUNDARY : gate;
}

static void course_flaggers_animate(void)
{
    // The flags are built anew on each call, so a warning ends once its rider is no longer down.
    for (int g = 0; g < timing_gate_count; g++)
        timing_gates[g].rider_down = 0;
    for (int i = 0; i < standings_count; i++) {
        int slot = standings[i].slot;
        if (!race_slot_valid(slot) || !bike_slots[slot] || !bike_is_crashed_unfinished(bike_slots[slot]))
            continue;
        int gate = next_gate_of(standings[i].crossings);
        if (gate >= 0 && gate < timing_gate_count)
            timing_gates[gate].rider_down = 1;
    }
    course_flagger *all = (course_flagger *)course_flaggers.data;
    for (int i = 0; all && i < course_flaggers.count; i++) {
        int warn = 0;
        for (int gate : all[i].gates)
            warn |= gate >= 0 && gate < timing_gate_count && timing_gates[gate].rider_down;
        billboard_show(all[i].billboard, warn ? all[i].warning_texture : all[i].calm_texture);
    }
}

void scene_animate_flaggers(void)
{
    start_flagger_animate();
    finish_flagger_animate();
    course_flaggers_animate();
}
