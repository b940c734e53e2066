// gfx/model_read.cpp: the ".wq" reader: versioned files of several objects, and the older
// single-object form without magic.
#include "gfx/model.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "core/mem.h"
#include "core/stream.h"
#include "gfx/gl_ext.h"

static void model_compute_tangents(model *m);
static void model_compute_reach(model *m);

// Used both as the smallest texture determinant that is divided by and as the length of substitute
// tangents, which are short enough for a real one to outweigh them.
static const float DEGENERATE = 9.5367431640625e-7f;  // 2^-20

// Puts the struct, its arrays and the name in a single allocation, so one free of the model
// releases everything and no array may be freed or resized alone.
static model *model_block(int vertices, int triangles, int weights, const char *name)
{
    // A skinned object keeps two poses in each array: the working pose first, then the bind pose 3
    // * vertices floats later.
    int poses = weights > 0 ? 2 : 1;
    // Each pose takes 9 floats per vertex for position, normal and tangent. With 100 vertices and
    // 4 weights this is 100 * (18 + 2 + 4) = 2400 floats; without weights it is 1100.
    size_t floats = (size_t)vertices * (9 * poses + 2 + weights);
    size_t name_size = strlen(name) + 1;
    size_t size = sizeof(model) + floats * sizeof(float) + (size_t)triangles * 3 * sizeof(int) + name_size;
    model *m = (model *)mem_alloc(size);
    // Clears the struct only. The arrays behind it hold garbage until the readers and the tangent
    // pass fill them.
    memset(m, 0, sizeof *m);
    float *f = (float *)(m + 1);
    m->positions = f;
    f += 3 * vertices * poses;
    m->normals = f;
    f += 3 * vertices * poses;
    m->tangents = f;
    f += 3 * vertices * poses;
    m->uvs = f;
    f += 2 * vertices;
    m->weights = weights > 0 ? f : nullptr;
    f += (size_t)weights * vertices;
    // The ints follow the floats and the text comes last, so each part starts at an address that
    // suits its type without padding.
    m->triangles = (int *)f;
    char *text = (char *)(m->triangles + 3 * (size_t)triangles);
    memcpy(text, name, name_size);
    m->name = text;
    m->vertex_count = vertices;
    m->triangle_count = triangles;
    m->weights_per_vertex = weights;
    return m;
}

static int read_floats(stream *s, float *out, int n)
{
    for (int i = 0; i < n; i++)
        if (stream_scanf(s, "%f", &out[i]) != 1)
            return 0;
    return 1;
}

// Indices as read would index outside the arrays, so a bad one rejects the object.
static int read_triangles(stream *s, model *m)
{
    for (int i = 0; i < 3 * m->triangle_count; i++) {
        int v;
        if (stream_scanf(s, "%d", &v) != 1 || v < 0 || v >= m->vertex_count)
            return 0;
        m->triangles[i] = v;
    }
    return 1;
}

// Scales the weights to sum to 1: 2, 1, 1 become 0.5, 0.25, 0.25. A zero sum can't be divided by,
// so each of the n weights becomes 1 / n.
static void read_weights_normalised(float *w, int n)
{
    float sum = 0;
    for (int i = 0; i < n; i++)
        sum += w[i];
    for (int i = 0; i < n; i++)
        w[i] = sum != 0 ? w[i] / sum : 1.0f / n;
}

// Must pass before model_block, which computes its sizes from these counts. Zero of either is
// accepted.
static int counts_sane(int vertices, int triangles)
{
    return vertices >= 0 && vertices <= MODEL_MAX_VERTICES && triangles >= 0 && triangles <= MODEL_MAX_TRIANGLES;
}

// Compiling copies the vertex data out of the arrays, so positions, uvs, normals and tangents must
// be final by now; later changes to them would not show in the list. List 0 means that none could
// be made, and the object is left without one.
static void compile_list(model *m, unsigned int list)
{
    m->display_list = list;
    if (!list)
        return;
    glNewList(list, GL_COMPILE);
    model_draw_arrays(m);
    glEndList();
}

// Reads one object with n weights per vertex. Null stands for the end of the file as well as for
// malformed data, and nothing stays allocated then.
static model *model_read_object(stream *s, const char *name, int n)
{
    float header[5];
    int vertices, triangles;
    if (stream_scanf(s, "%f %f %f %f %f %d %d", &header[0], &header[1], &header[2], &header[3], &header[4],
                     &vertices, &triangles) != 7 ||
        !counts_sane(vertices, triangles))
        return nullptr;
    model *m = model_block(vertices, triangles, n, name);
    m->shininess = header[0];
    // Exactly -1 marks a reflective object. Other negative values don't, though they too take the
    // specular alpha from the second header number.
    m->has_reflection = header[0] == -1.0f;
    m->specular[0] = header[2];
    m->specular[1] = header[3];
    m->specular[2] = header[4];
    m->specular[3] = header[0] >= 0 ? 1.0f : header[1];
    // Distance in floats from a vertex in the working pose to the same vertex in the bind pose.
    int bind = 3 * vertices;
    for (int v = 0; v < vertices; v++) {
        float *p = &m->positions[3 * v], *q = &m->normals[3 * v], uv[2];
        if (!read_floats(s, p, 3) || !read_floats(s, q, 3) || !read_floats(s, uv, 2) ||
            (n > 0 && !read_floats(s, &m->weights[n * v], n))) {
            free(m);
            return nullptr;
        }
        if (n > 0) {
            // The file gives the bind pose; both copies start out equal, so the object can be
            // drawn before it is first skinned.
            memcpy(p + bind, p, 3 * sizeof(float));
            memcpy(q + bind, q, 3 * sizeof(float));
            read_weights_normalised(&m->weights[n * v], n);
        }
        m->uvs[2 * v] = uv[0];
        // Turns the vertical texture axis over: 0.25 in the file is stored as 0.75.
        m->uvs[2 * v + 1] = 1 - uv[1];
    }
    if (!read_triangles(s, m)) {
        free(m);
        return nullptr;
    }
    // Needs the triangles and the flipped uvs, and has to run before the list is compiled.
    model_compute_tangents(m);
    model_compute_reach(m);
    // Skinned objects change shape every frame, and reflective ones without fragment
    // shaders get their texture coordinates recomputed at every draw.
    if (n == 0 && (gl_has_fragment_shader || m->shininess >= 0))
        compile_list(m, glGenLists(1));
    return m;
}

// This form has no material or weights, so every object gets shininess 32 and a white specular
// colour.
static model *read_without_magic(stream *s, const char *name)
{
    int vertices, triangles;
    if (stream_scanf(s, "%d %d", &vertices, &triangles) != 2 || !counts_sane(vertices, triangles))
        return nullptr;
    model *m = model_block(vertices, triangles, 0, name);
    // Reserved before the vertices are read, so each failure exit below has to delete it along
    // with the model.
    unsigned int list = glGenLists(1);
    m->shininess = 32;
    for (int i = 0; i < 4; i++)
        m->specular[i] = 1;
    for (int v = 0; v < vertices; v++) {
        float uv[2];
        if (!read_floats(s, &m->positions[3 * v], 3) || !read_floats(s, &m->normals[3 * v], 3) ||
            !read_floats(s, uv, 2)) {
            glDeleteLists(list, 1);
            free(m);
            return nullptr;
        }
        m->uvs[2 * v] = uv[0];
        m->uvs[2 * v + 1] = 1 - uv[1];
    }
    if (!read_triangles(s, m)) {
        glDeleteLists(list, 1);
        free(m);
        return nullptr;
    }
    model_compute_tangents(m);
    model_compute_reach(m);
    compile_list(m, list);
    return m;
}

static model *read_versioned(stream *s, const char *name)
{
    int version, n = 0;
    char word[1024];
    if (stream_scanf(s, "%d", &version) != 1 || (version != 1 && version != 2))
        return nullptr;
    // Version 1 has no such line and keeps n at 0. The word is read only to get past it, and its
    // width limit leaves room for the terminator.
    if (version == 2 && (stream_scanf(s, "%d %1023s", &n, word) != 2 || n < 0 || n > MODEL_MAX_WEIGHTS))
        return nullptr;
    model *first = model_read_object(s, name, n);
    model *last = first;
    // Objects are chained until one can't be read. Failure of the first makes the whole result
    // null; a later failure keeps the objects already linked.
    while (last) {
        model *next = model_read_object(s, name, n);
        if (!next)
            break;
        last->next_object = next;
        last = next;
        // The head carries the flag for the whole chain, so testing the first object is enough.
        if (next->has_reflection)
            first->has_reflection = 1;
    }
    return first;
}

model *model_read_file(const char *name)
{
    stream *s = stream_open(name, "rb");
    if (!s)
        return nullptr;
    model *m;
    // The test has used up one or two characters by the time it fails, and in the older form these
    // belong to the vertex count.
    if (stream_getc(s) == 'W' && stream_getc(s) == 'Q') {
        m = read_versioned(s, name);
    } else {
        // Start again at the first character.
        stream_close(s);
        s = stream_open(name, "rb");
        if (!s)
            return nullptr;
        m = read_without_magic(s, name);
    }
    stream_close(s);
    return m;
}

// The length must not be zero; both callers have established that.
static void add_scaled_unit(float out[3], const float e[3], float length)
{
    for (int i = 0; i < 3; i++)
        out[i] = e[i] / length * DEGENERATE;
}

// Compares squared distances and takes a single root at the end. An object without vertices gets
// 0.
static void model_compute_reach(model *m)
{
    float far_sq = 0;
    for (int v = 0; v < m->vertex_count; v++) {
        const float *p = &m->positions[3 * v];
        float d = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
        far_sq = d > far_sq ? d : far_sq;
    }
    m->reach = sqrtf(far_sq);
}

// Adds up one tangent per triangle at its three corners, then normalises the sums, so vertices
// shared by triangles get a smooth average.
static void model_compute_tangents(model *m)
{
    int vertices = m->vertex_count;
    float *t = m->tangents;
    memset(t, 0, sizeof(float) * 3 * vertices);
    for (int k = 0; k < m->triangle_count; k++) {
        const int *c = &m->triangles[3 * k];
        const float *p0 = &m->positions[3 * c[0]], *p1 = &m->positions[3 * c[1]], *p2 = &m->positions[3 * c[2]];
        const float *w0 = &m->uvs[2 * c[0]], *w1 = &m->uvs[2 * c[1]], *w2 = &m->uvs[2 * c[2]];
        float e1[3], e2[3], tan[3];
        for (int i = 0; i < 3; i++) {
            e1[i] = p1[i] - p0[i];
            e2[i] = p2[i] - p0[i];
        }
        float du1 = w1[0] - w0[0], dv1 = w1[1] - w0[1];
        float du2 = w2[0] - w0[0], dv2 = w2[1] - w0[1];
        // Twice the signed area of the triangle in texture space. Near zero the mapping has
        // collapsed to a line or point and the division below would blow up.
        float det = du1 * dv2 - du2 * dv1;
        if (fabsf(det) >= DEGENERATE) {
            float b[3];
            for (int i = 0; i < 3; i++) {
                // Solves e1 = du1 * tan + dv1 * b and e2 = du2 * tan + dv2 * b. With e1 = (2,0,0),
                // e2 = (0,2,0) and uv steps (1,0) and (0,1), tan is (2,0,0) and b is (0,2,0).
                tan[i] = (e1[i] * dv2 - e2[i] * dv1) / det;
                b[i] = (e2[i] * du1 - e1[i] * du2) / det;
            }
            float tb[3] = {tan[1] * b[2] - tan[2] * b[1], tan[2] * b[0] - tan[0] * b[2], tan[0] * b[1] - tan[1] * b[0]};
            float en[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            // The shaders rebuild the bitangent as cross(n, t), so a mirrored mapping needs its
            // tangent negated to put that on b's side. With du1 = -1 in the example above, tan
            // comes out as (-2,0,0) and is turned to (2,0,0).
            if (tb[0] * en[0] + tb[1] * en[1] + tb[2] * en[2] <= 0)
                for (int i = 0; i < 3; i++)
                    tan[i] = -tan[i];
        } else {
            // Only matters where no well-mapped triangle contributes.
            float l1 = sqrtf(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
            float l2 = sqrtf(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
            if (l1 > l2)
                add_scaled_unit(tan, e1, l1);
            else if (l2 > 0)
                add_scaled_unit(tan, e2, l2);
            else
                tan[0] = DEGENERATE, tan[1] = 0, tan[2] = 0;
        }
        for (int j = 0; j < 3; j++)
            for (int i = 0; i < 3; i++)
                t[3 * c[j] + i] += tan[i];
    }
    for (int v = 0; v < vertices; v++) {
        float *q = &t[3 * v];
        float length = sqrtf(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        // A vertex that no triangle uses has a zero sum and keeps it.
        if (length > 0)
            for (int i = 0; i < 3; i++)
                q[i] /= length;
    }
    // Skinning starts from the bind pose, so that needs the tangents too.
    if (m->weights_per_vertex > 0)
        memcpy(t + 3 * vertices, t, sizeof(float) * 3 * vertices);
}

void model_draw_arrays(const model *m)
{
    glVertexPointer(3, GL_FLOAT, 0, m->positions);
    glTexCoordPointer(2, GL_FLOAT, 0, m->uvs);
    glNormalPointer(GL_FLOAT, 0, m->normals);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // Tangents travel as the texture coordinates of unit 1, where the normal-mapping shaders read
    // them as gl_MultiTexCoord1.
    int tangents = gl_has_fragment_shader && gl_texture_units > 1 && p_glActiveTextureARB && p_glClientActiveTextureARB;
    if (tangents) {
        p_glActiveTextureARB(GL_TEXTURE1_ARB);
        p_glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glTexCoordPointer(3, GL_FLOAT, 0, m->tangents);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDrawElements(GL_TRIANGLES, 3 * m->triangle_count, GL_UNSIGNED_INT, m->triangles);
    if (tangents) {
        // This switch belongs to the active client unit, so it must come before the return to unit
        // 0; the later call turns off unit 0's own array.
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        p_glActiveTextureARB(GL_TEXTURE0_ARB);
        p_glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}
