// track/track.h: the loaded track as a whole: its id and name, its hash, loading and unloading.
#pragma once
#include <cstdint>
#include <string>

struct ripemd160_state;
struct terrain;
struct window;

extern const char *current_track;       // the track id (folder name); null while no track is loaded
extern const char *current_track_name;  // the display name, else the id
extern uint8_t track_hash[20];          // RIPEMD-160 over the files that decide how the track rides
extern unsigned int track_map_texture;  // "map.png" of the track, 0 when it has none

// Loads the folder "@" + current_track. 0 when the terrain cannot be loaded; then no track
// is current.
int track_load(void);
void track_unload(void);  // a second call frees nothing twice
void track_hash_add_shapes(ripemd160_state *digest);  // each statue shape file once
// Readies a track folder ("@" + id) to be read: completes an editor save a crash cut short and
// removes the temporaries a kill left there. 0 after a console line when the save can't be
// completed. Every reader of a track's files (the load, the server's hash) calls it first.
int track_folder_settle(const char *folder);
// Feeds the bytes of a file as the stream layer delivers them; a missing file adds nothing.
void track_digest_file(ripemd160_state *digest, const char *path);
struct stream;
// "@" + current_track + "/" + file; "@/" + file while no track is current.
std::string track_file(const char *file);
// "@" + current_track + "/" + file, or "" while no track is current.
std::string track_save_path(const char *file);
// Opens path for writing; when it cannot (or path is null or "") prints "Can't open '<file>'".
stream *track_save_open(const char *path, const char *file);
// The ground under (x, z) of the loaded terrain; 0 while none is loaded.
float track_ground_height(float x, float z);
// terrain_save_to into "@" + current_track; 0 after a console line.
int terrain_save(terrain *t);
int terrain_save_part(terrain *t, int part);  // one of TERRAIN_PART_..., terrain/terrain_files.h

extern int editor_enabled;  // "--editor"

// What the track load asks of the floors above, handed in at start-up by the front end
// (frontend_connect) and the editor; a null one is skipped.
typedef void (*track_editor_begin_fn)(window *w, terrain *t);
typedef void (*track_editor_end_fn)(void);
struct track_upcalls {
    void (*progress_frame)(const char *message);  // a loading frame, presented
    track_editor_begin_fn editor_begin;            // after a load with "--editor"
    track_editor_end_fn editor_end;                // at every unload
};
extern track_upcalls track_up;
void track_set_editor_hooks(track_editor_begin_fn begin, track_editor_end_fn end);
