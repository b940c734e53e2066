// gfx/gl_ext.cpp
#include "gfx/gl_ext.h"
#include "platform/vorn_log.h"
#include "platform/vorn_window.h"
#include <cstring>

// Keeps what the driver says about itself in globals that start out as if nothing were supported.
// gl_extensions_init reads the strings first, derives the flags from the extension list, asks for
// the texture units when multitexture is listed, and then fetches the entry points.
// GL_ENTRY_POINTS is expanded twice here, to define the pointers and to fill them, so both follow
// one list.
const char *gl_vendor = "NULL";
const char *gl_renderer = "NULL";
const char *gl_version = "NULL";
const char *gl_extensions = "NULL";

int gl_has_generate_mipmap = 0;
int gl_has_framebuffer_object = 0;
int gl_has_multitexture = 0;
int gl_has_fragment_shader = 0;
int gl_has_vertex_shader = 0;
int gl_texture_units = 1;

#define GL_ENTRY_POINT_DEFINE(type, name) type p_##name = nullptr;
GL_ENTRY_POINTS(GL_ENTRY_POINT_DEFINE)
#undef GL_ENTRY_POINT_DEFINE

int gl_extension_listed(const char *extensions, const char *name)
{
    // An empty name would be found at the same place for ever, since the search moves on by the
    // name's length.
    if (!extensions || !name || !*name || strchr(name, ' '))
        return 0;
    size_t length = strlen(name);
    const char *at = extensions;
    // A longer name that begins with this one is not a match: look further.
    while ((at = strstr(at, name)) != nullptr) {
        // For "GL_EXT_texture" in "GL_EXT_texture3D GL_EXT_texture" the first hit fails on the "3"
        // and the second ends at the terminator. The test for the start of the list comes first,
        // so at[-1] stays inside it.
        int starts = at == extensions || at[-1] == ' ';
        int ends = at[length] == 0 || at[length] == ' ';
        if (starts && ends)
            return 1;
        at += length;
    }
    return 0;
}

static const char *gl_string(GLenum which)
{
    const GLubyte *text = glGetString(which);
    // glGetString answers null on an error; the word keeps the strings usable by strstr and
    // printing.
    return text ? (const char *)text : "NULL";
}

void gl_extensions_init(void)
{
    gl_vendor = gl_string(GL_VENDOR);
    gl_renderer = gl_string(GL_RENDERER);
    gl_version = gl_string(GL_VERSION);
    gl_extensions = gl_string(GL_EXTENSIONS);

    gl_has_generate_mipmap = gl_extension_listed(gl_extensions, "GL_SGIS_generate_mipmap");
    gl_has_framebuffer_object = gl_extension_listed(gl_extensions, "GL_EXT_framebuffer_object");
    gl_has_multitexture = gl_extension_listed(gl_extensions, "GL_ARB_multitexture");
    gl_has_fragment_shader = gl_extension_listed(gl_extensions, "GL_ARB_fragment_shader");
    gl_has_vertex_shader = gl_extension_listed(gl_extensions, "GL_ARB_vertex_shader");

    gl_texture_units = 1;
    if (gl_has_multitexture) {
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        vorn_log("%d texture units\n", (int)units);
        gl_texture_units = units;
    }

    // Fetched whether or not the extension was listed; SDL answers non-null even for names
    // the driver lacks, which is why nothing tests these pointers for capabilities.
#define GL_ENTRY_POINT_FETCH(type, name) p_##name = (type)vorn_gl_get_proc_address(#name);
    GL_ENTRY_POINTS(GL_ENTRY_POINT_FETCH)
#undef GL_ENTRY_POINT_FETCH
}
