// bench/editor_memory/qv_editor_memory.cpp: the peak memory of a field of N levels with the
// arrays a track load makes, alone or with the editor's reference heights and undo ring after
// enough whole-field strokes to fill every snapshot. One configuration per process, so the
// peak (VmHWM) belongs to it alone.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "editor/editor_session.h"
#include "editor/editor_terrain_tools.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"

static long peak_kib(void)
{
    FILE *f = fopen("/proc/self/status", "r");
    char line[256];
    long kib = -1;
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0)
            kib = atol(line + 6);
    if (f)
        fclose(f);
    return kib;
}

// Touched like a load fills them, so every page counts.
static void *filled(size_t bytes, int value)
{
    void *p = malloc(bytes);
    memset(p, value, bytes);
    return p;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: qv-editor-memory LEVELS [--no-editor]\n");
        return 2;
    }
    int n = atoi(argv[1]);
    int editor = !(argc > 2 && strcmp(argv[2], "--no-editor") == 0);
    if (n < TERRAIN_MIN_LEVELS || n > TERRAIN_MAX_LEVELS) {
        fprintf(stderr, "qv-editor-memory: levels %d..%d\n", TERRAIN_MIN_LEVELS, TERRAIN_MAX_LEVELS);
        return 2;
    }
    terrain *t = track_terrain;
    int tiles = 1 << n;
    size_t vertices = (size_t)(2 * tiles + 1) * (2 * tiles + 1);
    t->level_count = n;
    t->side = 2 * tiles + 1;
    t->cell_size = 1;
    t->tile_size = 2;
    t->field_size = (float)(2 * tiles);
    t->heights = (float *)filled(vertices * sizeof(float), 0);
    t->shading = (uint8_t *)filled(vertices * 3, 100);
    t->shadows = (uint8_t *)filled(vertices, 0);
    t->tile_map = (uint8_t *)filled((size_t)tiles * tiles, 0);
    int nodes = terrain_node_count(n);
    t->node_split_dist_sq = (float *)filled((size_t)nodes * sizeof(float), 0);
    t->node_split_dist_sq_next = (float *)filled((size_t)nodes * sizeof(float), 0);
    t->node_enabled = (uint8_t *)filled(((size_t)nodes + 7) / 8, 0);
    t->tile_type_count = 1;
    t->tile_code[0] = 0;
    int slots = 0;
    if (editor) {
        editor_begin(nullptr, t);
        // The worst case: strokes over the whole field, each made the newest snapshot, more
        // of them than the ring keeps.
        for (int k = 0; k <= EDITOR_UNDO_SLOTS; k++) {
            editor_touch_rect(0, 0, t->side, t->side);
            for (size_t v = 0; v < vertices; v++)
                t->heights[v] += 1;
            editor_dirty = 1;
            editor_checkpoint();
        }
        slots = editor_undo_ring.levels;
        editor_undo();
    }
    printf("levels %d vertices %zu editor %d kept %d peak_mib %.1f\n", n, vertices, editor, slots,
           peak_kib() / 1024.0);
    if (editor)
        editor_end();
    return 0;
}
