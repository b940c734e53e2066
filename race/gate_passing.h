// race/gate_passing.h: a rider's progress of one tick: gate crossings, the finish, crash charges.
#pragma once

struct bike;

void rider_progress_tick(bike *b);
