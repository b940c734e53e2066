// track/roost.cpp
#include "track/roost.h"
#include "terrain/terrain_shade.h"
#include "track/billboards.h"

// Moves dirt from the ground into flying particles and back. roost_spawn takes a particle from the
// free list, lowers the terrain and shows the billboard; roost_update moves the active ones each
// tick and, on landing, raises the terrain and returns the particle to the free list.
// roost_particles_reset has to run first, since it builds the free list and ties each particle to
// its billboard.
roost_particle roost_particle_pool[ROOST_PARTICLE_COUNT];
roost_particle *roost_particles_active;
roost_particle *roost_particles_free;
float roost_erosion = 0.0f;

static const float ROOST_TICK_SECONDS = 1.0f / 128.0f;

static billboard *particle_billboard(const roost_particle *p)
{
    return (billboard *)growable_array_at(&billboards, p->billboard);
}

void roost_particles_reset(void)
{
    roost_particles_active = nullptr;
    roost_particles_free = nullptr;
    // Pushing from the last particle down leaves particle 0 at the head of the free list.
    for (int i = ROOST_PARTICLE_COUNT - 1; i >= 0; i--) {
        roost_particle *p = &roost_particle_pool[i];
        p->billboard = i;
        p->next = roost_particles_free;
        roost_particles_free = p;
        if (billboard *b = particle_billboard(p))
            b->texture = 0;
    }
}

int roost_spawn(const float position[3], const float velocity[3], float amount, const roost_kind *kind)
{
    roost_particle *p = roost_particles_free;
    if (!p)
        return 0;
    roost_particles_free = p->next;
    for (int k = 0; k < 3; k++) {
        p->position[k] = position[k];
        p->velocity[k] = velocity[k];
    }
    // The limit of 0.25 ft is what fits the byte: 0.25 * 1020 = 255. An amount of 0.125 gives
    // 127.5, stored as 127; a NaN fails the comparison and counts as 0.
    float a = !(amount > 0.0f) ? 0.0f : (amount > 0.25f ? 0.25f : amount);
    int dirt = (int)(a * 1020.0f);
    p->dirt = (uint8_t)(dirt > 255 ? 255 : dirt);
    p->kind = kind;
    // The ground loses the rounded dirt value, not amount, so landing gives back the same height
    // as long as roost_erosion stays unchanged.
    terrain_add_dirt(track_terrain, position[0], position[2], -(float)p->dirt * roost_erosion / 1020.0f);
    if (billboard *b = particle_billboard(p)) {
        b->x = position[0];
        b->y = position[1];
        b->z = position[2];
        b->width = kind->size;
        b->texture = kind->texture;
        for (int k = 0; k < 4; k++)
            b->tint[k] = kind->colour[k];
    }
    p->next = roost_particles_active;
    roost_particles_active = p;
    return 1;
}

void roost_update(void)
{
    const float dt = ROOST_TICK_SECONDS;
    roost_particle **link = &roost_particles_active;
    while (roost_particle *p = *link) {
        // The list runs through the pool in no order: ask for the next particle early.
        __builtin_prefetch(p->next);
        const roost_kind *kind = p->kind;
        for (int k = 0; k < 3; k++) {
            p->position[k] += p->velocity[k] * dt;
            p->velocity[k] -= p->velocity[k] * (dt * kind->drag);
        }
        // Gravity comes after the drag, so this tick's 0.25 ft/s is not slowed until the next one.
        p->velocity[1] -= 32.0f * dt;
        billboard *b = particle_billboard(p);
        if (b) {
            b->x = p->position[0];
            b->y = p->position[1];
            b->z = p->position[2];
            b->width += dt * kind->grow;
            for (int k = 0; k < 4; k++) {
                // The sum is made as an int and clamped, since in a byte a tint of 3 with a fade
                // of -5 would wrap to 254 instead of stopping at 0.
                int v = (int)b->tint[k] + kind->fade[k];
                b->tint[k] = (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
        // Only a falling particle can land, so one thrown upwards from below the surface may still
        // leave it.
        int landed = p->velocity[1] < 0.0f && track_terrain->heights &&
                     terrain_height_at(track_terrain, p->position[0], p->position[2]) > p->position[1];
        if (!landed) {
            link = &p->next;
            continue;
        }
        if (b)
            b->texture = 0;
        terrain_add_dirt(track_terrain, p->position[0], p->position[2], (float)p->dirt * roost_erosion / 1020.0f);
        *link = p->next;
        // The link before the particle already skips it, so next can now be reused for the free
        // list. link itself stays put, as it now leads to the following particle.
        p->next = roost_particles_free;
        roost_particles_free = p;
    }
}
