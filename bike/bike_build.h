// bike/bike_build.h: making a bike in the physics world, and what acts on the whole bike.
#pragma once
#include "bike/bike.h"

// Skins are texture names; any may be null. Never null (allocation failure ends the program).
bike *bike_create(const char *model_name, int slot, const char *number, const char *rider_skin,
                  const char *head_skin, const char *bike_skin, const char *wheel_skin);
void bike_destroy(bike *b);

void bike_reset(bike *b);  // the initial pose, with the state of a ride cleared
void bike_bodies_to_model_pose(bike *b);  // every body at its model centre, unturned and at rest
void bike_rotate(bike *b, float ax, float ay, float az, float angle);  // about the world origin
void bike_translate(bike *b, float dx, float dy, float dz);
void bike_disable(bike *b);
void bike_enable(bike *b);
void bike_save_velocities(bike *b);
void bike_restore_velocities(bike *b);
void bike_extrapolate(bike *b, int ticks);  // a remote bike, from its last applied pose
