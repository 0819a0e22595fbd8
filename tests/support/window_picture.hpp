#pragma once
// The intro's picture as it lands in its window, judged from the X server's pixels.
#include <string>

#include "support/process.hpp"

// Whether the landscape's picture fills the window as it should: black outside the 16:9
// rectangle of the window's real size, and inside it the horizon (the magenta line where the
// floor meets the sky, 40.2 % of the picture's height from its top) across the rectangle's whole
// width at its place. A picture drawn for another size is cropped, shifted or short of the
// edges, and its horizon is elsewhere or does not reach across. `why` says what was seen.
bool picture_fits(const WindowShot& shot, std::string& why);

// Waits until the picture of the window titled ZUNO-VESK-12 fits it in three frames in a row,
// each one new: events sent before the wait are all taken by then (a frame takes every event
// that has arrived).
bool wait_for_fitting_picture(std::string& why);
