// tools/part_mesh.cpp
#include "tools/part_mesh.h"
#include "core/helpers.h"
#include "tools/data_set.h"
#include <cmath>


// Shapes are built in a local frame and stored through add_vertex, which applies the part's
// current placement; a placement must therefore be set before the shapes it should move, and
// earlier ones stay put. Lofts and lathes produce grids whose normals are computed, while boxes,
// slabs and quads bring their own. Triangles pass through add_triangle, which settles their
// winding from those normals. Texture rectangles from uv_pixels have y flipped: rows 0 to 64 of a
// 256 atlas give v from 193/256 to 255/256.
uv_rect uv_pixels(int x0, int y0, int x1, int y1, int size)
{
    float s = (float)size;
    return {(x0 + 1) / s, 1.0f - (y1 - 1) / s, (x1 - 1) / s, 1.0f - (y0 + 1) / s};
}

static void sub(const float a[3], const float b[3], float out[3])
{
    for (int k = 0; k < 3; k++)
        out[k] = a[k] - b[k];
}

static void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

static float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Returns 0 and leaves v as it was when its length is almost zero, so callers can pick a direction
// of their own or give up.
static int normalise(float v[3])
{
    float l = std::sqrt(dot(v, v));
    if (l < 1e-12f)
        return 0;
    for (int k = 0; k < 3; k++)
        v[k] /= l;
    return 1;
}

// The matrix is stored column by column: axes[0..2] is where the x axis ends up, axes[3..5] the y
// axis and axes[6..8] the z axis.
static void turn(const float axes[9], const float v[3], float out[3])
{
    for (int k = 0; k < 3; k++)
        out[k] = axes[k] * v[0] + axes[3 + k] * v[1] + axes[6 + k] * v[2];
}

void part_place(part_mesh *part, const float axes[9], const float offset[3])
{
    for (int k = 0; k < 9; k++)
        part->axes[k] = axes[k];
    for (int k = 0; k < 3; k++)
        part->offset[k] = offset[k];
}

void part_place_offset(part_mesh *part, float x, float y, float z)
{
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float offset[3] = {x, y, z};
    part_place(part, identity, offset);
}

// Adds a vertex given in the builder's own frame; returns its index.
static int add_vertex(part_mesh *part, const float p[3], const float n[3], float u, float v)
{
    float wp[3], wn[3];
    turn(part->axes, p, wp);
    // Normals are turned but not offset. They are not rescaled afterwards, so the axes must be
    // perpendicular and of unit length.
    turn(part->axes, n, wn);
    for (int k = 0; k < 3; k++)
        wp[k] += part->offset[k];
    int index = (int)part->mesh.vertices.size() / 8;
    part->mesh.vertices.insert(part->mesh.vertices.end(), {wp[0], wp[1], wp[2], wn[0], wn[1], wn[2], u, v});
    return index;
}

// The pointer goes stale once another vertex is added, since the vector may move its storage.
static const float *vertex_at(const part_mesh *part, int i) { return &part->mesh.vertices[(size_t)i * 8]; }

// Winds every triangle counter-clockwise seen from the side its normals face, so that
// back-face culling keeps the outside.
static void add_triangle(part_mesh *part, int a, int b, int c)
{
    const float *pa = vertex_at(part, a), *pb = vertex_at(part, b), *pc = vertex_at(part, c);
    float e1[3], e2[3], n[3], avg[3];
    sub(pb, pa, e1);
    sub(pc, pa, e2);
    cross(e1, e2, n);
    // The sum of the three vertex normals stands for the visible side. It is not divided by three
    // because only the sign of the dot product below is used.
    for (int k = 0; k < 3; k++)
        avg[k] = pa[3 + k] + pb[3 + k] + pc[3 + k];
    // The length of n is twice the triangle's area. Rings of radius 0, as at the point of a cone,
    // make such collapsed triangles in the grid.
    if (dot(n, n) < 1e-16f)
        return;  // no area: nothing to draw
    if (dot(n, avg) < 0)
        std::swap(b, c);
    part->mesh.triangles.insert(part->mesh.triangles.end(), {a, b, c});
}

// A grid of rows x cols points (the last column repeats the first); normals from the
// neighbours, turned to agree with the given outward direction of each point.
static void add_grid(part_mesh *part, const std::vector<float> &points, const std::vector<float> &outward,
                     int rows, int cols, uv_rect uv, int uv_along_rows)
{
    std::vector<int> index((size_t)rows * cols);
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            auto at = [&](int rr, int cc) { return &points[((size_t)rr * cols + cc) * 3]; };
            // Neighbours wrap round the seam. With 9 columns, column 8 repeats column 0, and both
            // look at columns 7 and 1, so they get matching normals and the seam doesn't show in
            // the shading. The rows don't wrap: the first and last use themselves as the missing
            // neighbour.
            int c0 = c == 0 ? cols - 2 : c - 1, c1 = c == cols - 1 ? 1 : c + 1;
            int r0 = r > 0 ? r - 1 : r, r1 = r < rows - 1 ? r + 1 : r;
            float du[3], dv[3], n[3], out[3];
            sub(at(r, c1), at(r, c0), du);
            sub(at(r1, c), at(r0, c), dv);
            cross(du, dv, n);
            const float *o = &outward[((size_t)r * cols + c) * 3];
            out[0] = o[0], out[1] = o[1], out[2] = o[2];
            // Where a whole ring falls on one point, du is zero and so is the cross product. The
            // outward direction then serves as the normal, or straight up if that is zero as well.
            if (!normalise(n)) {
                n[0] = out[0], n[1] = out[1], n[2] = out[2];
                if (!normalise(n))
                    n[0] = 0, n[1] = 1, n[2] = 0;
            }
            // The sign of the cross product depends on which way the rows and columns run, so the
            // outward direction decides it. Its length doesn't matter here.
            if (dot(n, out) < 0)
                for (float &x : n)
                    x = -x;
            float s = (float)c / (float)(cols - 1), t = rows > 1 ? (float)r / (float)(rows - 1) : 0;
            // Columns run round the shape. A loft keeps u round the ring, while a lathe asks for
            // the swap and gets u along its profile and v round the axis.
            if (uv_along_rows)
                std::swap(s, t);
            index[(size_t)r * cols + c] = add_vertex(part, at(r, c), n, uv.u0 + (uv.u1 - uv.u0) * s,
                                                     uv.v0 + (uv.v1 - uv.v0) * t);
        }
    for (int r = 0; r + 1 < rows; r++)
        for (int c = 0; c + 1 < cols; c++) {
            int a = index[(size_t)r * cols + c], b = index[(size_t)r * cols + c + 1];
            int d = index[(size_t)(r + 1) * cols + c], e = index[(size_t)(r + 1) * cols + c + 1];
            add_triangle(part, a, b, e);
            add_triangle(part, a, e, d);
        }
}

// A flat fan closing one end of a loft, facing along `facing`.
static void add_cap(part_mesh *part, const std::vector<float> &ring, const float centre[3], const float facing[3],
                    int cols, uv_rect uv)
{
    float cu = (uv.u0 + uv.u1) * 0.5f, cv = (uv.v0 + uv.v1) * 0.5f;
    // The cap adds its own rim vertices instead of sharing the side's, whose normals point away
    // from the path and would round off the edge. In the texture the rim becomes an ellipse that
    // touches the borders of the uv rectangle.
    int middle = add_vertex(part, centre, facing, cu, cv);
    std::vector<int> index(cols);
    for (int c = 0; c < cols; c++) {
        // The ring's last point repeats its first, so a full turn is cols - 1 steps.
        float a = TWO_PI * (float)c / (float)(cols - 1);
        index[c] = add_vertex(part, &ring[(size_t)c * 3], facing, cu + (uv.u1 - uv.u0) * 0.5f * std::cos(a),
                              cv + (uv.v1 - uv.v0) * 0.5f * std::sin(a));
    }
    for (int c = 0; c + 1 < cols; c++)
        add_triangle(part, middle, index[c], index[c + 1]);
}

void part_loft(part_mesh *part, const loft_ring *rings, int count, const float reference[3], int sides,
               uv_rect uv, int cap_start, int cap_end)
{
    int cols = sides + 1;
    std::vector<float> points, outward;
    std::vector<float> first, last;
    float t_first[3] = {0, 0, 1}, t_last[3] = {0, 0, 1};
    for (int i = 0; i < count; i++) {
        // An inner ring takes its direction from the rings on both sides, which spreads a bend
        // evenly; the end rings use their single neighbour. If the two centres coincide, as with
        // only one ring, the direction falls back to +z.
        const float *prev = rings[i > 0 ? i - 1 : i].centre, *next = rings[i + 1 < count ? i + 1 : i].centre;
        float t[3], s[3], u[3];
        sub(next, prev, t);
        if (!normalise(t))
            t[0] = 0, t[1] = 0, t[2] = 1;
        // Taking out the share of reference along t leaves a vector square to the path. For
        // reference (1, 0, 0) and t (0.6, 0, 0.8), k is 0.6 and s becomes (0.64, 0, -0.48), or
        // (0.8, 0, -0.6) at unit length.
        float k = dot(reference, t);
        for (int j = 0; j < 3; j++)
            s[j] = reference[j] - t[j] * k;
        // Nothing is left when reference runs along the path, so pass one that points clearly
        // across it everywhere.
        if (!normalise(s))
            s[0] = 1, s[1] = 0, s[2] = 0;
        cross(t, s, u);
        for (int c = 0; c < cols; c++) {
            float a = TWO_PI * (float)c / (float)sides;
            float ca = std::cos(a), sa = std::sin(a);
            for (int j = 0; j < 3; j++) {
                points.push_back(rings[i].centre[j] + s[j] * rings[i].side * ca + u[j] * rings[i].up * sa);
                // This is the direction on a plain circle, not the true normal of the ellipse.
                // That is enough, because add_grid only takes a sign from it or falls back on it.
                outward.push_back(s[j] * ca + u[j] * sa);
            }
        }
        // t points along the path, so the starting cap must face against it and the closing cap
        // with it.
        if (i == 0)
            for (int j = 0; j < 3; j++)
                t_first[j] = -t[j];
        if (i == count - 1)
            for (int j = 0; j < 3; j++)
                t_last[j] = t[j];
    }
    add_grid(part, points, outward, count, cols, uv, 0);
    if (cap_start) {
        // Rings lie one after another in points, cols * 3 floats each, so the two end rings are
        // its first and last stretches.
        first.assign(points.begin(), points.begin() + cols * 3);
        add_cap(part, first, rings[0].centre, t_first, cols, uv);
    }
    if (cap_end) {
        last.assign(points.end() - cols * 3, points.end());
        add_cap(part, last, rings[count - 1].centre, t_last, cols, uv);
    }
}

void part_tube(part_mesh *part, const float a[3], const float b[3], float ra, float rb, int sides, uv_rect uv,
               const float reference[3])
{
    // Equal side and up widths make each ring a circle; unequal radii give a cone.
    loft_ring rings[2] = {{{a[0], a[1], a[2]}, ra, ra}, {{b[0], b[1], b[2]}, rb, rb}};
    part_loft(part, rings, 2, reference, sides, uv, 1, 1);
}

void part_box_axes(part_mesh *part, const float centre[3], const float axes[9], const float half[3], uv_rect uv)
{
    tool_mesh box;
    const float lo[3] = {-half[0], -half[1], -half[2]};
    mesh_box(&box, lo, half, uv.u0, uv.v0, uv.u1, uv.v1);
    // The indices from mesh_box start at 0, so the count has to be taken before its vertices are
    // added.
    int base = part_vertex_count(part);
    for (size_t i = 0; i < box.vertices.size(); i += 8) {
        float p[3], n[3];
        // Two placements apply in turn: these axes and the centre put the box in the part's frame,
        // then add_vertex applies the part's own placement.
        turn(axes, &box.vertices[i], p);
        turn(axes, &box.vertices[i + 3], n);
        for (int k = 0; k < 3; k++)
            p[k] += centre[k];
        add_vertex(part, p, n, box.vertices[i + 6], box.vertices[i + 7]);
    }
    for (size_t i = 0; i < box.triangles.size(); i += 3)
        add_triangle(part, base + box.triangles[i], base + box.triangles[i + 1], base + box.triangles[i + 2]);
}

void part_box(part_mesh *part, const float centre[3], const float half[3], uv_rect uv)
{
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    part_box_axes(part, centre, identity, half, uv);
}

void part_slab(part_mesh *part, const float (*outline)[2], int count, float x0, float x1, uv_rect uv)
{
    float ylo = outline[0][0], yhi = ylo, zlo = outline[0][1], zhi = zlo;
    for (int i = 1; i < count; i++) {
        ylo = std::fmin(ylo, outline[i][0]), yhi = std::fmax(yhi, outline[i][0]);
        zlo = std::fmin(zlo, outline[i][1]), zhi = std::fmax(zhi, outline[i][1]);
    }
    // The outline must have some extent in both y and z, since both are divisors here. Seen from
    // -x, z runs the other way across the view, so that face mirrors u and both faces show the
    // picture the same way round.
    auto u_of = [&](float z, int mirrored) {
        float s = (z - zlo) / (zhi - zlo);
        return uv.u0 + (uv.u1 - uv.u0) * (mirrored ? 1.0f - s : s);
    };
    auto v_of = [&](float y) { return uv.v0 + (uv.v1 - uv.v0) * (y - ylo) / (yhi - ylo); };
    for (int face = 0; face < 2; face++) {
        // The face at x1 gets the +x normal, so x1 has to be the larger value for the normals to
        // point outwards.
        float x = face ? x0 : x1;
        const float n[3] = {face ? -1.0f : 1.0f, 0, 0};
        std::vector<int> index;
        for (int i = 0; i < count; i++) {
            const float p[3] = {x, outline[i][0], outline[i][1]};
            index.push_back(add_vertex(part, p, n, u_of(outline[i][1], face), v_of(outline[i][0])));
        }
        // A fan from the first point covers the outline exactly only because it is convex.
        for (int i = 1; i + 1 < count; i++)
            add_triangle(part, index[0], index[i], index[i + 1]);
    }
    // The edges, each with its own outward normal.
    float cy = 0, cz = 0;
    // The mean of the points lies inside a convex outline, which lets the edge normals be turned
    // outwards whichever way round the points are listed.
    for (int i = 0; i < count; i++)
        cy += outline[i][0] / (float)count, cz += outline[i][1] / (float)count;
    for (int i = 0; i < count; i++) {
        const float *a = outline[i], *b = outline[(i + 1) % count];
        // This is the edge turned by a quarter in the (y, z) plane. An edge from (0, 0) to (0, 2)
        // gives +y; with the middle at y = 1 the test below yields -1, so it flips to -y, away
        // from the middle.
        float n[3] = {0, b[1] - a[1], -(b[0] - a[0])};
        // A repeated point makes an edge without length, which has no normal and is left out.
        if (!normalise(n))
            continue;
        if (n[1] * (a[0] - cy) + n[2] * (a[1] - cz) < 0)
            n[1] = -n[1], n[2] = -n[2];
        const float p[4][3] = {{x0, a[0], a[1]}, {x1, a[0], a[1]}, {x1, b[0], b[1]}, {x0, b[0], b[1]}};
        int k[4];
        // Both ends of the edge across x get the same uv, so the paint at the outline is drawn out
        // over the thickness.
        for (int j = 0; j < 4; j++)
            k[j] = add_vertex(part, p[j], n, u_of(p[j][2], 0), v_of(p[j][1]));
        add_triangle(part, k[0], k[1], k[2]);
        add_triangle(part, k[0], k[2], k[3]);
    }
}

void part_quad(part_mesh *part, const float p[4][3], const float uv[4][2])
{
    float e1[3], e2[3], n[3];
    sub(p[1], p[0], e1);
    sub(p[2], p[0], e2);
    cross(e1, e2, n);
    // If the first three corners lie on one line, no vertices are added at all, which matters to a
    // caller that counts vertices for skin weights.
    if (!normalise(n))
        return;
    int k[4];
    for (int j = 0; j < 4; j++)
        k[j] = add_vertex(part, p[j], n, uv[j][0], uv[j][1]);
    add_triangle(part, k[0], k[1], k[2]);
    add_triangle(part, k[0], k[2], k[3]);
}

void part_lathe(part_mesh *part, const float (*profile)[2], int count, int sides, uv_rect uv)
{
    int cols = sides + 1;
    std::vector<float> points, outward;
    for (int i = 0; i < count; i++) {
        // The outside lies to the left of the profile's direction in the (x, radius) plane.
        const float *prev = profile[i > 0 ? i - 1 : i], *next = profile[i + 1 < count ? i + 1 : i];
        // The left of (dx, dr) is (-dr, dx), which is spun round the axis like the points. A
        // cylinder drawn towards +x has dr = 0, so its outside is (0, cos a, sin a) times dx,
        // straight away from the axis.
        float dx = next[0] - prev[0], dr = next[1] - prev[1];
        for (int c = 0; c < cols; c++) {
            float a = TWO_PI * (float)c / (float)sides;
            points.insert(points.end(), {profile[i][0], profile[i][1] * std::cos(a), profile[i][1] * std::sin(a)});
            outward.insert(outward.end(), {-dr, dx * std::cos(a), dx * std::sin(a)});
        }
    }
    add_grid(part, points, outward, count, cols, uv, 1);
}

int part_vertex_count(const part_mesh *part) { return (int)part->mesh.vertices.size() / 8; }

std::string part_wq_text(const part_mesh *part, float shininess, float specular)
{
    return mesh_wq_text(&part->mesh, shininess, specular);
}

std::string part_wq_skinned_text(const part_mesh *part, int bones, const std::vector<float> &weights,
                                 float shininess, float specular)
{
    const tool_mesh *mesh = &part->mesh;
    int v = (int)mesh->vertices.size() / 8, t = (int)mesh->triangles.size() / 3;
    std::string text = data_format("WQ2\n%d bones\n%f %f %f %f %f %d %d\n", bones, shininess, 1.0, specular,
                                   specular, specular, v, t);
    for (int i = 0; i < v; i++) {
        const float *p = &mesh->vertices[(size_t)i * 8];
        // The weights hold one run of `bones` values per vertex, so there must be at least vertex
        // count * bones of them. They are printed as given, without being scaled to sum to 1.
        const float *w = &weights[(size_t)i * bones];
        text += data_format("%f %f %f %f %f %f %f %f", p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        for (int j = 0; j < bones; j++)
            text += data_format(" %g", w[j]);
        text += "\n";
    }
    for (int i = 0; i < t; i++)
        text += data_format("%d %d %d\n", mesh->triangles[i * 3], mesh->triangles[i * 3 + 1], mesh->triangles[i * 3 + 2]);
    return text;
}
