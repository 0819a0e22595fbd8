#pragma once
// One place that pulls in the GL headers, named by the build (ZUNO_GL_HEADER, CMakeLists.txt):
// core/gl_desktop.hpp on Linux, core/gl_windows.hpp (the same, with what MinGW's headers want
// first) on Windows, core/gl_web.hpp in the browser.
#include ZUNO_GL_HEADER
