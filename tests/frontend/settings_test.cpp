// tests/frontend/settings_test.cpp: the appearance lists from the data files, and "@config" in gzip.
#include "frontend/config_file.h"
#include "frontend/settings.h"
#include "core/search_path.h"
#include "tests/test_env.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

// Checks the skin lists built from picture files, the reading of a gzip configuration and the
// starting gate choices. Skins are kept as two parallel lists, names to show and files to load, so
// one index picks from both; index 0 is "default" and has a null file. The pictures have to be
// written before the lists are built.
static const char *entry(const growable_array &list, int i)
{
    // The elements are themselves pointers, so the element's address is dereferenced once to get
    // the string.
    return *(const char **)growable_array_at(&list, i);
}

TEST(settings, skin_lists_offer_default_then_each_picture_with_the_prefix)
{
    std::string home = getenv("QV_HOME");
    // Three of these nine qualify. The _norm and _spec companions, the .txt file, the names that
    // don't begin with the prefix and the picture in a folder called rider_body are left out;
    // "rider_body-.png" counts, with an empty name.
    for (const char *name : {"rider_body-red.png", "rider_body-red_norm.png", "rider_body-red_spec.png",
                             "gear/rider_body-blue.png", "rider_body-notes.txt", "xrider_body-no.png",
                             "rider_body-.png", "rider_head-red.png", "rider_body/plain.png"})
        test_write_file(home + "/" + name, "x");
    growable_array files = {}, names = {};
    skins_list(&files, &names, "rider_body-");
    ASSERT_EQ(names.count, 4);
    ASSERT_EQ(files.count, 4);
    EXPECT_STREQ(entry(names, 0), "default");
    EXPECT_EQ(entry(files, 0), nullptr);
    // The file index's sorted order: "gear/..." before "rider_body-...".
    EXPECT_STREQ(entry(names, 1), "blue");
    EXPECT_STREQ(entry(files, 1), "@gear/rider_body-blue.png");
    EXPECT_STREQ(entry(names, 2), "");
    EXPECT_STREQ(entry(names, 3), "red");
    EXPECT_STREQ(entry(files, 3), "@rider_body-red.png");
    // A second build empties the lists first.
    skins_list(&files, &names, "rider_head-");
    // "default" and the one head picture; nothing remains from the body list.
    ASSERT_EQ(names.count, 2);
    EXPECT_STREQ(entry(names, 1), "red");
    growable_array_free(&files);
    growable_array_free(&names);

    settings_build_skins();
    EXPECT_EQ(cfg_rider_texture.count, 4);
    EXPECT_STREQ(cfg_rider_texture.names[3], "red");
    cfg_rider_texture.current = 3;
    EXPECT_STREQ(settings_skin_file(&cfg_rider_texture, &rider_skin_files), "@rider_body-red.png");
    cfg_rider_texture.current = 0;
    EXPECT_EQ(settings_skin_file(&cfg_rider_texture, &rider_skin_files), nullptr);
    EXPECT_EQ(cfg_bike_texture.count, 1);  // no "crf250-" pictures here
}

TEST(settings, a_gzip_configuration_is_read_as_well)
{
    std::string path = std::string(search_path_user_folder()) + "config.gz";
    test_write_file(path, "");
    gzFile gz = gzopen(path.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    gzputs(gz, "laps=17\nname=Gee Zipp\n");
    // Closing flushes the compressed data, so it must come before config_read.
    gzclose(gz);
    config_read();
    EXPECT_EQ(cfg_laps.value, 17);
    EXPECT_STREQ(cfg_name.text, "Gee Zipp");
}

TEST(settings, a_first_new_race_has_the_player_among_five_robots)
{
    for (int gate = 1; gate <= GATE_CHOICES; gate++) {
        // Gates count from 1 but the array from 0. Gate 20 holds the player (1); 18, 19, 21, 22
        // and 23 hold the five robots (2).
        int want = gate == 20 ? 1 : (gate >= 18 && gate <= 23) ? 2 : 0;
        EXPECT_EQ(gate_slot_choices[gate - 1].current, want) << "gate " << gate;
    }
}
