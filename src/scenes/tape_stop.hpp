#pragma once
// The end of the tape, as its start: the deck's own blue screen with a status line, "STOP" and
// then "EJECT", after the tape pass has lost the tracking and the picture to snow.
#include <string>

#include <SDL_ttf.h>

#include "core/assets.hpp"

inline constexpr const char* tape_stop_texts[2] = {"STOP", "EJECT"};
inline constexpr double tape_eject_beat = 357.0;  // "STOP" before it, "EJECT" from it

// Images the status lines with `face` (the tape screen's) in boxed mode. Returns an empty string,
// or the reason it could not.
std::string image_tape_stop_texts(TTF_Font* face, TextImages& out);

// Which of tape_stop_texts the screen shows at raw beat `beat`.
int tape_stop_line(double beat);

struct SceneFrame;
// The tape_stop row: the blue screen and the line.
void draw_tape_stop(const SceneFrame& frame);
