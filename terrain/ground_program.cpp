// terrain/ground_program.cpp
#include "terrain/ground_program.h"
#include "gfx/gl_ext.h"
#include "gfx/shader.h"
#include "platform/vorn_window.h"

// The unfogged stages: the texture coordinates and the colours named handed on; the colour
// an expression of the texture and those.
#define PLAIN_VERTEX(colour_lines) \
    "varying vec2 uv;\n" \
    "void main()\n" \
    "{\n" \
    "    uv = gl_MultiTexCoord0.st;\n" \
    colour_lines \
    "    gl_Position = ftransform();\n" \
    "}\n"

#define PLAIN_FRAGMENT(colour_expression) \
    "uniform sampler2D tex;\n" \
    "varying vec2 uv;\n" \
    "void main()\n" \
    "{\n" \
    "    gl_FragColor = " colour_expression ";\n" \
    "}\n"

static const char *const GROUND_VERTEX = PLAIN_VERTEX("");
static const char *const GROUND_FRAGMENT = PLAIN_FRAGMENT("texture2D(tex, uv)");

// The sky's faces: its texture as a decal over the white it is drawn in, as the fixed-function
// pipeline gives it (the texture alone for an RGB sky).
static const char *const SKY_FRAGMENT =
    "uniform sampler2D tex;\n"
    "varying vec2 uv;\n"
    "void main()\n"
    "{\n"
    "    vec4 t = texture2D(tex, uv);\n"
    "    gl_FragColor = vec4(mix(vec3(1.0), t.rgb, t.a), 1.0);\n"
    "}\n";

// The fog's exponent, e^(-density z) as 2^(-density z / ln 2) on the eye plane distance z as the
// fixed-function fog takes it, is linear in the vertex and so interpolates exactly.
#define FOG_VERTEX(colour_line) \
    "varying vec2 uv;\n" \
    "varying float fog_exponent;\n" \
    "void main()\n" \
    "{\n" \
    "    vec4 eye = gl_ModelViewMatrix * gl_Vertex;\n" \
    "    uv = gl_MultiTexCoord0.st;\n" \
    colour_line \
    "    fog_exponent = abs(eye.z) * (gl_Fog.density * -1.442695);\n" \
    "    gl_Position = ftransform();\n" \
    "}\n"

#define FOG_FRAGMENT(colour_expression) \
    "uniform sampler2D tex;\n" \
    "varying vec2 uv;\n" \
    "varying float fog_exponent;\n" \
    "void main()\n" \
    "{\n" \
    "    vec4 colour = " colour_expression ";\n" \
    "    float fog = clamp(exp2(fog_exponent), 0.0, 1.0);\n" \
    "    gl_FragColor = vec4(mix(gl_Fog.color.rgb, colour.rgb, fog), colour.a);\n" \
    "}\n"

static const char *const GROUND_FOG_VERTEX = FOG_VERTEX("");
static const char *const GROUND_FOG_FRAGMENT = FOG_FRAGMENT("texture2D(tex, uv)");

// The billboards that stand on the ground (trees, spectators, flaggers): their texture times
// their tint, as the fixed-function pipeline modulates it, then the fog as the ground's.
static const char *const TINTED_VERTEX = PLAIN_VERTEX("    gl_FrontColor = gl_Color;\n");
static const char *const TINTED_FRAGMENT = PLAIN_FRAGMENT("texture2D(tex, uv) * gl_Color");

static const char *const TINTED_FOG_VERTEX = FOG_VERTEX("    gl_FrontColor = gl_Color;\n");
static const char *const TINTED_FOG_FRAGMENT = FOG_FRAGMENT("texture2D(tex, uv) * gl_Color");

// The dust in its layer: fogged once per particle, the fog's share in the secondary colour,
// which GL's colour sum adds after the texture.
static const char *const DUST_VERTEX =
    PLAIN_VERTEX("    gl_FrontColor = gl_Color;\n    gl_FrontSecondaryColor = gl_SecondaryColor;\n");
static const char *const DUST_FRAGMENT =
    PLAIN_FRAGMENT("texture2D(tex, uv) * gl_Color + vec4(gl_SecondaryColor.rgb, 0.0)");

enum { GROUND_PLAIN, GROUND_FOG, SKY, TINTED, TINTED_FOG, DUST, PROGRAM_COUNT };
static GLhandleARB programs[PROGRAM_COUNT], vertex_objects[PROGRAM_COUNT], fragment_objects[PROGRAM_COUNT];
static int build_state;    // 0 not tried, 1 built, -1 failed: fixed function for the context
static int build_context;  // vorn_gl_context_serial of the context they were built in

static int ground_programs_build(void)
{
    static const struct {
        const char *vertex, *fragment, *name;
    } SOURCES[PROGRAM_COUNT] = {
        {GROUND_VERTEX, GROUND_FRAGMENT, "ground"},
        {GROUND_FOG_VERTEX, GROUND_FOG_FRAGMENT, "ground_fog"},
        {GROUND_VERTEX, SKY_FRAGMENT, "sky"},
        {TINTED_VERTEX, TINTED_FRAGMENT, "tinted"},
        {TINTED_FOG_VERTEX, TINTED_FOG_FRAGMENT, "tinted_fog"},
        {DUST_VERTEX, DUST_FRAGMENT, "dust"},
    };
    for (int i = 0; i < PROGRAM_COUNT; i++)
        if (!shader_program_compile(SOURCES[i].vertex, SOURCES[i].fragment, SOURCES[i].name, &programs[i],
                                    &vertex_objects[i], &fragment_objects[i]))
            return 0;
    return 1;
}

static int ground_programs_ready(void)
{
    if (!gl_has_fragment_shader || !gl_has_vertex_shader)
        return 0;
    // A closed context took the programs with it; their names mean nothing in this one.
    if (build_context != vorn_gl_context_serial)
        build_state = 0;
    if (!build_state) {
        build_state = ground_programs_build() ? 1 : -1;
        build_context = vorn_gl_context_serial;
    }
    return build_state > 0;
}

static void ground_program_use(int index)
{
    p_glUseProgramObjectARB(programs[index]);
    shader_switch_count++;
}

// The plain or the fogged program for the current fog state; 0 when neither gives it.
static int ground_program_fogged(int plain, int fogged)
{
    if (!ground_programs_ready())
        return 0;
    int fog = glIsEnabled(GL_FOG) ? 1 : 0;
    if (fog) {
        GLint mode = 0;
        glGetIntegerv(GL_FOG_MODE, &mode);
        if (mode != GL_EXP)
            return 0;
    }
    ground_program_use(fog ? fogged : plain);
    return 1;
}

int ground_program_begin(void) { return ground_program_fogged(GROUND_PLAIN, GROUND_FOG); }

int ground_program_begin_tinted(void) { return ground_program_fogged(TINTED, TINTED_FOG); }

// A program that fog does not change; 0 when it is not built.
static int ground_program_unfogged(int index)
{
    if (!ground_programs_ready())
        return 0;
    ground_program_use(index);
    return 1;
}

int ground_program_begin_sky(void) { return ground_program_unfogged(SKY); }

int ground_program_begin_dust(void) { return ground_program_unfogged(DUST); }

void ground_program_end(void)
{
    p_glUseProgramObjectARB(shader_programs[shader_current]);
    shader_switch_count++;
}
