// tests/frontend/first_person_test.cpp: the first-person view of a rider shows the track
// ahead, not the model of a rider standing where the eye is.
#include "frontend/frame_loop.h"
#include "frontend/menu.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "bike/bike.h"
#include "gfx/png_file.h"
#include "race/race.h"
#include "race/race_reset.h"
#include "tests/frontend/game_view_read.h"
#include "tests/display_fixture.h"
#include "tests/test_env.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

static std::vector<unsigned char> first_person_frame(int slot, int *w, int *h)
{
    viewed_slot = slot;
    game_loop.view = VIEW_FIRST_PERSON;
    std::vector<unsigned char> raw, px = game_view_read(w, h, &raw);
    if (const char *dir = getenv("QV_FRAME_SHOTS"))  // to look at the frames by eye
        png_write_rgb((std::string(dir) + "/first_person" + std::to_string(slot) + ".png").c_str(), raw.data(), *w, *h);
    return px;
}

// Finished computer riders park at the end of their path, on one spot, and a replay poses
// them there as recorded: the eye of one lies inside the other.
TEST(first_person, a_rider_standing_where_the_eye_is_does_not_cover_the_view)
{
    SKIP_WITHOUT_DISPLAY();
    test_use_game_data();
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--track", "testfield", "--nosound", "--width", "160", "--height", "120"};
    ASSERT_EQ(game_start(8, const_cast<char **>(args)), -1);
    int lineup[MAX_RIDERS];
    for (int &k : lineup)
        k = SLOT_EMPTY;
    lineup[0] = lineup[1] = SLOT_ROBOT;
    ASSERT_EQ(race_reset(lineup, 0, 0, 0, 1, 0), 1);
    menu_screen = MENU_NONE;
    int w = 0, h = 0;
    bike *other = bike_slots[1];
    bike_slots[1] = nullptr;
    std::vector<unsigned char> alone = first_person_frame(0, &w, &h);
    bike_slots[1] = other;
    // The other rider moved onto the first, a little ahead, as parked riders stand.
    const dReal *a = dBodyGetPosition(bike_slots[0]->bodies[BODY_FRAME]);
    const dReal *b = dBodyGetPosition(other->bodies[BODY_FRAME]);
    dReal d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2] - 0.5};
    for (int i = 0; i < BIKE_BODIES; i++) {
        const dReal *p = dBodyGetPosition(other->bodies[i]);
        dBodySetPosition(other->bodies[i], p[0] + d[0], p[1] + d[1], p[2] + d[2]);
    }
    std::vector<unsigned char> together = first_person_frame(0, &w, &h);
    ASSERT_EQ(alone.size(), together.size());
    ASSERT_FALSE(alone.empty());
    long differ = 0;
    for (size_t i = 0; i < alone.size(); i += 3)
        differ += abs(alone[i] - together[i]) + abs(alone[i + 1] - together[i + 1]) + abs(alone[i + 2] - together[i + 2]) > 48;
    EXPECT_LT(differ, w * h / 50) << "pixels covered by the rider at the eye";
    game_stop();
}
