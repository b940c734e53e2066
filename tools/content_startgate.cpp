// tools/content_startgate.cpp: the starting gate every track's gates stand on:
// "@startgate.wq", "@startgate.ppm", "@startgate.shp".
#include "tools/content.h"
#include "tools/image_write.h"
#include "tools/mesh_write.h"
#include "tools/noise.h"
#include <algorithm>

// The model rests dropped: its plate lies flat towards the waiting rider (+z), hinged on
// its own x axis at the origin, which stands 3 ft ahead of the grid place. Raised, the
// race turns it up by 3/16 of a half turn; a plate of 4 ft then leans over the front wheel
// and catches it under its far edge.
static const float PLATE_HALF_WIDTH = 1.5f, PLATE_LENGTH = 4.0f, PLATE_THICKNESS = 0.12f;
static const float SPHERE_RADIUS = 0.25f;

void content_startgate_write(data_set *set)
{
    tool_mesh mesh;
    const float plate_lo[3] = {-PLATE_HALF_WIDTH, 0, 0}, plate_hi[3] = {PLATE_HALF_WIDTH, PLATE_THICKNESS, PLATE_LENGTH};
    mesh_box(&mesh, plate_lo, plate_hi, 0, 0, 1, 0.75f);
    const float hinge_lo[3] = {-PLATE_HALF_WIDTH - 0.1f, 0, -0.12f}, hinge_hi[3] = {PLATE_HALF_WIDTH + 0.1f, 0.22f, 0.1f};
    mesh_box(&mesh, hinge_lo, hinge_hi, 0, 0.8f, 1, 1);
    data_set_add_text(set, "startgate.wq", mesh_wq_text(&mesh, 24, 0.6f));

    // Galvanised plate with a yellow band; the top quarter of the picture is the hinge bar.
    tool_image image = image_make(64, 64, 3);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            uint8_t *p = image_pixel(&image, x, y);
            float n = 0.9f + 0.2f * noise_unit(5, x, y);
            int r = 150, g = 156, b = 160;
            if (y < 13)
                r = g = b = 70;
            else if (y > 30 && y < 42)
                r = 230, g = 190, b = 30;
            if (y >= 13 && (x % 16 == 0 || y == 13))
                r = g = b = 96;
            p[0] = (uint8_t)std::min(255, (int)(r * n));
            p[1] = (uint8_t)std::min(255, (int)(g * n));
            p[2] = (uint8_t)std::min(255, (int)(b * n));
        }
    std::vector<uint8_t> bytes = image_ppm_bytes(&image);
    data_set_add(set, "startgate.ppm", bytes.data(), bytes.size());

    // Spheres in the plate: a wall in front of the wheel when up; dropped, they stand no
    // higher than the plate itself, which the riders of every later lap cross (at a lean, in
    // a turn: bumps the height of the sphere threw them down).
    std::vector<tool_sphere> spheres;
    for (float z : {0.5f, 1.5f, 2.5f, 3.5f})
        for (float x : {-1.1f, -0.37f, 0.37f, 1.1f})
            spheres.push_back({x, PLATE_THICKNESS - SPHERE_RADIUS, z, SPHERE_RADIUS, 0.5f, 25000, 2500});
    data_set_add_text(set, "startgate.shp", shape_text(spheres));
}
