// tests/race/race_world.h: the bike tests' world (window, physics, object grid) with the real
// terrain record, so that a race reset can load the data tool's tracks.
#pragma once
#include "bike/body_query.h"
#include "../bike/bike_fixture.h"
#include "race/race.h"
#include "race/demo.h"
#include "race/race_reset.h"
#include "track/track.h"

// Taken before any fixture points track_terrain at its own flat field.
static terrain *const game_terrain = track_terrain;

struct race_world : ride_world {
    const char *saved_choice = race_chosen_track;
    void SetUp() override
    {
        ride_world::SetUp();
        if (IsSkipped())
            return;
        track_terrain = game_terrain;
        // A test may have named a track it never loaded: the reset must load its own.
        track_unload();
        current_track = nullptr;
        race_chosen_track = "testfield";
    }
    // The race and its track go with the test: a reset loads its track only when it changed,
    // so a track left behind would carry one test's gates and lines into the next.
    void TearDown() override
    {
        if (!IsSkipped()) {
            demo_play_close();
            demo_record_stop();
            race_empty_slots_from(0);
            track_terrain = game_terrain;
            track_unload();
            current_track = nullptr;
        }
        race_chosen_track = saved_choice;
        ride_world::TearDown();
    }
};

inline int *lineup_of(std::initializer_list<int> kinds)
{
    static int lineup[MAX_RIDERS];
    for (int i = 0; i < MAX_RIDERS; i++)
        lineup[i] = SLOT_EMPTY;
    int i = 0;
    for (int k : kinds)
        lineup[i++] = k;
    return lineup;
}
