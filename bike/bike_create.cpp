// bike/bike_create.cpp: the seven bodies, their masses and the six joints of a bike.
#include "bike/bike_build.h"
#include "core/helpers.h"
#include "bike/bike_bound.h"
#include "bike/bike_skin.h"
#include "bike/physics_world.h"
#include "bike/body_query.h"
#include "core/mem.h"
#include "core/collision_shape.h"
#include "gfx/texture.h"
#include <GL/gl.h>
#include <cstdlib>
#include <cstring>

// ODE refuses a mass whose centre is off the body's origin, even by rounding.
static void set_centred_mass(dBodyID body, dMass *m)
{
    // Moving the centre of mass to the origin also restates the inertia about that centre, so a
    // lopsided part keeps its own inertia while its centre lands on the body's position.
    dMassTranslate(m, -m->c[0], -m->c[1], -m->c[2]);
    dBodySetMass(body, m);
}

static void rotation_about_x(dMatrix3 r, float angle) { dRFromAxisAndAngle(r, 1, 0, 0, angle); }

// A wheel is a solid sphere for the hub and sixteen small spheres spaced evenly round the ring,
// which puts the tyre's mass out at ring_radius where it resists spin most. The wheel turns about
// x, so the ring lies in the y-z plane.
static void wheel_mass(dMass *m, float hub_mass, float hub_radius, float tyre_mass,
                       float tyre_radius, float ring_radius)
{
    dMassSetSphereTotal(m, hub_mass, hub_radius);
    dMass tyre;
    dMassSetSphereTotal(&tyre, tyre_mass / 16.0f, tyre_radius);
    dMassTranslate(&tyre, 0, ring_radius, 0);
    dMatrix3 turn;
    rotation_about_x(turn, PI / 8.0f);
    // Each step adds the sphere where it stands and then turns it by an eighth of pi, so sixteen
    // steps make one full circle. A tyre mass of 8 goes in as sixteen lots of 0.5.
    for (int k = 0; k < 16; k++) {
        dMassAdd(m, &tyre);
        dMassRotate(&tyre, turn);
    }
}

// Two upright cylinders, each with half the mass, stand either side of the middle and are then
// tilted together into the line of the fork. Spacing 0.2 puts them at x = 0.1 and -0.1 with radius
// 0.025.
static void fork_mass(dMass *m, const bike_info *i)
{
    float half = i->fork_tube_spacing / 2.0f;
    dMass tube;
    // Direction 2 lays the cylinder along y, the axis that the tilt below starts from.
    dMassSetCylinderTotal(m, i->fork_mass / 2.0f, 2, i->fork_tube_spacing / 8.0f,
                          2.0f / 3.0f * i->fork_tube_length);
    dMassTranslate(m, half, 0, 0);
    dMassSetCylinderTotal(&tube, i->fork_mass / 2.0f, 2, i->fork_tube_spacing / 8.0f,
                          2.0f / 3.0f * i->fork_tube_length);
    dMassTranslate(&tube, -half, 0, 0);
    dMassAdd(m, &tube);
    float dy = i->lower_fork_centre[1] - i->steering_centre[1];
    float dz = i->lower_fork_centre[2] - i->steering_centre[2];
    dMatrix3 turn;
    // Turning y about x by this angle lines it up with the fork: dy -0.5 and dz -0.25 give
    // atan(0.5), about 0.46 radians. A dy of zero would divide by zero, so the tubes then stay
    // upright.
    rotation_about_x(turn, dy != 0.0f ? std::atan(dz / dy) : 0.0f);
    dMassRotate(m, turn);
}

// Two long boxes along z, one each side at half the frame's width, pitched to follow the line from
// the pivot to the rear axle.
static void swingarm_mass(dMass *m, const bike_info *i)
{
    vec3 d = v3(i->rear_wheel_centre) - v3(i->swingarm_pivot);
    float l = length(d), w = i->frame_box[0];
    dMass side;
    dMassSetBoxTotal(m, i->swingarm_mass, w / 4.0f, w / 4.0f, l);
    dMassTranslate(m, w / 2.0f, 0, 0);
    dMassSetBoxTotal(&side, i->swingarm_mass, w / 4.0f, w / 4.0f, l);
    dMassTranslate(&side, -w / 2.0f, 0, 0);
    dMassAdd(m, &side);
    dMatrix3 turn;
    // A turn about x carries z towards -y, hence the minus: d.y -0.1 and d.z 0.5 give about 0.197
    // radians, which drops the rear end. A d.z of zero leaves the arm level.
    rotation_about_x(turn, d.z != 0.0f ? -std::atan(d.y / d.z) : 0.0f);
    dMassRotate(m, turn);
}

// Makes the bodies, puts them in the model pose, gives them mass and fills in both wheel records.
// It must run before build_joints, which needs the bodies and their places.
static void build_bodies(bike *b)
{
    const bike_info *i = &b->info;
    for (int k = 0; k < BIKE_BODIES; k++)
        b->bodies[k] = dBodyCreate(physics_world);
    // Finite rotation keeps the orientation of fast-spinning bodies accurate, at some cost per
    // step, so only the wheels use it.
    dBodySetFiniteRotationMode(b->bodies[BODY_FRONT_WHEEL], 1);
    dBodySetFiniteRotationMode(b->bodies[BODY_REAR_WHEEL], 1);
    bike_bodies_to_model_pose(b);  // the joints take their anchors from these positions

    // The lines below give masses to the wheels, steering, lower fork and swingarm; the frame and
    // the rider get none there.
    bike_set_rider_mass_distribution(b, 1.0f / 3.0f);
    dMass m;
    wheel_mass(&m, i->front_hub_mass, i->front_hub_radius, i->front_tyre_mass, i->front_tyre_radius,
               i->front_ring_radius);
    set_centred_mass(b->bodies[BODY_FRONT_WHEEL], &m);
    wheel_mass(&m, i->rear_hub_mass, i->rear_hub_radius, i->rear_tyre_mass, i->rear_tyre_radius,
               i->rear_ring_radius);
    set_centred_mass(b->bodies[BODY_REAR_WHEEL], &m);
    fork_mass(&m, i);
    set_centred_mass(b->bodies[BODY_STEERING], &m);
    fork_mass(&m, i);
    set_centred_mass(b->bodies[BODY_LOWER_FORK], &m);
    swingarm_mass(&m, i);
    set_centred_mass(b->bodies[BODY_SWINGARM], &m);

    wheel *wheels[2] = {&b->front_wheel, &b->rear_wheel};
    for (int k = 0; k < 2; k++) {
        wheel *w = wheels[k];
        // The clearing has to come before the fields below, which it would otherwise wipe.
        memset(w, 0, sizeof *w);
        w->body = b->bodies[k == 0 ? BODY_FRONT_WHEEL : BODY_REAR_WHEEL];
        // The axle is the x axis, the same one that build_joints gives both wheel hinges.
        w->axle[0] = 1.0f;
        w->ring_radius = k == 0 ? i->front_ring_radius : i->rear_ring_radius;
        w->tyre_radius = k == 0 ? i->front_tyre_radius : i->rear_tyre_radius;
    }
}

// The bodies must be attached before the anchor and axis are set, because ODE turns both from
// world coordinates into each body's own. The order of first and second decides the sign of the
// angle.
static dJointID hinge(dBodyID first, dBodyID second, const float *anchor, vec3 axis)
{
    dJointID j = dJointCreateHinge(physics_world, nullptr);
    dJointAttach(j, first, second);
    dJointSetHingeAnchor(j, anchor[0], anchor[1], anchor[2]);
    dJointSetHingeAxis(j, axis.x, axis.y, axis.z);
    return j;
}

// ODE takes the pose at the moment an axis is set as the joint's zero, so the stops below count
// from the model pose. Moving a body before this runs would shift each limit with it.
static void build_joints(bike *b)
{
    const bike_info *i = &b->info;
    dBodyID *body = b->bodies;
    // Points from the lower fork to the steering head; its length does not matter, as ODE scales
    // axes to unit length.
    vec3 steer_axis = v3(i->steering_centre) - v3(i->lower_fork_centre);
    vec3 x_axis = {1.0f, 0.0f, 0.0f};
    b->joints[JOINT_FRONT_AXLE] = hinge(body[BODY_LOWER_FORK], body[BODY_FRONT_WHEEL],
                                        i->front_wheel_centre, x_axis);
    b->joints[JOINT_REAR_AXLE] = hinge(body[BODY_SWINGARM], body[BODY_REAR_WHEEL],
                                       i->rear_wheel_centre, x_axis);
    dJointID j = hinge(body[BODY_STEERING], body[BODY_FRAME], i->steering_centre, steer_axis);
    // Lets the bars turn 45 degrees to each side of straight ahead.
    dJointSetHingeParam(j, dParamLoStop, -PI_DOUBLE / 4.0);
    dJointSetHingeParam(j, dParamHiStop, PI_DOUBLE / 4.0);
    b->joints[JOINT_STEERING_HEAD] = j;

    j = dJointCreateSlider(physics_world, nullptr);
    dJointAttach(j, body[BODY_STEERING], body[BODY_LOWER_FORK]);
    dJointSetSliderAxis(j, steer_axis.x, steer_axis.y, steer_axis.z);
    dJointSetSliderParam(j, dParamBounce, 0);
    // With the high stop at 0 the model pose is one end of the slide: a travel of 0.3 allows
    // positions from -0.3 to 0. Zero bounce keeps the fork from rebounding off a stop.
    dJointSetSliderParam(j, dParamLoStop, -i->fork_travel);
    dJointSetSliderParam(j, dParamHiStop, 0);
    b->joints[JOINT_FORK_SLIDER] = j;

    j = hinge(body[BODY_SWINGARM], body[BODY_FRAME], i->swingarm_pivot, x_axis);
    dJointSetHingeParam(j, dParamBounce, 0);
    // A hinge's stops are angles, so swingarm_travel is in radians, and again the model pose is
    // one end of the range.
    dJointSetHingeParam(j, dParamLoStop, -i->swingarm_travel);
    dJointSetHingeParam(j, dParamHiStop, 0);
    b->joints[JOINT_SWINGARM_PIVOT] = j;

    // The rider hangs on a hinge-2 anchored far ahead, its first axis locked; the dynamics
    // set its suspension every tick.
    j = dJointCreateHinge2(physics_world, nullptr);
    dJointAttach(j, body[BODY_RIDER], body[BODY_FRAME]);
    // The distant anchor makes the rider's swing almost a straight line: at 50 units, a rise of
    // 0.1 turns him by only about 0.002 radians.
    dJointSetHinge2Anchor(j, 0, i->rider_centre[1], -50);
    dReal axis1[3] = {0, 1, 1}, axis2[3] = {1, 0, 0};
    dJointSetHinge2Axes(j, axis1, axis2);
    // Equal stops leave the first axis no room to turn.
    dJointSetHinge2Param(j, dParamLoStop, 0);
    dJointSetHinge2Param(j, dParamHiStop, 0);
    b->joints[JOINT_RIDER] = j;

    // ODE writes the joint forces into these records during a step, so they must live as long as
    // the joints. They are part of the bike, which bike_destroy frees after the joints are gone.
    for (int k = 0; k < BIKE_JOINTS; k++)
        dJointSetFeedback(b->joints[k], &b->joint_feedback[k]);
}

// Each array made here has its matching growable_array_free in bike_destroy; a new one needs both.
static void line_arrays_create(bike *b)
{
    growable_array_create(&b->gate_ticks, 4);
    growable_array_create(&b->line_recordings[0], 20);
    growable_array_create(&b->line_recordings[1], 20);
    growable_array_create(&b->followed_path, 20);
}

// Loaded as one set, so that when load_assets falls back to the default skin it replaces the whole
// set and no part keeps the old one.
static void load_bike_models(bike *b, const char *skin)
{
    const char *const *f = b->info.files;
    b->frame_model = model_load_for_skin(f[FILE_FRAME_MODEL], skin, 1);
    b->side_plates_model = model_load_for_skin(f[FILE_SIDE_PLATES_MODEL], skin, 1);
    b->steering_model = model_load_for_skin(f[FILE_FORK_UPPER_MODEL], skin, 1);
    b->front_plate_model = model_load_for_skin(f[FILE_FRONT_PLATE_MODEL], skin, 1);
    b->lower_fork_model = model_load_for_skin(f[FILE_FORK_LOWER_MODEL], skin, 1);
    b->swingarm_model = model_load_for_skin(f[FILE_SWINGARM_MODEL], skin, 1);
}

static void load_wheel_models(bike *b, const char *skin)
{
    b->front_wheel_model = model_load_for_skin(b->info.files[FILE_FRONT_WHEEL_MODEL], skin, 1);
    b->rear_wheel_model = model_load_for_skin(b->info.files[FILE_REAR_WHEEL_MODEL], skin, 1);
}

static void load_rider_models(bike *b, const char *skin)
{
    b->rider_plate_model = model_load_for_skin(b->info.files[FILE_RIDER_PLATE_MODEL], skin, 0);
    b->rider_model = model_load_for_skin(b->info.files[FILE_RIDER_MODEL], skin, 1);
    b->first_person_model = model_load_for_skin(b->info.files[FILE_RIDER_FP_MODEL], skin, 0);
}

// A null name gives 0, which load_assets reads as a missing texture and answers with the default
// skin.
static unsigned texture_if(const char *name) { return name ? texture_get(name) : 0; }

// Loads every asset; the skins that end up used are returned for the maps.
static void load_assets(bike *b, const char *skins[4])
{
    const char *const *f = b->info.files;
    b->frame_shape = collision_shape_instance(f[FILE_FRAME_SHAPE]);
    b->steering_shape = collision_shape_instance(f[FILE_FORK_UPPER_SHAPE]);
    b->lower_fork_shape = collision_shape_instance(f[FILE_FORK_LOWER_SHAPE]);
    b->swingarm_shape = collision_shape_instance(f[FILE_SWINGARM_SHAPE]);
    b->rider_shape = collision_shape_instance(f[FILE_RIDER_SHAPE]);
    b->front_wheel_shape = collision_shape_instance(f[FILE_FRONT_WHEEL_SHAPE]);
    b->rear_wheel_shape = collision_shape_instance(f[FILE_REAR_WHEEL_SHAPE]);
    // Must follow all seven shapes: one loaded later would keep the zeroed box left by the memset
    // in bike_create.
    bike_bound_prepare(b);

    // References into the caller's array, so assigning a default below also changes what
    // bike_create hands to load_maps.
    const char *&bike_skin = skins[0], *&wheel_skin = skins[1];
    const char *&rider_skin = skins[2], *&head_skin = skins[3];
    b->bike_texture = texture_if(bike_skin);
    b->wheel_texture = texture_if(wheel_skin);
    b->rider_texture = texture_if(rider_skin);
    b->head_texture = texture_if(head_skin);

    load_bike_models(b, bike_skin);
    load_wheel_models(b, wheel_skin);
    load_rider_models(b, rider_skin);
    b->head_model = model_load_for_skin(f[FILE_HEAD_MODEL], head_skin, 1);

    // The frame model alone stands for its set: a missing side plate does not bring the default
    // skin. A null bike_skin ends up here, through texture 0.
    if (!b->bike_texture || !b->frame_model) {
        bike_skin = f[FILE_BIKE_TEXTURE];
        b->bike_texture = texture_get(bike_skin);
        load_bike_models(b, bike_skin);
    }
    if (!b->wheel_texture || !b->front_wheel_model || !b->rear_wheel_model) {
        wheel_skin = f[FILE_WHEEL_TEXTURE];
        b->wheel_texture = texture_get(wheel_skin);
        load_wheel_models(b, wheel_skin);
    }
    // A missing first-person model does not count, since parts_choose then uses the full rider
    // model.
    if (!b->rider_texture || !b->rider_model) {
        rider_skin = f[FILE_RIDER_TEXTURE];
        b->rider_texture = texture_get(rider_skin);
        load_rider_models(b, rider_skin);
    }
    if (!b->head_texture || !b->head_model) {
        head_skin = f[FILE_HEAD_TEXTURE];
        b->head_texture = texture_get(head_skin);
        b->head_model = model_load_for_skin(f[FILE_HEAD_MODEL], head_skin, 1);
    }
}

static void load_maps(const char *default_name, const char *skin, unsigned *normal, unsigned *specular)
{
    // The variant path is a heap string or null. The lookups may use it through alternative, so it
    // is freed only after both.
    char *variant = skin_variant_model_path(default_name, skin, ".foo");
    const char *alternative = variant ? variant : default_name;
    *normal = normal_map_for_skin(skin, alternative);
    *specular = specular_map_for_skin(skin, alternative);
    free(variant);
}

// Starting values for the handling, given through the setters, so bodies and joints are made
// first.
static void set_default_setup(bike *b)
{
    bike_set_roll_damping(b, 60);
    bike_set_leveling(b, 20);
    bike_set_roll_limit_factor(b, 10);
    bike_set_roll_limit_angle(b, PI / 4.0f);
    bike_set_steering_damping(b, 45);
    bike_set_steering_strength(b, 75);
    bike_set_max_steering_force(b, 400);
    bike_set_direct_steering(b, 1);
    bike_set_slow_damping_speed(b, 0);
    bike_set_slow_damping_factor(b, 1);
    bike_set_land_damping_falloff(b, 0.25f);
    bike_set_land_damping_factor(b, 2);
    bike_set_auto_clutch_rpms(b, 5000);
    bike_set_brake_torque(b, 250);
    bike_set_rear_brake_torque(b, 250);
    bike_set_max_dab_speed(b, 30);
    bike_set_sprocket_adjustments(b, 0, 0);
    bike_set_fork_adjustments(b, 1, 1, 0.5f, 0.5f, 0);
    bike_set_shock_adjustments(b, 1, 1, 0.5f, 0.5f);
    bike_set_rider_springs(b, 0.5f, 0.5f);
    bike_set_rider_damping(b, 0.5f, 0.5f);
    // A plain assignment: these two aids are on and the others off.
    b->aid_flags = AID_STOP_WHEELIES_BRAKE | AID_ANTILOCK_FRONT;
}

bike *bike_create(const char *model_name, int slot, const char *number, const char *rider_skin,
                  const char *head_skin, const char *bike_skin, const char *wheel_skin)
{
    const bike_info *info = bike_info_choose(model_name);
    bike *b = (bike *)mem_alloc(sizeof(bike));
    // Zeroing makes absent pointers null and counters 0, so the steps below fill in only what they
    // need.
    memset(b, 0, sizeof *b);
    b->info = *info;
    // The order is load_assets's own, not that of the parameters; the indices in both functions
    // must agree.
    const char *skins[4] = {bike_skin, wheel_skin, rider_skin, head_skin};
    load_assets(b, skins);

    // At most seven characters are kept, so "123456789" becomes "1234567"; a null number gives a
    // blank plate.
    snprintf(b->number, sizeof b->number, "%.7s", number ? number : "");
    b->plate_texture = texture_from_text(b->number, 128, 128);
    const char *const *f = b->info.files;
    // Runs after load_assets so that the maps match the skins really in use, defaults included.
    load_maps(f[FILE_BIKE_TEXTURE], skins[0], &b->bike_normal_map, &b->bike_specular_map);
    load_maps(f[FILE_WHEEL_TEXTURE], skins[1], &b->wheel_normal_map, &b->wheel_specular_map);
    load_maps(f[FILE_RIDER_TEXTURE], skins[2], &b->rider_normal_map, &b->rider_specular_map);
    load_maps(f[FILE_HEAD_TEXTURE], skins[3], &b->head_normal_map, &b->head_specular_map);
    b->engine_inertia = info->engine_inertia;

    build_bodies(b);
    build_joints(b);
    line_arrays_create(b);
    set_default_setup(b);
    // Summed from the bodies themselves, so it must come after build_bodies has given them their
    // masses.
    b->total_mass = 0.0f;
    for (int k = 0; k < BIKE_BODIES; k++) {
        dMass m;
        dBodyGetMass(b->bodies[k], &m);
        b->total_mass += (float)m.mass;
    }
    bike_reset(b);
    b->slot = slot;
    return b;
}

// Accepts null. Textures and models found by name are left alone; only what this bike made for
// itself is released.
void bike_destroy(bike *b)
{
    if (!b)
        return;
    for (int k = 0; k < BIKE_BODIES; k++)
        dBodyDestroy(b->bodies[k]);
    // Destroying a body detaches its joints but does not delete them, so each joint still has to
    // be destroyed here.
    for (int k = 0; k < BIKE_JOINTS; k++)
        dJointDestroy(b->joints[k]);
    growable_array_free(&b->gate_ticks);
    growable_array_free(&b->line_recordings[0]);
    growable_array_free(&b->line_recordings[1]);
    growable_array_free(&b->followed_path);
    if (b->plate_texture) {
        GLuint id = b->plate_texture;
        glDeleteTextures(1, &id);
        // 128 x 128 x 4 is 65536 bytes, and the smaller levels down to 1 x 1 add 21844. A change
        // of plate size in bike_create must change this number too.
        texture_memory -= 87380;  // the 128 x 128 RGBA plate with its mip chain
    }
    // Each instance belongs to this bike, but a source it may point to is not freed. A shape that
    // failed to load is null, which free ignores.
    collision_shape *shapes[7] = {b->frame_shape, b->steering_shape, b->lower_fork_shape,
                                  b->swingarm_shape, b->rider_shape, b->front_wheel_shape,
                                  b->rear_wheel_shape};
    for (collision_shape *s : shapes)
        free(s);
    free(b);
}
