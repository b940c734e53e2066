// terrain/tile_types.cpp
#include "terrain/tile_types.h"
#include "core/helpers.h"
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include "core/console.h"
#include "core/stream.h"
#include "gfx/texture.h"

// Reads the ground types of a track from text into the terrain's per-type tables, in one of two
// formats. tileinfo_read gathers keyword lines in a pending tile and files it at "addtile";
// texturelist_read makes one type from each line that isn't blank. Both keep bare file names in
// tile_type_names, under the same index as the tables, and finish with tile_codes_compute. That
// step must come last, because a name is decoded by looking up its parts among the names of the
// whole list. The names are shared by the whole program, so a new read replaces those of the last
// one.
char tile_type_names[MAX_TILE_TYPES][TILE_NAME_LENGTH];

// Speeds from a file never read as the empty point 0.
static const float MIN_CURVE_SPEED = 9.5367431640625e-7f;

// Sets every parameter, so a roost line need only name those it changes.
void roost_kind_default(roost_kind *kind, int mode)
{
    kind->mode = mode;
    kind->texture = texture_get("@roost.png");
    kind->count = 10.0f;
    kind->dig = 1.0f;
    kind->slip_threshold = 4.0f;
    kind->slow_angle = PI / 2.0f;
    kind->fast_angle = PI / 16.0f;
    kind->slow_speed = 0.0f;
    kind->fast_speed = 64.0f;
    kind->size = 0.25f;
    kind->grow = 4.0f;
    kind->drag = 0.5f;
    kind->vscale = 1.0f;
    kind->randomize = 15.0f;
    for (int k = 0; k < 4; k++) {
        kind->colour[k] = 255;
        kind->fade[k] = 0;
    }
    kind->fade[3] = -2;
}

// The tile being described until "addtile". The curves and roosts are copied whole into the
// terrain's tables, so the array shapes must agree with those. The _lines counts say how many
// entries came from the file.
struct pending_tile {
    unsigned int texture;
    char name[TILE_NAME_LENGTH];
    float friction[MAX_CURVE_POINTS];
    float friction_speed[MAX_CURVE_POINTS];
    int friction_lines;
    float roll[MAX_CURVE_POINTS][2];
    float roll_speed[MAX_CURVE_POINTS];
    int roll_lines;
    roost_kind roost[MAX_ROOST_KINDS];
    int roost_lines;
};

// Speed 0 marks a point as empty, so only point 0 is in use, at speed 1. The first point from a
// file overwrites it; without one, the default stays as the whole curve.
static void curves_default(float friction[], float friction_speed[], float roll[][2], float roll_speed[], float f,
                           float r1, float r2)
{
    for (int k = 0; k < MAX_CURVE_POINTS; k++) {
        friction[k] = f;
        friction_speed[k] = 0.0f;
        roll[k][0] = r1;
        roll[k][1] = r2;
        roll_speed[k] = 0.0f;
    }
    friction_speed[0] = 1.0f;
    roll_speed[0] = 1.0f;
}

// Runs before the first tile and after each "addtile", so nothing carries over from one tile to
// the next.
static void pending_start(pending_tile *p)
{
    p->texture = 0;
    p->name[0] = 0;
    curves_default(p->friction, p->friction_speed, p->roll, p->roll_speed, 1.0f, 5.0f, 15.0f);
    p->friction_lines = p->roll_lines = p->roost_lines = 0;
    for (int k = 0; k < MAX_ROOST_KINDS; k++)
        roost_kind_default(&p->roost[k], ROOST_NONE);
}

// The file name without "@" and folders, as the tile codes compare it.
static void keep_tile_name(int t, const char *name)
{
    if (name[0] == '@')
        name++;
    // "@track/dirt-sand-0110.png" is kept as "dirt-sand-0110.png"; a longer name is cut to leave
    // room for the ending zero.
    const char *slash = std::strrchr(name, '/');
    if (slash)
        name = slash + 1;
    size_t len = std::strlen(name);
    if (len >= TILE_NAME_LENGTH)
        len = TILE_NAME_LENGTH - 1;
    std::memcpy(tile_type_names[t], name, len);
    tile_type_names[t][len] = 0;
}

static float at_least(float v, float floor_value) { return v < floor_value ? floor_value : v; }

// Exchange sort of the given points by speed; values holds `width` floats per point.
static void sort_points(float speed[], float *values, int width, int count)
{
    // Only the points given in the file take part, so the empty ones stay behind them. Speeds 30,
    // 10, 20 become 10, 30, 20 and then 10, 20, 30, with their values moved along.
    for (int i = 0; i < count; i++)
        for (int j = i + 1; j < count; j++)
            if (speed[i] > speed[j]) {
                float s = speed[i];
                speed[i] = speed[j];
                speed[j] = s;
                for (int w = 0; w < width; w++) {
                    float v = values[i * width + w];
                    values[i * width + w] = values[j * width + w];
                    values[j * width + w] = v;
                }
            }
}

// Needs a free slot; the loop in tileinfo_read stops at MAX_TILE_TYPES. The pending curves are
// sorted in place, before they are copied.
static void tile_add(terrain *t, pending_tile *p)
{
    int n = t->tile_type_count;
    sort_points(p->friction_speed, p->friction, 1, p->friction_lines);
    sort_points(p->roll_speed, &p->roll[0][0], 2, p->roll_lines);
    t->tile_texture[n] = p->texture;
    std::memcpy(t->tile_friction[n], p->friction, sizeof p->friction);
    std::memcpy(t->tile_friction_speed[n], p->friction_speed, sizeof p->friction_speed);
    std::memcpy(t->tile_roll[n], p->roll, sizeof p->roll);
    std::memcpy(t->tile_roll_speed[n], p->roll_speed, sizeof p->roll_speed);
    std::memcpy(t->tile_roost[n], p->roost, sizeof p->roost);
    keep_tile_name(n, p->name);
    t->tile_type_count = n + 1;
}

// The low eight bits of a number truncated toward zero; absurd values give 0.
static int low_byte(double v)
{
    // Negated so that NaN fails as well; converting NaN or a huge value to long long would be
    // undefined.
    if (!(std::fabs(v) < 1e15))
        return 0;
    // Values wrap rather than clamp: 300 gives 44, and -2.9 becomes -2 and then 254.
    return (int)((long long)v & 0xff);
}

struct roost_number_key {
    const char *key;
    // roost_token writes through this offset as a float, so a field of another type can't be
    // listed in the table.
    size_t offset;  // of a float in roost_kind
};

static const roost_number_key ROOST_NUMBERS[] = {
    {"count", offsetof(roost_kind, count)},
    {"dig", offsetof(roost_kind, dig)},
    {"slip_threshold", offsetof(roost_kind, slip_threshold)},
    {"slow_angle", offsetof(roost_kind, slow_angle)},
    {"fast_angle", offsetof(roost_kind, fast_angle)},
    {"slow_speed", offsetof(roost_kind, slow_speed)},
    {"fast_speed", offsetof(roost_kind, fast_speed)},
    {"size", offsetof(roost_kind, size)},
    {"grow", offsetof(roost_kind, grow)},
    {"drag", offsetof(roost_kind, drag)},
    {"vscale", offsetof(roost_kind, vscale)},
    {"randomize", offsetof(roost_kind, randomize)},
};

// The order is the index into colour, and likewise for the fade keys below.
static const char *const COLOUR_KEYS[] = {"r", "g", "b", "a"};
static const char *const FADE_KEYS[] = {"fade_r", "fade_g", "fade_b", "fade_a"};

// 1 with the number, 0 (and value 0) when none can be read.
static int read_number(const char *text, double *value)
{
    char *end;
    *value = std::strtod(text, &end);
    // Only a text with no number at its start fails; "12abc" reads as 12.
    if (end == text) {
        *value = 0.0;
        return 0;
    }
    return 1;
}

static void roost_token(roost_kind *kind, const char *token)
{
    const char *eq = std::strchr(token, '=');
    if (eq) {
        std::string key(token, eq - token);
        const char *value = eq + 1;
        double v;
        if (key == "texture") {
            kind->texture = texture_get(value);
            return;
        }
        if (key == "splash") {
            read_number(value, &v);
            // "splash=0" or an unreadable value leaves the mode as it was; it doesn't turn a
            // splash off.
            if (v != 0.0)
                kind->mode = ROOST_SPLASH;
            return;
        }
        for (const roost_number_key &k : ROOST_NUMBERS)
            if (key == k.key) {
                // A bad number is reported but still stored, as 0, in place of the default.
                if (!read_number(value, &v))
                    console_printf("tileinfo warning: bad %s\n", k.key);
                *(float *)((char *)kind + k.offset) = (float)v;
                return;
            }
        for (int c = 0; c < 4; c++) {
            if (key == COLOUR_KEYS[c]) {
                if (!read_number(value, &v))
                    console_printf("tileinfo warning: bad %s\n", COLOUR_KEYS[c]);
                kind->colour[c] = (uint8_t)low_byte(v);
                return;
            }
            if (key == FADE_KEYS[c]) {
                if (!read_number(value, &v))
                    console_printf("tileinfo warning: bad %s\n", FADE_KEYS[c]);
                // Fades are given in 128ths and kept as a signed byte: -256 becomes -2, then 254
                // in the low byte, and -2 again in int8_t. Anything between -128 and 128 gives 0.
                kind->fade[c] = (int8_t)(uint8_t)low_byte(v * (1.0 / 128.0));
                return;
            }
        }
    }
    console_printf("tileinfo warning: unknown roost parameter '%.40s'\n", token);
}

static int is_token_break(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n'; }

static void roost_parse(roost_kind *kind, const char *arg)
{
    const char *p = arg;
    std::string token;
    while (*p) {
        while (*p && is_token_break(*p))
            p++;
        if (!*p)
            break;
        token.clear();
        while (*p && !is_token_break(*p)) {
            // Quotes may open in the middle of a token and are dropped, so texture="my roost.png"
            // stays one token despite the space. An unclosed quote runs to the end of the line.
            if (*p == '"') {
                p++;
                while (*p && *p != '"')
                    token += *p++;
                if (*p == '"')
                    p++;
            } else {
                token += *p++;
            }
        }
        roost_token(kind, token.c_str());
    }
}

static void tileinfo_line(pending_tile *p, const char *keyword, const char *arg)
{
    if (!std::strcmp(keyword, "texture")) {
        p->texture = texture_get(arg);
        std::snprintf(p->name, sizeof p->name, "%s", arg);
    } else if (!std::strcmp(keyword, "friction")) {
        // Read into locals first, so a line with too few numbers uses up no point and changes
        // nothing.
        float f, s;
        if (p->friction_lines >= MAX_CURVE_POINTS)
            console_print("tileinfo warning: too many friction points\n");
        else if (std::sscanf(arg, "%f %f", &f, &s) < 2)
            console_print("tileinfo warning: bad friction parameters\n");
        else {
            p->friction[p->friction_lines] = at_least(f, 0.0f);
            // A speed of 0 or less is raised to the smallest allowed, since 0 would mark the point
            // as empty.
            p->friction_speed[p->friction_lines] = at_least(s, MIN_CURVE_SPEED);
            p->friction_lines++;
        }
    } else if (!std::strcmp(keyword, "roll_resist")) {
        float a, b, s;
        if (p->roll_lines >= MAX_CURVE_POINTS)
            console_print("tileinfo warning: too many roll_resist points\n");
        else if (std::sscanf(arg, "%f %f %f", &a, &b, &s) < 3)
            console_print("tileinfo warning: bad roll_resist parameters\n");
        else {
            p->roll[p->roll_lines][0] = at_least(a, 0.0f);
            p->roll[p->roll_lines][1] = at_least(b, 0.0f);
            p->roll_speed[p->roll_lines] = at_least(s, MIN_CURVE_SPEED);
            p->roll_lines++;
        }
    } else if (!std::strcmp(keyword, "roost")) {
        if (p->roost_lines >= MAX_ROOST_KINDS) {
            console_print("tileinfo warning: too many roost types\n");
        } else {
            roost_kind *kind = &p->roost[p->roost_lines++];
            // Set before parsing, so that "splash" in the arguments can still replace it.
            kind->mode = ROOST_NORMAL;
            roost_parse(kind, arg);
        }
    } else {
        console_printf("tileinfo warning: Unknown identifier '%.950s'\n", keyword);
    }
}

static void tile_codes_compute(terrain *t)
{
    for (int i = 0; i < t->tile_type_count; i++) {
        // A name that doesn't decode stands for its own type on both sides: type 5 gets 0x050500.
        int code = tile_type_names[i][0] ? tile_name_decode(tile_type_names[i], tile_type_names, t->tile_type_count)
                                         : -1;
        t->tile_code[i] = code == -1 ? (i << 16) | (i << 8) : code;
    }
}

int tileinfo_read(terrain *t, stream *s)
{
    // Static, so two reads can't run at the same time.
    static pending_tile pending;
    char line[1024];
    t->tile_type_count = 0;
    pending_start(&pending);
    // The count is tested first, so once the table is full no further line is read.
    while (t->tile_type_count < MAX_TILE_TYPES && stream_gets(s, line, sizeof line)) {
        char *p = line;
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            p++;
        if (!*p)
            continue;
        char *keyword = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            p++;
        // The keyword is ended only after the argument is found; a zero written here at once would
        // stop the skip over the blanks. Without an argument both point at the same place and arg
        // is empty.
        char *keyword_end = p;
        while (*p == ' ' || *p == '\t')
            p++;
        char *arg = p;
        arg[std::strcspn(arg, "\r\n")] = 0;
        *keyword_end = 0;
        // Only this keyword files a tile; settings after the last "addtile" are dropped.
        if (!std::strcmp(keyword, "addtile")) {
            tile_add(t, &pending);
            pending_start(&pending);
        } else {
            tileinfo_line(&pending, keyword, arg);
        }
    }
    tile_codes_compute(t);
    return 1;
}

int texturelist_read(terrain *t, stream *s)
{
    char line[1023];
    t->tile_type_count = 0;
    while (t->tile_type_count < MAX_TILE_TYPES && stream_gets(s, line, sizeof line)) {
        char *p = line;
        while (*p && std::strchr(" \t\r\n\f\v", *p))
            p++;
        if (!*p)
            continue;
        float f, r1, r2;
        int used = 0;
        const char *name = p;
        // Takes "0.8 5 15 dirt.png" or just "dirt.png". %n isn't counted in the result, so 3 means
        // the three numbers were read, and used tells where the name starts; if it is still 0, the
        // name is empty.
        if (std::sscanf(p, "%f %f %f %n", &f, &r1, &r2, &used) == 3) {
            name = used > 0 ? p + used : p + std::strlen(p);
        } else {
            // All three are set again, as a partial match may have changed some: "2wet.png" puts 2
            // in f before it fails, and is then taken whole as the name.
            f = 1.0f;
            r1 = 5.0f;
            r2 = 15.0f;
        }
        size_t len = std::strlen(name);
        if (len > 0 && name[len - 1] == '\n')
            len--;
        std::string file = "@" + std::string(name, len);
        int n = t->tile_type_count;
        curves_default(t->tile_friction[n], t->tile_friction_speed[n], t->tile_roll[n], t->tile_roll_speed[n], f, r1,
                       r2);
        roost_kind_default(&t->tile_roost[n][0], ROOST_NORMAL);
        for (int k = 1; k < MAX_ROOST_KINDS; k++)
            roost_kind_default(&t->tile_roost[n][k], ROOST_NONE);
        t->tile_texture[n] = texture_get(file.c_str());
        keep_tile_name(n, file.c_str());
        t->tile_type_count = n + 1;
    }
    tile_codes_compute(t);
    return 1;
}

// A list name matches a part (the text up to the next "-", which must be there) when it
// equals the list name up to that name's ".".
static int part_matches(const char *part, const char *list_name)
{
    size_t part_len = std::strcspn(part, "-");
    size_t len = std::strcspn(list_name, ".");
    // The lengths must agree, so "dirt-sand-0110.png" matches "dirt.png" but neither "dirtwet.png"
    // nor "dir.png". A plain "dirt.png" has no "-" and matches nothing as a part.
    return part[part_len] == '-' && part_len == len && std::strncmp(part, list_name, len) == 0;
}

static int first_match(const char *part, const char names[][TILE_NAME_LENGTH], int count)
{
    // When several names match, the lowest index wins.
    for (int i = 0; i < count; i++)
        if (part_matches(part, names[i]))
            return i;
    return -1;
}

// Packs first type, second type and four corner bits. With dirt.png as type 0 and sand.png as type
// 1, "dirt-sand-0110.png" gives 0, 1 and binary 0110, so 0x000106.
int tile_name_decode(const char *name, const char names[][TILE_NAME_LENGTH], int count)
{
    int a = first_match(name, names, count);
    if (a < 0)
        return -1;
    // strchr can't return null here, because a match requires the "-"; the same holds for rest
    // once b is found.
    const char *rest = std::strchr(name, '-') + 1;
    // Tested before the second lookup: "dirt-alt2.png" is another picture of dirt and gets the
    // code of plain dirt.
    if (!std::strncmp(rest, "alt", 3) && rest[3] >= '0' && rest[3] <= '9')
        return (a << 16) | (a << 8);
    int b = first_match(rest, names, count);
    // A second part that names no type would smear -1 over the code; keep one marker value.
    if (b < 0)
        return TILE_CODE_UNMATCHED;
    const char *corners = std::strchr(rest, '-') + 1;
    int bits = 0;
    for (int k = 0; k < 4; k++) {
        // A missing or odd digit gives up the bits already read, so "dirt-sand-01.png" keeps only
        // its two types. The ending zero fails this test too, which keeps the loop inside the
        // string.
        if (corners[k] != '0' && corners[k] != '1')
            return (a << 16) | (b << 8);
        // The first digit ends up as the highest of the four bits.
        bits = (bits << 1) | (corners[k] - '0');
    }
    return (a << 16) | (b << 8) | bits;
}
