// bike/physics_world.cpp
#include "bike/physics_world.h"

// Opens and closes the simulation's one ODE world; the world pointer doubles as the open flag, so
// a repeated open or close does nothing.
dWorldID physics_world = nullptr;
dJointGroupID contact_group = nullptr;

int physics_world_open(void)
{
    if (physics_world)
        return 1;
    dInitODE2(0);
    physics_world = dWorldCreate();
    dWorldSetGravity(physics_world, 0.0, -32.0, 0.0);
    contact_group = dJointGroupCreate(0);
    return 1;
}

void physics_world_close(void)
{
    if (!physics_world)
        return;
    dJointGroupDestroy(contact_group);
    dWorldDestroy(physics_world);
    contact_group = nullptr;
    physics_world = nullptr;
    dCloseODE();
}
