// tools/track_write.cpp
#include "tools/track_write.h"

// Turns a track description into the entries of one folder in a data set. Two functions format the
// tile types and the timing gates as text, and track_write combines these with the height, shadow,
// shading and lighting results. Its steps share track->field and track->lighting and change them
// on the way, so their order matters.
std::string tileinfo_text(const std::vector<tool_tile_type> &types)
{
    std::string text;
    for (const tool_tile_type &t : types) {
        text += "texture " + t.texture + "\n";
        // Points are indexed without a size check: a friction point must hold at least two values,
        // a roll point three.
        for (const std::vector<float> &p : t.friction)
            text += data_format("friction %f %f\n", p[0], p[1]);
        for (const std::vector<float> &p : t.roll)
            text += data_format("roll_resist %f %f %f\n", p[0], p[1], p[2]);
        for (const std::string &r : t.roost)
            text += "roost " + r + "\n";
        text += "addtile\n";
    }
    return text;
}

std::string timing_gates_text(const tool_track *track)
{
    std::string text;
    if (!track->start_gates.empty()) {
        text += "startinggate:\n";
        for (const tool_start_gate &g : track->start_gates)
            text += data_format("[%f %f %f] %f\n", g.x, g.y, g.z, g.heading);
    }
    if (!track->gates.empty()) {
        text += "checkpoints:\n";
        for (const tool_timing_gate &g : track->gates)
            text += data_format("%f [%f %f %f] [%f %f %f]\n", g.radius, g.position[0], g.position[1],
                                g.position[2], g.direction[0], g.direction[1], g.direction[2]);
    }
    // Both laps share one format: the values 0, 1, 2 become "0 1 2 " on the line after the key. An
    // empty lap leaves out its key as well.
    const std::vector<int> *laps[2] = {&track->first_lap, &track->normal_lap};
    const char *keys[2] = {"firstlap:\n", "normallap:\n"};
    for (int k = 0; k < 2; k++) {
        if (laps[k]->empty())
            continue;
        text += keys[k];
        for (int v : *laps[k])
            text += data_format("%d ", v);
        text += "\n";
    }
    return text;
}

void track_write(data_set *set, tool_track *track)
{
    std::string folder = track->name + "/";
    // This has to precede the baking, so that shadows and shading are computed from the same
    // heights that terrain.hf stores.
    std::vector<uint8_t> hf = field_hf_bytes(&track->field);  // quantises the heights first
    data_set_add(set, folder + "terrain.hf", hf.data(), hf.size(), 1);
    // Zero means lit, so without baked shadows the shading below still gets a full-sized grid, and
    // no shadows.pgm is added.
    std::vector<uint8_t> shadows((size_t)track->field.side * track->field.side, 0);
    if (track->bake_shadows) {
        shadows = shadow_bake(&track->field, &track->lighting);
        std::vector<uint8_t> pgm = shadow_pgm_bytes(&track->field, shadows);
        data_set_add(set, folder + "shadows.pgm", pgm.data(), pgm.size(), 1);
    }
    // Built here although it is added further down: shade_bake uses the sun without normalising
    // it, and needs the rounded values this call leaves behind.
    std::string lighting = lighting_text(&track->lighting);  // normalises the sun first
    std::vector<uint8_t> rgb = shade_bake(&track->field, &track->lighting, shadows);
    std::vector<uint8_t> ppm = shade_ppm_bytes(&track->field, rgb);
    data_set_add(set, folder + "shadingx2.ppm", ppm.data(), ppm.size(), 1);
    data_set_add(set, folder + "tilemap", track->tile_map.data(), track->tile_map.size(), 1);
    // These four texts are added even when empty, unlike the optional ones that follow.
    data_set_add_text(set, folder + "tileinfo", tileinfo_text(track->tile_types));
    data_set_add_text(set, folder + "timing_gates", timing_gates_text(track));
    data_set_add_text(set, folder + "lighting", lighting);
    data_set_add_text(set, folder + "desc", track->desc);
    const std::pair<const char *, const std::string *> texts[] = {{"statues", &track->statues},
                                                                  {"billboards", &track->billboards},
                                                                  {"flaggers", &track->flaggers},
                                                                  {"decals", &track->decals}};
    for (const auto &[file, text] : texts)
        if (!text->empty())
            data_set_add_text(set, folder + file, *text);
    if (!track->map_png.empty())
        data_set_add(set, folder + "map.png", track->map_png.data(), track->map_png.size());
}
