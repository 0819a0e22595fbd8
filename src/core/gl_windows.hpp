#pragma once
// MinGW's gl.h and glu.h want these three from <windows.h>; naming them keeps all of windows.h
// (its min, max, near and far macros) out of the code.
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#ifndef CALLBACK
#define CALLBACK __stdcall
#endif
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#endif
#include "core/gl_desktop.hpp"
