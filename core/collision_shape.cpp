// core/collision_shape.cpp
#include "core/collision_shape.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "core/console.h"
#include "core/growable_array.h"
#include "core/mem.h"
#include "core/stream.h"
#include "core/string_table.h"

// Far more spheres than any part or object needs; a larger count is damage.
static const int SHAPE_MAX_SPHERES = 65536;
// Each sphere is seven numbers of at least one byte each.
static const int SHAPE_SPHERE_MIN_BYTES = 7;

// Masters stay here until collision_shape_cache_free, so a pointer handed out by
// collision_shape_load or kept in a copy's source stays valid until then.
static growable_array shape_cache;  // of const collision_shape *, in load order
static int shape_cache_ready = 0;
// Names of the damaged files, interned: one track's hundred hay bales share one file, and
// one console line says it.
static growable_array damaged_names;

// Before the first damaged file the zeroed list has a count of 0, so the loop is skipped and the
// answer is 0.
int collision_shape_damaged(const char *name)
{
    for (int i = 0; i < damaged_names.count; i++)
        if (!strcmp(((const char **)damaged_names.data)[i], name))
            return 1;
    return 0;
}

static void say_damaged(const char *name)
{
    if (collision_shape_damaged(name))
        return;
    console_printf("Shape '%.900s' is damaged\n", name);
    // A zero elem_size marks a list not yet created; collision_shape_cache_free puts it back to
    // that state.
    if (!damaged_names.elem_size)
        growable_array_create(&damaged_names, sizeof(const char *));
    // The list stores only the pointer, so the text must outlive the caller's buffer.
    const char *kept = string_intern(name);
    growable_array_append(&damaged_names, &kept);
}

// Header, spheres and name in one block, so one free releases a shape.
static collision_shape *shape_block(int count, const char *name)
{
    size_t name_size = strlen(name) + 1;
    // For two spheres and the name "a.shp" this is the header, two shape_sphere records and 6
    // bytes, the terminator included.
    size_t size = sizeof(collision_shape) + sizeof(shape_sphere) * count + name_size;
    collision_shape *shape = (collision_shape *)mem_alloc(size);
    shape->count = count;
    shape->spheres = (shape_sphere *)(shape + 1);
    char *text = (char *)(shape->spheres + count);
    memcpy(text, name, name_size);
    shape->name = text;
    shape->source = nullptr;
    shape->radius = 0;
    return shape;
}

static collision_shape *shape_read(const char *name)
{
    stream *s = stream_open(name, "rb");
    if (!s)
        return nullptr;
    int count = 0;
    // The count is checked before it sizes the allocation: with at most 70 bytes left, a count
    // above 10 is refused.
    if (stream_scanf(s, "%d", &count) != 1 || count < 0 || count > SHAPE_MAX_SPHERES ||
        count > stream_bytes_left_max(s) / SHAPE_SPHERE_MIN_BYTES) {
        say_damaged(name);
        stream_close(s);
        return nullptr;
    }
    collision_shape *shape = shape_block(count, name);
    long double reach = 0;
    for (int i = 0; i < count; i++) {
        shape_sphere *p = &shape->spheres[i];
        if (stream_scanf(s, "%f", &p->x) != 1 || stream_scanf(s, "%f", &p->y) != 1 ||
            stream_scanf(s, "%f", &p->z) != 1 ||
            stream_scanf(s, "%f %f %f %f", &p->radius, &p->friction, &p->spring, &p->damper) != 4) {
            say_damaged(name);
            free(shape);
            stream_close(s);
            return nullptr;
        }
        long double x = p->x, y = p->y, z = p->z;
        // A sphere at (3, 4, 0) with radius 1 reaches 5 + 1 = 6. As reach starts at 0, a shape
        // without spheres gets radius 0.
        long double far = sqrtl(x * x + y * y + z * z) + p->radius;
        if (far > reach)
            reach = far;
    }
    shape->radius = (float)reach;
    stream_close(s);
    return shape;
}

// Looks through the cache by exact name and reads the file only on a miss, so names differing in
// letter case get separate masters.
const collision_shape *collision_shape_load(const char *name)
{
    if (!shape_cache_ready) {
        growable_array_create(&shape_cache, sizeof(collision_shape *));
        shape_cache_ready = 1;
    }
    for (int i = 0; i < shape_cache.count; i++) {
        const collision_shape *master = ((const collision_shape **)shape_cache.data)[i];
        if (strcmp(master->name, name) == 0)
            return master;
    }
    collision_shape *shape = shape_read(name);
    if (shape)
        growable_array_append(&shape_cache, &shape);  // uncached when it cannot grow
    return shape;
}

// Goes through collision_shape_load, so the file is read at most once while its master is cached,
// and changes to the copy's spheres leave the master alone.
collision_shape *collision_shape_instance(const char *name)
{
    const collision_shape *master = collision_shape_load(name);
    if (!master)
        return nullptr;
    collision_shape *copy = shape_block(master->count, master->name);
    // Only the sphere records are copied; the spheres and name pointers set by shape_block must
    // keep pointing into the copy's own block.
    memcpy(copy->spheres, master->spheres, sizeof(shape_sphere) * master->count);
    copy->source = master;
    copy->radius = master->radius;
    return copy;
}

const char *collision_shape_name(const collision_shape *shape) { return shape->name; }

float collision_shape_radius(const collision_shape *shape) { return shape->radius; }

void collision_shape_cache_free(void)
{
    if (damaged_names.elem_size)
        growable_array_free(&damaged_names);
    // Clearing elem_size lets say_damaged create the list again after this.
    damaged_names = {};
    if (!shape_cache_ready)
        return;
    for (int i = 0; i < shape_cache.count; i++)
        free(((collision_shape **)shape_cache.data)[i]);
    growable_array_free(&shape_cache);
    // With the flag down, the next collision_shape_load creates a new cache array.
    shape_cache_ready = 0;
}
