// gfx/model_cache.cpp: models by name with generations, their "_lod" detail levels, the purge.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include "core/console.h"
#include "core/file_index.h"
#include "gfx/gl_ext.h"
#include "gfx/model.h"
#include "core/game_state.h"

// Keeps each loaded model file once, found again by name, and frees those that the current
// generation has not asked for. A request through model_get stamps the entry with
// model_generation; on a miss it reads the file and hangs the coarser levels on it. The levels
// never enter the cache themselves: they belong to their base model and are freed with it. After
// model_generation changes, the wanted models have to be requested again before model_purge runs,
// or their pointers become invalid.
growable_array model_cache;
int model_cache_ready = 0;
int model_generation = 0;

static int same_lowered(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b))
            return 0;
    // Equal only if both ended together, so a name does not match its own beginning.
    return *a == *b;
}

static void insert_level(model *base, model *level)
{
    model **link = &base->next_lod;
    // Keeps the list ascending whatever order the file index has, which model_level relies on to
    // stop early.
    while (*link && (*link)->lod_distance < level->lod_distance)
        link = &(*link)->next_lod;
    level->next_lod = *link;
    *link = level;
}

// Siblings "<base>_lod<number>..." of an "@" name take over from 2^number feet on.
static void load_levels(model *base, const char *name)
{
    if (name[0] != '@')
        return;
    const char *plain = name + 1;
    const char *dot = strrchr(plain, '.');
    if (!dot)
        return;
    // For "@car.wq" the prefix is "car_lod". An indexed "car_lod5.wq.gz" then yields the number 5,
    // loses its ".gz", is read as "@car_lod5.wq" and takes over at 32.
    std::string prefix = std::string(plain, dot - plain) + "_lod";
    const char *const *names = file_index_list();
    for (int i = 0; names && names[i]; i++) {
        if (strncmp(names[i], prefix.c_str(), prefix.size()) != 0)
            continue;
        const char *number = names[i] + prefix.size();
        char *end;
        double k = strtod(number, &end);
        // No digits after the prefix means the name is not a level.
        if (end == number)
            continue;
        std::string file = names[i];
        if (file.size() > 3 && file.compare(file.size() - 3, 3, ".gz") == 0)
            file.resize(file.size() - 3);
        model *level = model_read_file(("@" + file).c_str());
        if (!level)
            continue;
        level->lod_distance = powf(2.0f, (float)k);
        insert_level(base, level);
    }
}

model *model_get(const char *name)
{
    if (!model_cache_ready) {
        growable_array_create(&model_cache, sizeof(model *));
        model_cache_ready = 1;
    }
    model **entries = (model **)model_cache.data;
    for (int i = 0; i < model_cache.count; i++) {
        model *m = entries[i];
        int hit = strcmp(m->name, name) == 0;
        if (!hit && same_lowered(m->name, name)) {
            console_printf("Warning: case mismatch on '%.900s'", name);
            hit = 1;
        }
        if (hit) {
            m->generation = model_generation;
            return m;
        }
    }
    model *m = model_read_file(name);
    // A failed read is not remembered, so the next request tries the file again.
    if (!m)
        return nullptr;
    // load_levels inserts through this link, so it must be null before the first level arrives.
    m->next_lod = nullptr;
    m->lod_distance = 0;
    m->generation = model_generation;
    growable_array_append(&model_cache, &m);  // returned uncached when it cannot grow
    load_levels(m, name);
    return m;
}

const char *model_name(const model *m) { return m->name; }

int model_has_reflection(const model *m) { return m->has_reflection; }

static void model_free_objects(model *object)
{
    while (object) {
        // The link lies inside the block about to be freed, so it is read first.
        model *next = object->next_object;
        if (object->display_list)
            glDeleteLists(object->display_list, 1);
        free(object);
        object = next;
    }
}

static void model_free_lods(model *level)
{
    while (level) {
        model *next = level->next_lod;
        model_free_objects(level);
        level = next;
    }
}

void model_purge(void)
{
    if (!model_cache_ready)
        return;
    // Running backwards keeps the indices still to be visited valid while entries are removed.
    for (int i = model_cache.count - 1; i >= 0; i--) {
        model *m = ((model **)model_cache.data)[i];
        // Models last requested in generation 0 stay for good unless a later request restamps
        // them.
        if (m->generation == 0 || m->generation == model_generation)
            continue;
        if (debug_level)
            console_printf("deleting model %.900s", m->name);
        // The levels go first, since their list hangs on the record that the next call frees.
        model_free_lods(m->next_lod);
        model_free_objects(m);
        growable_array_remove(&model_cache, i);
    }
}
