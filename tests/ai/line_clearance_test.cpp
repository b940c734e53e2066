// tests/ai/line_clearance_test.cpp: a line that runs through a track object is not loaded.
#include "ai/line_clearance.h"
#include "ai/lines_file.h"
#include "core/collision_shape.h"
#include "track/statues.h"
#include "tests/ai/ai_fixture.h"
#include "tests/bike/bike_fixture.h"
#include "tests/test_env.h"

struct line_clearance : ride_world {
    void TearDown() override
    {
        lines_table_free();
        timing_gates_free();
        statues_free();
        first_track_statue = 0;
        ride_world::TearDown();
    }
};

TEST_F(line_clearance, lines_through_or_against_a_track_object_are_dropped_on_loading)
{
    lap_of_gates(2, 2);
    int block = statue_add(FIELD_CENTRE, 0, FIELD_CENTRE, 4.0f, "@none.wq", "@none.png", "@generic_frame.shp");
    const statue *st = statue_at(block);
    ASSERT_NE(st->shape, nullptr);
    const shape_sphere *q = &st->shape->source->spheres[0];
    float reach = collision_shape_radius(st->shape);
    // Lines along -z with samples 10 ft apart: no sample of the first lies near the object,
    // only the stretch between two.
    struct { float x; int kept; } cases[] = {
        {FIELD_CENTRE, 0},                                       // straight through
        {FIELD_CENTRE + q->x + q->radius + 0.5f, 0},             // brushing a sphere
        {FIELD_CENTRE + reach + LINE_CLEARANCE + 0.5f, 1},       // room to pass
        {FIELD_CENTRE - reach - LINE_CLEARANCE - 0.5f, 1},
    };
    line_slot *s = line_segment_slots(1);
    int k = 0;
    for (auto &c : cases)
        line_put(&s[k++], c.x, FIELD_CENTRE + 25.0f, 0.0f, -10.0f, 6);
    std::string path = test_path("lines_clearance");
    ASSERT_EQ(lines_write_path(path.c_str()), 1);
    ASSERT_EQ(lines_read_path(path.c_str()), 1);
    // Stored slots are packed from slot 0: the kept ones are those left of the file.
    int kept = 0;
    for (int i = 0; i < LINE_SLOTS; i++)
        if (s[i].point_count > 0) {
            EXPECT_GT(std::fabs(s[i].points[0].x - FIELD_CENTRE), reach + LINE_CLEARANCE) << i;
            kept++;
        }
    EXPECT_EQ(kept, 2);
    // A starting gate stands across every line of the start: it is no obstacle.
    line_put(&s[5], FIELD_CENTRE, FIELD_CENTRE + 25.0f, 0.0f, -10.0f, 6);
    EXPECT_EQ(line_meets_object(&s[5]), 1);
    first_track_statue = block + 1;
    EXPECT_EQ(line_meets_object(&s[5]), 0);
    EXPECT_EQ(lines_drop_blocked(), 0);
}

TEST_F(line_clearance, lines_that_pass_a_timing_gate_at_its_end_are_dropped_on_loading)
{
    lap_of_gates(2, 2);  // gates every 100 ft along +x, 20 ft in radius
    // Lines along +x through the gate at x = 100, at a distance from its centre. A rider on
    // one that passes the gate within a few feet of its end misses the gate at its first
    // wobble (rabbithill's whoops); one far outside rides another stretch of the course.
    struct { const char *what; float z, dx; int kept; } cases[] = {
        {"through the middle", 0.0f, 10.0f, 1},
        {"8 ft inside the end", 12.0f, 10.0f, 1},
        {"3 ft inside the end", -17.0f, 10.0f, 0},
        {"4 ft outside it", 24.0f, 10.0f, 0},
        {"20 ft outside it", 40.0f, 10.0f, 1},
        {"3 ft inside the end, riding the other way", 17.0f, -10.0f, 1},
    };
    line_slot *s = line_segment_slots(1);
    for (auto &c : cases) {
        line_put(&s[0], c.dx > 0.0f ? 50.0f : 150.0f, c.z, c.dx, 0.0f, 11);
        EXPECT_EQ(!line_grazes_gate(&s[0]), c.kept) << c.what;
    }
    line_put(&s[0], 50.0f, -17.0f, 10.0f, 0.0f, 11);
    line_put(&s[1], 50.0f, 0.0f, 10.0f, 0.0f, 11);
    EXPECT_EQ(lines_drop_blocked(), 1);
    EXPECT_EQ(s[0].point_count, 0);
    EXPECT_EQ(s[1].point_count, 11);
}
