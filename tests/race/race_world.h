// tests/race/race_world.h: the bike tests' world (window, physics, object grid) with the real
// terrain record, so that a race reset can load the data tool's tracks.
#pragma once
#include "bike/body_query.h"
#include "../bike/bike_fixture.h"
#include "race/race.h"
#include "race/race_reset.h"

// Taken before any fixture points track_terrain at its own flat field.
static terrain *const game_terrain = track_terrain;

struct race_world : ride_world {
    void SetUp() override
    {
        ride_world::SetUp();
        if (IsSkipped())
            return;
        track_terrain = game_terrain;
        race_chosen_track = "testfield";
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
