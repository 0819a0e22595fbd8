#include "core/gl.hpp"

#include <SDL.h>

#define ZUNO_GL_DEFINE(type, name) type zuno_##name = nullptr;
ZUNO_GL_FUNCTIONS(ZUNO_GL_DEFINE)
#undef ZUNO_GL_DEFINE

std::string load_gl_functions() {
    // The names are stringised before the macros above can turn them into the pointers' names.
#define ZUNO_GL_LOAD(type, name)                                                       \
    zuno_##name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));              \
    if (zuno_##name == nullptr) return #name;
    ZUNO_GL_FUNCTIONS(ZUNO_GL_LOAD)
#undef ZUNO_GL_LOAD
    return {};
}
