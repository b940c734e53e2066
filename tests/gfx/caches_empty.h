// tests/gfx/caches_empty.h: the texture and model caches emptied, so the next test finds them
// as a new process would (their GL names belong to the context that made them).
#pragma once
#include "gfx/model.h"
#include "gfx/shader.h"
#include "gfx/texture.h"

inline void caches_empty(void)
{
    // Generation 0 is kept by a purge: every entry is made older than the current one first.
    for (int i = 0; texture_cache_ready && i < texture_cache.count; i++)
        (*(texture_entry **)growable_array_at(&texture_cache, i))->generation = 1;
    texture_generation = 2;
    texture_purge();
    texture_generation = 0;
    for (int i = 0; model_cache_ready && i < model_cache.count; i++)
        (*(model **)growable_array_at(&model_cache, i))->generation = 1;
    model_generation = 2;
    model_purge();
    model_generation = 0;
}

// The shader programs forgotten, as a new process has none built: their names belong to the
// context that made them, and a test that built them would light the next one's models.
inline void shader_names_forget(void)
{
    for (int i = 0; i < SHADER_COUNT; i++)
        shader_programs[i] = shader_vertex_objects[i] = shader_fragment_objects[i] = 0;
    shader_current = 0;
    envmat_location[0] = envmat_location[1] = -1;
}
