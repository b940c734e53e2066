// tests/tools/bike_data_test.cpp: the bike and rider files every model row names, read back
// with the game's own readers, and the models checked against the geometry of the table.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <string>
#include "bike/bike_info.h"
#include "bike/rider_pose.h"
#include "core/collision_shape.h"
#include "gfx/gl_ext.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "platform/vorn_window.h"
#include "tests/test_env.h"
#include "tests/track/track_fixture.h"
#include "tools/content.h"

// The game's data folder and a GL context: rigid models compile display lists as they load.
struct bike_files : ::testing::Test {
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        // The listener's test_env_begin has just pointed QV_HOME at an empty folder, so the built
        // data must be chosen before any file is asked for.
        test_use_game_data();
        fixture_open_gl();
    }
};

static const data_set &made_content(void)
{
    static data_set set;
    // The content is made at the first call and shared by later ones, which is why callers get a
    // const reference.
    if (set.files.empty())
        content_make_all(&set);
    return set;
}

static int ends_with(const std::string &s, const char *tail)
{
    size_t n = strlen(tail);
    // The length is checked first, as the unsigned subtraction would wrap for a string shorter
    // than the tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

TEST(bike_data, the_tool_makes_every_file_of_every_row_and_the_skins_and_exhausts)
{
    const data_set &set = made_content();
    for (int i = 0; bike_info_list[i]; i++)
        for (int f = 0; f < BIKE_INFO_FILES; f++) {
            const char *name = bike_info_list[i]->files[f];
            ASSERT_EQ(name[0], '@');
            // Rows name files with a leading "@" that the set's names lack: "@front_wheel.wq" is
            // looked up as "front_wheel.wq".
            EXPECT_NE(data_set_find(&set, name + 1), nullptr) << bike_info_list[i]->name << ": " << name;
        }
    // The skins the computer riders wear, and the exhaust files every skin falls back to.
    const char *others[] = {"rider_body-alt1.png", "rider_body-alt2.png", "rider_body-alt3.png",
                            "rider_head-alt1.png", "rider_head-alt2.png", "rider_head-alt3.png",
                            "wheels-alt1.png",     "wheels-alt2.png",     "kx125-alt1.png",
                            "yz125-alt1.png",      "cr125-alt1.png",      "rm125-alt1.png",
                            "crf250-alt2.png",     "kx250f-alt2.png",     "yz250f-alt2.png",
                            "rmz250-alt2.png",     "default125.pipeinfo", "default250f.pipeinfo"};
    for (const char *name : others)
        EXPECT_NE(data_set_find(&set, name), nullptr) << name;
}

TEST_F(bike_files, every_named_file_reads_with_the_game_readers)
{
    for (int i = 0; bike_info_list[i]; i++)
        for (int f = 0; f < BIKE_INFO_FILES; f++) {
            std::string name = bike_info_list[i]->files[f];
            if (ends_with(name, ".wq")) {
                model *m = model_get(name.c_str());
                ASSERT_NE(m, nullptr) << name;
                EXPECT_GT(m->triangle_count, 0) << name;
                int skinned = f == FILE_RIDER_MODEL || f == FILE_RIDER_FP_MODEL || f == FILE_RIDER_PLATE_MODEL;
                // Nine weights per vertex, one for each bone that skin() blends; rigid models
                // carry none.
                EXPECT_EQ(m->weights_per_vertex, skinned ? 9 : 0) << name;
            } else if (ends_with(name, ".shp")) {
                const collision_shape *s = collision_shape_load(name.c_str());
                ASSERT_NE(s, nullptr) << name;
                EXPECT_GT(s->count, 0) << name;
            } else {
                EXPECT_NE(texture_get(name.c_str()), 0) << name;
            }
        }
    // The wheels have a coarser level for bikes far away.
    model *wheel = model_get("@front_wheel.wq");
    ASSERT_NE(wheel->next_lod, nullptr);
    EXPECT_EQ(wheel->next_lod->lod_distance, 64.0f);
    // Integer division: a wheel of 900 triangles needs a coarse level of fewer than 300.
    EXPECT_LT(wheel->next_lod->triangle_count, wheel->triangle_count / 3);
}

// Reach of a wheel model from its axle, and of a shape's spheres from the frame's origin.
TEST_F(bike_files, wheels_end_where_the_physics_tyre_ends)
{
    const bike_info *row = bike_info_list[0];
    struct {
        const char *name;
        float outer;
    } wheels[] = {{"@front_wheel.wq", row->front_ring_radius + row->front_tyre_radius},
                  {"@rear_wheel.wq", row->rear_ring_radius + row->rear_tyre_radius}};
    for (auto &w : wheels) {
        model *m = model_get(w.name);
        ASSERT_NE(m, nullptr);
        float reach = 0, width = 0;
        for (int v = 0; v < m->vertex_count; v++) {
            const float *p = &m->positions[v * 3];
            // The axle runs along x, so the distance from it uses y and z only, and |x| gives half
            // the width.
            reach = std::fmax(reach, std::hypot(p[1], p[2]));
            width = std::fmax(width, std::fabs(p[0]));
        }
        EXPECT_NEAR(reach, w.outer, 0.03f) << w.name;
        EXPECT_LT(width, row->front_ring_radius * 0.5f) << w.name;
    }
}

// A bone's origin and its three unit axes in world space; in the unturned rest pose the axes are
// the world's own. In the arrays of nine, 0 and 1 are the forearms, 2 and 3 the upper arms, 4 and
// 5 the shins, 6 and 7 the thighs, left before right, and 8 is the torso.
struct bone {
    vec3 position, x, y, z;
};

// The rider's skeleton on a bike in its initial pose (every body unturned): the arms on the
// grips and the legs on the pegs, as the drawing poses them.
static void pose_on_bike(const bike_info *r, bone bones[9])
{
    // With every body unturned, a point fixed to a body is just the body's centre plus the point's
    // offset; a turned body would need its rotation applied first.
    vec3 rider = v3(r->rider_centre), steering = v3(r->steering_centre), frame = v3(r->frame_centre);
    vec3 sl = (rider + v3(r->left_shoulder)), sr = (rider + v3(r->right_shoulder));
    vec3 gl = (steering + v3(r->left_grip)), gr = (steering + v3(r->right_grip)), d = (gr - gl);
    // Runs from hip to shoulder with x left at 0, so the sideways offset between the two joints
    // doesn't tilt it.
    vec3 spine = {0, r->left_shoulder[1] - r->left_hip[1], r->left_shoulder[2] - r->left_hip[2]};
    vec3 left_pole = {r->left_shoulder[0] - 0.5f, r->left_shoulder[1] - 1.0f, r->left_shoulder[2] + 2.0f};
    vec3 right_pole = {r->right_shoulder[0] + 0.5f, r->right_shoulder[1] - 0.9f, r->right_shoulder[2] + 2.0f};
    // d runs from the left grip to the right one, so subtracting it here and adding it below moves
    // each pole outward, away from the other arm.
    vec3 el = limb_solve_two_bone(sl, r->upper_arm, gl, r->forearm, rider + left_pole - d);
    vec3 er = limb_solve_two_bone(sr, r->upper_arm, gr, r->forearm, rider + right_pole + d);
    // Builds a right-handed frame: x along the limb, z square to x and side, y from those two,
    // already of unit length. x and side must not be parallel, as their cross product would then
    // be zero.
    auto arm = [&](bone *b, vec3 at, vec3 x, vec3 side) {
        b->position = at;
        b->x = normalise(x);
        b->z = normalise(cross(b->x, side));
        b->y = cross(b->z, b->x);
    };
    // Left goes from elbow to shoulder and right from shoulder to elbow, so that both x axes point
    // towards the rider's right, like the x of an unturned bone.
    arm(&bones[2], sl, (sl - el), spine);
    arm(&bones[3], sr, (er - sr), spine);
    // Like arm, but side settles y first and z follows from it, so the forearm's turn about its
    // own length comes from the handlebar and not from the spine.
    auto forearm = [&](bone *b, vec3 at, vec3 x, vec3 side) {
        b->position = at;
        b->x = normalise(x);
        b->y = normalise(cross(side, b->x));
        b->z = cross(b->x, b->y);
    };
    // The left x runs from grip to elbow and the right from elbow to grip. Reversing d for the
    // left cancels that, so both y axes come out on the same side.
    forearm(&bones[0], el, (el - gl), (d * -1));
    forearm(&bones[1], er, (gr - er), d);
    vec3 hl = (rider + v3(r->left_hip)), hr = (rider + v3(r->right_hip)), h = (hr - hl);
    // s is 0 for left and 1 for right, and also the offset within each pair of leg bones.
    for (int s = 0; s < 2; s++) {
        vec3 hip = s ? hr : hl, foot = (frame + v3(s ? r->right_foot_peg : r->left_foot_peg));
        const float *hp = s ? r->right_hip : r->left_hip;
        // The knee's pole lies half a unit outward of the hip and two units towards negative z,
        // opposite to the elbows' poles, so knees and elbows bend in opposite directions.
        vec3 knee = limb_solve_two_bone(hip, r->thigh, foot, r->shin,
                                        (rider + vec3{hp[0] + (s ? 0.5f : -0.5f), hp[1], hp[2] - 2.0f}));
        auto leg = [&](bone *b, vec3 at, vec3 y) {
            b->position = at;
            b->y = normalise(y);
            // h points from the left hip to the right for both legs, so the two frames face the
            // same way and need no mirrored case.
            b->z = normalise(cross(h, b->y));
            b->x = cross(b->y, b->z);
        };
        leg(&bones[6 + s], hip, (hip - knee));
        leg(&bones[4 + s], knee, (knee - foot));
    }
    bone *torso = &bones[8];
    torso->position = (rider + vec3{0, r->left_hip[1], r->left_hip[2]});
    // y below has no x part, so it is already square to this axis and z needs no normalising.
    torso->x = {1, 0, 0};
    torso->y = normalise(((rider + vec3{0, r->left_shoulder[1], r->left_shoulder[2]}) - torso->position));
    torso->z = cross(torso->x, torso->y);
}

static vec3 skin(const model *m, int v, const float (*origins)[3], const bone *bones)
{
    // positions holds two blocks of vertex_count points, and the second is the bind pose. For
    // vertex 5 of 100 the index is (100 + 5) * 3 = 315.
    const float *bind = &m->positions[(m->vertex_count + v) * 3];
    vec3 out = {0, 0, 0};
    for (int j = 0; j < 9; j++) {
        float w = m->weights[v * 9 + j];
        if (w <= 0)
            continue;
        // The vertex is taken relative to the joint's rest origin, turned by the bone's axes and
        // set down at the bone's posed position. The weights must add up to 1, or the blended
        // point would be drawn towards the world's origin.
        vec3 d = (v3(bind) - v3(origins[j]));
        vec3 turned = (((bones[j].x * d.x) + (bones[j].y * d.y)) + (bones[j].z * d.z));
        out = (out + ((turned + bones[j].position) * w));
    }
    return out;
}

// Posed on the bike, the gloves close round the grips and the soles stand on the pegs, each
// on its own side: the weights send every limb to its own bone.
TEST_F(bike_files, posed_rider_holds_the_grips_and_stands_on_the_pegs)
{
    const bike_info *r = bike_info_list[0];
    bone bones[9];
    pose_on_bike(r, bones);
    vec3 steering = v3(r->steering_centre), frame = v3(r->frame_centre);
    vec3 grips[2] = {(steering + v3(r->left_grip)), (steering + v3(r->right_grip))};
    vec3 pegs[2] = {(frame + v3(r->left_foot_peg)), (frame + v3(r->right_foot_peg))};
    const char *names[] = {"@rider_body.wq", "@rider_body_fp.wq"};
    for (const char *name : names) {
        model *m = model_get(name);
        ASSERT_NE(m, nullptr);
        // Centroids of the gloves and of the boots' feet, per side.
        vec3 hand_sum[2] = {}, foot_sum[2] = {};
        int hands[2] = {}, feet[2] = {};
        for (int v = 0; v < m->vertex_count; v++) {
            const float *bind = &m->positions[(m->vertex_count + v) * 3];
            vec3 p = skin(m, v, r->rest_joint_points, bones);
            // Side and body part are chosen in the bind pose, where the hands are the points
            // farthest out in x and the feet the lowest in y; the posed positions would mix them
            // up. Side 1 is positive x, matching the right-hand entries of grips and pegs.
            int side = bind[0] > 0;
            if (std::fabs(bind[0]) > 2.5f)
                hand_sum[side] = hand_sum[side] + p, hands[side]++;
            if (bind[1] < -3.9f)
                foot_sum[side] = foot_sum[side] + p, feet[side]++;
        }
        for (int side = 0; side < 2; side++) {
            // More than ten vertices make the centroid meaningful, and the count also keeps the
            // division below from being by zero.
            ASSERT_GT(hands[side], 10) << name;
            ASSERT_GT(feet[side], 10) << name;
            EXPECT_LT(length(hand_sum[side] * (1.0f / hands[side]) - grips[side]), 0.2f) << name << " side " << side;
            EXPECT_LT(length(foot_sum[side] * (1.0f / feet[side]) - pegs[side]), 0.25f) << name << " side " << side;
        }
    }
    // The bind pose itself: bones at their origins, unturned, leave every vertex in place.
    model *m = model_get("@rider_body.wq");
    bone rest[9];
    // With these axes turned equals d, and adding the joint's origin gives the bind point back, so
    // only rounding and weights that don't add up to 1 can move a vertex.
    for (int j = 0; j < 9; j++)
        rest[j] = {v3(r->rest_joint_points[j]), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int v = 0; v < m->vertex_count; v++)
        ASSERT_LT(length(skin(m, v, r->rest_joint_points, rest) - v3(&m->positions[(m->vertex_count + v) * 3])),
                  1e-4f);
}
