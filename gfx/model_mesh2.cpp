// gfx/model_mesh2.cpp: one object's working pose as a "mesh2" block for the scene export.
#include <cstdio>
#include "core/stream.h"
#include "gfx/model_draw.h"

// Entries of a list are separated by commas; the last carries none.
static const char *separator(int i, int count)
{
    // With a count of 3, entries 0 and 1 get a comma and entry 2 an empty string.
    return i + 1 < count ? "," : "";
}

// Reads the first vertex_count entries of each array, which is the working pose, so a skinned
// object is written as it was last posed.
int model_write_mesh2(const model *object, stream *s)
{
    int V = object->vertex_count, T = object->triangle_count, ok = 1;
    // A negative result clears ok for good, yet the later lines are still attempted, so the result
    // covers the whole block.
    auto put = [&](int n) { ok &= n >= 0; };
    put(stream_printf(s, "mesh2 {\n"));
    put(stream_printf(s, "\tvertex_vectors {\n\t\t%d\n", V));
    for (int i = 0; i < V; i++) {
        const float *p = &object->positions[3 * i];
        put(stream_printf(s, "\t\t<%f,%f,%f>%s\n", p[0], p[1], p[2], separator(i, V)));
    }
    put(stream_printf(s, "\t}\n\tnormal_vectors {\n\t\t%d\n", V));
    for (int i = 0; i < V; i++) {
        const float *n = &object->normals[3 * i];
        put(stream_printf(s, "\t\t<%f,%f,%f>%s\n", n[0], n[1], n[2], separator(i, V)));
    }
    put(stream_printf(s, "\t}\n\tuv_vectors {\n\t\t%d\n", V));
    for (int i = 0; i < V; i++)
        put(stream_printf(s, "\t\t<%f,%f>%s\n", object->uvs[2 * i], object->uvs[2 * i + 1], separator(i, V)));
    // Indices count from zero and serve the vertex, normal and uv lists alike, which is why those
    // three lists share one order and length.
    put(stream_printf(s, "\t}\n\tface_indices {\n\t\t%d\n", T));
    for (int k = 0; k < T; k++) {
        const int *c = &object->triangles[3 * k];
        put(stream_printf(s, "\t\t<%d,%d,%d>%s\n", c[0], c[1], c[2], separator(k, T)));
    }
    put(stream_printf(s, "\t}\n}\n"));
    return ok;
}
