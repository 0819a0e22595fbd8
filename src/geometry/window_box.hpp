#pragma once
#include <optional>
#include <vector>

#include "core/types.hpp"
// Where a rectangle at z = 0 of the current model space lands in window pixels, through the GL's
// current matrices and viewport; and the scissor box kept while a draw narrows it.

// A box of window coordinates (pixels, the origin at the bottom left).
struct WindowBox {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
};

// The four corners of the rectangle from (x0, y0) to (x1, y1) at z = 0, projected. False when a
// corner lies on or behind the eye, where the projection does not keep the rectangle's box.
// `upright` says whether the projected rectangle's sides run along the window's axes, so that the
// box is the rectangle itself and not only its bounds.
bool project_rectangle(double x0, double y0, double x1, double y1, WindowBox& box, bool& upright);

// The current viewport as a box.
WindowBox viewport_box();

// The scissor test and box as they were, to put back.
struct ScissorState {
    bool on = false;
    int box[4] = {0, 0, 0, 0};
};
ScissorState current_scissor();
void restore_scissor(const ScissorState& state);

// Sets the scissor to the whole pixels of [x0, x1) by [y0, y1) that also lie inside `within`
// (where its test is on), and switches the test on.
void scissor_to(int x0, int y0, int x1, int y1, const ScissorState& within);

// Whole window pixels, [x0, x1) by [y0, y1).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PixelBox&) const = default;
};

// The viewport's pixels around what `rect` surely covers through the current matrices: every
// pixel whose centre lies more than a pixel inside its projection counts as covered. At most four
// boxes, in the order below, above, left and right, none empty; none when it covers the whole
// viewport. Nothing (no answer) when the rectangle is empty, does not project upright, or covers
// no pixel: then nothing can be left out.
std::optional<std::vector<PixelBox>> pixels_around(const ModelRect& rect);
