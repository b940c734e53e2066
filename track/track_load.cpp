// track/track_load.cpp: a track folder loaded and unloaded as a whole, with its hash.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "track/racing_lines.h"
#include "core/collision_shape.h"
#include "core/console.h"
#include "core/ripemd160.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "core/game_state.h"
#include "gfx/texture.h"
#include "platform/vorn_log.h"
#include "platform/vorn_window.h"
#include "track/roost.h"
#include "terrain/terrain_files.h"
#include "track/billboards.h"
#include "track/flaggers.h"
#include "terrain/lighting.h"
#include "track/object_grid.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include "track/track_list.h"

// Loads a track folder into the shared object arrays, hashes it on the way, and takes everything
// down again. track_load passes one digest through the steps: terrain files first, then the gates,
// the statues file and last the shape files, each distinct name once in order of first use.
// Changing that order changes the hash. The arrays must exist before the gates are read, because
// starting gates add statues. A failed terrain load leaves no current track and the previous hash
// in place.
void track_hash_add_shapes(ripemd160_state *digest)
{
    std::vector<std::string> fed;
    for (int i = 0; i < statues.count; i++) {
        const statue *s = statue_at(i);
        if (!s->shape)
            continue;
        std::string name = collision_shape_name(s->shape);
        int seen = 0;
        for (const std::string &f : fed)
            seen |= f == name;
        if (seen)
            continue;
        fed.push_back(name);
        track_digest_file(digest, name.c_str());
    }
}

int editor_enabled = 0;
// Zero at start-up, so each hook is null until it is set, and the callers test for that.
track_upcalls track_up;

// Sets only the editor's pair and leaves progress_frame as it was.
void track_set_editor_hooks(track_editor_begin_fn begin, track_editor_end_fn end)
{
    track_up.editor_begin = begin;
    track_up.editor_end = end;
}

static void progress_frame(const char *message)
{
    if (track_up.progress_frame)
        track_up.progress_frame(message);
}

// Has to run before timing_gates_read and the roost billboards, the first to add to these arrays.
// The statues go through statues_free because each owns a shape copy that freeing the array alone
// would leak.
static void create_arrays(void)
{
    // Whatever a failed or unfinished load left behind.
    statues_free();
    growable_array_free(&billboard_sort_buffer);
    growable_array_free(&billboards);
    growable_array_free(&course_flaggers);
    growable_array_create(&billboard_sort_buffer, sizeof(int));
    growable_array_create(&billboards, sizeof(billboard));
    growable_array_create(&statues, sizeof(statue));
    growable_array_create(&course_flaggers, sizeof(course_flagger));
    object_grid_create();
}

// A track without a map is no fault, so it is not reported as a missing texture.
static unsigned int map_texture(const std::string &path)
{
    stream *s = stream_open(path.c_str(), "rb");
    if (!s)
        return 0;
    stream_close(s);
    int id = texture_get(path.c_str());
    // Zero and negative ids both become 0, the value for no map.
    return id > 0 ? (unsigned int)id : 0;
}

static void memory_note(const char *stage)
{
    if (debug_level >= 1)
        vorn_log("%lu bytes texture memory used after %s creation\n", texture_memory, stage);
}

// A demo or a server may name a track that is not here: once its ground is in no folder, the
// track is named, after the file's own line.
static void track_absent_say(const std::string &folder)
{
    // Opened only to see whether the ground file exists. If it does, the load failed for another
    // reason and this message would mislead.
    stream *s = track_file_open(folder.c_str(), "terrain.hf", "rb", 0);
    if (s) {
        stream_close(s);
        return;
    }
    // The + 1 skips the leading "@" so that the bare id is shown.
    console_printf("There is no track '%.400s': it is neither in the game data nor in the user folder\n",
                   folder.c_str() + 1);
}

int track_load(void)
{
    if (!current_track)
        return 0;
    // The id names the folder of the track's files and of the lines and demos written for it.
    if (!path_name_is_safe(current_track)) {
        console_printf("Track '%.400s' refused: its name leaves the data folder\n", current_track);
        current_track = nullptr;
        current_track_name = nullptr;
        return 0;
    }
    const char *label = track_name_of(current_track);
    current_track_name = label ? label : current_track;
    ripemd160_state digest;
    ripemd160_init(&digest);
    create_arrays();
    progress_frame("Loading track...");
    std::string folder = std::string("@") + current_track;
    track_folder_settle(folder.c_str());  // the hash is of the files as the load reads them
    // A file that is missing adds nothing, so a track is hashed from whichever of these it has.
    for (const char *file : {"/terrain.hf", "/terrain.png", "/texturelist", "/tilemap", "/tileinfo"})
        track_digest_file(&digest, (folder + file).c_str());
    if (debug_level >= 1)
        vorn_log("Loading '%s'\n", folder.c_str());
    if (!terrain_load(track_terrain, folder.c_str())) {
        track_absent_say(folder);
        current_track = nullptr;
        current_track_name = nullptr;
        return 0;
    }
    memory_note("hf");
    timing_gates_read(folder.c_str(), &digest);
    // Each roost particle keeps the index of a billboard of its own, taken here before the track's
    // billboards are added.
    for (int i = 0; i < ROOST_PARTICLE_COUNT; i++)
        roost_particle_pool[i].billboard = billboard_add(0, 0, 0, 1, 1, nullptr);
    flaggers_read((folder + "/flaggers").c_str());
    memory_note("flagger");
    // Both marks are taken after the gates, roost and flaggers but before the track's own files.
    // With 4 starting gates and no other statues so far, first_track_statue is 4, and the entries
    // below it did not come from the statues file.
    first_track_billboard = billboards.count;
    first_track_statue = statues.count;
    billboards_read(folder.c_str());
    memory_note("billboard");
    statues_read(folder.c_str(), &digest);
    memory_note("statue");
    lighting_read((folder + "/lighting").c_str());
    track_map_texture = map_texture(folder + "/map.png");
    object_grid_rebuild();
    if (editor_enabled && track_up.editor_begin)
        track_up.editor_begin(game_window, track_terrain);
    // Waits until both the starting gates and the statues file have filled the array, since it
    // walks every statue for its shape.
    track_hash_add_shapes(&digest);
    ripemd160_final(&digest);
    memcpy(track_hash, digest.digest, sizeof track_hash);
    return 1;
}

void track_unload(void)
{
    vorn_log("Deallocating track\n");
    // The editor is told first, while the track's arrays and terrain still exist.
    if (track_up.editor_end)
        track_up.editor_end();
    timing_gates_free();
    lines_table_free();
    object_grid_free();
    statues_free();
    growable_array_free(&lens_flares);
    growable_array_free(&billboards);
    growable_array_free(&billboard_sort_buffer);
    growable_array_free(&course_flaggers);
    // The arrays are empty now, so marks from the old track would point past their end.
    first_track_billboard = first_track_statue = 0;
    terrain_free(track_terrain);
    vorn_log("Finished deallocating track\n");
}
