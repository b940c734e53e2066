// tests/frontend/fixture_env.cpp: the settings put back, the race fixture undone, the game's
// terrain record made the track's again, what a start and the command line set as the process
// started and the texture and model caches emptied after each test.
#include "tests/frontend/settings_keeper.h"
#include "tests/gfx/caches_empty.h"
#include "tests/race/race_fixture.h"
#include "bike/roost_emit.h"
#include "core/game_state.h"
#include "frontend/cmdline.h"
#include "frontend/menu.h"
#include "frontend/menus_race.h"
#include "frontend/particle_fog.h"
#include "frontend/particle_layer.h"
#include "frontend/settings.h"
#include "gfx/menu_items.h"
#include "gfx/model_draw.h"
#include "gfx/shader.h"
#include "gfx/view_state.h"
#include "net/net_client.h"
#include "race/race.h"
#include "race/race_reset.h"
#include "terrain/terrain.h"
#include "track/racing_lines.h"
#include "track/roost.h"
#include "track/track.h"
#include <cstring>
#include <vector>

static terrain *const game_terrain = track_terrain;  // before any test points it elsewhere

static void terrain_put_back(void) { track_terrain = game_terrain; }

// A start binds the menus' keys to its window's codes and lists the display's modes, and the
// command line sets the run's options and the track of the next race; a later test finds them
// as a new process does.
struct start_value {
    void *at;
    size_t size;
};
#define START_VALUE(v) {&(v), sizeof(v)}
static const start_value START_VALUES[] = {
    START_VALUE(menu_nav_keys),       START_VALUE(cfg_video_mode.names), START_VALUE(cfg_video_mode.count),
    START_VALUE(run),                 START_VALUE(debug_level),          START_VALUE(low_quality),
    START_VALUE(editor_enabled),      START_VALUE(accurate_skip),        START_VALUE(ground_texture_skip),
    START_VALUE(model_texture_skip),  START_VALUE(lod_scale),            START_VALUE(lod_bias),
    START_VALUE(max_detail_distance), START_VALUE(net_fake_lag),         START_VALUE(net_fake_loss),
    START_VALUE(roost_erosion),       START_VALUE(roost_frequency),      START_VALUE(rotate_lineup),
    START_VALUE(terrain_detail),      START_VALUE(draw_render_stats),    START_VALUE(ai_practice),
    START_VALUE(learn_lines),         START_VALUE(no_vertex_arrays),     START_VALUE(race_chosen_track),
    START_VALUE(quit_requested),      START_VALUE(viewed_slot),          START_VALUE(net_host),
    START_VALUE(net_password),
};
static std::vector<std::vector<unsigned char>> start_bytes;

static void start_state_keep(void)
{
    if (!start_bytes.empty())
        return;
    for (const start_value &v : START_VALUES)
        start_bytes.emplace_back((unsigned char *)v.at, (unsigned char *)v.at + v.size);
}

static void start_state_put_back(void)
{
    for (size_t i = 0; i < start_bytes.size(); i++)
        memcpy(START_VALUES[i].at, start_bytes[i].data(), START_VALUES[i].size);
    if (cfg_video_mode.current >= cfg_video_mode.count)
        cfg_video_mode.current = 0;
}

// GL names held by the modules belong to the context that made them: a test's own window, or
// the next start's, makes its own.
static void gl_names_forget(void)
{
    shader_names_forget();
    particle_layer_forget();
    particle_fog_forget();
}

static const int kept = settings_keeper_install() + test_env_hooks(nullptr, fixture_race_undo) +
                        test_env_hooks(nullptr, terrain_put_back) + test_env_hooks(nullptr, caches_empty) +
                        test_env_hooks(start_state_keep, start_state_put_back) + test_env_hooks(nullptr, gl_names_forget);
