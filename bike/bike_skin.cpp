// bike/bike_skin.cpp
#include "bike/bike_skin.h"
#include "core/console.h"
#include "core/mem.h"
#include "gfx/gl_ext.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include <cstdlib>
#include <cstring>

// Builds file names from a skin's name and loads the model or map found under them. Models take
// the skin's colour part into their own name and are also looked for in the skin's folder; maps
// swap the skin's extension for a map ending. Names are built by joining three pieces into a new
// string, which its receiver must free.
static char *copy_text(const char *a, size_t na, const char *b, size_t nb, const char *c)
{
    size_t nc = strlen(c);
    char *s = (char *)mem_alloc(na + nb + nc + 1);
    memcpy(s, a, na);
    memcpy(s + na, b, nb);
    memcpy(s + na + nb, c, nc + 1);
    return s;
}

// "@crf250_frame.wq" with the skin "crf250-red-1.png" becomes "@crf250_frame-red.wq".
char *skin_variant_model_path(const char *path, const char *skin, const char *extension)
{
    if (!path || !skin)
        return nullptr;
    const char *dot = strrchr(path, '.');
    // A dot before the last slash belongs to a folder, so such a path has no extension to replace.
    if (!dot || strchr(dot, '/'))
        return nullptr;
    const char *file = strrchr(skin, '/');
    file = file ? file + 1 : skin;
    // The colour runs from the first dash up to the second: in "crf250-red-1.png" that is "-red".
    // A skin with a single dash has no variant.
    const char *first = strchr(file, '-');
    const char *second = first ? strchr(first + 1, '-') : nullptr;
    if (!second)
        return nullptr;
    return copy_text(path, (size_t)(dot - path), first, (size_t)(second - first), extension);
}

char *string_replace_suffix(const char *text, const char *suffix, const char *replacement)
{
    size_t n = strlen(text), ns = strlen(suffix);
    // The length test comes first, or text + n - ns could point before the string.
    if (n < ns || strcmp(text + n - ns, suffix) != 0)
        return nullptr;
    return copy_text(text, n - ns, "", 0, replacement);
}

model *model_load_for_skin(const char *model_path, const char *skin, int warn)
{
    char *variant = skin ? skin_variant_model_path(model_path, skin, ".wq") : nullptr;
    // Without a variant name the plain model is loaded. A variant that is named but not found does
    // not fall back to it: the result is null.
    if (!variant) {
        model *m = model_get(model_path);
        if (!m && warn)
            console_printf("Warning: Can't load %.900s", model_path);
        return m;
    }
    model *m = model_get(variant);
    if (!m) {
        const char *base = strrchr(variant, '/');
        // "@crf250_frame-red.wq" with the skin "skins/crf250-red-1.png" is tried next as
        // "skins/crf250_frame-red.wq". base points into variant, which must therefore live until
        // the end.
        base = base ? base + 1 : variant[0] == '@' ? variant + 1 : variant;
        const char *slash = strrchr(skin, '/');
        if (slash) {
            char *in_folder = copy_text(skin, (size_t)(slash + 1 - skin), "", 0, base);
            m = model_get(in_folder);
            if (!m && warn)
                console_printf("Warning: Can't load %.450s or %.450s", variant, in_folder);
            free(in_folder);
        } else if (warn) {
            console_printf("Warning: Can't load %.900s", variant);
        }
    }
    free(variant);
    return m;
}

static unsigned map_for_skin(const char *skin, const char *alternative, const char *const kinds[3])
{
    // All three kinds are tried for the skin before any for the alternative.
    const char *names[2] = {skin, alternative};
    for (const char *name : names) {
        if (!name)
            continue;
        const char *dot = strrchr(name, '.');
        if (!dot)
            continue;
        for (int k = 0; k < 3; k++) {
            // dot is the name's own ending, so "a-red.png" becomes "a-red_norm.seq" with the first
            // normal map kind.
            char *path = string_replace_suffix(name, dot, kinds[k]);
            unsigned id = path ? texture_get(path) : 0;
            free(path);
            if (id)
                return id;
        }
    }
    return 0;
}

unsigned normal_map_for_skin(const char *skin, const char *alternative)
{
    static const char *const kinds[3] = {"_norm.seq", "_norm.png", "_norm.ppm"};
    // With fragment shaders, a normal map needs a second texture unit. Without them this test does
    // not apply.
    if (gl_has_fragment_shader && gl_texture_units <= 1)
        return 0;
    return map_for_skin(skin, alternative, kinds);
}

unsigned specular_map_for_skin(const char *skin, const char *alternative)
{
    static const char *const kinds[3] = {"_spec.seq", "_spec.png", "_spec.ppm"};
    // A specular map needs a third unit, so with two units only the normal map is looked up.
    if (gl_has_fragment_shader && gl_texture_units <= 2)
        return 0;
    return map_for_skin(skin, alternative, kinds);
}
