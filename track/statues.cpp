// track/statues.cpp
#include "track/statues.h"
#include "core/helpers.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include "core/collision_shape.h"
#include "core/console.h"
#include "core/ripemd160.h"
#include "core/stream.h"
#include "core/string_table.h"
#include "gfx/gl_ext.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "track/track.h"

// Keeps the track's statues in one array, from the text file to the save. statues_read passes each
// line to statue_add, which looks up the model, textures and shape, sets the statue on the ground
// and appends it; files that fail to load leave null or 0 while the names are kept for
// statues_save_to. The normal and specular maps are found by name through a cache that
// statues_free empties together with the array.
growable_array statues;
int first_track_statue = 0;


unsigned int statue_texture_variant(const char *name, const char *suffix, const char *new_suffix)
{
    std::string text = name;
    // The ending must match before it is cut off: "barn.png" with ".png" and "_norm.png" becomes
    // "barn_norm.png", while any other ending gives 0.
    if (!ends_with(text.c_str(), suffix))
        return 0;
    text.replace(text.size() - strlen(suffix), strlen(suffix), new_suffix);
    int id = texture_get(text.c_str());
    return id > 0 ? (unsigned int)id : 0;
}

// The first of tag + ".seq", ".png", ".ppm" put in place of the name's ending from cut on.
static unsigned int variant_after(const char *name, size_t cut, const char *repeat, const char *tag)
{
    static const char *const KINDS[] = {".seq", ".png", ".ppm"};
    const char *suffix = name + cut;
    for (const char *kind : KINDS) {
        // The tag goes before the repeat part: "wall-repeat.png" cut at the hyphen is tried as
        // "wall_norm-repeat.seq" first, then with .png and .ppm.
        std::string wanted = std::string(tag) + repeat + kind;
        unsigned int id = statue_texture_variant(name, suffix, wanted.c_str());
        if (id)
            return id;
    }
    return 0;
}

// The maps found for a texture, model and tag during one track's statues: a track has
// hundreds of statues of a few kinds, and each search tries a dozen files that mostly do not
// exist. Forgotten with the statues, whose textures go with the track.
static std::map<std::string, unsigned int> maps_found;

static unsigned int texture_map_search(const char *texture, const char *model_name, const char *tag);

static unsigned int texture_map(const char *texture, const char *model_name, const char *tag)
{
    // The line breaks keep the three parts apart, so different names cannot run together into the
    // same key.
    std::string key = std::string(texture) + '\n' + (model_name ? model_name : "") + '\n' + tag;
    auto found = maps_found.find(key);
    if (found != maps_found.end())
        return found->second;
    unsigned int id = texture_map_search(texture, model_name, tag);
    // A result of 0 is stored as well, which spares later statues the same failed search.
    maps_found[key] = id;
    return id;
}

static unsigned int texture_map_search(const char *texture, const char *model_name, const char *tag)
{
    std::string name = texture;
    unsigned int id = 0;
    if (ends_with(name.c_str(), "-repeat.png") || ends_with(name.c_str(), "-repeat.ppm") || ends_with(name.c_str(), "-repeat.seq"))
        id = variant_after(texture, name.rfind('-'), "-repeat", tag);
    else if (name.rfind('.') != std::string::npos)
        id = variant_after(texture, name.rfind('.'), "", tag);
    // When the texture's name leads to no map, the model's name is tried with its own ending cut
    // off.
    if (!id && model_name && strrchr(model_name, '.'))
        id = variant_after(model_name, strrchr(model_name, '.') - model_name, "", tag);
    return id;
}

static void seat(statue *s)
{
    // y is derived from the ground and y_offset, so it has to be worked out again whenever x, z or
    // the offset changes.
    s->y = track_ground_height(s->x, s->z) + s->y_offset;
    terrain_orientation_at(s->orientation, s->x, s->z, s->heading);
}

// The track's statues that share a missing shape file are warned about once.
static int shape_missed_before(const char *shape_file)
{
    for (int i = 0; i < statues.count; i++) {
        const statue *o = statue_at(i);
        if (!o->shape && o->shape_file == shape_file)  // both interned
            return 1;
    }
    return 0;
}

int statue_add(float x, float y_offset, float z, float heading, const char *model_name, const char *texture_name,
               const char *shape_file)
{
    statue s = {};
    s.x = x;
    s.z = z;
    s.y_offset = y_offset;
    s.heading = heading;
    // From 3.25 up the heading also sets a distance as a power of two: 6 gives 64. Below that the
    // distance is 0, which statue_draw takes as never turning to the viewer.
    s.turn_distance = heading >= 3.25f ? powf(2.0f, heading) : 0.0f;
    s.model_file = string_intern(model_name);
    s.texture_file = string_intern(texture_name);
    int id = texture_get(texture_name);
    s.texture = id > 0 ? (unsigned int)id : 0;
    // statue_draw.cpp puts the normal map on texture unit 1 and the specular map on unit 2, so
    // with shaders they need two and three units.
    if (!(gl_has_fragment_shader && gl_texture_units < 2))
        s.normal_map = texture_map(texture_name, model_name, "_norm");
    if (!(gl_has_fragment_shader && gl_texture_units < 3))
        s.specular_map = texture_map(texture_name, model_name, "_spec");
    s.model = model_get(model_name);
    if (shape_file) {
        s.shape_file = string_intern(shape_file);
        s.shape = collision_shape_instance(shape_file);
        // This check has to come before the append: once in the array, the new statue would match
        // its own missing shape and the warning would never appear.
        if (!s.shape && !collision_shape_damaged(shape_file) && !shape_missed_before(s.shape_file))
            console_printf("Warning: missing shape file %.900s", shape_file);
    }
    seat(&s);
    if (!statues.data)  // made outside a track load (the editor, tests)
        growable_array_create(&statues, sizeof(statue));
    growable_array_append(&statues, &s);
    return statues.count - 1;
}

statue *statue_at(int i) { return (statue *)growable_array_at(&statues, i); }

// Only the height and orientation are renewed; a changed heading does not alter turn_distance.
void statue_reseat(statue *s) { seat(s); }

const float *statue_collision_turn(const statue *s)
{
    static const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Drawing overwrites the orientation of a turning statue to face the viewer, so collisions use
    // a fixed one that does not depend on where the camera is.
    return s->turn_distance != 0.0f ? IDENTITY : s->orientation;
}

void statues_read(const char *folder, ripemd160_state *digest)
{
    std::string path = std::string(folder) + "/statues";
    if (digest)
        track_digest_file(digest, path.c_str());
    stream *s = stream_open(path.c_str(), "rb");
    if (!s)
        return;
    float x, y, z, heading;
    char model_name[1024], texture[1024], shape[1024];
    // The second number is the offset above the ground, not a height. Reading stops at the first
    // line that does not give all seven values, and the statues before it stay.
    while (stream_scanf(s, "[ %f %f %f ] %f %1023s %1023s %1023s ", &x, &y, &z, &heading, model_name, texture,
                        shape) == 7)
        statue_add(x, y, z, heading, model_name, texture, strcmp(shape, "null") == 0 ? nullptr : shape);
    stream_close(s);
}

int statues_save_to(const char *path)
{
    stream *out = track_save_open(path, "statues");
    if (!out)
        return 0;
    // Statues below first_track_statue are not part of the track's own file and are left out.
    for (int i = first_track_statue; i < statues.count; i++) {
        const statue *s = statue_at(i);
        // The loaded names where they exist, else the names as read: a save never drops a
        // statue whose files failed to load.
        const char *texture = s->texture ? texture_name((int)s->texture) : nullptr;
        if (!texture)
            texture = s->texture_file;
        if (!texture)
            continue;
        const char *model_text = s->model ? model_name(s->model) : s->model_file;
        const char *shape = s->shape ? collision_shape_name(s->shape) : s->shape_file;
        // Writes the seven fields in the order statues_read expects. A missing shape becomes
        // "null", which reads back as no shape.
        stream_printf(out, "[%f %f %f] %f %s %s %s\n", s->x, s->y_offset, s->z, s->heading,
                      model_text ? model_text : "NULL", texture, shape ? shape : "null");
    }
    return stream_close(out);  // the last bytes reach the disk here
}

int statues_save(void) { return statues_save_to(track_save_path("statues").c_str()); }

void statues_free(void)
{
    // Each statue owns its shape instance, so these go before the array that holds the pointers;
    // models and textures are not freed here.
    for (int i = 0; i < statues.count; i++)
        free(statue_at(i)->shape);
    growable_array_free(&statues);
    maps_found.clear();
}
