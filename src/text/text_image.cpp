#include "text/text_image.hpp"

TTF_Font* font = nullptr;
TTF_Font* font_vcr = nullptr;

RgbaImage render_text_image(TTF_Font*, const std::string&, TextMode) { return {}; }

void draw_text_block(TTF_Font*, const std::string&, TextMode, double, double, double) {}
