// tests/ai/ai_rest_test.cpp: computer riders done racing come to rest apart from each
// other and clear of the racing lines, and the race up to the flag is ridden as before.
#include "../race/race_world.h"
#include "../test_env.h"
#include "ai/ai_helpers.h"
#include "core/search_path.h"
#include "race/race_progress.h"
#include "track/lap_structure.h"
#include "track/racing_lines.h"
#include "track/track.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct rest_case {
    const char *track;
    int riders, skill, reset_tick;
    const char *order;  // the final classification's slots
};

// One lap of 8 and of 40 on each track, with the skill of the tightest heap: before, 9, 151, 13
// and 283 pairs of these finished riders stood closer than 3 ft, bikes inside each other, and
// none rides by one at rest within a bike's width of room. The
// order is the race as ridden before the finished riders came to rest apart; what they do after
// the flag changes no one's ride.
static const rest_case REST_CASES[] = {
    {"testfield", 8, 0, 537,
     "0 1 6 2 7 5 3 4"},
    {"testfield", 40, 0, 537,
     "0 9 10 4 11 8 23 30 16 33 13 19 27 39 18 12 31 7 5 3 14 1 29 35 34 15 17 24 37 36 26 6 2 38 32 28 21 22 20 25"},
    {"rabbithill", 8, 0, 537,
     "7 1 5 4 6 3 2 0"},
    {"rabbithill", 40, 1, 537,
     "23 8 19 33 27 15 2 37 20 17 34 13 3 22 32 30 5 7 24 14 26 9 0 11 38 4 28 16 31 39 6 21 12 36 29 10 1 18 25 35"},
};

static const float APART_FEET = 3.0f;     // frame bodies of two finished riders, at least
static const float AT_REST_SPEED = 1.0f;  // ft/s
static const float LINE_FEET = 4.0f;      // from every point of the racing lines of their way on
static const int AFTER_TICKS = 20 * 128;  // riding on after the race is over

struct ai_rest_base : race_world {
    int saved_learn = 1;
    void SetUp() override
    {
        race_world::SetUp();
        if (IsSkipped())
            return;
        // The track loaded afresh and the shipped lines, as a fresh start of the game has
        // them, whatever races ran before: a race on a track kept from the last rides otherwise.
        if (current_track)
            track_unload();
        current_track = nullptr;
        saved_learn = learn_lines;
        learn_lines = 0;
        for (const char *track : {"testfield", "rabbithill"})
            for (const char *name : lines_file_names)
                std::remove((std::string(search_path_user_folder()) + track + "/" + name).c_str());
    }
    void TearDown() override
    {
        race_empty_slots_from(0);
        learn_lines = saved_learn;
        race_world::TearDown();
        race_chosen_track = "testfield";
    }
};

struct ai_rest : ai_rest_base, ::testing::WithParamInterface<rest_case> {};

static float ground_distance(vec3 a, vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The nearest point of the lines the riders have for the segment after the finish.
static float nearest_line_point(vec3 at, int table_segment)
{
    float best = 1e9f;
    const line_slot *slots = line_segment_slots(table_segment);
    for (int i = 0; slots && i < LINE_SLOTS; i++)
        for (int j = 0; j < slots[i].point_count; j++) {
            const line_point *q = &slots[i].points[j];
            float d = ground_distance(at, {q->x, q->y, q->z});
            best = d < best ? d : best;
        }
    return best;
}

// Frame bodies of a finished rider riding by and one at rest, at least: a bike's width of room
// between them.
static const float PASS_FEET = 5.0f;
static const float MOVING_SPEED = 3.0f;  // ft/s

// Finished, or the race is over without its finish.
static int done_racing(const bike *b) { return b->finished || results_final; }

// The closest a moving rider done racing comes to one at rest (held at its spot, or stopped
// without one; not one stopped on its way there) in this tick; 1e9 when none.
static float closest_pass(void)
{
    float closest = 1e9f;
    for (int p = 0; p < MAX_RIDERS; p++) {
        const bike *a = bike_slots[p];
        if (!a || !done_racing(a) || length(body_velocity(a->bodies[BODY_FRAME])) < MOVING_SPEED)
            continue;
        vec3 at = body_position(a->bodies[BODY_FRAME]);
        for (int q = 0; q < MAX_RIDERS; q++) {
            const bike *o = bike_slots[q];
            if (!o || o == a || !done_racing(o) || o->rest_state == 1 ||
                length(body_velocity(o->bodies[BODY_FRAME])) >= AT_REST_SPEED)
                continue;
            float d = length(at - body_position(o->bodies[BODY_FRAME]));
            closest = d < closest ? d : closest;
        }
    }
    return closest;
}

// A 1-lap race of computer riders in the first slots; the tick of the reset orders the
// roster and times the drop.
static int reset_robots(const char *track, int riders, int reset_tick, int skill)
{
    race_chosen_track = track;
    int lineup[MAX_RIDERS];
    for (int i = 0; i < MAX_RIDERS; i++)
        lineup[i] = i < riders ? SLOT_ROBOT : SLOT_EMPTY;
    race_tick = reset_tick;
    return race_reset(lineup, 0, 0, 0, 1, skill);
}

TEST_P(ai_rest, finished_riders_stand_apart_beside_the_lines_after_the_race_as_ridden_before)
{
    const rest_case &c = GetParam();
    ASSERT_NE(reset_robots(c.track, c.riders, c.reset_tick, c.skill), 0);
    int cap = race_start_tick + 1800 * 128;
    float passing = 1e9f;
    while (!results_final && race_tick < cap) {
        race_step();
        passing = std::fmin(passing, closest_pass());
    }
    ASSERT_TRUE(results_final);
    std::string order;
    for (int i = 0; i < final_standings_count; i++)
        order += (i ? " " : "") + std::to_string(final_standings[i].slot);
    EXPECT_EQ(order, c.order);
    for (int t = 0; t < AFTER_TICKS; t++) {
        race_step();
        passing = std::fmin(passing, closest_pass());
    }
    EXPECT_GE(passing, PASS_FEET) << "a moving finished rider by one at rest";

    int after_finish = line_segment_index(race_segments_passed(first_lap_gates));
    float closest = 1e9f;
    int pairs = 0;
    for (int p = 0; p < c.riders; p++) {
        const bike *a = bike_slots[p];
        ASSERT_TRUE(a && a->finished) << p;
        vec3 at = body_position(a->bodies[BODY_FRAME]);
        EXPECT_LT(length(body_velocity(a->bodies[BODY_FRAME])), AT_REST_SPEED) << "rider " << p;
        EXPECT_GE(nearest_line_point(at, after_finish), LINE_FEET)
            << "rider " << p << " at " << at.x << ", " << at.z;
        for (int q = p + 1; q < c.riders; q++) {
            float d = length(at - body_position(bike_slots[q]->bodies[BODY_FRAME]));
            closest = d < closest ? d : closest;
            pairs += d < APART_FEET;
        }
    }
    EXPECT_EQ(pairs, 0) << "closest pair " << closest << " ft";
}

static std::string case_name(const ::testing::TestParamInfo<rest_case> &info)
{
    return std::string(info.param.track) + "_" + std::to_string(info.param.riders);
}

INSTANTIATE_TEST_SUITE_P(fields, ai_rest, ::testing::ValuesIn(REST_CASES), case_name);

struct way_case {
    const char *track;
    int riders, first_slot, slot_step, skill, reset_tick;
};

// Starts no other test rides: other reset ticks (another roster order and drop), skills and
// grid places. Before, finished riders rode through riders standing at their spots, 0.1 to 2
// ft apart at 12 to 28 ft/s, in every race of 40 and some of 8: here 0.0 and 0.2 ft in the
// races of 40, 1.9 ft in the second of testfield.
static const way_case WAY_CASES[] = {
    {"testfield", 8, 3, 4, 1, 1201},
    {"testfield", 8, 0, 1, 1, 7919},
    {"testfield", 40, 0, 1, 2, 3007},
    {"rabbithill", 8, 10, 3, 2, 2650},
    {"rabbithill", 40, 0, 1, 0, 1777},
};

struct ai_rest_way : ai_rest_base, ::testing::WithParamInterface<way_case> {};

TEST_P(ai_rest_way, finished_riders_ride_to_their_spots_past_no_rider_at_rest)
{
    const way_case &c = GetParam();
    race_chosen_track = c.track;
    int lineup[MAX_RIDERS];
    for (int i = 0; i < MAX_RIDERS; i++)
        lineup[i] = SLOT_EMPTY;
    for (int i = 0; i < c.riders; i++)
        lineup[(c.first_slot + i * c.slot_step) % MAX_RIDERS] = SLOT_ROBOT;
    race_tick = c.reset_tick;
    ASSERT_NE(race_reset(lineup, 0, 0, 0, 1, c.skill), 0);
    int cap = race_start_tick + 1800 * 128, over = -1;
    float passing = 1e9f;
    while (race_tick < cap && (over < 0 || race_tick < over + AFTER_TICKS)) {
        race_step();
        if (results_final && over < 0)
            over = race_tick;
        passing = std::fmin(passing, closest_pass());
    }
    ASSERT_TRUE(results_final);
    EXPECT_GE(passing, PASS_FEET) << "a moving finished rider by one at rest";
    int after_finish = line_segment_index(race_segments_passed(first_lap_gates));
    for (int p = 0; p < MAX_RIDERS; p++) {
        const bike *a = bike_slots[p];
        if (!a)
            continue;
        ASSERT_TRUE(a->finished) << p;
        vec3 at = body_position(a->bodies[BODY_FRAME]);
        EXPECT_GE(nearest_line_point(at, after_finish), LINE_FEET)
            << "rider " << p << " at " << at.x << ", " << at.z << (a->rest_state ? "" : ", without a spot");
    }
}

static std::string way_name(const ::testing::TestParamInfo<way_case> &info)
{
    return std::string(info.param.track) + "_" + std::to_string(info.param.riders) + "_" +
           std::to_string(info.param.reset_tick);
}

INSTANTIATE_TEST_SUITE_P(starts, ai_rest_way, ::testing::ValuesIn(WAY_CASES), way_name);

struct stuck_case {
    const char *track;
    int riders, stuck;
};

// Held on the grid through the drop, in a small field and in a full one, on both tracks.
static const stuck_case STUCK_CASES[] = {
    {"testfield", 8, 3},
    {"rabbithill", 8, 5},
    {"testfield", 40, 17},
    {"rabbithill", 40, 30},
};

struct ai_rest_stuck : ai_rest_base, ::testing::WithParamInterface<stuck_case> {};

static const int FREE_TICKS = 60 * 128;   // let go, to come to rest in
static const int STAY_TICKS = 40 * 128;   // and then held at its spot, past any 30 s rule
static const float STAY_FEET = 2.0f;

// A rider held fast from the drop until the race ends without it (the minute without a gate),
// then let go: it rides to a spot of its own beside the lines, past no rider at rest, stays
// there, and its place stays the one it had, unfinished. Before, no spot was ever planned for
// it: it rode its laps among the riders at rest, and every 30 s without a gate it was put
// back on the course.
TEST_P(ai_rest_stuck, a_rider_stuck_until_the_race_ended_pulls_off_once_free_and_stays_unfinished)
{
    const stuck_case &c = GetParam();
    ASSERT_NE(reset_robots(c.track, c.riders, 537, 0), 0);
    bike *stuck = bike_slots[c.stuck];
    int cap = race_start_tick + 600 * 128;
    while (!results_final && race_tick < cap) {
        bike_disable(stuck);
        race_step();
    }
    ASSERT_TRUE(results_final);
    ASSERT_EQ(stuck->finished, 0);
    ASSERT_EQ(final_standings[final_standings_count - 1].slot, c.stuck);
    std::vector<standings_entry> classified(final_standings, final_standings + final_standings_count);
    int crossings = stuck->gate_count;
    bike_enable(stuck);
    float passing = 1e9f;
    int rested = -1;
    for (int t = 0; t < FREE_TICKS && rested < 0; t++) {
        race_step();
        passing = std::fmin(passing, closest_pass());
        if (stuck->rest_state == 2 && length(body_velocity(stuck->bodies[BODY_FRAME])) < AT_REST_SPEED)
            rested = t;
    }
    vec3 at = body_position(stuck->bodies[BODY_FRAME]);
    ASSERT_GE(rested, 0) << "still riding at " << at.x << ", " << at.z << ", spot state " << stuck->rest_state;
    for (int t = 0; t < STAY_TICKS; t++) {
        race_step();
        passing = std::fmin(passing, closest_pass());
    }
    EXPECT_LT(ground_distance(at, body_position(stuck->bodies[BODY_FRAME])), STAY_FEET);
    EXPECT_GE(passing, PASS_FEET) << "a moving rider done racing by one at rest";
    EXPECT_GE(nearest_line_point(at, line_segment_index(stuck->ai_segment - 1)), LINE_FEET)
        << "at " << at.x << ", " << at.z;
    for (int q = 0; q < MAX_RIDERS; q++) {
        if (!bike_slots[q] || q == c.stuck)
            continue;
        EXPECT_GE(length(at - body_position(bike_slots[q]->bodies[BODY_FRAME])), APART_FEET) << "rider " << q;
    }
    EXPECT_EQ(stuck->finished, 0);
    EXPECT_EQ(stuck->gate_count, crossings);
    ASSERT_EQ(final_standings_count, (int)classified.size());
    for (int i = 0; i < final_standings_count; i++)
        EXPECT_EQ(std::memcmp(&final_standings[i], &classified[i], sizeof classified[i]), 0) << i;
}

static std::string stuck_name(const ::testing::TestParamInfo<stuck_case> &info)
{
    return std::string(info.param.track) + "_" + std::to_string(info.param.riders);
}

INSTANTIATE_TEST_SUITE_P(held, ai_rest_stuck, ::testing::ValuesIn(STUCK_CASES), stuck_name);
