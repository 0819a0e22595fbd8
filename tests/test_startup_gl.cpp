// Start-up under a real GL context: the base transform, the program and the state it leaves.
#include <gtest/gtest.h>

#include "core/gl.hpp"
#include "support/harness.hpp"

// Checks the GL state that start-up leaves behind, read back from the live context rather than
// from the program's own records. Both tests get the harness from started_intro() and stop at once
// if it carries an error, since the later queries need a finished start-up.
TEST(StartupGl, BaseTransformSitsOnModelViewAndProjectionIsIdentity) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // In a 4x4 array the diagonal sits at indices 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(projection[i], (i % 5 == 0) ? 1.0 : 0.0) << i;

    // Expected: perspective(45, 16/9, 0.1, 50) times translate(0, 0, -5), column-major.
    GLdouble mv[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    const double f = 1.0 / std::tan(45.0 / 2.0 * M_PI / 180.0);
    const double aspect = 1920.0 / 1080.0;
    const double a = (50.0 + 0.1) / (0.1 - 50.0);
    const double b = 2.0 * 50.0 * 0.1 / (0.1 - 50.0);
    EXPECT_NEAR(mv[0], f / aspect, 1e-6);
    EXPECT_NEAR(mv[5], f, 1e-6);
    EXPECT_NEAR(mv[10], a, 1e-6);
    EXPECT_NEAR(mv[11], -1.0, 1e-6);
    // The translation's last column (0, 0, -5, 1) goes through the perspective: z is about -1.004
    // * -5 - 0.2004 = 4.820, and w is -1 * -5 = 5.
    EXPECT_NEAR(mv[14], a * -5.0 + b, 1e-5);
    EXPECT_NEAR(mv[15], 5.0, 1e-6);
}

TEST(StartupGl, ProgramLinkedWithItsFourUniformsAndTexturingOn) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    EXPECT_NE(h.assets.pass.program_ref, 0u);
    GLint linked = 0;
    glGetProgramiv(h.assets.pass.program_ref, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // Location 0 is valid; GL reports -1 for a name that is not an active uniform.
    EXPECT_GE(h.assets.pass.uTime, 0);
    EXPECT_GE(h.assets.pass.uTex, 0);
    EXPECT_GE(h.assets.pass.uResolution, 0);
    EXPECT_GE(h.assets.pass.uDistortion, 0);
    EXPECT_EQ(glGetAttribLocation(h.assets.pass.program_ref, "vp"), 0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_NE(h.assets.pass.immediate_tex, 0u);
    GLint filter = 0;
    // Filters belong to the texture object, so it must be bound before the queries.
    glBindTexture(GL_TEXTURE_2D, h.assets.pass.immediate_tex);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
}
