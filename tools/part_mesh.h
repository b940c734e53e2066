// tools/part_mesh.h: bike parts and rider gear built from lofted tubes, boxes and slabs, as
// rigid or bone-weighted ".wq" meshes.
#pragma once
#include "tools/mesh_write.h"
#include <string>
#include <vector>

// A rectangle of a square texture atlas in the file's uv convention (v up).
struct uv_rect {
    float u0, v0, u1, v1;
};
// Pixels x0..x1, y0..y1 (y down) of a size x size atlas, pulled in by one pixel so that
// neighbouring paint does not bleed in.
uv_rect uv_pixels(int x0, int y0, int x1, int y1, int size);

// One ring of a loft: an ellipse round a point of the path.
struct loft_ring {
    float centre[3];
    float side, up;  // half-widths along the ring's side and up axes
};

// Builds in a frame of its own; part_place moves what follows (a rotation, columns the
// axes, then an offset), so one builder can place a part on any body.
struct part_mesh {
    tool_mesh mesh;
    float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float offset[3] = {0, 0, 0};
};

void part_place(part_mesh *part, const float axes[9], const float offset[3]);
void part_place_offset(part_mesh *part, float x, float y, float z);  // axes back to identity

// Rings along a path; each ring's up axis is the path's normal in the plane of the tangent
// and `reference` (the side axis is reference with the tangent's share taken out). The
// texture's u runs round the ring, v along the path. Caps close either end.
void part_loft(part_mesh *part, const loft_ring *rings, int count, const float reference[3], int sides,
               uv_rect uv, int cap_start, int cap_end);
// A tube from a to b with radii ra and rb, its ring axes taken from `reference`.
void part_tube(part_mesh *part, const float a[3], const float b[3], float ra, float rb, int sides, uv_rect uv,
               const float reference[3]);
// A box of the given half sizes along the three axes (columns), centred at `centre`.
void part_box(part_mesh *part, const float centre[3], const float half[3], uv_rect uv);
void part_box_axes(part_mesh *part, const float centre[3], const float axes[9], const float half[3], uv_rect uv);
// A convex outline in the (y, z) plane, extruded from x0 to x1; the sides map the uv rect
// by the outline's bounds, with z (backwards) along u on the +x face.
void part_slab(part_mesh *part, const float (*outline)[2], int count, float x0, float x1, uv_rect uv);
// A flat quad from four corners (counter-clockwise seen from its front), uv corners in order.
void part_quad(part_mesh *part, const float p[4][3], const float uv[4][2]);
// Solid of revolution about the x axis: a profile of (x, radius) points; its outside lies
// to the left of the profile's direction (a profile running towards +x faces outwards).
void part_lathe(part_mesh *part, const float (*profile)[2], int count, int sides, uv_rect uv);

int part_vertex_count(const part_mesh *part);
std::string part_wq_text(const part_mesh *part, float shininess, float specular);
// Version 2: `bones` weights per vertex, given in the order the vertices were added.
std::string part_wq_skinned_text(const part_mesh *part, int bones, const std::vector<float> &weights,
                                 float shininess, float specular);
