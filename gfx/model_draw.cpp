// gfx/model_draw.cpp: the ordinary and reflective passes over a model's detail level, and
// skinning of the working pose.
#include "gfx/model_draw.h"
#include "core/vec3.h"
#include "core/helpers.h"
#include <cmath>
#include "gfx/view_state.h"
#include "gfx/gl_ext.h"

// Picks a detail level by camera distance and draws its objects in two passes, one for ordinary
// materials and one for reflective objects. The plain entry points call the skinned ones with no
// bones. Both passes end in model_draw_object, which poses the vertices if there are bones, adds
// to the counters and then draws by display list, immediate mode or arrays. Posing and reflection
// write into the model's own arrays, so instances sharing a model must be posed and drawn one
// after another.
static void model_draw_immediate(const model *object);

// Running totals over both passes, raised whichever way an object is drawn.
int model_vertex_count;
int model_triangle_count;
int no_vertex_arrays;

// An exponent of 0 would give the specular highlight full strength at every lit vertex, whatever
// its angle.
static const float MIN_SHININESS = 0.125f;

const model *model_level(const model *m, const float position[3])
{
    float d[3] = {position[0] - camera.position[0], position[1] - camera.position[1],
                  position[2] - camera.position[2]};
    // Distances stay squared to spare a root, so lod_scale is squared as well.
    float d2 = (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * lod_scale * lod_scale;
    const model *level = m;
    for (const model *next = m->next_lod; next; next = next->next_lod) {
        float k = next->lod_distance - lod_bias;
        // Levels ascend, so the first one still too far ends the search. With scale 1, bias 0 and
        // levels at 32 and 64, a distance of 40 gives 1600, which passes 1024 but not 4096, so the
        // level at 32 is drawn. A bias at or above the level's distance makes k zero or negative
        // and selects it at any range; squaring alone would lose that sign.
        if (k > 0 && d2 < k * k)
            break;
        level = next;
    }
    return level;
}

float model_reach(const model *m)
{
    float reach = 0;
    // Coarser levels are included, so the result holds whichever level model_level picks.
    for (const model *level = m; level; level = level->next_lod)
        for (const model *object = level; object; object = object->next_object)
            reach = object->reach > reach ? object->reach : reach;
    return reach;
}

static int reflective(const model *object)
{
    // The marker is stored as exactly -1, so an exact comparison is enough.
    return object->shininess == -1.0f;
}

static int tangents_on_unit_1(void)
{
    // The entry point is tested too because model_draw_immediate calls it through the pointer.
    return gl_has_fragment_shader && gl_texture_units > 1 && p_glMultiTexCoord3fvARB;
}

static void model_draw_object(model *object, const float *bone_origins, const float *bone_positions,
                              const float *bone_rotations, int bone_count)
{
    // Posing comes before drawing because the array and immediate paths read the working pose. A
    // display list replays the vertices captured when it was compiled.
    if (bone_count > 0)
        model_skin(object, bone_origins, bone_positions, bone_rotations, bone_count);
    model_triangle_count += object->triangle_count;
    model_vertex_count += object->vertex_count;
    if (object->display_list)
        glCallList(object->display_list);
    else if (no_vertex_arrays)
        model_draw_immediate(object);
    else
        model_draw_arrays(object);
}

void model_draw_skinned(model *m, const float *, const float position[3], const float *, const float *bone_origins,
                        const float *bone_positions, const float *bone_rotations, int bone_count)
{
    const model *level = model_level(m, position);
    // The walk ends at the first reflective object, so objects for this pass have to stand before
    // it in the chain.
    for (model *object = (model *)level; object && !reflective(object); object = object->next_object) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, object->specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS,
                    object->shininess < MIN_SHININESS ? MIN_SHININESS : object->shininess);
        model_draw_object(object, bone_origins, bone_positions, bone_rotations, bone_count);
    }
}

void model_draw(model *m, const float eye[3], const float position[3], const float orientation[9])
{
    model_draw_skinned(m, eye, position, orientation, nullptr, nullptr, nullptr, 0);
}

// Angular environment map coordinates of the reflected view ray at every vertex.
static void model_reflect_uvs(model *object, const float eye[3], const float position[3], const float m[9])
{
    float e[3] = {position[0] - eye[0], position[1] - eye[1], position[2] - eye[2]};
    // The transposed matrix turns the offset from the eye into model space, which saves
    // transforming every vertex and normal. This needs a pure rotation, whose transpose is its
    // inverse.
    float d[3] = {m[0] * e[0] + m[3] * e[1] + m[6] * e[2], m[1] * e[0] + m[4] * e[1] + m[7] * e[2],
                  m[2] * e[0] + m[5] * e[1] + m[8] * e[2]};
    for (int i = 0; i < object->vertex_count; i++) {
        const float *p = &object->positions[3 * i], *n = &object->normals[3 * i];
        float v[3] = {d[0] + p[0], d[1] + p[1], d[2] + p[2]};
        // Mirrors the ray about the normal, which must have unit length for the factor 2 to be
        // right.
        float vn = 2 * (v[0] * n[0] + v[1] * n[1] + v[2] * n[2]);
        float r[3] = {v[0] - vn * n[0], v[1] - vn * n[1], v[2] - vn * n[2]};
        // The reflected ray goes back to world space, so the map stays fixed to the world while
        // the model turns.
        float w[3] = {m[0] * r[0] + m[1] * r[1] + m[2] * r[2], m[3] * r[0] + m[4] * r[1] + m[5] * r[2],
                      m[6] * r[0] + m[7] * r[1] + m[8] * r[2]};
        float length = sqrtf(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        if (length <= 0)
            continue;
        for (int k = 0; k < 3; k++)
            w[k] /= length;
        // Rounding can push the component just past 1, where acosf would return not-a-number.
        float wy = w[1] > 1 ? 1 : w[1] < -1 ? -1 : w[1];
        // The angle from straight up becomes a radius of 0 to 0.5 around the map's centre. A level
        // ray along x has a = 0.25 and lands at (0.75, 0.5).
        float a = acosf(wy) / (2 * PI);
        float horizontal = sqrtf(w[0] * w[0] + w[2] * w[2]);
        // Straight up or down has no azimuth: the centre, or the rim in a fixed direction.
        float hx = horizontal > 0 ? w[0] / horizontal : 1, hz = horizontal > 0 ? w[2] / horizontal : 0;
        object->uvs[2 * i] = 0.5f + a * hx;
        object->uvs[2 * i + 1] = 0.5f + a * hz;
    }
}

void model_draw_reflection_skinned(model *m, const float eye[3], const float position[3], const float orientation[9],
                                   const float *bone_origins, const float *bone_positions,
                                   const float *bone_rotations, int bone_count)
{
    const model *level = model_level(m, position);
    for (model *object = (model *)level; object; object = object->next_object) {
        if (!reflective(object))
            continue;
        // Without fragment shaders the coordinates are worked out here and overwrite the object's
        // uvs.
        if (!gl_has_fragment_shader)
            model_reflect_uvs(object, eye, position, orientation);
        float s = object->specular[3];
        // The fourth component scales the tint: a red of 0.8 at strength 0.5 becomes 0.4.
        glColor4f(s * object->specular[0], s * object->specular[1], s * object->specular[2], 1);
        model_draw_object(object, bone_origins, bone_positions, bone_rotations, bone_count);
    }
}

void model_draw_reflection(model *m, const float eye[3], const float position[3], const float orientation[9])
{
    model_draw_reflection_skinned(m, eye, position, orientation, nullptr, nullptr, nullptr, 0);
}

static void rotate(const float *r, const float *x, float out[3])
{
    // Each group of three in r is the image of one axis: x = (1, 0, 0) gives r[0], r[1], r[2]. The
    // output must not overlap x, which is still read after out[0] is written.
    out[0] = r[0] * x[0] + r[3] * x[1] + r[6] * x[2];
    out[1] = r[1] * x[0] + r[4] * x[1] + r[7] * x[2];
    out[2] = r[2] * x[0] + r[5] * x[1] + r[8] * x[2];
}

void model_skin(model *object, const float *bone_origins, const float *bone_positions, const float *bone_rotations,
                int bone_count)
{
    int n = object->weights_per_vertex;
    // Weight j belongs to bone j directly, so the counts must agree; otherwise the last pose
    // stays.
    if (n <= 0 || bone_count != n)
        return;
    int vertices = object->vertex_count, bind = 3 * vertices;
    for (int i = 0; i < vertices; i++) {
        float *p = &object->positions[3 * i], *q = &object->normals[3 * i], *t = &object->tangents[3 * i];
        const float *weights = &object->weights[n * i];
        // Only the working half is cleared; the bind pose starts at offset bind and is never
        // written here.
        for (int k = 0; k < 3; k++)
            p[k] = q[k] = t[k] = 0;
        for (int j = 0; j < n; j++) {
            float w = weights[j];
            if (!(w > 0))
                continue;
            const float *r = &bone_rotations[9 * j], *origin = &bone_origins[3 * j], *now = &bone_positions[3 * j];
            float d[3] = {p[bind] - origin[0], p[bind + 1] - origin[1], p[bind + 2] - origin[2]};
            float rd[3], rn[3], rt[3];
            rotate(r, d, rd);
            rotate(r, q + bind, rn);
            rotate(r, t + bind, rt);
            for (int k = 0; k < 3; k++) {
                // Each bone turns the vertex about its bind origin, moves it to the bone's present
                // place and adds its share. Weights 0.25 and 0.75 on results 4 and 8 give 7.
                p[k] += w * (rd[k] + now[k]);
                q[k] += w * rn[k];
                t[k] += w * rt[k];
            }
        }
        // Blending shortens directions: two unit normals at right angles, half each, add up to a
        // length of about 0.71.
        normalise(q);
        normalise(t);
    }
}

static void model_draw_immediate(const model *object)
{
    int tangents = tangents_on_unit_1();
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3 * object->triangle_count; i++) {
        int v = object->triangles[i];
        // glVertex3fv emits the vertex with the attributes current at that moment, so the tangent,
        // normal and uv must all come before it.
        if (tangents)
            p_glMultiTexCoord3fvARB(GL_TEXTURE1_ARB, &object->tangents[3 * v]);
        glNormal3fv(&object->normals[3 * v]);
        glTexCoord2fv(&object->uvs[2 * v]);
        glVertex3fv(&object->positions[3 * v]);
    }
    glEnd();
}

void model_draw_wire(const model *object)
{
    for (int k = 0; k < object->triangle_count; k++) {
        glBegin(GL_LINE_LOOP);
        // The loop closes the third edge itself. Skinned objects show the pose last written by
        // model_skin.
        for (int j = 0; j < 3; j++)
            glVertex3fv(&object->positions[3 * object->triangles[3 * k + j]]);
        glEnd();
    }
}
