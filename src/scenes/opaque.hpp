#pragma once
#include "core/gl.hpp"

// Shapes whose every colour has alpha 1 come out the same blended or not: blending gives back the
// source colour. Blended, though, the GL reads the picture under each of their fragments, so they
// are drawn with blending off, and the switch is put back as the frame had it.
template <typename Draw>
void draw_opaque(Draw&& draw) {
    const GLboolean blend = glIsEnabled(GL_BLEND);
    glDisable(GL_BLEND);
    draw();
    if (blend == GL_TRUE) glEnable(GL_BLEND);
}
