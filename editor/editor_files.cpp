// editor/editor_files.cpp: the track's "edinfo" (its gradients, one instruction a line) and
// the POV-Ray scene export "track.pov".
#include "editor/editor_files.h"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include "core/console.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "editor/editor_gradient.h"
#include "editor/editor_session.h"
#include "gfx/model.h"
#include "gfx/model_draw.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "track/billboards.h"
#include "track/statues.h"
#include "track/track.h"

// Stores the editor's gradients as text lines, reads them back, and writes statues, billboards and
// ground as POV-Ray declarations. Reading goes line by line through read_line, whose only memory
// between lines is the gradient selection: an add_gradient line appends and selects a gradient,
// and the add_point lines after it fill that one. Writing therefore puts each gradient directly
// before its own points. The export writes the model meshes before the union that refers to them
// by name.
static const int LINE_LENGTH = 1000;

// The rest of the line after word, or null when the line does not start with it as a word.
static const char *instruction_rest(const char *line, const char *word)
{
    size_t n = strlen(word);
    if (strncmp(line, word, n) != 0)
        return nullptr;
    // The character after the word has to end it: "add_points 1" is refused because an "s" follows
    // "add_point", while a tab, a space or the end of the line is accepted.
    char next = line[n];
    if (next != 0 && !isspace((unsigned char)next))
        return nullptr;
    return line + n;
}

static int all_finite(const float *v, int n)
{
    for (int k = 0; k < n; k++)
        if (!std::isfinite(v[k]))
            return 0;
    return 1;
}

// A line that matches neither instruction, or has too few readable numbers, is skipped silently,
// so one bad line does not end the reading of the file.
static void read_line(const char *line)
{
    while (*line && isspace((unsigned char)*line))
        line++;
    float v[4];
    int type;
    if (const char *rest = instruction_rest(line, "add_gradient")) {
        // A damaged number would carry NaN into heights and files: such a line is no gradient.
        if (sscanf(rest, "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]) == 4 && all_finite(v, 4)) {
            if (gradient_append(v[0], v[1], v[2], v[3])) {
                gradient_reset_profile();
                gradient *g = gradient_selected();
                // The reset has just put in two default points. They are dropped through the
                // counts, because the file's own add_point lines would otherwise be appended after
                // them and the distances would no longer rise.
                g->points.count = g->segment_types.count = 0;
            }
        }
    } else if (const char *point = instruction_rest(line, "add_point")) {
        gradient *g = gradient_selected();
        if (g && sscanf(point, "%d %f %f", &type, &v[0], &v[1]) == 3 && all_finite(v, 2)) {
            gradient_point p = {v[0], v[1]};
            // Only 1 gives a Curve. Another number, such as 7 or -1, becomes a Line, so the stored
            // type is always one of the two constants.
            uint8_t t = type == 1 ? GRADIENT_SEGMENT_CURVE : GRADIENT_SEGMENT_LINE;
            // Points and types are matched by index, so a point whose type could not be stored is
            // taken back.
            if (growable_array_append(&g->points, &p) && !growable_array_append(&g->segment_types, &t))
                g->points.count--;
        }
    }
}

// The gradients read are added to those already in the editor; nothing is cleared here. The result
// tells only whether the file opened, not whether its lines made sense.
int edinfo_read_from(const char *path)
{
    stream *s = stream_open(path, "rb");
    if (!s)
        return 0;
    char line[LINE_LENGTH];
    while (stream_gets(s, line, sizeof line))
        read_line(line);
    stream_close(s);
    return 1;
}

void edinfo_read(void)
{
    if (current_track)
        edinfo_read_from(track_save_path("edinfo").c_str());
}

int edinfo_write_to(const char *path)
{
    if (!path || !*path) {
        console_print("Can't open 'edinfo'\n");
        return 0;
    }
    stream *s = stream_open(path, "wb");  // says why on the console when it can't
    if (!s)
        return 0;
    for (int i = 0; i < editor_gradients.count; i++) {
        const gradient *g = gradient_at(i);
        // "%f" writes six decimals, so a value can come back slightly rounded: 0.12345678 is
        // stored as 0.123457.
        stream_printf(s, "add_gradient %f %f %f %f\n", g->start_x, g->start_z, g->end_x, g->end_z);
        for (int k = 0; k < g->points.count; k++) {
            const gradient_point *p = (const gradient_point *)growable_array_at(&g->points, k);
            // The last point also has a type, although no segment follows it. It is written too,
            // so that reading restores both arrays at equal length.
            int type = *(const uint8_t *)growable_array_at(&g->segment_types, k);
            stream_printf(s, "add_point %d %f %f\n", type, p->distance, p->height);
        }
    }
    return stream_close(s);  // the last bytes reach the disk here
}

// The user folder's copy of the track's file: a write must never reach the game's own data.
static std::string user_track_file(const char *file)
{
    char real[PATH_MAX_LENGTH + 1];
    std::string at = track_save_path(file);
    // An empty string stands for failure; pov_export_to opens nothing for it and returns 0.
    if (at.empty() || !user_path(at.c_str(), real))
        return std::string();
    return real;
}


// Makes a POV-Ray identifier from a file name: the part from the last slash up to the last dot,
// with everything but letters and digits turned into underscores. The slash itself is kept and
// converted, so "@tex/oak-2.png" gives "_oak_2". Without a slash, a leading digit gets an
// underscore in front: "2oak.png" gives "_2oak".
void pov_write_identifier(stream *s, const char *name)
{
    if (*name == '@')
        name++;
    if (const char *slash = strrchr(name, '/'))
        name = slash;
    const char *dot = strrchr(name, '.');
    size_t n = dot ? (size_t)(dot - name) : strlen(name);
    if (n > 0 && isdigit((unsigned char)name[0]))
        stream_putc(s, '_');
    for (size_t k = 0; k < n; k++)
        stream_putc(s, isalnum((unsigned char)name[k]) ? name[k] : '_');
}

static void write_statues(stream *s)
{
    if (statues.count == 0)
        return;
    for (int i = 0; i < statues.count; i++) {
        const statue *st = statue_at(i);
        if (!st->model)
            continue;
        const char *name = model_name(st->model);
        int first = 1;
        // The first statue using a model declares its mesh, and later ones with the same model
        // name only refer to it. For models A, B, A the third statue finds index 0 and is skipped.
        for (int k = 0; k < i && first; k++) {
            const statue *o = statue_at(k);
            first = !(o->model && strcmp(model_name(o->model), name) == 0);
        }
        if (!first)
            continue;
        stream_printf(s, "#declare ");
        pov_write_identifier(s, name);
        stream_printf(s, " = ");
        model_write_mesh2(st->model, s);
    }
    stream_printf(s, "#declare statues = union {\n");
    for (int i = 0; i < statues.count; i++) {
        const statue *st = statue_at(i);
        if (!st->model)
            continue;
        stream_printf(s, "\tobject {\n\t\t");
        pov_write_identifier(s, model_name(st->model));
        stream_printf(s, "\n");
        if (const char *tex = st->texture ? texture_name((int)st->texture) : nullptr) {
            size_t n = strlen(tex);
            // The format follows the ending, compared with case: at least one character and then
            // ".ppm" gives ppm, and other names are declared as png.
            const char *kind = n >= 5 && strcmp(tex + n - 4, ".ppm") == 0 ? "ppm" : "png";
            stream_printf(s, "\t\ttexture { uv_mapping pigment { image_map { %s \"%s\"} } scale <1,-1,1> }\n", kind,
                          tex[0] == '@' ? tex + 1 : tex);
        }
        // The nine numbers go out transposed, m[0], m[3], m[6] first. The matrix's own offset
        // stays zero because the translate line below carries the position, so the statue turns
        // about its own origin before it is moved.
        const float *m = st->orientation;
        stream_printf(s, "\t\tmatrix <%f,%f,%f,%f,%f,%f,%f,%f,%f,0,0,0>\n", m[0], m[3], m[6], m[1], m[4], m[7], m[2],
                      m[5], m[8]);
        stream_printf(s, "\t\ttranslate <%f,%f,%f>\n", st->x, st->y, st->z);
        stream_printf(s, "\t}\n");
    }
    stream_printf(s, "}\n");
}

int pov_export_to(const char *path)
{
    stream *s = path && *path ? stream_open(path, "wb") : nullptr;
    if (!s)
        return 0;
    write_statues(s);
    stream_printf(s, "#declare billboards = union {\n");
    for (int i = 0; i < billboards.count; i++) {
        const billboard *b = billboard_at(i);
        const char *tex = b->texture ? texture_name((int)b->texture) : nullptr;
        if (!tex)
            continue;
        stream_printf(s, "object {\n\t");
        pov_write_identifier(s, tex);
        // The parentheses make this a POV-Ray macro call, so the scene that uses the file must
        // define a macro named after the texture.
        stream_printf(s, "()\n\ttranslate <%f,%f,%f>\n", b->x, b->y, b->z);
        stream_printf(s, "}\n");
    }
    stream_printf(s, "}\n");
    // The editor's terrain takes precedence; the track's is used when the editor has none.
    const terrain *t = editor_terrain ? editor_terrain : track_terrain;
    stream_printf(s, "#declare ground = height_field {\n\tpng \"terrain.png\"\n");
    // A POV-Ray height field fills the unit cube. The negative scale mirrors it in z, the shift by
    // 1 brings it back to 0..1, and only then is it stretched to feet, so this order matters. With
    // heights from -20 to 80 it is scaled by 100 and then lowered by 20.
    stream_printf(s, "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n\tscale <%f,%f,%f>\n", t->field_size,
                  t->max_height - t->min_height, t->field_size);
    stream_printf(s, "\ttranslate <0,%f,0>\n}\n", t->min_height);
    stream_close(s);
    return 1;
}

void pov_export(void) { pov_export_to(user_track_file("track.pov").c_str()); }
