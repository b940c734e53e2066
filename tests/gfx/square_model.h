// tests/gfx/square_model.h: a 2 x 2 ft model square for drawing tests.
#pragma once
#include "gfx/model.h"

// A 2 x 2 ft square in the model's x-y plane, facing +z; optionally followed by a reflective copy.
struct square_model {
    float positions[12] = {-1, 0, 0, 1, 0, 0, 1, 2, 0, -1, 2, 0};
    float normals[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    int triangles[6] = {0, 1, 2, 0, 2, 3};
    model body{}, shine{};
    explicit square_model(int reflective)
    {
        for (model *m : {&body, &shine}) {
            m->name = "square";
            m->vertex_count = 4;
            m->triangle_count = 2;
            m->positions = positions;
            m->normals = normals;
            m->tangents = normals;
            m->uvs = uvs;
            m->triangles = triangles;
            m->specular[3] = 1.0f;
            m->shininess = 8.0f;
        }
        shine.shininess = -1.0f;
        body.next_object = reflective ? &shine : nullptr;
        body.has_reflection = reflective;
    }
};
