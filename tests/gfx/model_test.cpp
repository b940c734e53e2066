// tests/gfx/model_test.cpp
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include "core/console.h"
#include "gfx/gl_ext.h"
#include "gfx/model.h"
#include "tests/core/data_fixture.h"
#include "tests/test_env.h"
#include "tests/track/track_fixture.h"

// Checks how text models become object chains and how the cache hands them out again. The reader
// tests write a file, load it directly, compare the stored arrays and free the chain themselves.
// The cache tests go through model_get, which returns the same pointer for a repeated name, links
// coarser siblings as detail levels and marks entries with the current generation for the purge.
// GL has to be open before a load, because loading compiles display lists.
static std::string write(const char *name, const std::string &text)
{
    std::string path = test_path(name);
    test_write_file(path, text);
    return path;
}

// Each vertex line takes 16 characters with its newline, so the index line starts at offset 48.
// The bad index case below relies on this: it turns 0 1 2 into 3 1 2, and 3 is out of range for
// three vertices.
static const char *TRIANGLE = "0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n";
static std::string object(const char *shininess, const char *strength = "0.5")
{
    return std::string(shininess) + " " + strength + " 0.25 0.5 0.75 3 1\n" + TRIANGLE;
}

// The lines form a ring and console_next is the slot after the newest one. Adding CONSOLE_LINES
// before the modulo keeps the index from going negative when console_next is 0.
static std::string last_console_line(void)
{
    return console_lines[(console_next + CONSOLE_LINES - 1) % CONSOLE_LINES];
}

TEST(model_read, versions_and_headers_that_yield_no_model)
{
    fixture_open_gl();  // display lists are compiled at load
    // A model is refused when its first object is not complete: a short header, a negative count,
    // or a count of 2000000000 with no vertex lines behind it all give null, not a partly filled
    // model.
    struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"v3.wq", "WQ3\n" + object("8")},
        {"v2_no_weights.wq", "WQ2\nbones\n" + object("8")},
        {"v2_half_line.wq", "WQ2 1\n"},
        {"v1_empty.wq", "WQ1\n"},
        {"v1_short_first.wq", "WQ1\n8 0.5 1 1 1 3\n"},
        {"v1_bad_index.wq", "WQ1\n8 0.5 1 1 1 3 1\n" + std::string(TRIANGLE).replace(48, 1, "3")},
        {"v1_negative.wq", "WQ1\n8 0.5 1 1 1 -3 1\n"},
        {"v1_absurd.wq", "WQ1\n8 0.5 1 1 1 2000000000 1\n"},
        {"bare_short.wq", "3 1\n0 0 0 0 1 0 0 0\n"},
        {"empty.wq", ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(model_read_file(write(c.name, c.text).c_str()), nullptr) << c.name;
    EXPECT_EQ(model_read_file(test_path("missing.wq").c_str()), nullptr);
}

TEST(model_read, objects_chain_until_one_breaks_off)
{
    fixture_open_gl();
    // The second header breaks off after four of its seven values. Only that object is dropped,
    // whereas the same damage in the first object would yield no model.
    model *m = model_read_file(write("cut.wq", "WQ1\n" + object("8") + "8 0.5 1 1").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->next_object, nullptr);
    EXPECT_EQ(m->has_reflection, 0);
    EXPECT_FLOAT_EQ(m->specular[1], 0.5f);
    // The strength of 0.5 is not kept here for a plain object, which gets 1. The reflective object
    // further down does keep its 0.3 in this place.
    EXPECT_FLOAT_EQ(m->specular[3], 1);
    EXPECT_NE(m->display_list, 0u);

    // The pointer is used again for the next file, so the first chain is released now.
    model_free_objects(m);
    m = model_read_file(write("visor.wq", "WQ1\n" + object("8") + object("-1", "0.3")).c_str());
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->next_object, nullptr);
    EXPECT_EQ(m->next_object->next_object, nullptr);
    // The head itself is plain. Its flag tells that a reflective object follows somewhere in the
    // chain.
    EXPECT_EQ(m->has_reflection, 1);
    EXPECT_EQ(m->next_object->has_reflection, 1);
    EXPECT_FLOAT_EQ(m->next_object->specular[3], 0.3f);
    EXPECT_EQ(model_has_reflection(m), 1);
    if (!gl_has_fragment_shader) {
        EXPECT_EQ(m->next_object->display_list, 0u);
    }
    model_free_objects(m);
}

TEST(model_read, values_as_stored)
{
    fixture_open_gl();
    std::string text = "0 0 0 0 1 0 0 0.25\n1 0 0 0 2 0 1 0.25\n0 0 1 0 1 0 0 1\n0 2 1\n";
    model *m = model_read_file(write("bare.wq", "3 1\n" + text).c_str());
    ASSERT_NE(m, nullptr);
    // The bare form has no material values in its header, so defaults apply: shininess 32 and a
    // specular colour of all ones.
    EXPECT_FLOAT_EQ(m->shininess, 32);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(m->specular[i], 1);
    EXPECT_EQ(m->has_reflection, 0);
    EXPECT_EQ(m->weights, nullptr);
    EXPECT_NE(m->display_list, 0u);
    // The v coordinate is stored turned over: 0.25 in the file becomes 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(m->uvs[1], 0.75f);
    EXPECT_FLOAT_EQ(m->normals[4], 2);  // not normalised
    EXPECT_EQ(m->triangles[2], 1);
    EXPECT_FLOAT_EQ(m->reach, 1);  // the farthest corner from the origin

    // u runs along x, the stored v along -z, wound counter-clockwise from above: +x.
    for (int v = 0; v < 3; v++) {
        EXPECT_NEAR(m->tangents[3 * v], 1, 1e-6) << v;
        EXPECT_NEAR(m->tangents[3 * v + 2], 0, 1e-6) << v;
    }
    model_free_objects(m);
}

TEST(model_read, weights_are_normalised_and_the_bind_pose_copied)
{
    fixture_open_gl();
    std::string text = "WQ2 2 bones\n8 0.5 1 1 1 3 1\n"
                       "0 0 0 0 1 0 0 0 2 2\n"
                       "1 0 0 0 1 0 1 0 1 -1\n"
                       "0 5 1 0 1 0 0 1 3 1\n0 1 2\n";
    model *m = model_read_file(write("skin.wq", text).c_str());
    ASSERT_NE(m, nullptr);
    // The number after WQ2 sets how many weights end each vertex line.
    EXPECT_EQ(m->weights_per_vertex, 2);
    // The pairs 2 2 and 3 1 are divided by their sums, giving 0.5 and 0.5, then 0.75 and 0.25. The
    // pair 1 -1 sums to zero and still comes out as equal halves.
    float expected[] = {0.5f, 0.5f, 0.5f, 0.5f, 0.75f, 0.25f};
    for (int i = 0; i < 6; i++)
        EXPECT_FLOAT_EQ(m->weights[i], expected[i]) << i;
    // The array holds two poses: nine floats that skinning overwrites, then nine for the bind
    // pose. Index 16 is therefore y of vertex 2 in the second half; normals and tangents are laid
    // out alike.
    EXPECT_FLOAT_EQ(m->positions[9 + 7], 5);  // bind pose of vertex 2
    EXPECT_FLOAT_EQ(m->normals[9 + 1], 1);
    EXPECT_FLOAT_EQ(m->tangents[9], m->tangents[0]);
    EXPECT_FLOAT_EQ(m->reach, std::sqrt(26.0f));  // vertex 2 at (0, 5, 1)
    EXPECT_EQ(m->display_list, 0u);  // skinned objects change shape every frame
    model_free_objects(m);
}

TEST(model_read, gzip_files_read_like_plain_ones)
{
    fixture_open_gl();
    write("zipped.wq.gz", fixture_gzip("WQ1\n" + object("4")));
    // The name is asked for without its .gz ending, although only the compressed file exists.
    model *m = model_read_file(test_path("zipped.wq").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->shininess, 4);
    EXPECT_EQ(m->vertex_count, 3);
    model_free_objects(m);
}

TEST(model_cache, case_mismatch_hits_with_a_warning_each_time)
{
    fixture_open_gl();
    // The folder after the @ sign is looked up below home, so @a/b.wq is this file.
    std::string dir = test_path("home/a");
    test_write_file(dir + "/b.wq", "WQ1\n" + object("8"));
    model *m = model_get("@a/b.wq");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(model_get("@a/b.wq"), m);
    for (int i = 0; i < 2; i++) {
        // Blanks the newest line so that the warning of the first round cannot pass for one of the
        // second.
        console_lines[(console_next + CONSOLE_LINES - 1) % CONSOLE_LINES][0] = 0;
        EXPECT_EQ(model_get("@A/B.wq"), m);
        EXPECT_EQ(last_console_line(), "Warning: case mismatch on '@A/B.wq'");
    }
    // The entry keeps the spelling it was first loaded under, whatever case later lookups use.
    EXPECT_STREQ(model_name(m), "@a/b.wq");
    EXPECT_EQ(model_get("@a/none.wq"), nullptr);
}

TEST(model_cache, detail_levels_from_lod_siblings)
{
    fixture_open_gl();
    std::string dir = test_path("home/models");
    test_write_file(dir + "/tree.wq", "WQ1\n" + object("1"));
    test_write_file(dir + "/tree_lod6.wq.gz", fixture_gzip("WQ1\n" + object("6")));
    test_write_file(dir + "/tree_lod4.wq", "WQ1\n" + object("4"));
    // A sibling without a number after _lod is no detail level, so the tag 9 must not turn up in
    // the chain. The files are also written out of order, which shows that the chain is sorted by
    // distance.
    test_write_file(dir + "/tree_lod.wq", "WQ1\n" + object("9"));
    test_write_file(dir + "/tree_lod3.wq", "WQ1\n" + object("3"));
    test_write_file(dir + "/tree_lod5.wq", "broken");
    model *m = model_get("@models/tree.wq");
    ASSERT_NE(m, nullptr);
    // The number in the name is a power of two: _lod3 starts at 8, _lod4 at 16 and _lod6 at 64.
    // The broken _lod5 is skipped, which leaves no level at 32.
    float distances[] = {0, 8, 16, 64};
    float shininess[] = {1, 3, 4, 6};
    model *level = m;
    for (int i = 0; i < 4; i++, level = level->next_lod) {
        ASSERT_NE(level, nullptr) << i;
        EXPECT_FLOAT_EQ(level->lod_distance, distances[i]) << i;
        EXPECT_FLOAT_EQ(level->shininess, shininess[i]) << i;
    }
    EXPECT_EQ(level, nullptr);
    // The level comes from a .gz file but is named without that ending.
    EXPECT_STREQ(m->next_lod->next_lod->next_lod->name, "@models/tree_lod6.wq");
}

TEST(model_cache, purge_keeps_generation_zero_and_the_current_load)
{
    fixture_open_gl();
    // Loaded while model_generation is still 0, which marks it to be kept by each purge. The
    // counts below also need a cache that starts out empty.
    model *early = model_get(write("early.wq", "WQ1\n" + object("1")).c_str());
    model_generation = 1;
    model *old_track = model_get(write("old.wq", "WQ1\n" + object("2")).c_str());
    model_generation = 2;
    model *new_track = model_get(write("new.wq", "WQ1\n" + object("3")).c_str());
    model *again = model_get(write("again.wq", "WQ1\n" + object("4")).c_str());
    ASSERT_TRUE(early && old_track && new_track && again);
    model_purge();
    ASSERT_EQ(model_cache.count, 3);
    // The cache stores plain model pointers. The purge closes the gap left by old_track and keeps
    // the others in loading order.
    model **kept = (model **)model_cache.data;
    EXPECT_EQ(kept[0], early);
    EXPECT_EQ(kept[1], new_track);
    EXPECT_EQ(kept[2], again);
    model_generation = 3;
    // Asking for a cached model moves it to the current generation. That saves it from the next
    // purge, while new_track stays at generation 2 and is dropped.
    EXPECT_EQ(model_get(test_path("again.wq").c_str()), again);
    model_purge();
    EXPECT_EQ(model_cache.count, 2);
    EXPECT_EQ(((model **)model_cache.data)[1], again);
}
