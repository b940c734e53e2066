// tests/core/collision_shape_test.cpp
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include "core/collision_shape.h"
#include "tests/test_env.h"

// The text is a count, then seven numbers per sphere: centre x, y, z and radius first, friction
// fifth and damper last. Whatever follows the last counted sphere is ignored.
TEST(collision_shape, reads_spheres_and_their_bounding_radius)
{
    std::string path = test_path("two.shp");
    test_write_file(path, "2\n3 4 0 1 0.5 100 10\n-1 0 0 2.5 0.25 50 5\ntrailing words are ignored\n");
    const collision_shape *shape = collision_shape_load(path.c_str());
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->count, 2);
    EXPECT_FLOAT_EQ(shape->spheres[0].x, 3);
    EXPECT_FLOAT_EQ(shape->spheres[0].damper, 10);
    EXPECT_FLOAT_EQ(shape->spheres[1].friction, 0.25f);
    EXPECT_FLOAT_EQ(collision_shape_radius(shape), 6);  // |(3,4,0)| + 1 beats 1 + 2.5
    EXPECT_STREQ(collision_shape_name(shape), path.c_str());
    // A master has no source; only a copy points back to the master it came from.
    EXPECT_EQ(shape->source, nullptr);
}

TEST(collision_shape, edge_counts_and_radii)
{
    struct {
        const char *text;
        int loads;
        int count;
        float radius;
    } cases[] = {
        {"1 0 0 0 2 1 1 1", 1, 1, 2},
        {"0", 1, 0, 0},
        {"1 0 0 0 -3 1 1 1", 1, 1, 0},     // never below 0
        {"1 0 0 0 2 1 1", 0, 0, 0},        // six numbers
        {"-1", 0, 0, 0},
        {"", 0, 0, 0},
        {"two 0 0 0 1 1 1 1", 0, 0, 0},
        {"2 0 0 0 1 1 1 1", 0, 0, 0},      // one sphere short
        {"2000000000", 0, 0, 0},           // 56 GB of spheres that no file of 10 bytes holds
        {"2147483647 0 0 0 1 1 1 1", 0, 0, 0},
        {"65537 0 0 0 1 1 1 1", 0, 0, 0},
    };
    int n = 0;
    for (auto &c : cases) {
        // Each case needs a path of its own: a shape once loaded is kept under its name, so a
        // reused path would give back an earlier case's shape.
        std::string path = test_path(("case" + std::to_string(n++) + ".shp").c_str());
        test_write_file(path, c.text);
        const collision_shape *shape = collision_shape_load(path.c_str());
        ASSERT_EQ(shape != nullptr, c.loads == 1) << c.text;
        if (shape) {
            EXPECT_EQ(shape->count, c.count) << c.text;
            // The radius is the largest centre distance plus sphere radius, floored at 0: the
            // sphere of radius -3 at the origin gives 0 + -3, so 0, as does a shape with no
            // spheres.
            EXPECT_FLOAT_EQ(shape->radius, c.radius) << c.text;
        }
    }
}

TEST(collision_shape, a_bad_file_is_read_again_after_it_is_mended)
{
    std::string path = test_path("mend.shp");
    test_write_file(path, "1 0 0 0 2 1 1");
    // Six numbers where seven are needed fail the load, and the failure must not be remembered
    // under this name, or the mended file below would never be read.
    EXPECT_EQ(collision_shape_instance(path.c_str()), nullptr);
    test_write_file(path, "1 0 0 0 2 1 1 1");
    collision_shape *copy = collision_shape_instance(path.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, 1);
    // An instance belongs to its caller and is released with one free.
    free(copy);
}

TEST(collision_shape, copies_share_one_master_read_once)
{
    std::string path = test_path("once.shp");
    test_write_file(path, "1 1 2 3 0.5 1 2 3");
    collision_shape *a = collision_shape_instance(path.c_str());
    ASSERT_NE(a, nullptr);
    test_write_file(path, "0");  // the master is kept for the run
    collision_shape *b = collision_shape_instance(path.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->source, b->source);
    // Loading by name returns the master itself, not a copy, so this pointer matches the source of
    // both copies.
    EXPECT_EQ(a->source, collision_shape_load(path.c_str()));
    // A second read of the file, now "0", would have given a count of 0.
    EXPECT_EQ(b->count, 1);
    a->spheres[0].radius = 9;  // a copy is the user's own
    EXPECT_FLOAT_EQ(b->spheres[0].radius, 0.5f);
    EXPECT_NE(a->spheres, b->spheres);
    EXPECT_STREQ(a->name, path.c_str());
    // The names hold equal text in separate storage, so freeing one copy leaves the other's name
    // intact.
    EXPECT_NE(a->name, b->name);
    free(a);
    free(b);
}

// Masters are keyed by the name as spelled, not by the file it resolves to, and each keeps that
// spelling as its name.
TEST(collision_shape, two_spellings_of_one_file_load_twice)
{
    std::string dir = test_path("home");  // QV_HOME of every test
    test_write_file(dir + "/shapes/box.shp", "1 0 0 0 1 1 1 1");
    const collision_shape *by_at = collision_shape_load("@shapes/box.shp");
    const collision_shape *by_path = collision_shape_load((dir + "/shapes/box.shp").c_str());
    ASSERT_NE(by_at, nullptr);
    ASSERT_NE(by_path, nullptr);
    EXPECT_NE(by_at, by_path);
    EXPECT_STREQ(by_at->name, "@shapes/box.shp");
}

TEST(collision_shape, a_count_past_what_the_file_holds_fails_with_a_message)
{
    std::string path = test_path("huge.shp");
    test_write_file(path, "2000000000");
    EXPECT_EQ(collision_shape_instance(path.c_str()), nullptr);
    // The message quotes the path as the caller gave it.
    std::string log = test_log_text();
    EXPECT_NE(log.find("Shape '" + path + "' is damaged"), std::string::npos) << log;
}
