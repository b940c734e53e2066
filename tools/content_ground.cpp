// tools/content_ground.cpp: the ground tile textures the tracks share ("ground/...").
#include "tools/content.h"
#include "tools/ground_paint.h"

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

void content_ground_write(data_set *set)
{
    for (const auto &g : GROUNDS) {
        tool_image image = ground_paint(&g.style, GROUND_TEXTURE_SIZE);
        std::vector<uint8_t> bytes = image_ppm_bytes(&image);
        data_set_add(set, g.name, bytes.data(), bytes.size(), 1);
    }
}
