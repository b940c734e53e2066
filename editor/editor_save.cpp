// editor/editor_save.cpp: save all: every file the editor changes, into the user folder's
// copy of the track, each written whole under a temporary name before it replaces the old.
#include <cstdio>
#include <cstring>
#include <string>
#include "core/console.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "core/stream_group.h"
#include "editor/editor_files.h"
#include "editor/editor_session.h"
#include "terrain/terrain_files.h"
#include "track/billboards.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track/track.h"

static char save_status[112];

// writer gets the real path of the temporary file; the old file stays when anything fails.
static int save_replacing(const char *file, int (*writer)(const char *path))
{
    std::string at = track_save_path(file), at_temporary = at + ".tmp";
    char temporary[PATH_MAX_LENGTH + 1];
    if (at.empty() || !user_path(at_temporary.c_str(), temporary)) {
        console_printf("Can't open '%s'\n", file);
        return 0;
    }
    if (!writer(temporary)) {
        std::remove(temporary);
        return 0;
    }
    return stream_put_in_place(at.c_str());  // says itself on the console when it can't
}

static void note_failure(int ok, const char *file, int *failures)
{
    if (ok)
        return;
    size_t used = strlen(save_status);
    snprintf(save_status + used, sizeof save_status - used, "%s%s", *failures ? ", " : "Not saved: ", file);
    (*failures)++;
}

int editor_save_all(void)
{
    save_status[0] = 0;
    int failures = 0;
    note_failure(save_replacing("billboards", billboards_save_to), "billboards", &failures);
    note_failure(save_replacing("timing_gates", timing_gates_save_to), "timing_gates", &failures);
    // The ground's parts each tried, so a failed one costs only itself.
    static const char *const ground_parts[TERRAIN_PART_COUNT] = {"terrain", "tilemap", "decals"};
    for (int part = 0; part < TERRAIN_PART_COUNT; part++)
        note_failure(editor_terrain && terrain_save_part(editor_terrain, part), ground_parts[part], &failures);
    note_failure(save_replacing("statues", statues_save_to), "statues", &failures);
    note_failure(save_replacing("edinfo", edinfo_write_to), "edinfo", &failures);
    editor_status = failures ? save_status : "Saved!";
    return failures == 0;
}
