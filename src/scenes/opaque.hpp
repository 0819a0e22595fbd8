#pragma once
#include "core/gl.hpp"

// Shapes whose every colour has alpha 1 come out the same blended or not: blending gives back the
// source colour. Blended, though, the GL reads the picture under each of their fragments, so they
// are drawn with blending off; and every fragment passes the alpha test (alpha 1 is over the
// scrollers' reference), so that is off for them too, with no test to run per fragment. Both
// switches are put back as the frame had them.
template <typename Draw>
void draw_opaque(Draw&& draw) {
    const GLboolean blend = glIsEnabled(GL_BLEND);
    const GLboolean alpha_test = glIsEnabled(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    draw();
    if (blend == GL_TRUE) glEnable(GL_BLEND);
    if (alpha_test == GL_TRUE) glEnable(GL_ALPHA_TEST);
}
