#pragma once
// The desktop's GL, on Linux and Windows (see gl.hpp). Only GL 1.1 is linked directly (it is all that
// Windows' opengl32 exports); every later entry point is a function pointer that
// load_gl_functions fills in through SDL once a context exists, on every platform, and the
// macros below let calls keep their GL names.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <string>

// type, name: every GL entry point above 1.1 that the program, its tools or its tests call.
// The first group is needed by every run; the framebuffer-object group is optional, since a
// GL 2.x driver without it still runs the picture on the read-back path.
#define ZUNO_GL_FUNCTIONS(X) ZUNO_GL_REQUIRED_FUNCTIONS(X) ZUNO_GL_FRAMEBUFFER_FUNCTIONS(X)
#define ZUNO_GL_REQUIRED_FUNCTIONS(X)                                   \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                          \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                            \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                          \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                          \
    X(PFNGLCREATESHADERPROC, glCreateShader)                            \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                          \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                            \
    X(PFNGLGETACTIVEUNIFORMPROC, glGetActiveUniform)                    \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation)                  \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                  \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                            \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                    \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                              \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                \
    X(PFNGLGETUNIFORMFVPROC, glGetUniformfv)                            \
    X(PFNGLGETUNIFORMIVPROC, glGetUniformiv)                            \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                              \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                            \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                  \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                  \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                  \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)
#define ZUNO_GL_FRAMEBUFFER_FUNCTIONS(X)                                \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                      \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                    \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                      \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)        \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)              \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)      \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)            \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                      \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                    \
    X(PFNGLGETRENDERBUFFERPARAMETERIVPROC, glGetRenderbufferParameteriv) \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)

#define ZUNO_GL_DECLARE(type, name) extern type zuno_##name;
ZUNO_GL_FUNCTIONS(ZUNO_GL_DECLARE)
#undef ZUNO_GL_DECLARE

// Fills every pointer above from the current context. Returns an empty string, or the name
// of the first required entry point the driver does not have; a missing framebuffer-object
// entry point leaves its pointer null (see gl_framebuffer_functions_loaded).
std::string load_gl_functions();

// True when every framebuffer-object entry point was found.
bool gl_framebuffer_functions_loaded();

#define glActiveTexture zuno_glActiveTexture
#define glAttachShader zuno_glAttachShader
#define glBindAttribLocation zuno_glBindAttribLocation
#define glCompileShader zuno_glCompileShader
#define glCreateProgram zuno_glCreateProgram
#define glCreateShader zuno_glCreateShader
#define glDeleteProgram zuno_glDeleteProgram
#define glDeleteShader zuno_glDeleteShader
#define glGetActiveUniform zuno_glGetActiveUniform
#define glGetAttribLocation zuno_glGetAttribLocation
#define glGetProgramInfoLog zuno_glGetProgramInfoLog
#define glGetProgramiv zuno_glGetProgramiv
#define glGetShaderInfoLog zuno_glGetShaderInfoLog
#define glGetShaderiv zuno_glGetShaderiv
#define glGetUniformLocation zuno_glGetUniformLocation
#define glGetUniformfv zuno_glGetUniformfv
#define glGetUniformiv zuno_glGetUniformiv
#define glLinkProgram zuno_glLinkProgram
#define glShaderSource zuno_glShaderSource
#define glUniform1f zuno_glUniform1f
#define glUniform1i zuno_glUniform1i
#define glUniform2f zuno_glUniform2f
#define glUseProgram zuno_glUseProgram
#define glBindFramebuffer zuno_glBindFramebuffer
#define glBindRenderbuffer zuno_glBindRenderbuffer
#define glBlitFramebuffer zuno_glBlitFramebuffer
#define glCheckFramebufferStatus zuno_glCheckFramebufferStatus
#define glDeleteFramebuffers zuno_glDeleteFramebuffers
#define glDeleteRenderbuffers zuno_glDeleteRenderbuffers
#define glFramebufferRenderbuffer zuno_glFramebufferRenderbuffer
#define glFramebufferTexture2D zuno_glFramebufferTexture2D
#define glGenFramebuffers zuno_glGenFramebuffers
#define glGenRenderbuffers zuno_glGenRenderbuffers
#define glGetRenderbufferParameteriv zuno_glGetRenderbufferParameteriv
#define glRenderbufferStorage zuno_glRenderbufferStorage

// How the window's drawable and the framebuffer objects hold the picture (post/frame_targets.cpp):
// the window's rows bottom-up as the scenes' projection turns them, so the scenes draw into a
// target upside down too; a 1920x1080 window can take the scenes itself.
inline constexpr bool scenes_upside_down = true;
inline constexpr bool window_can_take_scenes = true;
