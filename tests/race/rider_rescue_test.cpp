// tests/race/rider_rescue_test.cpp: a computer rider stuck far from the course is put back
// at its last gate, with its crossings.
#include "race_world.h"
#include "track/lap_structure.h"
#include "race/race_progress.h"
#include "race/rider_rescue.h"
#include "track/racing_lines.h"
#include "bike/bike_build.h"
#include "bike/physics_world.h"

struct rider_rescue : race_world {};

static float ground_distance(const bike *b, const float *p)
{
    vec3 f = body_position(b->bodies[BODY_FRAME]);
    return std::hypot(f.x - p[0], f.z - p[2]);
}

TEST_F(rider_rescue, a_rider_reaching_no_gate_for_thirty_seconds_is_put_back_at_its_last_gate)
{
    ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT, SLOT_HUMAN}), 0, 0, 0, 3, 0), 0);
    ASSERT_GT(timing_gate_count, 2);
    bike *robot = bike_slots[0], *human = bike_slots[1];
    ASSERT_EQ(slot_control[0], CONTROL_ROBOT);
    ASSERT_EQ(slot_control[1], CONTROL_LOCAL);
    int start = race_start_tick;
    for (bike *b : {robot, human}) {
        bike_set_gate_tick(b, 0, start + 500);
        bike_set_gate_tick(b, 1, start + 900);
        b->gate_count = 2;
        bike_translate(b, 150.0f, 0.0f, 0.0f);  // off into the field
    }
    int personality = robot->personality;
    vec3 off;

    // Both ride about out there, lost but never standing, reaching no gate.
    race_tick = start + 1000;
    for (int k = 0; k <= RESCUE_TICKS / 256; k++, race_tick += 256) {
        for (bike *b : {robot, human}) {
            bike_translate(b, k % 2 ? 20.0f : -20.0f, 0.0f, 0.0f);
            race_rescue_check(b);
        }
    }
    race_tick = start + 1000 + RESCUE_TICKS;
    off = body_position(robot->bodies[BODY_FRAME]);
    race_rescue_check(robot);
    race_rescue_check(human);
    EXPECT_EQ(length(body_position(robot->bodies[BODY_FRAME]) - off), 0.0f);  // not yet

    race_tick++;
    race_rescue_check(robot);
    race_rescue_check(human);
    const timing_gate *last = lap_gate_of_crossing(1);
    ASSERT_NE(last, nullptr);
    EXPECT_LT(ground_distance(robot, last->position), last->radius);
    EXPECT_GT(ground_distance(human, last->position), 100.0f);  // the player is left alone
    EXPECT_EQ(robot->gate_count, 2);
    EXPECT_EQ(bike_gate_tick(robot, 1), start + 900);
    EXPECT_EQ(robot->personality, personality);
    EXPECT_EQ(robot->ai_segment, race_segments_passed(2));
    const dReal *r = dBodyGetRotation(robot->bodies[BODY_FRAME]);
    EXPECT_GT(-(float)r[2] * last->direction[0] - (float)r[10] * last->direction[2], 0.9f);  // facing on

}

// Put back at its gate, a rider faces along the line nearest its place, not along the gate,
// whose direction can lie well off the lines; with no line near, along the gate.
TEST_F(rider_rescue, a_rider_put_back_faces_along_the_line_at_its_place)
{
    struct { const char *what; float line_off, turn, cosine; } cases[] = {
        {"a line through the gate, turned 30 degrees", 0.0f, 0.52f, std::cos(0.52f)},
        {"the only line 40 ft off", 40.0f, 0.52f, 1.0f},
    };
    for (auto &c : cases) {
        ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT}), 0, 0, 0, 3, 0), 0);
        bike *robot = bike_slots[0];
        bike_set_gate_tick(robot, 0, race_start_tick + 500);
        bike_set_gate_tick(robot, 1, race_start_tick + 900);
        robot->gate_count = 2;
        const timing_gate *g = lap_gate_of_crossing(1);
        float l = std::hypot(g->direction[0], g->direction[2]);
        float gx = g->direction[0] / l, gz = g->direction[2] / l;
        // The line's way: the gate's direction turned about the vertical.
        float dx = gx * std::cos(c.turn) - gz * std::sin(c.turn), dz = gx * std::sin(c.turn) + gz * std::cos(c.turn);
        line_slot *slots = line_segment_slots(line_segment_index(race_segments_passed(2)));
        ASSERT_NE(slots, nullptr);
        for (int i = 0; i < LINE_SLOTS; i++)
            line_slot_clear(&slots[i]);
        slots[0].point_count = 20;
        slots[0].points = (line_point *)malloc(sizeof(line_point) * 20);
        for (int k = 0; k < 20; k++) {
            float t = 5.0f * (float)(k - 10);
            slots[0].points[k] = {g->position[0] + c.line_off * gz + t * dx, g->position[1],
                                  g->position[2] - c.line_off * gx + t * dz, 20.0f, 0.0f};
        }
        race_put_back(robot, "test");
        const dReal *r = dBodyGetRotation(robot->bodies[BODY_FRAME]);
        float fx = -(float)r[2], fz = -(float)r[10];
        EXPECT_NEAR(fx * gx + fz * gz, c.cosine, 0.02f) << c.what;  // against the gate
        if (c.line_off == 0.0f) {
            EXPECT_GT(fx * dx + fz * dz, 0.999f) << c.what;  // along the line
        }
    }
}

TEST_F(rider_rescue, a_rider_crossing_gates_is_never_put_back)
{
    ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT}), 0, 0, 0, 3, 0), 0);
    bike *robot = bike_slots[0];
    bike_translate(robot, 150.0f, 0.0f, 0.0f);
    vec3 off = body_position(robot->bodies[BODY_FRAME]);
    for (int k = 0; k < 6; k++) {
        race_tick = race_start_tick + k * (RESCUE_TICKS - 128);
        bike_set_gate_tick(robot, k, race_tick);
        robot->gate_count = k + 1;
        race_rescue_check(robot);
    }
    EXPECT_EQ(length(body_position(robot->bodies[BODY_FRAME]) - off), 0.0f);
    // Before the gates drop the wait does not count, for a standing rider either.
    race_reset(lineup_of({SLOT_ROBOT}), 0, 0, 0, 3, 0);
    robot = bike_slots[0];
    vec3 grid = body_position(robot->bodies[BODY_FRAME]);
    race_tick = 0;
    race_rescue_check(robot);
    race_tick = race_start_tick + RESCUE_STALL_TICKS;
    race_rescue_check(robot);
    EXPECT_EQ(length(body_position(robot->bodies[BODY_FRAME]) - grid), 0.0f);
}

static void move_to(bike *b, float x, float z)
{
    vec3 at = body_position(b->bodies[BODY_FRAME]);
    bike_translate(b, x - at.x, 0.0f, z - at.z);
}

// Riders that stand or crawl are put back after a few seconds; riders that move on, however
// slowly through a turn, and riders getting going again are left alone.
TEST_F(rider_rescue, a_standing_or_crawling_rider_is_put_back_and_a_slow_one_is_not)
{
    struct {
        const char *what;
        int kind;
        float feet_per_second;  // how fast it moves on
        float speed;            // its speed when judged
        int put_back;
        int lies = 0;           // it lies thrown there until this tick
    } cases[] = {
        {"standing", SLOT_ROBOT, 0.0f, 0.0f, 1},
        {"crawling", SLOT_ROBOT, 1.2f, 1.2f, 1},
        {"slow through a turn", SLOT_ROBOT, 3.0f, 3.0f, 0},
        {"getting going again", SLOT_ROBOT, 0.0f, 8.0f, 0},
        {"a human standing", SLOT_HUMAN, 0.0f, 0.0f, 0},
        {"standing after lying thrown", SLOT_ROBOT, 0.0f, 0.0f, 1, 8 * 128},
    };
    for (auto &c : cases) {
        ASSERT_NE(race_reset(lineup_of({c.kind}), 0, 0, 0, 3, 0), 0);
        bike *b = bike_slots[0];
        bike_set_gate_tick(b, 0, race_start_tick + 100);
        b->gate_count = 1;
        vec3 at = body_position(b->bodies[BODY_FRAME]);
        move_to(b, at.x + 150.0f, at.z);  // out in the field, far from the gate behind it
        dBodySetLinearVel(b->bodies[BODY_FRAME], c.speed, 0, 0);
        int before = race_rescue_count(), when = -1;
        for (race_tick = race_start_tick; race_tick < race_start_tick + 25 * 128 && when < 0; race_tick += 32) {
            if (c.feet_per_second > 0)
                bike_translate(b, -c.feet_per_second * 0.25f, 0.0f, 0.0f);
            b->crash_timer = c.lies > 0 && race_tick - race_start_tick <= c.lies ? CRASH_TICKS : 0;
            race_rescue_check(b);
            if (race_rescue_count() != before)
                when = race_tick - race_start_tick;
        }
        if (c.put_back) {
            // The stand counts from when a thrown rider may ride on.
            EXPECT_GT(when, c.lies + RESCUE_STALL_TICKS) << c.what;
            EXPECT_LE(when, c.lies + (c.feet_per_second > 0 ? 2 * RESCUE_STALL_TICKS : RESCUE_STALL_TICKS + 32))
                << c.what;
            const timing_gate *last = lap_gate_of_crossing(0);
            EXPECT_LT(ground_distance(b, last->position), last->radius) << c.what;
        } else {
            EXPECT_EQ(when, -1) << c.what;
        }
    }
}

// Of two riders wedged together the one behind goes back; riders close but apart are left
// alone, and so are two riding on together until they have done so for longer.
TEST_F(rider_rescue, a_wedged_pair_is_parted_by_putting_back_the_rider_behind)
{
    struct {
        const char *what;
        int second_kind;
        int first_crossings, second_crossings;
        float apart;     // ft between the two frames, the second one nearer the next gate
        float speed;     // of the first, ft/s (of both when one is thrown)
        int moved;       // -1 none, 0 the first, 1 the second
        int thrown = -1; // the rider thrown: -1 none, 0 the first, 1 the second
        int after = RESCUE_WEDGE_TICKS;  // ticks together before the parting
    } cases[] = {
        {"fewer crossings is behind", SLOT_ROBOT, 1, 2, 2.0f, 0.0f, 0},
        {"farther from the next gate", SLOT_ROBOT, 1, 1, 2.0f, 0.0f, 0},
        {"a human behind stays", SLOT_HUMAN, 2, 1, 2.0f, 0.0f, 0},
        {"apart, side by side", SLOT_ROBOT, 1, 1, 3.5f, 0.0f, -1},
        {"one still riding: locked together", SLOT_ROBOT, 1, 1, 2.0f, 12.0f, 0, -1, RESCUE_LOCKED_TICKS},
        {"a thrown rider carried along ahead", SLOT_ROBOT, 1, 1, 2.0f, 20.0f, 1, 1},
        {"a thrown rider carried along behind", SLOT_ROBOT, 1, 1, 2.0f, 20.0f, 0, 0},
        {"carried by a human", SLOT_HUMAN, 1, 1, 2.0f, 20.0f, 0, 0},
        {"thrown, and apart", SLOT_ROBOT, 1, 1, 3.5f, 20.0f, -1, 1},
    };
    for (auto &c : cases) {
        ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT, c.second_kind}), 0, 0, 0, 3, 0), 0);
        bike *pair[2] = {bike_slots[0], bike_slots[1]};
        int crossings[2] = {c.first_crossings, c.second_crossings};
        for (int k = 0; k < 2; k++) {
            for (int n = 0; n < crossings[k]; n++)
                bike_set_gate_tick(pair[k], n, race_start_tick + 10 + n);
            pair[k]->gate_count = crossings[k];
        }
        // Out in the field on the line to the first rider's next gate, the second nearer it.
        const timing_gate *next = lap_gate_of_crossing(c.first_crossings);
        float dx = next->direction[0], dz = next->direction[2];
        float x = next->position[0] - 120.0f * dx, z = next->position[2] - 120.0f * dz;
        move_to(pair[0], x, z);
        move_to(pair[1], x + c.apart * dx, z + c.apart * dz);
        dBodySetLinearVel(pair[0]->bodies[BODY_FRAME], c.speed, 0, 0);
        if (c.thrown >= 0) {
            dBodySetLinearVel(pair[1]->bodies[BODY_FRAME], c.speed, 0, 0);
            pair[c.thrown]->crash_timer = CRASH_TICKS;
        }
        vec3 was[2] = {body_position(pair[0]->bodies[BODY_FRAME]), body_position(pair[1]->bodies[BODY_FRAME])};
        auto moved = [&](int k) { return length(body_position(pair[k]->bodies[BODY_FRAME]) - was[k]) > 1.0f; };
        int parted_at = -1;
        for (race_tick = race_start_tick; race_tick <= race_start_tick + RESCUE_LOCKED_TICKS + 128; race_tick += 32) {
            race_rescue_check(pair[0]);
            race_rescue_check(pair[1]);
            if (parted_at < 0 && (moved(0) || moved(1)))
                parted_at = race_tick - race_start_tick;
        }
        if (c.moved < 0) {
            EXPECT_EQ(parted_at, -1) << c.what;
            continue;
        }
        EXPECT_GE(parted_at, c.after) << c.what;
        EXPECT_LE(parted_at, c.after + 64) << c.what;
        EXPECT_TRUE(moved(c.moved)) << c.what;
        EXPECT_FALSE(moved(1 - c.moved)) << c.what;
        vec3 a = body_position(pair[0]->bodies[BODY_FRAME]), b = body_position(pair[1]->bodies[BODY_FRAME]);
        EXPECT_GE(std::hypot(a.x - b.x, a.z - b.z), RESCUE_WEDGE_FEET) << c.what;
    }
}

// A rider put back before its first gate stays where it got to on its way there (on its grid
// place it met the whole start's jam again), beside a bike that stands in that place.
TEST_F(rider_rescue, a_rider_put_back_before_its_first_gate_stays_on_its_way_there)
{
    struct {
        const char *what;
        float along;    // of the way from the grid place to the first gate
        int blocked;    // another rider stands 4 ft ahead of it
    } cases[] = {
        {"half way, alone", 0.5f, 0},
        {"half way, a rider in its place", 0.5f, 1},
        {"near the grid", 0.1f, 0},
    };
    for (auto &c : cases) {
        ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT, SLOT_ROBOT}), 0, 0, 0, 3, 0), 0);
        bike *b = bike_slots[0], *other = bike_slots[1];
        const timing_gate *first = lap_gate_of_crossing(0);
        ASSERT_NE(first, nullptr);
        float gx, gz, heading;
        race_grid_place(0, &gx, &gz, &heading);
        float dx = first->direction[0], dz = first->direction[2], l = std::hypot(dx, dz);
        dx /= l, dz /= l;
        float to_gate = (first->position[0] - gx) * dx + (first->position[2] - gz) * dz;
        ASSERT_GT(to_gate, 40.0f);
        float x = gx + c.along * to_gate * dx, z = gz + c.along * to_gate * dz;
        move_to(b, x, z);
        move_to(other, c.blocked ? x + 4.0f * dx : x + 60.0f * dz, c.blocked ? z + 4.0f * dz : z - 60.0f * dx);
        int before = race_rescue_count();
        for (race_tick = race_start_tick; race_tick < race_start_tick + 12 * 128 && race_rescue_count() == before; race_tick += 32)
            race_rescue_check(b);
        ASSERT_EQ(race_rescue_count(), before + 1) << c.what;
        EXPECT_EQ(b->gate_count, 0) << c.what;
        vec3 at = body_position(b->bodies[BODY_FRAME]), o = body_position(other->bodies[BODY_FRAME]);
        // A place is where the bike's front stands, its frame 3.6 ft behind.
        EXPECT_LT(std::hypot(at.x - x, at.z - z), c.blocked ? 15.0f : 5.0f) << c.what;
        EXPECT_GT((at.x - gx) * dx + (at.z - gz) * dz, c.along * to_gate - 5.0f) << c.what;
        EXPECT_GE(std::hypot(at.x - o.x, at.z - o.z), 5.0f) << c.what;
        const dReal *r = dBodyGetRotation(b->bodies[BODY_FRAME]);
        EXPECT_GT(-(float)r[2] * dx - (float)r[10] * dz, 0.9f) << c.what;  // facing the gate
    }
}
