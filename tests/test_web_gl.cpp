// The browser's fixed-function GL layer (core/gl_web.cpp), built here against the desktop's GL
// headers: a call, or a value of one, that it does not do as the desktop's GL does stops the run
// at once with one line naming it, instead of drawing something else than the desktop would.
#include <gtest/gtest.h>

#include <functional>

#include "core/gl.hpp"

namespace {

struct NotDone {
    const char* what;
    std::function<void()> call;
    const char* line;  // a regular expression for the one line
};

}  // namespace

TEST(WebGlLayer, WhatItDoesNotDoStopsTheRunWithOneLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const NotDone cases[] = {
        {"line smoothing", [] { glEnable(GL_LINE_SMOOTH); }, "glEnable\\(0x0B20\\)"},
        {"lighting off", [] { glDisable(GL_LIGHTING); }, "glDisable\\(0x0B50\\)"},
        {"fog asked about", [] { (void)glIsEnabled(GL_FOG); }, "glIsEnabled\\(0x0B60\\)"},
        {"a quad strip", [] { glBegin(GL_QUAD_STRIP); }, "glBegin\\(0x0008\\)"},
        {"the texture matrix", [] { glMatrixMode(GL_TEXTURE); }, "glMatrixMode\\(0x1702\\)"},
        {"the texture matrix read", [] { GLdouble m[16]; glGetDoublev(GL_TEXTURE_MATRIX, m); },
         "glGetDoublev\\(0x0BA8\\)"},
        {"a colour scale", [] { glPixelTransferf(GL_RED_SCALE, 2.0f); }, "glPixelTransferf\\(0x0D14\\)"},
        {"RGB pixels", [] { const unsigned char p[4] = {}; glDrawPixels(1, 1, GL_RGB, GL_UNSIGNED_BYTE, p); },
         "glDrawPixels\\(0x1907\\)"},
        {"float pixels", [] { const float p[4] = {}; glDrawPixels(1, 1, GL_RGBA, GL_FLOAT, p); },
         "glDrawPixels\\(0x1406\\)"},
    };
    for (const NotDone& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(c.call(), std::string("^zuno-vesk-12: OpenGL: ") + c.line +
                                   " is not done by the browser's GL, so the picture would not be the desktop's\n");
    }
}

// What the intro asks of it is done, in the layer's own state (no GL context is needed for these).
TEST(WebGlLayer, TheSwitchesAndMatricesItDoesAreKept) {
    glEnable(GL_ALPHA_TEST);
    EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST), GL_TRUE);
    glDisable(GL_ALPHA_TEST);
    EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST), GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_TRUE);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslated(1.0, 2.0, 3.0);
    GLdouble m[16] = {};
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    EXPECT_DOUBLE_EQ(m[12], 1.0);
    EXPECT_DOUBLE_EQ(m[13], 2.0);
    EXPECT_DOUBLE_EQ(m[14], 3.0);
    glMatrixMode(GL_MODELVIEW);
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    EXPECT_DOUBLE_EQ(m[0], 1.0);
    EXPECT_DOUBLE_EQ(m[12], 0.0);
}
