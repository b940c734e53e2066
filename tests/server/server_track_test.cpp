// tests/server/server_track_test.cpp: the server hashes a track without loading it; a client
// that loads the same track must get the same hash, or it refuses to race.
#include "server/server_track.h"
#include "tests/test_env.h"
#include "tests/track/track_fixture.h"
#include "track/track.h"
#include <cstring>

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
