#pragma once
// An image drawn on a quad often leaves much of its quad as it was: see-through margins drawn under
// the alpha test or with blending, or black margins drawn over black. The GL still shades every
// fragment there, and on a software rasteriser that costs as much as the fragments that show.
// These functions find the texels that show and keep the quad's drawing to the window pixels
// they can reach.
#include "core/types.hpp"

// The bounding rectangle of the texels with alpha above 0, widened by two texels on every side
// for the linear filter's reach; an axis where that reaches the image's edge spans the whole
// axis, since the filter wraps round to the other side there. Empty when nothing shows (the image
// is then drawn whole, every fragment of it see-through).
TexelRect shown_texels(const RgbaImage& image);

// The colour an image's texels are multiplied by. It is given inside the quad's glBegin, as a
// vertex's colour: given outside, as the GL's current colour, llvmpipe shades the quad a unit
// differently here and there.
struct QuadColour {
    double red = 1.0, green = 1.0, blue = 1.0;
};

// Draws `texture` on the quad from (-half_width, -half_height) to (half_width, half_height) at
// z = 0, texture coordinates 0 to 1, in `colour`, leaving texture 0 bound and the scissor as it
// was. Where the texture's shown texels are named and less than the whole image, the fragments
// are limited by the scissor test to the window pixels those texels reach through the current
// matrices and viewport, with a pixel's margin, within any scissor already set: the pixels left
// out are the same either way, and the scissor does not change how the GL shades the rest.
void draw_image_quad(const TextureInfo& texture, double half_width, double half_height, QuadColour colour);
