// track/billboards.h: camera-facing sprites standing on the ground (spectators, trees, the
// flaggers and every roost particle), and the track's "billboards" file.
#pragma once
#include <cstdint>
#include "core/growable_array.h"

struct billboard {
    float x;
    float y;          // ground height at (x, z) plus y_offset
    float z;
    float width;      // feet
    float y_offset;   // base above the ground
    float height;     // feet
    float sort_key;   // written each frame by the scene
    unsigned int texture;  // 0 = not drawn
    uint8_t tint[4];       // r, g, b, a
    const char *texture_file;  // the name as given, without its tint; null for none
};

// The roost particles' billboards first, then the flaggers', then the track's own.
extern growable_array billboards;             // of billboard
extern growable_array billboard_sort_buffer;  // two ints per billboard, for the depth sort
extern int first_track_billboard;

// name may start with "#rrggbb#" for a tint; null makes an untextured billboard.
int billboard_add(float x, float y_offset, float z, float width, float height, const char *name);
billboard *billboard_at(int i);
// The track's own lines, "[ x y_offset z ] width height name", until one does not match.
void billboards_read(const char *folder);
int billboards_save_to(const char *path);  // null path: the "Can't open" line and 0

// Only the tests call these:
int billboards_save(void);  // into "@" + current_track + "/billboards"; 0 after a console line
