// bench/reference/ode_reference.cpp: qv-ode-reference, the bare solver that qv-ride is measured
// against: N bikes of seven bodies and six joints (hinges, a slider, a hinge-2) built the way
// the bike is, each tick the given numbers of ground contacts and of motors per bike, one
// dWorldStep. Motors go first to the joints that carry them in the bike (the axles' brakes,
// the fork slider, the swingarm), the rest are one-tick motors on the frame (roll control).
//   qv-ode-reference BIKES CONTACTS_PER_BIKE_TICK SECONDS [MOTORS_PER_BIKE_TICK]
// prints "ticks_per_second T bikes N cpu_ticks_per_second C" (C from the process's CPU time).
#include <ode/ode.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static const double TICK = 1.0 / 128.0;

struct ref_bike {
    dBodyID body[7];  // frame, front wheel, rear wheel, steering, lower fork, swingarm, rider
    dJointID motor[4];  // fork slider, swingarm pivot, front axle, rear axle
};

static dBodyID box_body(dWorldID w, double mass, double x, double y, double z, double sx, double sy, double sz)
{
    dBodyID b = dBodyCreate(w);
    dMass m;
    dMassSetBoxTotal(&m, mass, sx, sy, sz);
    dBodySetMass(b, &m);
    dBodySetPosition(b, x, y, z);
    return b;
}

static dBodyID wheel_body(dWorldID w, double x, double y, double z)
{
    dBodyID b = dBodyCreate(w);
    dMass m;
    dMassSetCylinderTotal(&m, 0.4, 1, 1.0, 0.3);
    dBodySetMass(b, &m);
    dBodySetPosition(b, x, y, z);
    dBodySetFiniteRotationMode(b, 1);
    return b;
}

static dJointID hinge(dWorldID w, dBodyID a, dBodyID b, double x, double y, double z, double ax, double ay,
                  double az, double lo, double hi)
{
    dJointID j = dJointCreateHinge(w, nullptr);
    dJointAttach(j, a, b);
    dJointSetHingeAnchor(j, x, y, z);
    dJointSetHingeAxis(j, ax, ay, az);
    if (lo < hi) {
        dJointSetHingeParam(j, dParamLoStop, lo);
        dJointSetHingeParam(j, dParamHiStop, hi);
    }
    return j;
}

static void build(dWorldID w, ref_bike *k, double x)
{
    double z = 0;
    k->body[0] = box_body(w, 6.0, x, 2.0, z, 0.8, 0.8, 3.0);
    k->body[1] = wheel_body(w, x, 1.05, z - 2.4);
    k->body[2] = wheel_body(w, x, 1.05, z + 2.4);
    k->body[3] = box_body(w, 0.3, x, 2.6, z - 1.6, 0.4, 0.4, 1.0);
    k->body[4] = box_body(w, 0.3, x, 1.6, z - 2.1, 0.4, 0.4, 1.0);
    k->body[5] = box_body(w, 0.4, x, 1.3, z + 1.2, 0.5, 0.3, 2.0);
    k->body[6] = box_body(w, 5.0, x, 3.5, z + 0.3, 1.2, 2.5, 1.0);
    k->motor[2] = hinge(w, k->body[4], k->body[1], x, 1.05, z - 2.4, 1, 0, 0, 0, 0);
    k->motor[3] = hinge(w, k->body[5], k->body[2], x, 1.05, z + 2.4, 1, 0, 0, 0, 0);
    hinge(w, k->body[3], k->body[0], x, 2.6, z - 1.6, 0, 1, 0.4, -M_PI / 4, M_PI / 4);
    dJointID s = dJointCreateSlider(w, nullptr);
    dJointAttach(s, k->body[3], k->body[4]);
    dJointSetSliderAxis(s, 0, 1, 0.4);
    dJointSetSliderParam(s, dParamLoStop, -1.0);
    dJointSetSliderParam(s, dParamHiStop, 0);
    k->motor[0] = s;
    k->motor[1] = hinge(w, k->body[5], k->body[0], x, 1.5, z + 0.4, 1, 0, 0, -0.8, 0);
    dJointID h = dJointCreateHinge2(w, nullptr);
    dJointAttach(h, k->body[6], k->body[0]);
    dJointSetHinge2Anchor(h, x, 3.5, z - 50);
    dReal a1[3] = {0, 1, 1}, a2[3] = {1, 0, 0};
    dJointSetHinge2Axes(h, a1, a2);
    dJointSetHinge2Param(h, dParamLoStop, 0);
    dJointSetHinge2Param(h, dParamHiStop, 0);
    dJointSetHinge2Param(h, dParamSuspensionERP, 0.2);
    dJointSetHinge2Param(h, dParamSuspensionCFM, 0.001);
}

// One soft ground contact under a body, as the bike's contacts are made (Approx1, soft ERP/CFM).
static void ground_contact(dWorldID w, dJointGroupID g, dBodyID b, double below, double along)
{
    const dReal *p = dBodyGetPosition(b);
    dContact c;
    memset(&c, 0, sizeof c);
    c.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
    c.surface.mu = 1.0;
    double hk = TICK * 25000.0;
    c.surface.soft_erp = hk / (hk + 2500.0);
    c.surface.soft_cfm = 1.0 / (hk + 2500.0);
    c.geom.pos[0] = p[0];
    c.geom.pos[1] = p[1] - below;
    c.geom.pos[2] = p[2] + along;  // a second contact on a body stands apart from the first
    c.geom.normal[1] = 1.0;
    c.geom.depth = below + 0.05 - p[1] > 0 ? below + 0.05 - p[1] : 0.01;
    dJointID j = dJointCreateContact(w, g, &c);
    dJointAttach(j, b, nullptr);
}

// The tick's motors of one bike: the first on its joints, as the bike's are (the suspension
// pushing with its spring's force, then the brakes holding the wheels), the rest one-tick
// motors on the frame (roll control).
static void motors(dWorldID w, dJointGroupID g, const ref_bike *k, int count)
{
    static const double FORCE[4] = {40.0, 30.0, 5.0, 5.0};
    for (int i = 0; i < 4; i++) {
        double force = i < count ? FORCE[i] : 0.0, velocity = i < 2 ? 1000.0 : 0.0;
        if (i == 0) {
            dJointSetSliderParam(k->motor[i], dParamVel, velocity);
            dJointSetSliderParam(k->motor[i], dParamFMax, force);
        } else {
            dJointSetHingeParam(k->motor[i], dParamVel, velocity);
            dJointSetHingeParam(k->motor[i], dParamFMax, force);
        }
    }
    for (int i = 4; i < count; i++) {
        dJointID m = dJointCreateAMotor(w, g);
        dJointAttach(m, k->body[0], nullptr);
        dJointSetAMotorNumAxes(m, 1);
        dJointSetAMotorAxis(m, 0, 0, 0, i % 2 ? 0 : 1, i % 2 ? 1 : 0);
        dJointSetAMotorParam(m, dParamVel, 0);
        dJointSetAMotorParam(m, dParamFMax, 100.0);
    }
}

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: qv-ode-reference BIKES CONTACTS_PER_BIKE_TICK SECONDS [MOTORS_PER_BIKE_TICK]\n");
        return 2;
    }
    int n = atoi(argv[1]);
    double per_tick = atof(argv[2]), seconds = atof(argv[3]), motors_per_tick = argc == 5 ? atof(argv[4]) : 0.0;
    if (n < 1 || n > 1000 || !(per_tick >= 0 && per_tick <= 100) || !(seconds > 0 && seconds <= 3600) ||
        !(motors_per_tick >= 0 && motors_per_tick <= 20)) {
        fprintf(stderr, "qv-ode-reference: bikes 1..1000, contacts 0..100, seconds up to 3600, motors 0..20\n");
        return 2;
    }
    dInitODE2(0);
    dWorldID w = dWorldCreate();
    dWorldSetGravity(w, 0, -32, 0);
    dJointGroupID g = dJointGroupCreate(0);
    ref_bike *bikes = (ref_bike *)calloc((size_t)n, sizeof(ref_bike));
    for (int i = 0; i < n; i++)
        build(w, &bikes[i], 8.0 * i);
    int ticks = (int)(seconds * 128.0 + 0.5);
    double owed = 0.0, motors_owed = 0.0;
    auto start = std::chrono::steady_clock::now();
    std::clock_t cpu_start = std::clock();
    for (int t = 0; t < ticks; t++) {
        // The fractional count spread over the ticks, on the wheels by turns, each further
        // contact of a wheel a little apart.
        owed += per_tick;
        int k = (int)owed;
        owed -= k;
        motors_owed += motors_per_tick;
        int m = (int)motors_owed;
        motors_owed -= m;
        for (int i = 0; i < n; i++) {
            for (int c = 0; c < k; c++)
                ground_contact(w, g, bikes[i].body[1 + c % 2], 1.05, 0.2 * (c / 2));
            motors(w, g, &bikes[i], m);
        }
        dWorldStep(w, TICK);
        dJointGroupEmpty(g);
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu = (double)(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    printf("ticks_per_second %.0f bikes %d cpu_ticks_per_second %.0f\n", wall > 0 ? ticks / wall : 0.0, n,
           cpu > 0 ? ticks / cpu : 0.0);
    free(bikes);
    dJointGroupDestroy(g);
    dWorldDestroy(w);
    dCloseODE();
    return 0;
}
