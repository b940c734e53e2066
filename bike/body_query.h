// bike/body_query.h: a physics body's position, velocity and axes in single precision.
#pragma once
#include <ode/ode.h>
#include "core/vec3.h"

inline vec3 body_position(dBodyID b) { return v3(dBodyGetPosition(b)); }
inline vec3 body_velocity(dBodyID b) { return v3(dBodyGetLinearVel(b)); }
inline vec3 body_angular_velocity(dBodyID b) { return v3(dBodyGetAngularVel(b)); }
inline vec3 body_point(dBodyID b, vec3 p)
{
    dVector3 r;
    dBodyGetRelPointPos(b, p.x, p.y, p.z, r);
    return v3(r);
}
inline vec3 body_point_velocity(dBodyID b, vec3 p)
{
    dVector3 r;
    dBodyGetPointVel(b, p.x, p.y, p.z, r);
    return v3(r);
}
inline vec3 body_to_world(dBodyID b, vec3 v)
{
    dVector3 r;
    dBodyVectorToWorld(b, v.x, v.y, v.z, r);
    return v3(r);
}
inline vec3 body_from_world(dBodyID b, vec3 v)
{
    dVector3 r;
    dBodyVectorFromWorld(b, v.x, v.y, v.z, r);
    return v3(r);
}
// The body's rotation as 9 floats, row by row (the first three columns of ODE's rows).
inline void body_orientation(dBodyID b, float *m)
{
    const dReal *r = dBodyGetRotation(b);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m[i * 3 + j] = (float)r[i * 4 + j];
}
