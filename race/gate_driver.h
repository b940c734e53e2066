// race/gate_driver.h: a plain driver that rides through the next timing gate of the lap at a
// given pace; it rides laps before computer riders exist and gives them something to learn from.
#pragma once

struct bike;

// pace 0..1 of the driver's top speed. Sets the bike's controls for this tick.
void gate_driver_tick(bike *b, float pace);
