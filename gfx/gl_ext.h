// gfx/gl_ext.h: what the driver offers: its strings, capability flags, texture units and
// the extension entry points.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include "gfx/gl_entry_points.h"

constexpr int GL_ENTRY_POINT_COUNT = 136;

extern const char *gl_vendor;      // "NULL" when the driver gives none
extern const char *gl_renderer;
extern const char *gl_version;
extern const char *gl_extensions;

// 0 or 1, from the extension string; the settings may clear them after detection.
extern int gl_has_generate_mipmap;
extern int gl_has_framebuffer_object;
extern int gl_has_multitexture;
extern int gl_has_fragment_shader;
extern int gl_has_vertex_shader;
extern int gl_texture_units;  // 1 without multitexture

// p_<GL name>: null when the driver does not export it. Renderers test the flags, not these.
#define GL_ENTRY_POINT_DECLARE(type, name) extern type p_##name;
GL_ENTRY_POINTS(GL_ENTRY_POINT_DECLARE)
#undef GL_ENTRY_POINT_DECLARE

// Requires a current context.
void gl_extensions_init(void);

// Only the tests call these:
// 1 when name is a whole word of the space-separated list; a name with a space never is.
int gl_extension_listed(const char *extensions, const char *name);
