#pragma once
#include "core/assets.hpp"
#include "core/types.hpp"
#include "text/scroller.hpp"

// Runs in every frame: the floor rolls towards the viewer and wraps from -10 back to -20.
void advance_floor(double& field_scroll);

// The logo as the landscape holds it above the horizon: the outline, 16 wide in the pulse colour
// (green channel = flash_beat), and the image over it.
void draw_landscape_logo(double flash_beat, const TextureInfo& logo);
void draw_landscape_logo_outline(double flash_beat);
void draw_landscape_logo_image(const TextureInfo& logo);

// What the scrollers stand in front of: the floor in the pulse colour, the sky with the horizon
// line, the rear mountains.
void draw_landscape_backdrop(const BeatState& beat, double field_scroll);
void draw_landscape_floor(const BeatState& beat, double field_scroll);
void draw_landscape_sky();

struct SceneFrame;
// The landscape row: the backdrop, both scroller tracks, the front mountains, the logo.
void draw_landscape(const SceneFrame& frame);
