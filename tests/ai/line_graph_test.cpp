// tests/ai/line_graph_test.cpp
#include "ai/line_graph.h"
#include "ai/line_stats.h"
#include "tests/ai/ai_fixture.h"

struct line_graph : bare_world {};

TEST_F(line_graph, a_line_joins_the_next_where_its_curve_leads)
{
    lap_of_gates(1, 1);
    line_slot *a = line_segment_slots(0), *b = line_segment_slots(1);
    line_put(&a[0], 0.0f, 0.0f, 0.0f, -5.0f, 4);  // ends at z = -15, straight on
    struct {
        float x, z, dx, dz, speed;
        int points;
        unsigned char joined;
    } cases[] = {
        {0.0f, -20.0f, 0.0f, -5.0f, 30.0f, 3, 1},
        {2.0f, -20.0f, 0.0f, -5.0f, 30.0f, 3, 1},   // inside the 2.5 ft band
        {3.0f, -20.0f, 0.0f, -5.0f, 30.0f, 3, 0},   // beside it
        {0.0f, -20.0f, 3.0f, -5.0f, 30.0f, 3, 0},   // heads off the circle
        {0.0f, -20.0f, 0.0f, -5.0f, 14.0f, 3, 0},   // 16 ft/s slower
        {0.0f, -20.0f, 0.0f, -5.0f, 15.0f, 3, 1},
        {0.0f, -20.0f, 0.0f, -5.0f, 30.0f, 1, 0},   // one point is no line
    };
    unsigned char conn[LINE_SLOTS][LINE_SLOTS];
    for (int i = 0; i < (int)(sizeof cases / sizeof cases[0]); i++)
        line_put(&b[i], cases[i].x, cases[i].z, cases[i].dx, cases[i].dz, cases[i].points,
                 cases[i].speed);
    line_connections(conn, 0);
    for (int i = 0; i < (int)(sizeof cases / sizeof cases[0]); i++)
        EXPECT_EQ(conn[0][i], cases[i].joined) << "case " << i;
    line_put(&a[1], 0.0f, 0.0f, 0.0f, -5.0f, 2);  // too short to judge a curve
    line_connections(conn, 0);
    EXPECT_EQ(conn[1][0], 0);
}

TEST_F(line_graph, the_lap_wraps_and_the_best_chain_needs_five_rides)
{
    // Three repeating segments along one straight; two lines each, 10 ft apart, fast (0) and
    // slow (1). A straight line ends on a circle of huge radius, so the lap's last segment
    // leads back into the first one beside it.
    lap_of_gates(0, 3);
    for (int v = 0; v < 3; v++) {
        line_slot *s = line_segment_slots(v);
        for (int k = 0; k < 2; k++) {
            line_put(&s[k], 10.0f * (float)k, -20.0f * (float)v, 0.0f, -5.0f, 4);
            line_stats(&s[k], 6, 0, k == 0 ? 300 : 400);
        }
    }
    unsigned char conn[LINE_SLOTS][LINE_SLOTS];
    line_connections(conn, 2);  // the last segment leads into the first
    EXPECT_EQ(conn[0][0], 1);
    EXPECT_EQ(conn[1][1], 1);
    EXPECT_EQ(conn[0][1], 0);

    lines_analyze();
    for (int v = 0; v < 3; v++)
        EXPECT_EQ(best_line_chain(0)[v], line_segment_slots(v)[0].line_id) << v;

    line_stats(&line_segment_slots(1)[0], 3, 0, 100);  // fastest but ridden 3 times
    line_stats(&line_segment_slots(1)[1], 3, 0, 100);
    lines_analyze();
    EXPECT_EQ(best_line_chain(0)[1], 0);
    EXPECT_EQ(best_line_chain(1)[1], 0);
    EXPECT_EQ(best_line_chain(2)[1], 0);  // style 2 may use it, but the chain names only proven lines
    EXPECT_NE(best_line_chain(2)[0], 0);
}

TEST_F(line_graph, chain_costs_add_up_over_the_segments)
{
    lap_of_gates(3, 1);
    for (int v = 0; v < 4; v++) {
        line_slot *s = line_segment_slots(v);
        line_put(&s[0], 0.0f, -15.0f * (float)v, 0.0f, -5.0f, 4);
        line_stats(&s[0], 5, 0, 100 * (v + 1));
    }
    static unsigned char choices[3 * LINE_CHOICE_STEP];
    static line_costs costs;
    line_graph_build(choices, costs, 0, 3, 0);
    EXPECT_EQ(costs[0][0], 100 + 200 + 300);
    EXPECT_GE(costs[1][0], LINE_CHAIN_NONE);  // slot 1 is empty: no chain starts there
    EXPECT_EQ(choices[1 * LINE_CHOICE_STEP + 0], 0);
    EXPECT_EQ(choices[1 * LINE_CHOICE_STEP + 1], LINE_CHOICE_NONE);
}
