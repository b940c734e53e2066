// tools/shade_bake.cpp
#include "tools/shade_bake.h"
#include "core/vec3.h"
#include "terrain/terrain_shade.h"
#include "tools/data_set.h"
#include "terrain/lighting.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

// Turns track lighting settings into text and bakes sunlight over a height field into two grids
// with one entry per vertex: shadow bytes and RGB colours, both stored row by row in z. The shadow
// grid goes from shadow_bake into shade_bake, and two small helpers put binary PGM and PPM headers
// on the results. lighting_text changes the caller's sun in place, so it has to run before
// shade_bake, which copies the sun as it stands. shadow_bake can run earlier, because it
// normalises a copy of its own.
static std::string triple(const char *key, const float v[3])
{
    return data_format("%s [ %f %f %f ]\n", key, v[0], v[1], v[2]);
}

std::string lighting_text(tool_lighting *lights)
{
    normalise(lights->sun);
    // The round trip through six decimals turns 0.57735027 into 0.577350, and writing it back
    // leaves the caller's sun equal to the printed one.
    for (float &v : lights->sun)  // bake with the values the game will read
        v = strtof(data_format("%f", v).c_str(), nullptr);
    std::string text = triple("sun_vector", lights->sun) + triple("sun_color", lights->sun_colour) +
                       triple("ambient", lights->ambient) + triple("global_ambient", lights->global_ambient);
    static const char *const SKY[6][2] = {{"sky_n", "@sky-n.ppm"}, {"sky_e", "@sky-e.ppm"},
                                          {"sky_s", "@sky-s.ppm"}, {"sky_w", "@sky-w.ppm"},
                                          {"sky_u", "@sky-u.ppm"}, {"sky_env", "@sky-env.ppm"}};
    for (const auto &sky : SKY)
        text += std::string(sky[0]) + " " + sky[1] + "\n";
    text += lights->flares;
    if (lights->fog[3] > 0)
        text += data_format("fog [ %f %f %f ] %f\n", lights->fog[0], lights->fog[1], lights->fog[2],
                            lights->fog[3]);
    return text;
}

// Marches from each vertex towards the sun; the penumbra comes from how far below the ray
// the ground stays, so shadow edges are soft rather than stair-stepped.
std::vector<uint8_t> shadow_bake(const tool_field *field, const tool_lighting *lights)
{
    float sun[3] = {lights->sun[0], lights->sun[1], lights->sun[2]};
    normalise(sun);
    float horizontal = std::sqrt(sun[0] * sun[0] + sun[2] * sun[2]);
    int side = field->side;
    std::vector<uint8_t> shadows((size_t)side * side, 0);
    // A sun this near the vertical gives no direction to march in, and the divisions below would
    // blow up. The zeros returned mean fully lit.
    if (horizontal < 1e-4f)
        return shadows;
    // dx, dz has unit length, so t is distance over the map and rise is height gained per unit of
    // it: a sun of (0.6, 0.8, 0) rises 1.33.
    float dx = sun[0] / horizontal, dz = sun[2] / horizontal, rise = sun[1] / horizontal;
    // Ground farther off than a quarter of the field casts no shadow on a vertex.
    float step = field->cell, reach = field_size(field) * 0.25f;
    auto [lo, hi] = std::minmax_element(field->heights.begin(), field->heights.end());
    float top = *hi;
    (void)lo;
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++) {
            float x = i * field->cell, z = j * field->cell, y = field_vertex(field, i, j) + 0.05f;
            float light = 1;
            for (float t = step; t < reach; t += step) {
                float ray = y + rise * t;
                // No vertex is higher than top, so a climbing ray has nothing left to meet.
                if (ray > top)
                    break;
                float ground = field_height_at(field, x + dx * t, z + dz * t);
                // Within 1.5 ft below the ray counts as partly lit, widening with distance.
                float soft = 0.5f + t * 0.02f;
                // At t = 100 soft is 2.5, so a ray clearing the ground by 1.25 gives 0.5. The
                // lowest value of the march wins, and 0.5 is stored as 128.
                float lit = (ray - ground) / soft;
                light = std::min(light, std::clamp(lit, 0.0f, 1.0f));
                if (light <= 0)
                    break;
            }
            shadows[(size_t)j * side + i] = (uint8_t)std::lround((1 - light) * 255);
        }
    return shadows;
}

std::vector<uint8_t> shadow_pgm_bytes(const tool_field *field, const std::vector<uint8_t> &shadows)
{
    std::string header = data_format("P5\n%d %d\n255\n", field->side, field->side);
    std::vector<uint8_t> out(header.begin(), header.end());
    for (uint8_t s : shadows)
        out.push_back((uint8_t)(255 - s));
    return out;
}

std::vector<uint8_t> shade_bake(const tool_field *field, const tool_lighting *lights,
                                const std::vector<uint8_t> &shadows)
{
    // The game's own lighting of a vertex.
    terrain *ground = field_terrain(field);
    ground->shadows = const_cast<uint8_t *>(shadows.data());
    // The game's lighting is a global: its sun and ambient are replaced for the loop and the whole
    // struct is put back afterwards, so nothing else may depend on it meanwhile.
    track_lighting kept = ::lighting;
    std::copy(lights->sun, lights->sun + 3, ::lighting.sun_vector);
    std::copy(lights->sun_colour, lights->sun_colour + 3, ::lighting.sun_colour);
    std::copy(lights->ambient, lights->ambient + 3, ::lighting.ambient);
    int side = field->side;
    std::vector<uint8_t> rgb((size_t)side * side * 3);
    for (int z = 0; z < side; z++)
        for (int x = 0; x < side; x++)
            terrain_shade_vertex(ground, x, z, &rgb[((size_t)z * side + x) * 3]);
    ::lighting = kept;
    // The terrain only borrowed the caller's shadow bytes; dropping the pointer keeps it from
    // outliving them.
    ground->shadows = nullptr;
    return rgb;
}

std::vector<uint8_t> shade_ppm_bytes(const tool_field *field, const std::vector<uint8_t> &rgb)
{
    std::string header = data_format("P6\n%d %d\n255\n", field->side, field->side);
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), rgb.begin(), rgb.end());
    return out;
}
