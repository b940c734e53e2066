// tests/bike/drivetrain_test.cpp: the gearbox's automatic shifts, the clutch, the brakes' aids
// and the steering helpers, on a bike standing on the flat field.
#include "bike/drivetrain.h"
#include "bike/dynamics.h"
#include "bike_fixture.h"

struct bike_drivetrain : ride_world {
    bike *b = nullptr;
    void SetUp() override
    {
        ride_world::SetUp();
        if (IsSkipped())
            return;
        b = ride_bike();
        ride(b, 1.0f);  // settled: the rear suspension carries the bike
    }
    void TearDown() override
    {
        if (b)
            bike_destroy(b);
        ride_world::TearDown();
    }
    // Spins the rear wheel so that the current gear's wheel rpm is rpm; the contact grips.
    void wheel_rpm(float rpm)
    {
        float omega = rpm / 9.549296585513721f / bike_total_reduction(b, b->gear);
        vec3 axle = body_to_world(b->bodies[BODY_FRAME], {1, 0, 0});
        dBodySetAngularVel(b->bodies[BODY_REAR_WHEEL], -axle.x * omega, -axle.y * omega, -axle.z * omega);
        b->rear_wheel.contact_velocity[0] = b->rear_wheel.contact_velocity[1] = b->rear_wheel.contact_velocity[2] = 0;
    }
    float rear_torque(void)
    {
        return length(v3(dBodyGetTorque(b->bodies[BODY_REAR_WHEEL])));
    }
};

TEST_F(bike_drivetrain, shifts_up_only_on_every_32nd_tick_and_never_past_fifth)
{
    bike_set_auto_shift(b, 1);
    b->gear = 1;
    for (int tick = 33; tick < 64; tick++) {
        race_tick = tick;
        wheel_rpm(12600);
        bike_drivetrain_tick(b);
        ASSERT_EQ(b->gear, 1) << tick;
    }
    race_tick = 64;
    wheel_rpm(12600);
    bike_drivetrain_tick(b);
    EXPECT_EQ(b->gear, 2);
    b->gear = 4;
    race_tick = 96;
    wheel_rpm(12600);
    bike_drivetrain_tick(b);
    EXPECT_EQ(b->gear, 4);  // no sixth gear
    race_tick = 128;
    wheel_rpm(4000);
    bike_drivetrain_tick(b);
    EXPECT_EQ(b->gear, 3);
    // Sliding at more than 2 ft/s: no decision.
    race_tick = 160;
    wheel_rpm(12600);
    b->rear_wheel.contact_velocity[0] = 2.1f;
    bike_drivetrain_tick(b);
    EXPECT_EQ(b->gear, 3);
}

TEST_F(bike_drivetrain, no_shift_with_the_rear_suspension_fully_extended)
{
    bike_set_auto_shift(b, 1);
    bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, 0, 0, 5);  // in the air, unloaded
    b->rear_wheel.contact_depth = 0;
    race_tick = 256;
    wheel_rpm(12600);
    bike_drivetrain_tick(b);
    EXPECT_EQ(b->gear, 0);
}

TEST_F(bike_drivetrain, the_automatic_clutch_opens_below_its_speed_but_passes_engine_braking)
{
    struct { float rpm, wheel, clutch; int drives; } cases[] = {
        {5000, 0, 1, 0},     // the engine drives: the automatic clutch is open
        {7000, 0, 1, 1},     // closed from 2000 rpm above
        {3000, 9000, 1, 1},  // the wheel drives the engine: the lever decides
        {3000, 9000, 0, 0},
    };
    for (auto &c : cases) {
        b->gear = 1;
        wheel_rpm(c.wheel);
        b->engine_speed = c.rpm / 9.549296585513721f;
        b->crank_angle = (float)dJointGetHingeAngle(b->joints[JOINT_REAR_AXLE]);
        b->clutch = c.clutch;
        dBodySetTorque(b->bodies[BODY_REAR_WHEEL], 0, 0, 0);
        bike_drivetrain_tick(b);
        EXPECT_EQ(rear_torque() > 1.0f, c.drives) << c.rpm << " " << c.wheel;
    }
    // A half-engaged clutch passes a quarter.
    float full = 0;
    for (float clutch : {1.0f, 0.5f}) {
        b->gear = 1;
        wheel_rpm(0);
        b->engine_speed = 9000 / 9.549296585513721f;
        b->crank_angle = (float)dJointGetHingeAngle(b->joints[JOINT_REAR_AXLE]);
        b->clutch = clutch;
        dBodySetTorque(b->bodies[BODY_REAR_WHEEL], 0, 0, 0);
        bike_drivetrain_tick(b);
        if (clutch == 1.0f)
            full = rear_torque();
        else
            EXPECT_NEAR(rear_torque(), full / 4, full * 1e-3f);
    }
}

TEST_F(bike_drivetrain, the_antilock_releases_a_sliding_front_brake)
{
    bike_set_front_brake(b, 1);
    for (float slide : {1.9f, 2.1f}) {
        b->front_wheel.contact_velocity[0] = slide;
        bike_drivetrain_tick(b);
        float torque = (float)dJointGetHingeParam(b->joints[JOINT_FRONT_AXLE], dParamFMax);
        EXPECT_EQ(torque, slide < 2 ? 250.0f : 0.0f) << slide;
    }
    b->front_wheel.contact_velocity[0] = 0;
    b->rear_wheel.contact_depth = 0;  // a stoppie: the wheelie aid lets the front go
    bike_drivetrain_tick(b);
    EXPECT_EQ(dJointGetHingeParam(b->joints[JOINT_FRONT_AXLE], dParamFMax), 0.0);
}

TEST_F(bike_drivetrain, steering_helpers)
{
    EXPECT_EQ(bike_front_slip_angle(b), 0.0f);  // standing: under 1 ft/s
    float phi = (float)dJointGetHingeAngle(b->joints[JOINT_STEERING_HEAD]);
    dBodySetAngularVel(b->bodies[BODY_STEERING], 0, 0, 0);
    dBodySetAngularVel(b->bodies[BODY_FRAME], 0, 0, 0);
    EXPECT_EQ(bike_steering_servo(b, phi), 0.0f);
    EXPECT_FLOAT_EQ(bike_steering_servo(b, phi + 1), 0.6666667f);
    EXPECT_FLOAT_EQ(bike_steering_servo(b, phi - 1), -0.6666667f);
}

TEST_F(bike_drivetrain, the_fork_spring_fades_out_at_full_extension)
{
    bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, 0, 0, 5);  // in the air: fork fully out
    race_tick = 3;
    bike_dynamics_tick(b, 1);
    dJointGroupEmpty(contact_group);
    EXPECT_EQ(dJointGetSliderPosition(b->joints[JOINT_FORK_SLIDER]), 0.0);
    EXPECT_EQ(dJointGetSliderParam(b->joints[JOINT_FORK_SLIDER], dParamFMax), 0.0);
    bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, 0, 0, 0);
    ride(b, 1.0f);  // standing: the fork carries the front
    EXPECT_LT(dJointGetSliderPosition(b->joints[JOINT_FORK_SLIDER]), -b->info.fork_travel / 32);
    EXPECT_GT(dJointGetSliderParam(b->joints[JOINT_FORK_SLIDER], dParamFMax), 100.0);
}
