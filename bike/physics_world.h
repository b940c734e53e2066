// bike/physics_world.h: the rigid-body world the bikes live in, and its per-tick joints.
#pragma once
#include <ode/ode.h>

constexpr float tick_seconds = 1.0f / 128.0f;  // the fixed simulation tick

extern dWorldID physics_world;       // null until physics_world_open
extern dJointGroupID contact_group;  // joints of one tick, emptied after each world step

int physics_world_open(void);   // ODE, the world with gravity (0, -32, 0) and the group; 1
void physics_world_close(void);
