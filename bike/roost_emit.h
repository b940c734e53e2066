// bike/roost_emit.h: the dirt that a bike's wheels throw from loose ground each tick.
#pragma once
#include "bike/bike.h"

extern int roost_frequency;  // particles per wheel and tick times 100, 0..1000 ("roost_density")

// simulated: 1 when the wheels' contact fields hold this tick's contacts; 0 for a bike posed
// from outside, whose wheels are put against the ground here.
void bike_emit_roost(bike *b, int simulated);
