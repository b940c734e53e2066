// track/billboards.cpp
#include "track/billboards.h"
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include "core/console.h"
#include "core/stream.h"
#include "core/string_table.h"
#include "gfx/texture.h"
#include "track/track.h"

// Holds the billboards in one array, fills it from a track folder's text file and writes it back
// in the same form. Reading goes through billboard_add, which splits off a tint prefix, looks up
// the texture and stands the billboard on the ground, so the terrain must be in place first.
// Saving writes the offset above the ground, not the absolute height.
growable_array billboards;
growable_array billboard_sort_buffer;
// Saving starts at this index; billboards before it stay out of the file.
int first_track_billboard = 0;

static int tint_prefix(const char *name)
{
    // The length test comes first so that name[7] is inside the string.
    if (strlen(name) <= 7 || name[0] != '#' || name[7] != '#')
        return 0;
    for (int i = 1; i < 7; i++)
        if (!isxdigit((unsigned char)name[i]))
            return 0;
    return 1;
}

int billboard_add(float x, float y_offset, float z, float width, float height, const char *name)
{
    billboard b = {};
    b.x = x;
    b.z = z;
    b.width = width;
    b.y_offset = y_offset;
    b.height = height;
    memset(b.tint, 255, sizeof b.tint);
    if (name && tint_prefix(name)) {
        // strtoul stops at the second "#": "#ff8000#tree" gives the tint 255, 128, 0 and leaves
        // "tree" as the name.
        unsigned int rgb = (unsigned int)strtoul(name + 1, nullptr, 16);
        b.tint[0] = (uint8_t)(rgb >> 16);
        b.tint[1] = (uint8_t)(rgb >> 8);
        b.tint[2] = (uint8_t)rgb;
        name += 8;
    }
    if (name) {
        b.texture_file = string_intern(name);
        int id = texture_get(name);
        // Zero stands for no texture; saved_name then falls back on texture_file.
        b.texture = id > 0 ? (unsigned int)id : 0;
    }
    b.y = track_ground_height(x, z) + y_offset;
    if (!billboards.data) {  // made outside a track load (the editor, tests)
        growable_array_create(&billboards, sizeof(billboard));
        growable_array_create(&billboard_sort_buffer, sizeof(int));
    }
    int zero[2] = {0, 0};
    // The sort buffer grows by two ints for each billboard, so it must be extended together with
    // the main array.
    growable_array_append(&billboard_sort_buffer, &zero[0]);
    growable_array_append(&billboard_sort_buffer, &zero[1]);
    growable_array_append(&billboards, &b);
    return billboards.count - 1;
}

billboard *billboard_at(int i) { return (billboard *)growable_array_at(&billboards, i); }

void billboards_read(const char *folder)
{
    stream *s = stream_open((std::string(folder) + "/billboards").c_str(), "rb");
    if (!s)
        return;
    float x, y, z, width, height;
    char name[1024];
    // Reading ends at the first entry that does not yield all six values; later ones are not read.
    while (stream_scanf(s, "[ %f %f %f ] %f %f %1023s ", &x, &y, &z, &width, &height, name) == 6)
        billboard_add(x, y, z, width, height, name);
    stream_close(s);
}

// The cached texture's name, else the name as read, so that a texture that failed to load
// never drops the billboard from the file.
static const char *saved_name(const billboard *b)
{
    const char *name = b->texture ? texture_name((int)b->texture) : nullptr;
    return name ? name : b->texture_file;
}

int billboards_save_to(const char *path)
{
    stream *s = track_save_open(path, "billboards");
    if (!s)
        return 0;
    for (int i = first_track_billboard; i < billboards.count; i++) {
        const billboard *b = billboard_at(i);
        const char *name = saved_name(b);
        // Only a billboard added without a name gets here with none, and it is left out.
        if (!name)
            continue;
        stream_printf(s, "[%f %f %f] %f %f ", b->x, b->y_offset, b->z, b->width, b->height);
        // White is the default tint, so it is written without a prefix and reads back the same.
        if (b->tint[0] != 255 || b->tint[1] != 255 || b->tint[2] != 255)
            stream_printf(s, "#%02x%02x%02x#%s\n", b->tint[0], b->tint[1], b->tint[2], name);
        else
            stream_printf(s, "%s\n", name);
    }
    return stream_close(s);  // the last bytes reach the disk here
}

int billboards_save(void) { return billboards_save_to(track_save_path("billboards").c_str()); }
