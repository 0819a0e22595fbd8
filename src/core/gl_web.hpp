#pragma once
// The browser build's GL (included by gl.hpp in the browser build; nothing else includes
// it). WebGL 2 has no fixed-function pipeline: the GL 1.x calls the scenes make
// (immediate mode, the matrix stacks, gluPerspective, the alpha test, texturing switched on
// with glEnable, wide lines, glRasterPos and glDrawPixels) are done on WebGL 2 by gl_web.cpp,
// and the macros below let the call sites keep their GL names. Every other call goes to WebGL 2
// as it is; the shaders' sources are adapted to GLSL ES as they are handed over.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <string>

// A GL call, or a value of one, that this layer does not do as the desktop's GL does (a switch
// WebGL 2 lacks, such as GL_LINE_SMOOTH; a primitive, a matrix or a pixel format it was not made
// for): the run stops at once with one line naming the call and the value, rather than drawing
// something else than the desktop would.
[[noreturn]] void not_done_in_the_browser(const char* call, GLenum value);

// The browser's GL has every entry point linked in: nothing to look up, nothing missing.
std::string load_gl_functions();
bool gl_framebuffer_functions_loaded();

// The shader source as WebGL 2 takes it: a "#version 110" (desktop GLSL 1.10) first line becomes
// "#version 100" (GLSL ES 1.00, its near twin) with the default precisions ES asks for.
std::string web_shader_source(const std::string& source, GLenum stage);

void zuno_web_glBegin(GLenum mode);
void zuno_web_glEnd();
void zuno_web_glVertex3d(GLdouble x, GLdouble y, GLdouble z);
void zuno_web_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void zuno_web_glColor3d(GLdouble r, GLdouble g, GLdouble b);
void zuno_web_glColor3f(GLfloat r, GLfloat g, GLfloat b);
void zuno_web_glColor4d(GLdouble r, GLdouble g, GLdouble b, GLdouble a);
void zuno_web_glTexCoord2d(GLdouble s, GLdouble t);
void zuno_web_glMatrixMode(GLenum mode);
void zuno_web_glLoadIdentity();
void zuno_web_glPushMatrix();
void zuno_web_glPopMatrix();
void zuno_web_glTranslated(GLdouble x, GLdouble y, GLdouble z);
void zuno_web_glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z);
void zuno_web_glScaled(GLdouble x, GLdouble y, GLdouble z);
void zuno_web_gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble z_near, GLdouble z_far);
void zuno_web_glGetDoublev(GLenum name, GLdouble* values);
void zuno_web_glEnable(GLenum cap);
void zuno_web_glDisable(GLenum cap);
GLboolean zuno_web_glIsEnabled(GLenum cap);
void zuno_web_glAlphaFunc(GLenum func, GLclampf ref);
void zuno_web_glLineWidth(GLfloat width);
void zuno_web_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void zuno_web_glScissor(GLint x, GLint y, GLsizei width, GLsizei height);
void zuno_web_glGetIntegerv(GLenum name, GLint* values);
void zuno_web_glRasterPos3d(GLdouble x, GLdouble y, GLdouble z);
void zuno_web_glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels);
void zuno_web_glPixelStorei(GLenum name, GLint value);
void zuno_web_glPixelZoom(GLfloat x, GLfloat y);
void zuno_web_glPixelTransferf(GLenum name, GLfloat value);
void zuno_web_glActiveTexture(GLenum unit);
void zuno_web_glBindTexture(GLenum target, GLuint texture);
void zuno_web_glUseProgram(GLuint program);
void zuno_web_glShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths);
const GLubyte* zuno_web_gluErrorString(GLenum error);

#define glBegin zuno_web_glBegin
#define glEnd zuno_web_glEnd
#define glVertex3d zuno_web_glVertex3d
#define glVertex3f zuno_web_glVertex3f
#define glColor3d zuno_web_glColor3d
#define glColor3f zuno_web_glColor3f
#define glColor4d zuno_web_glColor4d
#define glTexCoord2d zuno_web_glTexCoord2d
#define glMatrixMode zuno_web_glMatrixMode
#define glLoadIdentity zuno_web_glLoadIdentity
#define glPushMatrix zuno_web_glPushMatrix
#define glPopMatrix zuno_web_glPopMatrix
#define glTranslated zuno_web_glTranslated
#define glRotated zuno_web_glRotated
#define glScaled zuno_web_glScaled
#define gluPerspective zuno_web_gluPerspective
#define glGetDoublev zuno_web_glGetDoublev
#define glEnable zuno_web_glEnable
#define glDisable zuno_web_glDisable
#define glIsEnabled zuno_web_glIsEnabled
#define glAlphaFunc zuno_web_glAlphaFunc
#define glLineWidth zuno_web_glLineWidth
#define glViewport zuno_web_glViewport
#define glScissor zuno_web_glScissor
#define glGetIntegerv zuno_web_glGetIntegerv
#define glRasterPos3d zuno_web_glRasterPos3d
#define glDrawPixels zuno_web_glDrawPixels
#define glPixelStorei zuno_web_glPixelStorei
#define glPixelZoom zuno_web_glPixelZoom
#define glPixelTransferf zuno_web_glPixelTransferf
#define glActiveTexture zuno_web_glActiveTexture
#define glBindTexture zuno_web_glBindTexture
#define glUseProgram zuno_web_glUseProgram
#define glShaderSource zuno_web_glShaderSource
#define gluErrorString zuno_web_gluErrorString

// How the canvas and the framebuffer objects hold the picture (post/frame_targets.cpp): in one
// orientation, so the scenes draw the right way up; every frame goes through the scene target.
inline constexpr bool scenes_upside_down = false;
inline constexpr bool window_can_take_scenes = false;
