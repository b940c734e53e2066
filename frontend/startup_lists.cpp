// frontend/startup_lists.cpp: what start-up finds and keeps for the run: the video modes,
// the tracks and demos among the data files, the detail globals from the settings. (The
// drawing and the race reset reach these without pulling in the whole start-up.)
#include "frontend/startup.h"
#include "core/helpers.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/menus_race.h"
#include "frontend/race_lists.h"
#include "frontend/settings.h"
#include "bike/roost_emit.h"
#include "core/file_index.h"
#include "core/mem.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "core/string_table.h"
#include "gfx/texture.h"
#include "platform/vorn_log.h"
#include "platform/vorn_window.h"
#include "terrain/terrain.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

int (*video_mode_sizes)[2] = nullptr;
int samples_per_tick = 0;
unsigned tach_texture = 0, shifter_texture = 0, pitboard_texture = 0, title_texture = 0;
int video_mode_opened = 0;
int fbo_available = 0;
int shaders_available = 0;
stream *audio_capture_file = nullptr;

// The lists live for the run. A second start (the tests start the game more than once) frees
// what the first made, also when other lists were put in its place since (nothing else
// points into it then).
static void made_free(void **made)
{
    free(*made);
    *made = nullptr;
}

static void *made_modes, *made_track_ids, *made_track_names, *made_demo_paths, *made_demo_names;

void video_modes_build(void)
{
    made_free(&made_modes);
    const display_mode *modes = vorn_display_list_modes();
    int listed = 0, bits = modes && modes[0].width ? modes[0].bits : 0;
    for (int i = 0; modes && modes[i].width; i++)
        listed += modes[i].bits == bits;
    int count = 2 + listed;
    // Names, sizes and texts in one block that lives for the run.
    size_t bytes = count * sizeof(const char *) + count * sizeof(int[2]) + listed * 24;
    char *block = (char *)mem_alloc(bytes);
    made_modes = block;
    memset(block, 0, bytes);
    const char **names = (const char **)block;
    video_mode_sizes = (int(*)[2])(block + count * sizeof(const char *));
    char *text = (char *)(video_mode_sizes + count);
    names[0] = "Default Fullscreen";
    names[1] = "Windowed";
    int k = 2;
    for (int i = 0; modes && modes[i].width; i++) {
        if (modes[i].bits != bits)
            continue;
        snprintf(text, 24, "%dx%d", modes[i].width, modes[i].height);
        names[k] = text;
        video_mode_sizes[k][0] = modes[i].width;
        video_mode_sizes[k][1] = modes[i].height;
        text += 24;
        k++;
    }
    cfg_video_mode.names = names;
    cfg_video_mode.count = count;
    if (cfg_video_mode.current >= count)
        cfg_video_mode.current = 0;
}


// The first line of the folder's "desc"; the id when it cannot be read.
static const char *display_name(const char *id)
{
    std::string path = std::string("@") + id + "/desc";
    stream *s = stream_open(path.c_str(), "rb");
    if (!s)
        return id;
    std::string name;
    char c;
    while (name.size() < 1024 && stream_read(s, &c, 1) == 1 && c != '\r' && c != '\n' && c != '\0')
        name += c;
    stream_close(s);
    return string_intern(name.c_str());
}

// Letter case does not count; a name that is a prefix of another sorts first.
static int name_greater(const char *a, const char *b)
{
    for (;; a++, b++) {
        int x = tolower((unsigned char)*a), y = tolower((unsigned char)*b);
        if (x != y || !*a)
            return x > y;
    }
}

int tracks_discover(void)
{
    std::vector<const char *> ids;
    const char *const *list = file_index_list();
    for (int i = 0; list && list[i]; i++) {
        std::string name = list[i];
        if (!ends_with(name.c_str(), "/terrain.hf") && !ends_with(name.c_str(), "/terrain.hf.gz"))
            continue;
        std::string folder = name.substr(0, name.rfind('/'));
        if (!path_name_is_safe(folder.c_str()))
            continue;  // the file index has already said so
        const char *id = string_intern(folder.c_str());
        if (ids.empty() || strcmp(ids.back(), id) != 0)  // a folder with both forms is one track
            ids.push_back(id);
    }
    int n = (int)ids.size();
    made_free(&made_track_ids);
    made_free(&made_track_names);
    track_ids = (const char **)mem_alloc((n + 1) * sizeof(const char *));
    track_names = (const char **)mem_alloc((n + 1) * sizeof(const char *));
    made_track_ids = track_ids;
    made_track_names = track_names;
    for (int i = 0; i < n; i++) {
        track_ids[i] = ids[i];
        track_names[i] = display_name(ids[i]);
    }
    for (int i = 0; i + 1 < n; i++)
        for (int j = i + 1; j < n; j++)
            if (name_greater(track_names[i], track_names[j])) {
                const char *t = track_names[i];
                track_names[i] = track_names[j];
                track_names[j] = t;
                t = track_ids[i];
                track_ids[i] = track_ids[j];
                track_ids[j] = t;
            }
    for (int i = 0; debug_level && i < n; i++)
        vorn_log("%s -> %s\n", track_ids[i], track_names[i]);
    track_choice.names = track_names;
    track_choice.count = n;
    if (track_choice.current >= n)
        track_choice.current = 0;
    return n;
}

// The file index is taken once a run; demos recorded since are loose files of a search
// folder's "demos" folder, found again here.
static std::vector<std::string> demo_files(void)
{
    std::vector<std::string> found;
    const char *const *list = file_index_list();
    for (int i = 0; list && list[i]; i++)
        found.push_back(list[i]);
    for (int f = 0; const char *folder = search_path_get(f); f++) {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(std::string(folder) + "demos", ec), end; !ec && it != end;
             it.increment(ec)) {
            std::string name = "demos/" + it->path().filename().string();
            if (it->is_regular_file(ec) && path_name_is_safe(name.c_str()))  // as the file index keeps them
                found.push_back(name);
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void demos_discover(void)
{
    std::vector<const char *> paths, names;
    for (const std::string &name : demo_files()) {
        if (name.compare(0, 6, "demos/") != 0 || !ends_with(name.c_str(), ".qvdemo"))
            continue;
        std::string base = name.substr(name.rfind('/') + 1);
        size_t dot = base.rfind('.');
        paths.push_back(string_intern(name.c_str()));
        names.push_back(string_intern(base.substr(0, dot).c_str()));
        if (debug_level)
            vorn_log("%s -> %s\n", paths.back(), names.back());
    }
    demo_count = (int)paths.size();
    made_free(&made_demo_paths);
    made_free(&made_demo_names);
    demo_paths = (const char **)mem_alloc((demo_count + 1) * sizeof(const char *));
    demo_names = (const char **)mem_alloc((demo_count + 1) * sizeof(const char *));
    made_demo_paths = demo_paths;
    made_demo_names = demo_names;
    for (int i = 0; i < demo_count; i++) {
        demo_paths[i] = paths[i];
        demo_names[i] = names[i];
    }
}


void detail_from_settings(void)
{
    terrain_detail = (float)(0.125 / cfg_ground_detail.value);  // 0 gives no detail at all
    ground_texture_skip = (int)clampd(10 - cfg_ground_texture_detail.value, 0, 10);
    ground_texture_size = 32 << cfg_ground_texture_dim.current;
    double s = clampd(100 - cfg_model_detail.value, 0, 100) * 0.02;
    lod_scale = (float)(s > 1 ? s * s * s : s);
    lod_bias = (float)(50 - 50 * clampd((cfg_model_detail.value - 10) * 0.05, 0, 1));
    model_texture_skip = (int)clampd(10 - cfg_model_texture_detail.value, 0, 10);
    roost_frequency = (int)cfg_roost_density.value;
}
