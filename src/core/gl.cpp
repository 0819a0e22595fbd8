#include "core/gl.hpp"

#include <SDL.h>

#define ZUNO_GL_DEFINE(type, name) type zuno_##name = nullptr;
ZUNO_GL_FUNCTIONS(ZUNO_GL_DEFINE)
#undef ZUNO_GL_DEFINE

std::string load_gl_functions() {
    // The names are stringised before the macros above can turn them into the pointers' names.
#define ZUNO_GL_LOAD(type, name) zuno_##name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));
#define ZUNO_GL_REQUIRE(type, name) \
    if (zuno_##name == nullptr) return #name;
    ZUNO_GL_FUNCTIONS(ZUNO_GL_LOAD)
    ZUNO_GL_REQUIRED_FUNCTIONS(ZUNO_GL_REQUIRE)
#undef ZUNO_GL_REQUIRE
#undef ZUNO_GL_LOAD
    return {};
}

bool gl_framebuffer_functions_loaded() {
#define ZUNO_GL_FOUND(type, name) &&zuno_##name != nullptr
    return true ZUNO_GL_FRAMEBUFFER_FUNCTIONS(ZUNO_GL_FOUND);
#undef ZUNO_GL_FOUND
}
