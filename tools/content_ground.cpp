// tools/content_ground.cpp: the ground tile textures the tracks share ("ground/...").
#include "tools/content.h"
#include "tools/ground_paint.h"
#include <string>
#include <vector>

// Paints four base grounds from a table of styles, then blends them in pairs into transition
// tiles, and adds each picture to the data set as a PPM. The first pass keeps its base images
// because the second reads them back by table index, so the image list and GROUNDS must stay in
// the same order.
static const int GROUND_TEXTURE_SIZE = 128;

static const struct {
    const char *name;
    ground_style style;
} GROUNDS[] = {
    {"ground/dirt.ppm", {101, {92, 62, 40}, {150, 108, 72}, 7, 0.22f, 0.25f, 0}},
    {"ground/hardpack.ppm", {202, {110, 92, 74}, {150, 130, 108}, 5, 0.12f, 0.10f, 0}},
    {"ground/grass.ppm", {303, {52, 86, 30}, {104, 142, 58}, 6, 0.18f, 0.02f, 0.35f}},
    {"ground/sand.ppm", {404, {176, 150, 106}, {222, 198, 150}, 4, 0.16f, 0.05f, 0}},
};

// "ground/dirt.ppm" -> "dirt"
static std::string ground_word(const char *name)
{
    std::string s = name;
    // Drops the 7 characters of "ground/" and the 4 of ".ppm": 15 - 11 leaves 4 for dirt.
    return s.substr(7, s.size() - 11);
}

void content_ground_write(data_set *set)
{
    std::vector<tool_image> images;
    for (const auto &g : GROUNDS) {
        images.push_back(ground_paint(&g.style, GROUND_TEXTURE_SIZE));
        std::vector<uint8_t> bytes = image_ppm_bytes(&images.back());
        data_set_add(set, g.name, bytes.data(), bytes.size(), 1);
    }
    // Every pair of grounds with the 14 mixed corner sets, for the editor's tile painting.
    int n = (int)images.size();
    // Starting b after a visits each pair once: 4 grounds give 6 pairs, so 84 tiles.
    for (int a = 0; a < n; a++)
        for (int b = a + 1; b < n; b++)
            for (int mask = 1; mask < 15; mask++) {
                tool_image image = ground_transition_paint(&images[a], &images[b], mask);
                std::vector<uint8_t> bytes = image_ppm_bytes(&image);
                std::string name = ground_transition_name(ground_word(GROUNDS[a].name).c_str(),
                                                          ground_word(GROUNDS[b].name).c_str(), mask);
                data_set_add(set, "ground/" + name + ".ppm", bytes.data(), bytes.size(), 1);
            }
}
