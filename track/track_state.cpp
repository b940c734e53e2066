// track/track_state.cpp: the globals of the loaded track.
#include "track/track.h"
#include "core/console.h"
#include "core/ripemd160.h"
#include "core/stream.h"
#include "core/stream_group.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "track/racing_lines.h"

// Holds the identity of the loaded track and the helpers that build its paths, feed its files to a
// digest and open or save them. The save helpers rest on current_track: without one they print a
// console line and fail instead of writing to a folder with no name.
const char *current_track = nullptr;
const char *current_track_name = nullptr;
uint8_t track_hash[20];
unsigned int track_map_texture = 0;

float track_ground_height(float x, float z)
{
    // The heights pointer tells whether a terrain is loaded.
    return track_terrain->heights ? terrain_height_at(track_terrain, x, z) : 0.0f;
}

void track_digest_file(ripemd160_state *digest, const char *path)
{
    stream *s = stream_open(path, "rb");
    if (!s)
        return;
    char block[1024];
    int n;
    // Ends on 0 or a negative count, so a read error stops the loop just as the end of the file
    // does.
    while ((n = stream_read(s, block, sizeof block)) > 0)
        ripemd160_update(digest, block, n);
    stream_close(s);
}

int track_folder_settle(const char *folder)
{
    // Only the terrain's result is returned; tidying the other files does not affect it.
    int done = terrain_save_finish(folder);
    // The other files the game writes into a track folder, each whole under "<file>.tmp".
    const char *const files[] = {"billboards", "timing_gates", "statues", "edinfo",
                                 lines_file_names[0], lines_file_names[1], lines_file_names[2]};
    // The 7 must match the length of the list above.
    stream_group_tidy(folder, files, 7, nullptr);
    return done;
}

stream *track_save_open(const char *path, const char *file)
{
    // The empty string is what track_save_path returns when no track is current.
    if (!path || !*path) {
        console_printf("Can't open '%s'\n", file);
        return nullptr;
    }
    return stream_open(path, "wb");  // says itself on the console when it can't
}

std::string track_file(const char *file)
{
    return std::string("@") + (current_track ? current_track : "") + "/" + file;
}

std::string track_save_path(const char *file)
{
    return current_track ? std::string("@") + current_track + "/" + file : std::string();
}

int terrain_save(terrain *t)
{
    int saved = 1;
    // A failed part does not stop the later ones, but clears the result for good. The &= relies on
    // each part returning 1 or 0.
    for (int part = 0; part < TERRAIN_PART_COUNT; part++)
        saved &= terrain_save_part(t, part);
    return saved;
}

int terrain_save_part(terrain *t, int part)
{
    // Must come before the folder name is built, as a null pointer can't be appended to a string.
    if (!current_track) {
        console_printf("Can't open '%s'\n", "terrain.png");
        return 0;
    }
    std::string folder = std::string("@") + current_track;
    return terrain_save_part_to(t, folder.c_str(), part);
}
