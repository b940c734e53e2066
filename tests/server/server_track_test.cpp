// tests/server/server_track_test.cpp: the server hashes a track without loading it; a client
// that loads the same track must get the same hash, or it refuses to race.
#include "server/server_track.h"
#include "tests/server/programs.h"
#include "tests/test_env.h"
#include "tests/track/track_fixture.h"
#include "track/track.h"
#include <cmath>
#include <cstring>
#include <filesystem>
#include "platform/vorn_os.h"
#include "terrain/terrain.h"

TEST(server_track, hash_equals_the_loaded_tracks_for_every_installed_track)
{
    test_use_game_data();
    fixture_open_gl();
    for (const char *id : {"testfield", "rabbithill"}) {
        SCOPED_TRACE(id);
        uint8_t server[20];
        ASSERT_EQ(server_track_digest(id, server), 1);
        current_track = id;
        ASSERT_EQ(track_load(), 1);
        EXPECT_EQ(memcmp(server, track_hash, 20), 0);
        track_unload();
    }
}

TEST(server_track, only_installed_track_folders_are_hosted)
{
    test_use_game_data();
    uint8_t hash[20];
    for (const char *id : {"", "nosuchtrack", "../testfield", "testfield/..", "c:testfield", "a\\b"}) {
        EXPECT_EQ(server_track_installed(id), 0) << id;
        EXPECT_EQ(server_track_digest(id, hash), 0) << id;
    }
    EXPECT_EQ(server_track_installed("testfield"), 1);
}

// An editor save of testfield cut after each of its disk steps in turn, as at a power cut: where
// the cut leaves the save pending (its marker made), the server's hash and the game's load both
// hash the ground as the whole save left it, so the first online race after the crash is raced.
TEST(server_track, a_save_cut_short_is_completed_before_either_hashes_the_track)
{
    test_use_game_data();
    fixture_open_gl();
    std::string saved = std::string(getenv("XDG_DATA_HOME")) + "/Qorvane/testfield";
    auto cut_save = [&](int steps) {
        std::filesystem::remove_all(saved);
        current_track = "testfield";
        EXPECT_EQ(track_load(), 1);
        terrain *t = track_terrain;
        for (int k = 0; k < t->side * t->side; k++)
            t->heights[k] += 4.0f * std::sin((float)k * 0.01f);
        vorn_os_test_stop_after(steps);
        int whole = terrain_save(t);
        vorn_os_test_stop_after(-1);
        track_unload();
        return whole;
    };
    auto game_hash = [&](uint8_t hash[20]) {
        current_track = "testfield";
        EXPECT_EQ(track_load(), 1);
        memcpy(hash, track_hash, 20);
        track_unload();
    };
    ASSERT_EQ(cut_save(-1), 1);
    uint8_t whole[20], hash[20];
    ASSERT_EQ(server_track_digest("testfield", whole), 1);
    game_hash(hash);
    ASSERT_EQ(memcmp(hash, whole, 20), 0);
    int pending = 0, steps = 0;
    for (; steps < 100 && !cut_save(steps); steps++) {
        if (!std::filesystem::exists(saved + "/terrain.saving"))
            continue;
        pending++;
        ASSERT_EQ(server_track_digest("testfield", hash), 1);
        EXPECT_EQ(memcmp(hash, whole, 20), 0) << "the server's, cut after " << steps << " steps";
        EXPECT_FALSE(std::filesystem::exists(saved + "/terrain.saving"));
        cut_save(steps);
        game_hash(hash);
        EXPECT_EQ(memcmp(hash, whole, 20), 0) << "the game's, cut after " << steps << " steps";
    }
    EXPECT_LT(steps, 100);
    EXPECT_GE(pending, 3) << "the ground's four files are renamed one step at a time";
}

// A track whose ground is larger than the game loads is not hosted: every client would fail
// to load it. The host is told why.
TEST(server_track, a_ground_larger_than_the_game_loads_is_not_hosted)
{
    test_use_game_data();
    std::string home = test_path("host"), out = test_path("host.txt");
    test_write_file(home + "/Qorvane/vast/terrain.hf", "13 2.0 0.0 1.0\n:");
    pid_t server = run({std::string(QV_TEST_DATA_DIR) + "/qv-server", "--port", "0", "--track", "vast"}, out, home);
    ASSERT_GT(server, 0);
    EXPECT_NE(finish(server, TEST_HANG_GUARD_S), 0);
    std::string said = test_read_file(out);
    EXPECT_NE(said.find("'vast': its ground of 13 levels (8192 x 8192 tiles) is larger than the game loads: 6 to 12 "
                        "levels (up to 4096 x 4096 tiles)"),
              std::string::npos)
        << said;
}
