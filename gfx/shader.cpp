// gfx/shader.cpp
#include "gfx/shader.h"
#include "platform/vorn_log.h"
#include <cstdlib>

GLhandleARB shader_programs[SHADER_COUNT];
GLhandleARB shader_vertex_objects[SHADER_COUNT];
GLhandleARB shader_fragment_objects[SHADER_COUNT];
int shader_current = 0;
int shader_switch_count = 0;
GLint envmat_location[2] = {-1, -1};

// Lighting runs per pixel in eye space from the fixed-function state. The lit colour's alpha
// is the material's diffuse alpha, as fixed-function lighting gives it, so a rider faded
// through the material fades the same way with or without shaders.
#define LIT_VARYINGS \
    "varying vec3 normal;\n" \
    "varying vec3 light;\n" \
    "varying vec3 eye_position;\n" \
    "varying vec4 diffuse;\n" \
    "varying vec4 ambient;\n"

#define LIT_VERTEX_BODY \
    "    normal = normalize(gl_NormalMatrix * gl_Normal);\n" \
    "    light = normalize(gl_LightSource[0].position.xyz);\n" \
    "    vec4 eye = gl_ModelViewMatrix * gl_Vertex;\n" \
    "    eye_position = eye.xyz / eye.w;\n" \
    "    diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;\n" \
    "    diffuse.a = gl_FrontMaterial.diffuse.a;\n" \
    "    ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient\n" \
    "            + gl_LightModel.ambient * gl_FrontMaterial.ambient;\n" \
    "    ambient.a = min(ambient.a, 1.0);\n" \
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n" \
    "    gl_Position = ftransform();\n"

// The map vector (0..1 to -1..1) taken in the basis tangent, bitangent, normal.
#define NORMAL_FROM_MAP \
    "vec3 normal_from_map(vec3 n, vec3 tangent_in, vec2 uv)\n" \
    "{\n" \
    "    vec3 t = normalize(tangent_in - n * dot(n, tangent_in));\n" \
    "    vec3 b = cross(n, t);\n" \
    "    vec3 m = texture2D(nmap, uv).rgb * 2.0 - 1.0;\n" \
    "    return normalize(m.r * t + m.g * b + m.b * n);\n" \
    "}\n"

// The start of every lit fragment stage with its normal: ndl and rdl, zero on the side away
// from the light, then the diffuse colour times the texture.
#define LIT_MAIN(normal_expression) \
    "void main()\n" \
    "{\n" \
    "    vec3 n = " normal_expression ";\n" \
    "    float ndl = dot(n, light);\n" \
    "    float rdl = max(dot(reflect(normalize(eye_position), n), light), 0.0);\n" \
    "    if (ndl < 0.0) {\n" \
    "        ndl = 0.0;\n" \
    "        rdl = 0.0;\n" \
    "    }\n" \
    "    vec4 colour = vec4(ambient.rgb + diffuse.rgb * ndl, diffuse.a);\n" \
    "    colour *= texture2D(tex, gl_TexCoord[0].st);\n"

#define NORMAL_MAPPED "normal_from_map(normalize(normal), tangent, gl_TexCoord[0].st)"

#define MATERIAL_SPECULAR \
    "    colour.rgb += gl_FrontMaterial.specular.rgb * gl_LightSource[0].specular.rgb\n" \
    "                * specular_power(rdl, gl_FrontMaterial.shininess);\n"

// pow(0, e) is undefined in GLSL; no highlight there.
#define SPECULAR_POWER \
    "float specular_power(float rdl, float exponent)\n" \
    "{\n" \
    "    return rdl > 0.0 ? pow(rdl, exponent) : 0.0;\n" \
    "}\n"

// Exponential fog on the fragment's eye distance, e^(-density z) as 2^(-density z / ln 2).
#define FOG \
    "    float z = gl_FragCoord.z / gl_FragCoord.w;\n" \
    "    float fog = clamp(exp2(-gl_Fog.density * z * 1.442695), 0.0, 1.0);\n" \
    "    colour.rgb = mix(gl_Fog.color.rgb, colour.rgb, fog);\n" \
    "    gl_FragColor = colour;\n"

// Reflection into the environment texture: straight up at the centre, the horizon on the
// circle of radius 0.25, straight down at radius 0.5. Straight up or down the direction in
// the texture plane is undefined, so it falls back to +x instead of normalising zero.
#define ENV_LOOKUP \
    "vec2 env_coordinate(vec3 v)\n" \
    "{\n" \
    "    float across = length(v.xz);\n" \
    "    vec2 direction = across > 1e-6 ? v.xz / across : vec2(1.0, 0.0);\n" \
    "    return direction * (acos(clamp(v.y, -1.0, 1.0)) / 6.2831853) + 0.5;\n" \
    "}\n"

static const char LIT_VERTEX[] =
    LIT_VARYINGS
    "void main()\n"
    "{\n"
    LIT_VERTEX_BODY
    "}\n";

static const char LIT_FRAGMENT[] =
    LIT_VARYINGS
    "uniform sampler2D tex;\n"
    SPECULAR_POWER
    LIT_MAIN("normalize(normal)")
    MATERIAL_SPECULAR
    FOG
    "}\n";

static const char ENV_VERTEX[] =
    "varying vec3 normal;\n"
    "varying vec3 eye_position;\n"
    "void main()\n"
    "{\n"
    "    normal = normalize(gl_NormalMatrix * gl_Normal);\n"
    "    vec4 eye = gl_ModelViewMatrix * gl_Vertex;\n"
    "    eye_position = eye.xyz / eye.w;\n"
    "    gl_FrontColor = gl_Color;\n"
    "    gl_Position = ftransform();\n"
    "}\n";

static const char ENV_FRAGMENT[] =
    "varying vec3 normal;\n"
    "varying vec3 eye_position;\n"
    "uniform sampler2D tex;\n"
    "uniform mat3 envmat;\n"
    ENV_LOOKUP
    "void main()\n"
    "{\n"
    "    vec3 n = normalize(normal);\n"
    "    vec3 v = normalize(envmat * reflect(eye_position, n));\n"
    "    gl_FragColor = texture2D(tex, env_coordinate(v)) * gl_Color;\n"
    "}\n";

static const char NORM_LIT_VERTEX[] =
    LIT_VARYINGS
    "varying vec3 tangent;\n"
    "void main()\n"
    "{\n"
    LIT_VERTEX_BODY
    "    tangent = normalize(gl_NormalMatrix * gl_MultiTexCoord1.xyz);\n"
    "}\n";

static const char NORM_LIT_FRAGMENT[] =
    LIT_VARYINGS
    "varying vec3 tangent;\n"
    "uniform sampler2D tex;\n"
    "uniform sampler2D nmap;\n"
    NORMAL_FROM_MAP
    SPECULAR_POWER
    LIT_MAIN(NORMAL_MAPPED)
    MATERIAL_SPECULAR
    FOG
    "}\n";

// The eye position stays undivided here: only its direction matters to the reflection.
static const char NORM_ENV_VERTEX[] =
    "varying vec3 normal;\n"
    "varying vec3 tangent;\n"
    "varying vec3 eye_position;\n"
    "void main()\n"
    "{\n"
    "    normal = normalize(gl_NormalMatrix * gl_Normal);\n"
    "    tangent = normalize(gl_NormalMatrix * gl_MultiTexCoord1.xyz);\n"
    "    eye_position = (gl_ModelViewMatrix * gl_Vertex).xyz;\n"
    "    gl_FrontColor = gl_Color;\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    gl_Position = ftransform();\n"
    "}\n";

static const char NORM_ENV_FRAGMENT[] =
    "varying vec3 normal;\n"
    "varying vec3 tangent;\n"
    "varying vec3 eye_position;\n"
    "uniform sampler2D tex;\n"
    "uniform sampler2D nmap;\n"
    "uniform mat3 envmat;\n"
    NORMAL_FROM_MAP
    ENV_LOOKUP
    "void main()\n"
    "{\n"
    "    vec3 n = " NORMAL_MAPPED ";\n"
    "    vec3 v = normalize(envmat * reflect(eye_position, n));\n"
    "    gl_FragColor = texture2D(tex, env_coordinate(v)) * gl_Color;\n"
    "}\n";

// Specular colour from the map; its alpha gives the exponent, and a full alpha (127.875 or
// more) means the material's own shininess.
static const char NORM_SPEC_LIT_FRAGMENT[] =
    LIT_VARYINGS
    "varying vec3 tangent;\n"
    "uniform sampler2D tex;\n"
    "uniform sampler2D nmap;\n"
    "uniform sampler2D smap;\n"
    NORMAL_FROM_MAP
    SPECULAR_POWER
    LIT_MAIN(NORMAL_MAPPED)
    "    vec4 s = texture2D(smap, gl_TexCoord[0].st);\n"
    "    float exponent = s.a * 128.0 + 0.125;\n"
    "    if (exponent >= 127.875)\n"
    "        exponent = gl_FrontMaterial.shininess;\n"
    "    colour.rgb += s.rgb * gl_LightSource[0].specular.rgb * specular_power(rdl, exponent);\n"
    FOG
    "}\n";

struct shader_source {
    const char *name;
    const char *vertex;
    const char *fragment;
};

static const shader_source SHADER_SOURCES[SHADER_COUNT] = {
    {"fixed", nullptr, nullptr},
    {"lit", LIT_VERTEX, LIT_FRAGMENT},
    {"env", ENV_VERTEX, ENV_FRAGMENT},
    {"norm_lit", NORM_LIT_VERTEX, NORM_LIT_FRAGMENT},
    {"norm_env", NORM_ENV_VERTEX, NORM_ENV_FRAGMENT},
    {"norm_spec_lit", NORM_LIT_VERTEX, NORM_SPEC_LIT_FRAGMENT},
};

// Logs a non-empty information log; returns the object's status of the given kind.
static int shader_report(GLhandleARB object, GLenum status_kind, const char *what, const char *name)
{
    GLint length = 0;
    p_glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length > 1) {
        char *text = (char *)malloc(length + 1);
        if (text) {
            GLsizei written = 0;
            p_glGetInfoLogARB(object, length, &written, text);
            text[written < length ? written : length] = 0;
            if (text[0])
                vorn_log("%s for %s:\n%s\n", what, name, text);
            free(text);
        }
    }
    GLint status = 0;
    p_glGetObjectParameterivARB(object, status_kind, &status);
    return status != 0;
}

static void shader_programs_drop(void)
{
    for (int i = 0; i < SHADER_COUNT; i++) {
        if (shader_programs[i]) {
            if (shader_vertex_objects[i])
                p_glDetachObjectARB(shader_programs[i], shader_vertex_objects[i]);
            if (shader_fragment_objects[i])
                p_glDetachObjectARB(shader_programs[i], shader_fragment_objects[i]);
        }
        if (shader_vertex_objects[i])
            p_glDeleteObjectARB(shader_vertex_objects[i]);
        if (shader_fragment_objects[i])
            p_glDeleteObjectARB(shader_fragment_objects[i]);
        if (shader_programs[i])
            p_glDeleteObjectARB(shader_programs[i]);
        shader_programs[i] = shader_vertex_objects[i] = shader_fragment_objects[i] = 0;
    }
}

int shader_program_compile(const char *vertex, const char *fragment, const char *name, GLhandleARB *program,
                           GLhandleARB *vertex_object, GLhandleARB *fragment_object)
{
    *vertex_object = p_glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    *fragment_object = p_glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
    *program = 0;
    p_glShaderSourceARB(*vertex_object, 1, &vertex, nullptr);
    p_glShaderSourceARB(*fragment_object, 1, &fragment, nullptr);

    p_glCompileShaderARB(*vertex_object);
    if (!shader_report(*vertex_object, GL_OBJECT_COMPILE_STATUS_ARB, "vertex shader status", name))
        return 0;
    p_glCompileShaderARB(*fragment_object);
    if (!shader_report(*fragment_object, GL_OBJECT_COMPILE_STATUS_ARB, "fragment shader status", name))
        return 0;

    *program = p_glCreateProgramObjectARB();
    p_glAttachObjectARB(*program, *vertex_object);
    p_glAttachObjectARB(*program, *fragment_object);
    p_glLinkProgramARB(*program);
    return shader_report(*program, GL_OBJECT_LINK_STATUS_ARB, "link status", name);
}

static int shader_program_build(int index)
{
    const shader_source *source = &SHADER_SOURCES[index];
    return shader_program_compile(source->vertex, source->fragment, source->name, &shader_programs[index],
                                  &shader_vertex_objects[index], &shader_fragment_objects[index]);
}

static void shader_sampler_set(int index, const char *name, int unit)
{
    shader_program_use(index);
    GLint location = p_glGetUniformLocationARB(shader_programs[index], name);
    if (location != -1)
        p_glUniform1iARB(location, unit);
}

int shader_programs_build(void)
{
    if (!gl_has_fragment_shader || !gl_has_vertex_shader)
        return 0;
    for (int i = 0; i < SHADER_COUNT; i++)
        shader_programs[i] = shader_vertex_objects[i] = shader_fragment_objects[i] = 0;
    for (int i = 1; i < SHADER_COUNT; i++) {
        if (!shader_program_build(i)) {
            shader_programs_drop();
            // Renderers choose the shader path by these flags, so they must not stay set.
            gl_has_fragment_shader = 0;
            gl_has_vertex_shader = 0;
            return 0;
        }
    }
    shader_sampler_set(SHADER_NORM_LIT, "nmap", 1);
    shader_sampler_set(SHADER_NORM_ENV, "nmap", 1);
    shader_sampler_set(SHADER_NORM_SPEC_LIT, "nmap", 1);
    shader_sampler_set(SHADER_NORM_SPEC_LIT, "smap", 2);
    shader_program_use(SHADER_FIXED);
    return 1;
}

void shader_program_use(int index)
{
    if (index < 0 || index >= SHADER_COUNT || index == shader_current)
        return;
    shader_current = index;
    p_glUseProgramObjectARB(shader_programs[index]);
    shader_switch_count++;
}

void shader_envmat_set(const float *orientation)
{
    if (!shader_programs[SHADER_ENV])
        return;  // no programs: fixed function needs no matrix
    // Column-major upload of the row-major matrix, so that the shader's envmat equals it.
    GLfloat columns[9];
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++)
            columns[column * 3 + row] = orientation[row * 3 + column];
    const int programs[2] = {SHADER_ENV, SHADER_NORM_ENV};
    for (int k = 0; k < 2; k++) {
        shader_program_use(programs[k]);
        if (envmat_location[k] == -1)
            envmat_location[k] = p_glGetUniformLocationARB(shader_programs[programs[k]], "envmat");
        p_glUniformMatrix3fvARB(envmat_location[k], 1, GL_FALSE, columns);
    }
    shader_program_use(SHADER_FIXED);
}
