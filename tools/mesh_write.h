// tools/mesh_write.h: simple meshes for placed objects, as ".wq" and ".shp" text.
#pragma once
#include <string>
#include <vector>

struct tool_mesh {
    std::vector<float> vertices;  // x y z, nx ny nz, u v (v up: the file's convention)
    std::vector<int> triangles;
};

// An axis-aligned box; each face maps the texture rectangle (u0, v0)-(u1, v1).
void mesh_box(tool_mesh *mesh, const float lo[3], const float hi[3], float u0, float v0, float u1, float v1);
std::string mesh_wq_text(const tool_mesh *mesh, float shininess, float specular);
struct tool_sphere {
    float x, y, z, radius, friction, spring, damper;
};
std::string shape_text(const std::vector<tool_sphere> &spheres);
