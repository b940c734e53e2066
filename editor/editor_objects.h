// editor/editor_objects.h: selecting, dragging, copying and deleting timing gates,
// billboards, statues and decals at the cursor's world point (x, z).
#pragma once

// Presses on the map and drags every tick while the button is held.
void editor_gate_press(float x, float z);
void editor_gate_drag(float x, float z);
void editor_billboard_press(float x, float z);
void editor_billboard_drag(float x, float z);
void editor_statue_press(float x, float z);
void editor_statue_drag(float x, float z);
void editor_decal_click(float x, float z);
void editor_decal_drag(float x, float z);

// The Height slider's value to the selected billboard.
void editor_billboard_set_height(void);
void editor_delete_billboard(float x, float z);
void editor_delete_statue(float x, float z);
void editor_duplicate_statue(float x, float z);
void editor_duplicate_decal(float x, float z, int step);  // step 0: at the cursor; 1: one Spacing on
void editor_delete_decals(float x, float z, float radius);  // radius 0: the pick radius
