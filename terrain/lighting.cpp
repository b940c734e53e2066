// terrain/lighting.cpp
#include "terrain/lighting.h"
#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "core/console.h"
#include "core/stream.h"
#include "gfx/texture.h"

// Reads a track's lighting file into globals: sun and ambient light, sky and environment textures,
// fog, and a list of lens flares. lighting_read first restores the defaults, apart from the fog
// colour, then hands each line to lighting_line until the file ends or a keyword is unknown. A
// flare spans several lines, so its parts gather in a pending record until its position arrives.
// Once the lines are read, gaps in the sky are filled and the fog goes to OpenGL, which needs a
// current context.
static const track_lighting LIGHTING_DEFAULTS = {
    {1, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}};

track_lighting lighting = LIGHTING_DEFAULTS;
unsigned int sky_textures[SKY_SIDES];
unsigned int sky_env_texture = 0;
float fog_colour[3] = {1, 1, 1};
float fog_density = 0;
growable_array lens_flares;

// Both tables are indexed by sky_side, so their order must follow that enum.
static const char *const SKY_KEYS[SKY_SIDES] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u"};
static const char *const SKY_DEFAULTS[SKY_SIDES] = {"@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm",
                                                    "@sky-u.ppm"};

// Folds zero and negative results into 0, which lighting_read takes as a texture still to be
// filled with its default.
static unsigned int texture_id(const char *name)
{
    int id = texture_get(name);
    return id > 0 ? (unsigned int)id : 0;
}

static void flare_clear(lens_flare *f)
{
    memset(f, 0, sizeof *f);
    f->at_infinity = 1;
    for (int i = 0; i < FLARE_ELEMENTS; i++) {
        f->colours[i][0] = f->colours[i][1] = f->colours[i][2] = 1;
        f->sizes[i] = 1;
    }
}

// Parses into locals and copies once all seven values are found, so a malformed line leaves the
// flare as it was. Elements beyond FLARE_ELEMENTS are dropped.
static void flare_element(lens_flare *f, const char *argument)
{
    if (f->element_count == FLARE_ELEMENTS)
        return;
    int i = f->element_count;
    float offset[2], colour[3], size;
    char name[1024];
    if (sscanf(argument, " [ %f %f ] [ %f %f %f ] %f %1023s", &offset[0], &offset[1], &colour[0], &colour[1],
               &colour[2], &size, name) != 7)
        return;
    memcpy(f->offsets[i], offset, sizeof offset);
    memcpy(f->colours[i], colour, sizeof colour);
    f->sizes[i] = size;
    f->textures[i] = texture_id(name);
    f->element_count++;
}

static int read_triple(const char *argument, float out[3])
{
    float v[3];
    if (sscanf(argument, " [ %f %f %f ] ", &v[0], &v[1], &v[2]) != 3)
        return 0;
    memcpy(out, v, sizeof v);
    return 1;
}

// One line; 0 when it ends the reading.
static int lighting_line(char *line, lens_flare *pending)
{
    char *keyword = line + strspn(line, " \t");
    if (!*keyword)
        return 1;
    char *end = keyword + strcspn(keyword, " \t");
    char *argument = end + strspn(end, " \t");
    argument[strcspn(argument, "\n")] = 0;
    *end = 0;
    // Parallel to triple_keys: entry i receives the values of keyword i.
    float *triples[] = {lighting.sun_vector, lighting.sun_colour, lighting.ambient, lighting.global_ambient};
    const char *triple_keys[] = {"sun_vector", "sun_color", "ambient", "global_ambient"};
    for (int i = 0; i < 4; i++)
        if (strcmp(keyword, triple_keys[i]) == 0) {
            read_triple(argument, triples[i]);
            return 1;
        }
    for (int i = 0; i < SKY_SIDES; i++)
        if (strcmp(keyword, SKY_KEYS[i]) == 0) {
            sky_textures[i] = texture_id(argument);
            return 1;
        }
    if (strcmp(keyword, "sky_env") == 0) {
        sky_env_texture = texture_id(argument);
    } else if (strcmp(keyword, "flare_element") == 0) {
        flare_element(pending, argument);
    } else if (strcmp(keyword, "flare_point") == 0 || strcmp(keyword, "flare_vector") == 0) {
        // The position line closes a flare, so its elements must come before it in the file.
        read_triple(argument, pending->position);
        // Index 6 is the letter after "flare_": 'v' for flare_vector, 'p' for flare_point.
        pending->at_infinity = keyword[6] == 'v';
        growable_array_append(&lens_flares, pending);
        flare_clear(pending);
    } else if (strcmp(keyword, "fog") == 0) {
        float c[3], density;
        if (sscanf(argument, " [ %f %f %f ] %f ", &c[0], &c[1], &c[2], &density) == 4) {
            memcpy(fog_colour, c, sizeof c);
            fog_density = density;
        }
    } else {
        console_printf("Error reading lighting: Unknown identifier '%.950s'\n", keyword);
        return 0;
    }
    return 1;
}

void lighting_read(const char *path)
{
    growable_array_free(&lens_flares);
    growable_array_create(&lens_flares, sizeof(lens_flare));
    lighting = LIGHTING_DEFAULTS;
    memset(sky_textures, 0, sizeof sky_textures);
    sky_env_texture = 0;
    fog_density = 0;
    stream *s = stream_open(path, "rb");
    if (!s)
        return;
    lens_flare pending;
    flare_clear(&pending);
    char line[1024];
    while (stream_gets(s, line, sizeof line))
        if (!lighting_line(line, &pending))
            break;
    float *v = lighting.sun_vector;
    float length = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero, as dividing by its length would give NaN. {0, 3, 4} has length 5
    // and becomes {0, 0.6, 0.8}.
    if (length > 0)
        for (int i = 0; i < 3; i++)
            v[i] /= length;
    stream_close(s);
    // Done after the lines are read, so a default also stands in for a named image that gave no
    // texture.
    for (int i = 0; i < SKY_SIDES; i++)
        if (!sky_textures[i])
            sky_textures[i] = texture_id(SKY_DEFAULTS[i]);
    if (!sky_env_texture)
        sky_env_texture = texture_id("@sky-env.ppm");
    // GL_EXP is the one mode the fogged ground programs accept. Density 0 gives a fog factor of 1,
    // which leaves colours unchanged.
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, fog_density);
    glFogfv(GL_FOG_COLOR, fog_colour);
}
