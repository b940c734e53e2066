// tools/content_bike_shapes.cpp: the collision spheres of the bike's parts and the rider,
// each in its body's own axes (x right, y up, z backwards; the origin at the body's centre),
// laid over the models of content_bike_models.cpp and content_rider.cpp.
#include "tools/content.h"
#include "tools/mesh_write.h"
#include <cmath>

static const float PART_FRICTION = 0.6f, PART_SPRING = 5000.0f, PART_DAMPER = 500.0f;
static const float RIDER_FRICTION = 0.8f;
static const float TYRE_FRICTION = 1.0f, TYRE_SPRING = 25000.0f, TYRE_DAMPER = 2500.0f;

static tool_sphere part_sphere(float x, float y, float z, float radius)
{
    return {x, y, z, radius, PART_FRICTION, PART_SPRING, PART_DAMPER};
}

static tool_sphere rider_sphere(float x, float y, float z, float radius)
{
    return {x, y, z, radius, RIDER_FRICTION, PART_SPRING, PART_DAMPER};
}

// A tyre as eight spheres round its ring, for wheels that strike other bikes.
static std::vector<tool_sphere> wheel_spheres(float ring_radius, float tyre_radius)
{
    std::vector<tool_sphere> spheres;
    for (int k = 0; k < 8; k++) {
        float a = (float)k * 3.14159265f / 4.0f;
        spheres.push_back({0.0f, ring_radius * std::cos(a), ring_radius * std::sin(a), tyre_radius, TYRE_FRICTION,
                           TYRE_SPRING, TYRE_DAMPER});
    }
    return spheres;
}

void content_bike_shapes_write(data_set *set)
{
    // Engine, tank, seat, rear fender and silencer; the engine's underside stays clear of
    // the ground with both ends of the suspension fully compressed.
    data_set_add_text(set, "generic_frame.shp", shape_text({
        part_sphere(0, -0.28f, -0.3f, 0.5f), part_sphere(0, 0.97f, -0.65f, 0.42f),
        part_sphere(0, 1.07f, 0.6f, 0.38f), part_sphere(0, 1.12f, 2.0f, 0.35f),
        part_sphere(0, 1.37f, 3.2f, 0.25f), part_sphere(0.44f, 0.92f, 2.2f, 0.2f),
    }));
    // Grips, the middle of the bar, and the front plate.
    data_set_add_text(set, "generic_fork_upper.shp", shape_text({
        part_sphere(-1.05f, 1.14f, 0.75f, 0.2f), part_sphere(1.05f, 1.14f, 0.75f, 0.2f),
        part_sphere(0, 0.95f, 0.55f, 0.25f), part_sphere(0, 0.35f, -0.25f, 0.3f),
    }));
    // Fork legs and the front fender.
    data_set_add_text(set, "generic_fork_lower.shp", shape_text({
        part_sphere(-0.42f, -0.24f, -0.26f, 0.14f), part_sphere(0.42f, -0.24f, -0.26f, 0.14f),
        part_sphere(0, 0.5f, -0.45f, 0.22f),
    }));
    // The two arms from the pivot to the axle.
    data_set_add_text(set, "generic_swingarm.shp", shape_text({
        part_sphere(-0.4f, 0.1f, -0.36f, 0.15f), part_sphere(0.4f, 0.1f, -0.36f, 0.15f),
        part_sphere(-0.41f, -0.16f, 0.55f, 0.15f), part_sphere(0.41f, -0.16f, 0.55f, 0.15f),
    }));
    // Helmet, chest, belly, seat and knees: a thrown rider lands and rests on these.
    data_set_add_text(set, "generic_rider.shp", shape_text({
        rider_sphere(0, 0.95f, -0.95f, 0.42f), rider_sphere(0, 0.35f, -0.55f, 0.5f),
        rider_sphere(0, -0.1f, -0.05f, 0.5f), rider_sphere(0, -0.5f, 0.55f, 0.5f),
        rider_sphere(-0.5f, -1.05f, -0.35f, 0.25f), rider_sphere(0.5f, -1.05f, -0.35f, 0.25f),
    }));
    data_set_add_text(set, "front_wheel.shp", shape_text(wheel_spheres(0.8333333f, 0.33333334f)));
    data_set_add_text(set, "rear_wheel.shp", shape_text(wheel_spheres(0.75f, 0.33333334f)));
}
