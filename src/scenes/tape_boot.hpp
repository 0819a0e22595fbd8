#pragma once
#include <string>

#include <SDL_ttf.h>

#include "core/assets.hpp"
#include "core/types.hpp"

inline constexpr const char* play_legend_text = "PLAY >";
inline constexpr const char* title_card_texts[2] = {"ZUNO - TELMOVARA", "PROUDLY POWERED BY PULSOMAT(TM)(R)"};

// Status line of the boot screen for a rounded beat; empty outside 0..10.
std::string tape_status_line(long rounded);

// Images the status lines, "PLAY >" and the title cards with `face` in boxed mode.
// Returns an empty string, or the reason it could not.
std::string image_tape_texts(TTF_Font* face, TextImages& out);

// The tape screen: an opaque blue quad, drawn without turning or moving (it covers all of the
// picture but a band along its top and bottom).
inline constexpr ModelRect tape_screen_quad{-3.68, -2.0, 3.68, 2.0};

// The tape screen quad, then the imaged text at the raster position.
void draw_fake_vhs(double posx, double posy, double posz, const RgbaImage& text);
// The imaged text alone at the raster position.
void draw_fake_vhs_playtext(double posx, double posy, double posz, const RgbaImage& text);

struct SceneFrame;
// The tape_boot row: the status line of the rounded beat on the blue screen.
void draw_tape_screen(const SceneFrame& frame);
// The play_legend row: "PLAY >" over it.
void draw_play_legend(const SceneFrame& frame);
// The title_cards row: both cards.
void draw_title_cards(const SceneFrame& frame);
