// track/roost.h: the pool of dirt particles that the wheels throw.
#pragma once
#include <cstdint>
#include "terrain/terrain.h"

constexpr int ROOST_PARTICLE_COUNT = 2000;

struct roost_particle {
    float position[3];
    float velocity[3];        // ft/s
    int billboard;            // particle i owns billboard i
    uint8_t dirt;             // carried height, 1/1020 ft units
    const roost_kind *kind;
    roost_particle *next;
};

extern roost_particle roost_particle_pool[ROOST_PARTICLE_COUNT];
extern roost_particle *roost_particles_active;
extern roost_particle *roost_particles_free;
extern float roost_erosion;  // 0..1; 0 leaves the ground as it is ("--erode")

// Empties the active list, chains every particle into the free list in pool order and hides
// their billboards (the race reset).
void roost_particles_reset(void);
int roost_spawn(const float position[3], const float velocity[3], float amount, const roost_kind *kind);
void roost_update(void);  // one tick
