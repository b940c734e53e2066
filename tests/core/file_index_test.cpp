// tests/core/file_index_test.cpp
#include "core/file_index.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "tests/core/data_fixture.h"
#include "tests/test_env.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include "qv_build.h"

// Builds small folder trees and archives, then checks which names the index lists, which copy an
// "@" path opens and how the search folders are found. The user folder comes first and the home
// folder second, with archives numbered after them. Both the search path and the index are built
// on first use, so a test sets its environment and writes its files before the first lookup. Files
// written later can still be opened by exact name but stay out of the list.
static std::string user_file(const std::string &name) { return test_path("xdg/Qorvane/") + name; }
static std::string home_file(const std::string &name) { return test_path("home/") + name; }

static std::vector<std::string> listed(void)
{
    // The list ends with a null pointer; the names are copied into strings so they can be compared
    // by value.
    std::vector<std::string> out;
    for (const char *const *n = file_index_list(); *n; n++)
        out.push_back(*n);
    return out;
}

static bool is_listed(const std::string &name)
{
    for (auto &n : listed())
        if (n == name)
            return true;
    return false;
}

static std::string read_path(const std::string &path)
{
    stream *s = stream_open(path.c_str(), "rb");
    // A marker instead of an empty string keeps a missing file apart from an empty one.
    if (!s)
        return "<none>";
    std::string out;
    char b[256];
    // Stops at the end of the data, and also on a negative result.
    for (int n; (n = stream_read(s, b, sizeof b)) > 0;)
        out.append(b, n);
    stream_close(s);
    return out;
}

TEST(search_path, qv_home_with_backslashes_becomes_one_forward_slashed_folder)
{
    setenv("QV_HOME", "C:\\Games\\\\Qorvane\\", 1);
    // The count is -1 until the first search_path_get builds the list, so QV_HOME must be set
    // before that call.
    EXPECT_EQ(search_path_count, -1);
    EXPECT_EQ(std::string(search_path_get(0)), test_path("xdg") + "/Qorvane/");
    // Backslashes turn into forward slashes, the doubled one shrinks to one, and a single slash
    // ends the folder.
    EXPECT_EQ(std::string(search_path_get(1)), "C:/Games/Qorvane/");
    EXPECT_EQ(search_path_count, 2);
    EXPECT_EQ(search_path_get(2), nullptr);
    EXPECT_EQ(search_path_get(-1), nullptr);
}

TEST(search_path, without_qv_home_the_program_folder_and_without_a_user_folder_only_that)
{
    unsetenv("QV_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    char exe[1024];
    // readlink writes no terminator, so the string below is made from the returned length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string folder = std::filesystem::path(std::string(exe, n)).parent_path().string() + "/";
    // With no user folder to come first, the program's folder takes index 0.
    EXPECT_EQ(std::string(search_path_get(0)), folder);
    EXPECT_EQ(search_path_count, 1);
    EXPECT_EQ(search_path_user_folder(), nullptr);
}

TEST(search_path, the_installation_folder_is_beside_the_program_else_the_installed_data_folder)
{
    // An installed tree: the program in games/, its data where the install put them.
    std::string prefix = test_path("prefix/"), games = prefix + "games/";
    // weakly_canonical resolves the relative steps even though the folders need not exist yet.
    std::string data = std::filesystem::weakly_canonical(games + QV_DATA_FROM_PROGRAM).string() + "/";
    std::filesystem::create_directories(games);
    struct { const char *what; int beside, installed; std::string want; } cases[] = {
        {"no data anywhere: the program's folder", 0, 0, games},
        {"only the installed data folder", 0, 1, data},
        {"data beside the program win", 1, 1, games},
    };
    for (auto &c : cases) {
        // Clears the marker archives of the previous case, which would otherwise decide this one.
        std::filesystem::remove_all(prefix);
        std::filesystem::create_directories(games);
        // An archive without members is enough to mark a folder as holding the data.
        if (c.beside)
            test_write_file(games + "zzzz.qva", "-\n");
        if (c.installed)
            test_write_file(data + "zzzz.qva", "-\n");
        // The program's folder may be given with or without its final slash; the result is the
        // same and ends in one.
        for (const char *program : {"games/", "games"}) {
            // The caller owns the returned string and frees it.
            char *folder = search_path_install_folder((prefix + program).c_str());
            EXPECT_EQ(std::string(folder), c.want) << c.what << ", from " << program;
            free(folder);
        }
    }
}

TEST(search_path, joins_with_single_forward_slashes)
{
    // Runs of either slash shrink to one, also across the seam: "a\b\" and "\c" give "a/b/c". No
    // separator is added, so "a" and "b" give "ab", and a folder has to bring its own slash.
    struct {
        const char *first, *second, *joined;
    } cases[] = {
        {"a\\b\\", "\\c", "a/b/c"}, {"/x//y/", "/", "/x/y/"}, {"", "", ""},
        {"a", "b", "ab"},          {"d:\\", "@x", "d:/@x"},  {"///", "//z", "/z"},
    };
    for (auto &c : cases) {
        char *j = path_join(c.first, c.second);
        EXPECT_STREQ(j, c.joined) << c.first << " + " << c.second;
        free(j);
    }
    EXPECT_EQ(path_join(nullptr, "a"), nullptr);
    EXPECT_EQ(path_join("a", nullptr), nullptr);
}

TEST(search_path, renames_at_paths_in_the_user_folder_and_never_over_a_file)
{
    test_write_file(user_file("demos/new.qvdemo"), "new");
    test_write_file(user_file("demos/old.qvdemo"), "old");
    EXPECT_EQ(file_rename("@demos/new.qvdemo", "@demos/old.qvdemo"), 0) << "the target exists";
    EXPECT_EQ(test_read_file(user_file("demos/old.qvdemo")), "old");
    EXPECT_EQ(file_rename("@demos/new.qvdemo", "@demos/race1.qvdemo"), 1);
    EXPECT_EQ(test_read_file(user_file("demos/race1.qvdemo")), "new");
    EXPECT_FALSE(std::filesystem::exists(user_file("demos/new.qvdemo")));
    // The source may be a full path while the target is an "@" path.
    EXPECT_EQ(file_rename(user_file("demos/race1.qvdemo").c_str(), "@moved"), 1);
    EXPECT_EQ(test_read_file(user_file("moved")), "new");

    // A target cut at 511 characters would be a different file: the rename fails instead.
    std::string folder = user_file("");
    // 250 + 1 + (limit - folder - 251) characters after the folder bring the full path exactly to
    // the limit. Two parts are used because common file systems refuse a single name longer than
    // 255 bytes.
    std::string cut = std::string(250, 'c') + "/" + std::string(PATH_MAX_LENGTH - folder.size() - 251, 'd');
    ASSERT_EQ((folder + cut).size(), (size_t)PATH_MAX_LENGTH);
    std::filesystem::create_directories(folder + std::string(250, 'c'));
    // The added "e" makes 512 characters. The parent folder exists, so a shortened target could
    // have been created, and the next check would find it.
    EXPECT_EQ(file_rename("@moved", ("@" + cut + "e").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + cut));
    EXPECT_EQ(file_rename(("@" + cut + "e").c_str(), "@other"), 0);
    EXPECT_EQ(file_rename("@moved", ("@" + cut).c_str()), 1) << "511 characters still fit";
}

TEST(search_path, user_folder_create_makes_every_parent)
{
    // Removes the parent as well, so two levels have to be made.
    std::filesystem::remove_all(test_path("xdg"));
    EXPECT_EQ(user_folder_create(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(test_path("xdg/Qorvane")));
}

TEST(file_index, lists_loose_files_and_members_sorted_by_plain_bytes)
{
    test_write_file(home_file("b/lower"), "1");
    test_write_file(home_file("B/upper"), "22");
    test_write_file(home_file("tracks/hill/terrain.hf.gz"), fixture_gzip("hf"));
    // The header holds the name with its repeated slashes, while the index lists it as a/b/c.
    test_write_file(home_file("pack.qva"), fixture_archive({{"a//b///c", "123456789012"}, {"Zed", "z"}}));
    test_write_file(user_file("b/lower"), "user");
    // Capitals sort before small letters: "B" and "Zed" come ahead of "a".
    std::vector<std::string> want = {"B/upper", "Zed", "a/b/c", "b/lower", "pack.qva", "tracks/hill/terrain.hf.gz"};
    EXPECT_EQ(listed(), want);
    // Seven entries for six names: b/lower exists in both folders and each copy has an entry, but
    // the list shows the name once.
    EXPECT_EQ(file_index.count, 7);
    int gzip = -1;
    const file_index_entry *e = file_index_find("a/b/c", &gzip);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->size, 12);
    // The offset counts the header as written, slashes included: 12 + 6 + 2 = 20 bytes.
    EXPECT_EQ(e->offset, (int)std::string("12 a//b///c\n1 Zed\n-\n").size());
    EXPECT_EQ(e->priority, 2) << "folders 0 and 1, then the first archive";
    EXPECT_EQ(gzip, 0);
    EXPECT_EQ(std::string(e->container), home_file("pack.qva"));
    EXPECT_EQ(read_path("@a/b/c"), "123456789012");
    e = file_index_find("b/lower", &gzip);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->priority, 0) << "the user folder first";
    EXPECT_EQ(std::string(e->container), user_file("b/lower"));
    // A loose file is its own container, read from its start for its full size.
    EXPECT_EQ(e->offset, 0);
    EXPECT_EQ(e->size, 4);
}

TEST(file_index, bad_archives_add_nothing)
{
    // Each archive's member carries the case's name, so the loop below can look for it. In
    // not_a_size the first header line is good, but the bad second line discards the whole
    // archive. far_oversized doesn't fit in 32 bits.
    struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"no_end_line", "3 a/no_end_line\nabc"},
        {"last_line_open", "3 a/last_line_open\n-"},
        {"negative_size", "-3 a/negative_size\n-\nabc"},
        {"oversized", "4 a/oversized\n-\nabc"},
        {"far_oversized", "99999999999 a/far_oversized\n-\nabc"},
        {"not_a_size", "3 a/not_a_size\nx y\n-\nabc"},
        {"long_line", "3 a/long_line/" + std::string(1100, 'n') + "\n-\nabc"},
        {"empty", ""},
    };
    for (auto &c : cases)
        test_write_file(home_file(std::string(c.name) + ".qva"), c.bytes);
    test_write_file(home_file("zz_good.qva"), fixture_archive({{"a/good", "abc"}, {"a/exact", "xyz"}}));
    auto names = listed();
    for (auto &c : cases) {
        EXPECT_FALSE(is_listed(std::string("a/") + c.name)) << c.name;
        EXPECT_EQ(read_path(std::string("@a/") + c.name), "<none>") << c.name;
    }
    EXPECT_EQ(read_path("@a/good"), "abc");
    EXPECT_EQ(read_path("@a/exact"), "xyz") << "a member that ends exactly at the end of the file";
    int gzip;
    // Its name sorts after the eight bad archives, which keep their numbers 2 to 9, so its
    // priority is 10.
    EXPECT_EQ(file_index_find("a/good", &gzip)->priority, 2 + 8) << "failed archives count as ordinals";
}

TEST(file_index, priorities_between_folders_archives_and_loose_files)
{
    test_write_file(home_file("a.qva"), fixture_archive({{"both", "from a"}, {"only_archives", "from a"}}));
    test_write_file(home_file("b.qva"), fixture_archive({{"both", "from b"}, {"only_archives", "from b"}}));
    // An archive in the user folder gets no precedence from that: it is numbered by name, after a
    // and b, and loses even to a loose file in the home folder.
    test_write_file(user_file("c.qva"), fixture_archive({{"both", "from c"}}));
    test_write_file(home_file("both"), "loose home");
    test_write_file(user_file("mine"), "user");
    test_write_file(home_file("mine"), "home");
    EXPECT_EQ(read_path("@only_archives"), "from a") << "the archive whose name sorts first";
    EXPECT_EQ(read_path("@both"), "loose home") << "a loose copy beats every archive";
    EXPECT_EQ(read_path("@mine"), "user");
    int gzip;
    const file_index_entry *e = file_index_find("both", &gzip);
    EXPECT_EQ(std::string(e->container), home_file("both"));
    e = file_index_find("mine", &gzip);
    EXPECT_EQ(std::string(e->container), user_file("mine"));
    // The archives are numbered in name order after the two folders: a, b, c.
    EXPECT_EQ(file_index_find("only_archives", &gzip)->priority, 2);
    std::vector<int> priorities;
    for (int i = 0; i < file_index.count; i++) {
        auto *x = (const file_index_entry *)growable_array_at(&file_index, i);
        if (std::string(x->name) == "both")
            priorities.push_back(x->priority);
    }
    // Copies of one name lie next to each other by rising priority: the loose home file, then a, b
    // and c.
    EXPECT_EQ(priorities, (std::vector<int>{1, 2, 3, 4}));
}

TEST(file_index, at_lookups_ignore_case_and_find_gz_members)
{
    std::string packed = fixture_gzip("tile data\n");
    test_write_file(home_file("data.qva"), fixture_archive({{"Tracks/Hill/tileinfo.gz", packed}, {"next", "N"}}));
    test_write_file(home_file("Loose/Name"), "loose");
    // Asked for without its ending, the member is found as tileinfo.gz and unpacked while reading.
    EXPECT_EQ(read_path("@tracks/hill/TILEINFO"), "tile data\n");
    EXPECT_EQ(read_path("@tracks/hill/tileinfo.GZ"), packed) << "the name asked for is read raw";
    EXPECT_EQ(read_path("@loose/name"), "loose") << "a loose file in other letter case, through the index";
    int gzip = -1;
    ASSERT_NE(file_index_find("TRACKS/HILL/TILEINFO", &gzip), nullptr);
    EXPECT_EQ(gzip, 1);
    // Neither a shorter beginning of the name nor part of the ending counts as a match.
    EXPECT_EQ(file_index_find("tracks/hill/tile", &gzip), nullptr);
    EXPECT_EQ(file_index_find("tracks/hill/tileinfo.g", &gzip), nullptr);
}

TEST(file_index, a_file_written_after_the_build_opens_but_is_not_listed)
{
    test_write_file(home_file("early"), "e");
    // The open fails but still builds the index, which fixes the list before the next file is
    // written.
    EXPECT_EQ(read_path(test_path("elsewhere")), "<none>");
    ASSERT_TRUE(file_index_ready) << "built by the first open, whatever its path";
    test_write_file(home_file("after_first_open"), "a");
    // Found directly in its folder, since the name is given in its exact letter case.
    EXPECT_EQ(read_path("@after_first_open"), "a");
    EXPECT_FALSE(is_listed("after_first_open"));
    EXPECT_EQ(read_path("@early"), "e");
    stream *s = stream_open("@results/late.txt", "wb");
    ASSERT_NE(s, nullptr);
    stream_puts(s, "late");
    stream_close(s);
    EXPECT_EQ(read_path("@results/late.txt"), "late");
    EXPECT_EQ(read_path("@RESULTS/late.txt"), "<none>") << "the index does not know it";
    EXPECT_FALSE(is_listed("results/late.txt"));
    EXPECT_TRUE(is_listed("early"));
}

TEST(file_index, a_folder_link_back_to_a_parent_is_entered_once)
{
    test_write_file(home_file("loop/file"), "f");
    // "up" leads back to the home folder and "again" to loop itself; a walk that followed them
    // freely would list loop/up/loop/file and so on.
    std::filesystem::create_directory_symlink("..", home_file("loop/up"));
    std::filesystem::create_directory_symlink("../loop", home_file("loop/again"));
    auto names = listed();
    EXPECT_TRUE(is_listed("loop/file"));
    EXPECT_LE(names.size(), 3u);
}

TEST(search_path, a_name_is_safe_only_while_it_stays_inside_its_folder)
{
    // Two dots count only as a whole part of the name, so "..x/y.." and "a/.../b" pass. A
    // backslash or colon is refused anywhere, even in "a\b", which climbs nowhere.
    struct { const char *name; int safe; } cases[] = {
        {"rabbithill", 1}, {"pack/hill/terrain.hf", 1}, {"a//b", 1}, {"..x/y..", 1}, {"a/.../b", 1},
        {"./here", 1}, {"", 0}, {"..", 0}, {"../up", 0}, {"pack/../../escaped", 0}, {"a/..", 0},
        {"a//..//b", 0}, {"/etc/passwd", 0}, {"a\\b", 0}, {"..\\up", 0}, {"c:", 0}, {"C:/x", 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(path_name_is_safe(c.name), c.safe) << c.name;
    EXPECT_EQ(path_name_is_safe(nullptr), 0);
}

// An archive member named to climb out of the data folder became a track whose learned lines
// were written beside the user folder.
TEST(file_index, names_that_leave_their_folder_are_left_out_and_the_rest_keep_their_places)
{
    // The four refused members hold 2 + 1 + 1 + 1 bytes, so pack/ok starts 5 bytes into the data.
    // Skipping a name without counting its size would read the wrong bytes.
    test_write_file(home_file("pack.qva"), fixture_archive({{"pack/../../escaped/terrain.hf", "HF"},
                                                           {"/abs", "A"},
                                                           {"win\\name", "W"},
                                                           {"drive:name", "D"},
                                                           {"pack/ok", "OK"}}));
    test_write_file(home_file("odd:loose"), "L");
    auto names = listed();
    EXPECT_EQ(names, (std::vector<std::string>{"pack.qva", "pack/ok"}));
    EXPECT_EQ(read_path("@pack/ok"), "OK") << "the refused members still take their bytes";
    std::string log = test_log_text();
    EXPECT_NE(log.find("Data file 'pack/../../escaped/terrain.hf' in '" + home_file("pack.qva") +
                       "' left out: its name leaves the folder"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Data file 'odd:loose'"), std::string::npos) << log;
}
