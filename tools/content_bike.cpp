// tools/content_bike.cpp: the bike's and rider's collision shapes, each in its body's own
// axes (x right, y up, z backwards; the origin at the body's centre).
#include "tools/content.h"
#include <cmath>
#include <vector>

struct bike_sphere {
    float x, y, z, radius, friction, spring, damper;
};

static std::string spheres_text(const std::vector<bike_sphere> &spheres)
{
    std::string text = data_format("%d\n", (int)spheres.size());
    for (const bike_sphere &s : spheres)
        text += data_format("%f %f %f %f %f %f %f\n", s.x, s.y, s.z, s.radius, s.friction, s.spring, s.damper);
    return text;
}

static const float PART_FRICTION = 0.6f, PART_SPRING = 5000.0f, PART_DAMPER = 500.0f;

static bike_sphere part_sphere(float x, float y, float z, float radius)
{
    return {x, y, z, radius, PART_FRICTION, PART_SPRING, PART_DAMPER};
}

// A tyre as eight spheres round its ring, for wheels that strike other bikes.
static std::vector<bike_sphere> wheel_spheres(float ring_radius, float tyre_radius)
{
    std::vector<bike_sphere> spheres;
    for (int k = 0; k < 8; k++) {
        float a = (float)k * 3.14159265f / 4.0f;
        spheres.push_back({0.0f, ring_radius * std::cos(a), ring_radius * std::sin(a), tyre_radius,
                           1.0f, 25000.0f, 2500.0f});
    }
    return spheres;
}

void content_bike_write(data_set *set)
{
    // Engine, tank, seat and rear fender, all clear of the ground at full compression.
    data_set_add_text(set, "generic_frame.shp", spheres_text({
        part_sphere(0, -0.2f, -0.4f, 0.5f), part_sphere(0, 0.55f, -0.95f, 0.42f),
        part_sphere(0, 0.6f, 0.5f, 0.38f), part_sphere(0, 0.55f, 1.45f, 0.3f),
    }));
    // Handlebar with its grips, and the number plate.
    data_set_add_text(set, "generic_fork_upper.shp", spheres_text({
        part_sphere(-1.0f, 1.12f, 0.72f, 0.2f), part_sphere(1.0f, 1.12f, 0.72f, 0.2f),
        part_sphere(0, 1.0f, 0.6f, 0.25f), part_sphere(0, 0.25f, -0.35f, 0.3f),
    }));
    // Fork legs and the front fender.
    data_set_add_text(set, "generic_fork_lower.shp", spheres_text({
        part_sphere(-0.42f, -0.35f, -0.25f, 0.14f), part_sphere(0.42f, -0.35f, -0.25f, 0.14f),
        part_sphere(0, 0.35f, -0.2f, 0.22f),
    }));
    // The two arms from the pivot to the axle.
    data_set_add_text(set, "generic_swingarm.shp", spheres_text({
        part_sphere(-0.4f, 0.12f, -0.45f, 0.15f), part_sphere(0.4f, 0.12f, -0.45f, 0.15f),
        part_sphere(-0.4f, -0.15f, 0.5f, 0.15f), part_sphere(0.4f, -0.15f, 0.5f, 0.15f),
    }));
    // Head, chest, belly, seat and knees: a thrown rider lands and rests on these.
    data_set_add_text(set, "generic_rider.shp", spheres_text({
        {0, 0.95f, -0.95f, 0.42f, 0.8f, PART_SPRING, PART_DAMPER},
        {0, 0.35f, -0.55f, 0.5f, 0.8f, PART_SPRING, PART_DAMPER},
        {0, -0.1f, -0.05f, 0.5f, 0.8f, PART_SPRING, PART_DAMPER},
        {0, -0.5f, 0.55f, 0.5f, 0.8f, PART_SPRING, PART_DAMPER},
        {-0.5f, -1.05f, -0.35f, 0.25f, 0.8f, PART_SPRING, PART_DAMPER},
        {0.5f, -1.05f, -0.35f, 0.25f, 0.8f, PART_SPRING, PART_DAMPER},
    }));
    data_set_add_text(set, "front_wheel.shp", spheres_text(wheel_spheres(0.8333333f, 0.33333334f)));
    data_set_add_text(set, "rear_wheel.shp", spheres_text(wheel_spheres(0.75f, 0.33333334f)));
}
