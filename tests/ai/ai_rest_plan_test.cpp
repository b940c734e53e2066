// tests/ai/ai_rest_plan_test.cpp: the spot a finished computer rider takes, and the way there.
#include "ai/ai_helpers.h"
#include "ai/ai_rest.h"
#include "ai/line_stats.h"
#include "tests/ai/ai_fixture.h"
#include <cmath>

struct ai_rest_plan_of : bare_world {
    std::vector<line_point> line;
    void SetUp() override
    {
        bare_world::SetUp();
        lap_of_gates(2, 2);
    }
    // The line of table segment 0 and a finished rider on it, 5 ft past its first point.
    bike *finisher(void)
    {
        bike *b = add_bike(line[0].x, line[0].z - 5.0f);
        for (const line_point &p : line)
            growable_array_append(&b->followed_path, &p);
        b->followed_point = 1;
        b->ai_segment = 1;
        b->finished = 1;
        return b;
    }
    // The next finisher, with its spot planned; null (after a failure) without one.
    bike *planned(int r)
    {
        bike *b = finisher();
        ai_rest_plan(b);
        EXPECT_EQ(b->rest_state, 1) << "rider " << r;
        return b->rest_state == 1 ? b : nullptr;
    }
    // The rider has ridden to its spot and stands there before the next one finishes.
    static void arrive(bike *b)
    {
        dBodySetPosition(b->bodies[BODY_FRAME], b->rest_spot[0], 1.0, b->rest_spot[1]);
        b->rest_state = 2;
    }
    // A straight line of points 10 ft apart, as table segment 0's.
    void straight(int points)
    {
        for (int i = 0; i < points; i++)
            line.push_back({0.0f, 0.0f, -10.0f * (float)i, 40.0f, 0.0f});
        put_line();
    }
    void put_line(void)
    {
        line_slot *slot = &line_segment_slots(0)[0];
        line_put(slot, 0, 0, 0, -10, 1);
        free(slot->points);
        slot->points = (line_point *)malloc(sizeof(line_point) * line.size());
        std::copy(line.begin(), line.end(), slot->points);
        slot->point_count = (int)line.size();
    }
};

static float ground_gap(float ax, float az, float bx, float bz) { return std::hypot(ax - bx, az - bz); }

// The nearest a rider's way to its spot, from its aim point on, comes to a point.
static float way_gap(const bike *b, float x, float z)
{
    float nearest = 1e9f;
    for (int j = b->followed_point; j < ai_path_length(b) - 4; j++) {
        const line_point *p = ai_path_point(b, j);
        nearest = std::fmin(nearest, ground_gap(p->x, p->z, x, z));
    }
    return nearest;
}

// Forty riders finishing on one spot of one line: forty spots, 9 ft apart, beside the line.
TEST_F(ai_rest_plan_of, a_field_finishing_on_one_line_takes_spots_apart_beside_it)
{
    for (int i = 0; i < 60; i++)
        line.push_back({0.0f, 0.0f, -10.0f * (float)i, 40.0f, 0.0f});
    put_line();
    std::vector<bike *> field;
    for (int i = 0; i < MAX_RIDERS; i++) {
        field.push_back(finisher());
        ai_rest_plan(field.back());
        ASSERT_EQ(field.back()->rest_state, 1) << "rider " << i;
        arrive(field.back());
    }
    for (size_t i = 0; i < field.size(); i++) {
        EXPECT_GE(std::fabs(field[i]->rest_spot[0]), 10.0f) << "rider " << i;
        for (size_t j = i + 1; j < field.size(); j++)
            EXPECT_GE(ground_gap(field[i]->rest_spot[0], field[i]->rest_spot[1], field[j]->rest_spot[0],
                                 field[j]->rest_spot[1]),
                      9.0f)
                << i << " and " << j;
    }
    // The way there ends at the spot, at a walk, and runs on straight beyond it.
    bike *b = field[0];
    int n = ai_path_length(b), spot = n - 5;
    EXPECT_EQ(ai_path_point(b, spot)->x, b->rest_spot[0]);
    EXPECT_EQ(ai_path_point(b, spot)->z, b->rest_spot[1]);
    EXPECT_LE(line_point_speed(ai_path_point(b, spot)), 6.0f);
    for (int j = 2; j < spot; j++) {
        const line_point *p = ai_path_point(b, j);
        if (ground_gap(p->x, p->z, b->rest_spot[0], b->rest_spot[1]) > 6.0f) {
            EXPECT_GE(line_point_speed(p), 12.0f) << j;  // fast enough to lean into its bends
        }
    }
}

// A right-angled turn of 6 ft radius 150 ft on: eased to its inside by more than that, the way
// would double back on itself, and a rider turning at a walk lost it. No step of a way taken
// turns more than 45 degrees from the one before.
TEST_F(ai_rest_plan_of, the_way_to_a_spot_never_doubles_back)
{
    for (int i = 0; i < 16; i++)
        line.push_back({0.0f, 0.0f, -10.0f * (float)i, 40.0f, 0.0f});
    for (int i = 1; i < 4; i++) {
        float a = 3.14159265f / 2.0f * (float)i / 4.0f;
        line.push_back({6.0f - 6.0f * std::cos(a), 0.0f, -150.0f - 6.0f * std::sin(a), 20.0f, 0.0f});
    }
    for (int i = 0; i < 40; i++)
        line.push_back({6.0f + 10.0f * (float)i, 0.0f, -156.0f, 40.0f, 0.0f});
    put_line();
    int planned = 0;
    for (int r = 0; r < MAX_RIDERS; r++) {
        bike *b = finisher();
        ai_rest_plan(b);
        if (b->rest_state == 0)
            continue;
        planned++;
        int n = ai_path_length(b) - 4;  // to the spot
        for (int j = 2; j + 1 < n; j++) {
            const line_point *p = ai_path_point(b, j - 1), *q = ai_path_point(b, j), *s = ai_path_point(b, j + 1);
            float ax = q->x - p->x, az = q->z - p->z, bx = s->x - q->x, bz = s->z - q->z;
            float la = std::hypot(ax, az), lb = std::hypot(bx, bz);
            if (la > 0.5f && lb > 0.5f) {
                EXPECT_GT((ax * bx + az * bz) / (la * lb), 0.7f) << "rider " << r << " point " << j;
            }
        }
        arrive(b);
    }
    EXPECT_GT(planned, 20);
}

TEST_F(ai_rest_plan_of, a_rider_is_held_once_at_or_past_its_spot_and_not_before)
{
    for (int i = 0; i < 60; i++)
        line.push_back({0.0f, 0.0f, -10.0f * (float)i, 40.0f, 0.0f});
    put_line();
    bike *b = finisher();
    ai_rest_plan(b);
    ASSERT_EQ(b->rest_state, 1);
    float sx = b->rest_spot[0], sz = b->rest_spot[1], hx = b->rest_heading[0], hz = b->rest_heading[1];
    struct { const char *where; float along, across; int held; } cases[] = {
        {"10 ft short of it", -10, 0, 0},
        {"a foot short of it", -1, 0, 1},
        {"just past it, 5 ft aside", 0.5f, 5, 1},
        {"past it, 25 ft aside", 1, 25, 0},
    };
    for (auto &c : cases) {
        b->rest_state = 1;
        b->throttle = 1.0f;
        float x = sx + hx * c.along - hz * c.across, z = sz + hz * c.along + hx * c.across;
        dBodySetPosition(b->bodies[BODY_FRAME], x, 1.0, z);
        EXPECT_EQ(ai_rest_hold(b), c.held) << c.where;
        EXPECT_EQ(b->throttle, c.held ? 0.0f : 1.0f) << c.where;
    }
    // Without a path there is no spot, and nothing is held.
    bike *lost = add_bike(100, 100);
    lost->finished = 1;
    ai_rest_plan(lost);
    EXPECT_EQ(lost->rest_state, 0);
    EXPECT_EQ(ai_rest_hold(lost), 0);
}

// A way on of 85 ft after the finish, short of the first station of the table: a rider without
// a spot stopped at its end, on the racing line. Eight riders finishing there still take spots
// beside the line, apart, each reached past the spots taken before.
TEST_F(ai_rest_plan_of, riders_with_a_short_way_on_still_leave_the_line)
{
    straight(10);
    std::vector<bike *> field;
    for (int r = 0; r < 8; r++) {
        bike *b = planned(r);
        if (!b)
            return;
        EXPECT_GE(std::fabs(b->rest_spot[0]), 10.0f) << "rider " << r;
        for (bike *o : field) {
            EXPECT_GE(ground_gap(b->rest_spot[0], b->rest_spot[1], o->rest_spot[0], o->rest_spot[1]), 9.0f)
                << "rider " << r;
            EXPECT_GE(way_gap(b, o->rest_spot[0], o->rest_spot[1]), 5.0f) << "rider " << r;
        }
        arrive(b);
        field.push_back(b);
    }
}

// Twelve riders crossing the line together, none of them at its spot yet: the ones before ride
// on to spots farther along while the later ones, as fast, come to theirs. Before, the seventh
// took the spot the first rode past, in the same lane one station short of its own, and a rider
// of a race of 40 stood there before the other had passed, 0.8 ft off its way. No spot lies
// within a bike's width of room of a way still to be ridden by a rider finishing before.
TEST_F(ai_rest_plan_of, riders_finishing_together_stop_on_no_way_the_others_still_ride)
{
    straight(60);
    std::vector<bike *> field;
    for (int r = 0; r < 12; r++) {
        bike *b = planned(r);
        if (!b)
            return;
        for (bike *o : field)
            EXPECT_GE(way_gap(o, b->rest_spot[0], b->rest_spot[1]), 5.0f) << "rider " << r << " on an earlier one's way";
        field.push_back(b);
    }
}

// A rider standing on the line 5 ft ahead of the finisher, without a spot of its own: every way
// aside passes it closer than a way may. With the way on too short for the table the finisher
// takes the free spot whose way keeps the most room; with a longer one it rides on and looks
// again, and past the other it finds a spot with room. Before, it kept to its path and stopped
// at its end, on the racing line.
TEST_F(ai_rest_plan_of, a_rider_whose_every_way_is_crowded_still_leaves_the_line)
{
    struct { const char *way; int points; } cases[] = {{"a way on of 105 ft", 12}, {"a way on of 585 ft", 60}};
    for (auto &c : cases) {
        line.clear();
        straight(c.points);
        bike *standing = add_bike(line[0].x, line[0].z - 10.0f);
        standing->finished = 1;
        bike *b = finisher();
        ai_rest_plan(b);
        if (c.points == 60) {
            EXPECT_EQ(b->rest_state, 0) << c.way;
            // Half a second on, 20 ft farther and past the other rider.
            dBodySetPosition(b->bodies[BODY_FRAME], line[0].x, 1.0, line[0].z - 25.0f);
            b->followed_point = 3;
            race_tick = 64 - b->slot % 64;
            ai_rest_retry(b);
            EXPECT_GE(way_gap(b, line[0].x, line[0].z - 10.0f), 5.0f) << c.way;
        }
        ASSERT_EQ(b->rest_state, 1) << c.way;
        EXPECT_GE(std::fabs(b->rest_spot[0]), 10.0f) << c.way;
        EXPECT_GE(ground_gap(b->rest_spot[0], b->rest_spot[1], line[0].x, line[0].z - 10.0f), 9.0f) << c.way;
        standing->finished = b->finished = 0;  // out of the next case
    }
    race_tick = 0;
}
