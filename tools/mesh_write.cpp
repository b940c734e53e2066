// tools/mesh_write.cpp
#include "tools/mesh_write.h"
#include "tools/data_set.h"
#include <cmath>

// Geometry is gathered in flat arrays, eight floats per vertex and three indices per triangle, and
// then printed as text. A box is six quads appended to whatever the mesh already holds, each with
// four vertices of its own so that faces keep separate normals. A quad's indices start at the
// vertex count before it was added. The text writers put the counts ahead of the rows they
// describe.
static void quad(tool_mesh *mesh, const float p[4][3], const float n[3], const float uv[4][2])
{
    int base = (int)mesh->vertices.size() / 8;
    for (int k = 0; k < 4; k++) {
        mesh->vertices.insert(mesh->vertices.end(), {p[k][0], p[k][1], p[k][2], n[0], n[1], n[2], uv[k][0], uv[k][1]});
    }
    mesh->triangles.insert(mesh->triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void mesh_box(tool_mesh *mesh, const float lo[3], const float hi[3], float u0, float v0, float u1, float v1)
{
    // Each face: the axis it faces, its sign; corners counter-clockwise seen from outside.
    for (int axis = 0; axis < 3; axis++)
        for (int sign = -1; sign <= 1; sign += 2) {
            // Taking the axes in cyclic order makes a cross b point along +axis: for axis 0 they
            // are y and z. Swapping them for the negative side reverses the corners, so that face
            // is wound for its own outside.
            int a = (axis + 1) % 3, b = (axis + 2) % 3;
            if (sign < 0)
                std::swap(a, b);
            float n[3] = {0, 0, 0};
            n[axis] = (float)sign;
            float p[4][3];
            const float ca[4] = {0, 1, 1, 0}, cb[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; k++) {
                p[k][axis] = sign > 0 ? hi[axis] : lo[axis];
                p[k][a] = ca[k] ? hi[a] : lo[a];
                p[k][b] = cb[k] ? hi[b] : lo[b];
            }
            // Side faces keep "up" as texture up.
            float uv[4][2];
            for (int k = 0; k < 4; k++) {
                float s = ca[k], t = cb[k];
                // When a is y, s would follow the height, so the two trade places and v rises with
                // y. On the +x face u then follows z. The top and bottom faces have y in neither
                // role and stay as they are.
                if (b != 1 && a == 1)
                    std::swap(s, t);
                uv[k][0] = u0 + (u1 - u0) * s;
                uv[k][1] = v0 + (v1 - v0) * t;
            }
            quad(mesh, p, n, uv);
        }
}

std::string mesh_wq_text(const tool_mesh *mesh, float shininess, float specular)
{
    int v = (int)mesh->vertices.size() / 8, t = (int)mesh->triangles.size() / 3;
    std::string text = data_format("WQ1\n%f %f %f %f %f %d %d\n", shininess, 1.0, specular, specular, specular, v, t);
    for (int i = 0; i < v; i++) {
        const float *p = &mesh->vertices[(size_t)i * 8];
        text += data_format("%f %f %f %f %f %f %f %f\n", p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    }
    for (int i = 0; i < t; i++)
        text += data_format("%d %d %d\n", mesh->triangles[i * 3], mesh->triangles[i * 3 + 1], mesh->triangles[i * 3 + 2]);
    return text;
}

std::string shape_text(const std::vector<tool_sphere> &spheres)
{
    std::string text = data_format("%d\n", (int)spheres.size());
    for (const tool_sphere &s : spheres)
        text += data_format("%f %f %f %f %f %f %f\n", s.x, s.y, s.z, s.radius, s.friction, s.spring, s.damper);
    return text;
}
