#pragma once
// The GL version string, read once for every question start-up asks of it.
#include <string_view>

struct GlVersion {
    bool valid = false;  // the string began with a version number, after "OpenGL ES" for ES
    bool es = false;     // OpenGL ES, as WebGL reports itself ("OpenGL ES 3.0 (WebGL 2.0 ...)")
    int major = 0;
    int minor = 0;
};

// "4.5 (Compatibility Profile) Mesa 22.3.6", "2.1 Mesa", "OpenGL ES 3.0 (WebGL 2.0 (...))",
// "OpenGL ES-CM 1.1": the number, and whether the GL is ES.
GlVersion parse_gl_version(std::string_view text);

// What the intro needs: a desktop GL 2.0, or OpenGL ES 3.0 (WebGL 2), which has everything the
// browser build draws with.
bool gl_version_sufficient(const GlVersion& version);

// Framebuffer objects come with desktop GL 3.0 and with OpenGL ES 3.0 (WebGL 2).
bool gl_version_has_framebuffer_objects(const GlVersion& version);
