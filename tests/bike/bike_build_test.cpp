// tests/bike/bike_build_test.cpp: a new bike's bodies and masses, placement, and skins.
#include "bike/bike_skin.h"
#include "bike_fixture.h"
#include <cstdlib>
#include <cstring>

struct bike_build : ride_world {};

// Asks the physics body itself, so the tests compare what the simulation moves with the figures in
// the bike's info.
static float body_mass(dBodyID body)
{
    dMass m;
    dBodyGetMass(body, &m);
    return (float)m.mass;
}

TEST_F(bike_build, masses_split_the_rider_between_frame_and_rider_body)
{
    for (const char *model : {"crf250(2009)", "kx125"}) {
        bike *b = bike_create(model, 3, "123456789", nullptr, nullptr, nullptr, nullptr);
        const bike_info *i = bike_info_find(model);
        // The rider's mass is shared out: of 150, 100 would ride with the frame and 50 with the
        // rider's own body. The two shares add up to the whole, so the total below counts the
        // rider once.
        EXPECT_NEAR(body_mass(b->bodies[BODY_FRAME]), i->frame_mass + i->rider_mass * 2 / 3, 1e-4f);
        EXPECT_NEAR(body_mass(b->bodies[BODY_RIDER]), i->rider_mass / 3, 1e-4f);
        EXPECT_NEAR(body_mass(b->bodies[BODY_SWINGARM]), 2 * i->swingarm_mass, 1e-4f);
        float wheels = i->front_hub_mass + i->front_tyre_mass + i->rear_hub_mass + i->rear_tyre_mass;
        // The info holds the mass of one swingarm side and one fork leg, so both count twice here,
        // while hubs and tyres count once for each wheel.
        float total = i->frame_mass + i->rider_mass + 2 * i->swingarm_mass + 2 * i->fork_mass + wheels;
        EXPECT_NEAR(b->total_mass, total, 1e-3f);
        // The nine digits given are cut to the first seven.
        EXPECT_STREQ(b->number, "1234567");
        EXPECT_EQ(b->slot, 3);
        for (collision_shape *s : {b->frame_shape, b->steering_shape, b->lower_fork_shape, b->swingarm_shape,
                                   b->rider_shape, b->front_wheel_shape, b->rear_wheel_shape})
            EXPECT_NE(s, nullptr) << model;
        EXPECT_EQ(b->aid_flags, AID_STOP_WHEELIES_BRAKE | AID_ANTILOCK_FRONT);
        EXPECT_FLOAT_EQ(b->final_drive, i->rear_sprocket / i->front_sprocket);
        EXPECT_FLOAT_EQ(b->fork_air_gap, i->fork_air_gap_min);
        bike_destroy(b);
    }
}

TEST_F(bike_build, turning_and_moving_the_whole_bike)
{
    bike *b = bike_create("crf250(2009)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    // A turn by no angle must give the exact identity, hence EXPECT_EQ on the diagonal: elements 0
    // and 5 of ODE's rows of four. The stored heights must also still agree with the bodies.
    bike_rotate(b, 0, 1, 0, 0);
    for (int k = 0; k < BIKE_BODIES; k++) {
        const dReal *r = dBodyGetRotation(b->bodies[k]);
        EXPECT_EQ(r[0], 1.0);
        EXPECT_EQ(r[5], 1.0);
        EXPECT_FLOAT_EQ((float)dBodyGetPosition(b->bodies[k])[1], b->last_applied_position[k][1]);
    }
    bike_rotate(b, 0, 1, 0, 3.1415927f / 2);  // forward (-z) turns to -x
    // The same quarter turn takes +z to +x, so the rear wheel, which trails behind, ends up on the
    // positive side.
    EXPECT_NEAR(dBodyGetPosition(b->bodies[BODY_REAR_WHEEL])[0], 6.0, 1e-5);
    bike_reset(b);
    bike_translate(b, 10, 1, 20);
    // This reset must undo the move before it. The 23.6 expected below is the frame's own 3.6 ft
    // plus a single 20, not two.
    bike_reset(b);
    bike_translate(b, 10, 0, 20);
    // The stored positions are matched to the bodies, so what bike_extrapolate does next can come
    // only from the speed and the ticks.
    for (int k = 0; k < BIKE_BODIES; k++)
        v3_store(b->last_applied_position[k], body_position(b->bodies[k]));
    dBodySetLinearVel(b->bodies[BODY_FRAME], 0, 0, -30);
    bike_extrapolate(b, 0);
    EXPECT_FLOAT_EQ((float)dBodyGetPosition(b->bodies[BODY_FRAME])[2], 23.6f);
    // At 128 ticks a second, 64 ticks at -30 ft/s are 15 ft, and 23.6 - 15 = 8.6. The height stays
    // at 1.98, as the speed has no upward part and no fall is added.
    bike_extrapolate(b, 64);  // half a second at 30 ft/s
    EXPECT_FLOAT_EQ((float)dBodyGetPosition(b->bodies[BODY_FRAME])[2], 8.6f);
    EXPECT_FLOAT_EQ((float)dBodyGetPosition(b->bodies[BODY_FRAME])[1], 1.98f);
    bike_save_velocities(b);
    // Clearing the speed between save and restore shows that the -30 comes back from the saved
    // copy.
    dBodySetLinearVel(b->bodies[BODY_FRAME], 0, 0, 0);
    bike_restore_velocities(b);
    EXPECT_EQ(dBodyGetLinearVel(b->bodies[BODY_FRAME])[2], -30.0);
    bike_destroy(b);
}

// The text between the skin's two dashes goes in before the model's extension: "red" from
// "crf250-red-1.png" gives "_frame-red.wq". A folder before the skin's name plays no part, and a
// name that doesn't fit gives null.
TEST(bike_skin, variant_names_take_the_skins_middle_part)
{
    struct { const char *path, *skin, *variant; } cases[] = {
        {"@crf250_frame.wq", "crf250-red-1.png", "@crf250_frame-red.wq"},
        {"@crf250_frame.wq", "skins/crf250-blue-2.png", "@crf250_frame-blue.wq"},
        {"@crf250_frame.wq", "crf250-red.png", nullptr},  // one "-" only
        {"@crf250_frame", "crf250-red-1.png", nullptr},    // no extension
        {"@a.b/frame", "x-y-z", nullptr},                  // the "." is in a folder
    };
    for (auto &c : cases) {
        char *v = skin_variant_model_path(c.path, c.skin, ".wq");
        if (c.variant) {
            EXPECT_STREQ(v, c.variant) << c.skin;
        } else {
            EXPECT_EQ(v, nullptr) << c.path << " " << c.skin;
        }
        // The caller owns the returned string. In the null cases free does nothing.
        free(v);
    }
    char *r = string_replace_suffix("@crf250.png", ".png", "_norm.seq");
    EXPECT_STREQ(r, "@crf250_norm.seq");
    free(r);
    // A path without the expected ending gives null, not an unchanged copy.
    EXPECT_EQ(string_replace_suffix("@crf250.png", ".ppm", "_norm.seq"), nullptr);
}

// Looks for the text anywhere within a kept console line, so a caller may give just the start of a
// warning.
static int console_has(const char *text)
{
    for (int i = 0; i < CONSOLE_LINES; i++)
        if (strstr(console_lines[i], text))
            return 1;
    return 0;
}

// One missing variant model takes the texture back to the default with it, so a red skin is not
// painted on the plain frame. A skin in a folder has its model looked for under "@" and then
// beside the skin, and the warning names both places.
TEST_F(bike_build, skins_fall_back_to_the_rows_defaults_as_a_group)
{
    struct {
        const char *skin, *texture, *warning;
    } cases[] = {
        {nullptr, "@crf250.png", nullptr},
        {"@crf250-alt1.png", "@crf250-alt1.png", nullptr},  // no second "-": the plain models
        {"@crf250-red-1.png", "@crf250.png", "Warning: Can't load @crf250_frame-red.wq"},
        {"paint/crf250-red-1.png", "@crf250.png",
         "Warning: Can't load @crf250_frame-red.wq or paint/crf250_frame-red.wq"},
    };
    for (auto &c : cases) {
        bike *b = bike_create("crf250(2009)", 0, "1", nullptr, nullptr, c.skin, nullptr);
        ASSERT_NE(b->bike_texture, 0u) << c.skin;
        EXPECT_STREQ(bike_get_bike_texture_name(b), c.texture) << c.skin;
        // The models must be there even after a failed variant, since the fallback loads the plain
        // ones.
        EXPECT_NE(b->frame_model, nullptr) << c.skin;
        EXPECT_NE(b->swingarm_model, nullptr) << c.skin;
        EXPECT_NE(b->rider_model, nullptr);
        EXPECT_NE(b->head_model, nullptr);
        // No skins were given for wheels or rider, so theirs stay at the defaults whatever becomes
        // of the bike's skin.
        EXPECT_STREQ(bike_get_wheel_texture_name(b), "@wheels.png");
        EXPECT_STREQ(bike_get_rider_texture_name(b), "@rider_body.png");
        if (c.warning) {
            EXPECT_TRUE(console_has(c.warning)) << c.warning;
        }
        bike_destroy(b);
    }
}
