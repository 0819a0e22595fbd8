// The fonts and the logo image: they open with the program's libraries, provide what the intro
// shows, and fit the places the intro puts them.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/logo.hpp"
#include "text/scroller.hpp"

namespace {

// Code points of a UTF-8 string; a malformed sequence yields U+FFFD, which no font check passes.
std::vector<std::uint32_t> code_points(const std::string& text) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += length;
    }
    return out;
}

// Every text the intro renders with its fonts, the scroller messages included.
std::vector<std::string> intro_texts() {
    std::vector<std::string> texts = {
        "LOAD", "PLAY >", "TRACKING [*----]", "TRACKING [-*---]", "TRACKING [--*--]", "TRACKING [---*-]",
        "TRACKING [----*]", "ZUNO - TELMOVARA", "PROUDLY POWERED BY PULSOMAT(TM)(R)",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", "0123456789", ",.:!'-", "(TM)(R) > [*-]",
    };
    for (const std::string& message : scroll_text) texts.push_back(message);
    for (const std::string& message : scroll_text2) texts.push_back(message);
    return texts;
}

// Pixels with glyph coverage above one half in a rendered line; 0 if it did not render.
int inked_pixels(TTF_Font* face, const std::string& text, int* width, int* height, int* top_row) {
    SDL_Surface* surface = TTF_RenderUTF8_Blended(face, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (surface == nullptr) return 0;
    *width = surface->w;
    *height = surface->h;
    *top_row = surface->h;
    int count = 0;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            const Uint32 alpha = (row[x] & surface->format->Amask) >> surface->format->Ashift;
            if (alpha > 128) {
                ++count;
                *top_row = std::min(*top_row, y);
            }
        }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return count;
}

class Fonts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    void TearDown() override { TTF_Quit(); }
};

TEST_F(Fonts, BothOpenAtSixtyFourAndDrawEveryCharacterTheIntroShows) {
    const std::vector<std::string> texts = intro_texts();
    for (const char* path : {"data/vcr.ttf", "data/rocketrinder.ttf"}) {
        SCOPED_TRACE(path);
        TTF_Font* face = TTF_OpenFont(path, 64);
        ASSERT_NE(face, nullptr) << TTF_GetError();
        for (const std::string& text : texts) {
            for (std::uint32_t cp : code_points(text)) {
                EXPECT_TRUE(TTF_GlyphIsProvided32(face, cp)) << "U+" << std::hex << cp << " in \"" << text << "\"";
            }
        }
        // A provided glyph can still be blank: each visible text must put ink on the screen, in a
        // line as wide as the library measures it.
        for (const char* text : {"LOAD", "PLAY >", "TRACKING [*----]", "ZUNO - TELMOVARA",
                                 "PROUDLY POWERED BY PULSOMAT(TM)(R)", ",.:!'-"}) {
            int measured_w = 0, measured_h = 0;
            ASSERT_EQ(TTF_SizeUTF8(face, text, &measured_w, &measured_h), 0) << TTF_GetError();
            int w = 0, h = 0, top = 0;
            const int ink = inked_pixels(face, text, &w, &h, &top);
            EXPECT_GT(ink, 20 * static_cast<int>(std::string(text).size())) << text;
            EXPECT_EQ(w, measured_w) << text;
            EXPECT_EQ(h, measured_h) << text;
        }
        TTF_CloseFont(face);
    }
}

TEST_F(Fonts, TapeFontIsMonospacedSoTheTrackingStarMovesWithoutTheLineChangingWidth) {
    TTF_Font* face = TTF_OpenFont("data/vcr.ttf", 64);
    ASSERT_NE(face, nullptr) << TTF_GetError();
    EXPECT_NE(TTF_FontFaceIsFixedWidth(face), 0);
    int first_width = -1;
    for (const char* line : {"TRACKING [*----]", "TRACKING [-*---]", "TRACKING [--*--]", "TRACKING [---*-]",
                             "TRACKING [----*]"}) {
        int w = 0, h = 0;
        ASSERT_EQ(TTF_SizeUTF8(face, line, &w, &h), 0) << TTF_GetError();
        if (first_width < 0) first_width = w;
        EXPECT_EQ(w, first_width) << line;
    }
    TTF_CloseFont(face);
}

TEST_F(Fonts, ScrollerFontFitsTheScrollers) {
    TTF_Font* face = TTF_OpenFont("data/rocketrinder.ttf", 64);
    ASSERT_NE(face, nullptr) << TTF_GetError();
    // Every message opens with at least 140 spaces so that it enters from beyond the right edge
    // of the 1920-pixel screen.
    int w = 0, h = 0;
    ASSERT_EQ(TTF_SizeUTF8(face, std::string(140, ' ').c_str(), &w, &h), 0) << TTF_GetError();
    EXPECT_GE(w, 1920);
    // The upper scroller's block starts about 996 pixels up a 1080-pixel screen: its capitals
    // must end below the top edge or they are cut off.
    int top = 0;
    ASSERT_GT(inked_pixels(face, "ZUNO GREETINGS", &w, &h, &top), 0) << TTF_GetError();
    EXPECT_LE(996 + (h - top), 1080) << "line height " << h << ", first inked row " << top;
    // A whole message, spaces and all, renders in one piece (several thousand pixels wide).
    for (const ScrollerMessages* list : {&scroll_text, &scroll_text2}) {
        for (const std::string& message : *list) {
            if (message.empty()) continue;
            SDL_Surface* surface = TTF_RenderUTF8_Blended(face, message.c_str(), SDL_Color{255, 255, 255, 255});
            ASSERT_NE(surface, nullptr) << TTF_GetError() << ": " << message;
            EXPECT_GE(surface->w, 1920) << message;
            SDL_FreeSurface(surface);
        }
    }
    TTF_CloseFont(face);
}

// Alpha of the logo's image at a point of the scene's z = 0 plane, the quad centred at (0, 1).
int logo_alpha_at(const RgbaImage& logo, double x, double y) {
    const double half_height = static_cast<double>(logo.height) / logo.width;
    const int column = std::clamp(static_cast<int>((x + 1.0) / 2.0 * logo.width), 0, logo.width - 1);
    // Rows are bottom-up: row 0 is the quad's lower edge.
    const int row = std::clamp(static_cast<int>((y - 1.0 + half_height) / (2.0 * half_height) * logo.height), 0,
                               logo.height - 1);
    return static_cast<int>(logo.pixels[(static_cast<std::size_t>(row) * logo.width + column) * 4 + 3]);
}

TEST(Logo, IsRgbaWithRealTransparencyAndASaneSize) {
    SDL_Surface* file = IMG_Load("data/zunologo.png");
    ASSERT_NE(file, nullptr) << IMG_GetError();
    EXPECT_NE(file->format->Amask, 0u) << "the PNG has no alpha channel";
    SDL_FreeSurface(file);

    RgbaImage logo;
    std::string error;
    ASSERT_TRUE(load_rgba_image("data/zunologo.png", logo, error)) << error;
    ASSERT_GT(logo.width, 0);
    ASSERT_GT(logo.height, 0);
    EXPECT_LE(logo.width, 4096);
    EXPECT_LE(logo.height, 4096);
    // The quad is 2 units wide and 2 / aspect high: an aspect of 1 to 4 keeps it between 2 and
    // 0.5 units high, a landscape frame for a wordmark.
    const double aspect = static_cast<double>(logo.width) / logo.height;
    EXPECT_GE(aspect, 1.0);
    EXPECT_LE(aspect, 4.0);

    std::size_t transparent = 0, opaque = 0;
    for (std::size_t i = 3; i < logo.pixels.size(); i += 4) {
        transparent += logo.pixels[i] == 0;
        opaque += logo.pixels[i] == 255;
    }
    const std::size_t count = logo.pixels.size() / 4;
    EXPECT_GT(transparent, count / 4) << "too little of the scene shows through";
    EXPECT_GT(opaque, count / 20) << "too little of the mark is solid";

    // A visible edge would show the quad as a box over the landscape.
    const auto alpha = [&logo](int x, int y) {
        return static_cast<int>(logo.pixels[(static_cast<std::size_t>(y) * logo.width + x) * 4 + 3]);
    };
    int edge = 0;
    for (int x = 0; x < logo.width; ++x) edge = std::max({edge, alpha(x, 0), alpha(x, logo.height - 1)});
    for (int y = 0; y < logo.height; ++y) edge = std::max({edge, alpha(0, y), alpha(logo.width - 1, y)});
    EXPECT_EQ(edge, 0);
}

TEST(Logo, LeavesTheTriangleOutlinesApexAndBaseInSight) {
    RgbaImage logo;
    std::string error;
    ASSERT_TRUE(load_rgba_image("data/zunologo.png", logo, error)) << error;
    // The outline is drawn behind the image, translated by (-0.5, -0.36, 0.8): seen in the image's
    // z = 0 plane it is enlarged by 5 / 4.2. Where its apex and base lie, the image must let it show:
    // under the landscape's alpha test, texels of alpha one half or less are not drawn at all.
    const double scale = 5.0 / 4.2;
    struct Point {
        const char* name;
        double x, y;
    };
    for (const Point& p : {Point{"apex", 0.0, 1.13 * scale}, Point{"base, middle", 0.0, 0.64 * scale},
                           Point{"base, left third", -0.17 * scale, 0.64 * scale},
                           Point{"base, right third", 0.17 * scale, 0.64 * scale}}) {
        EXPECT_LE(logo_alpha_at(logo, p.x, p.y), 128) << p.name;
    }
}

TEST(Logo, StaysAboveTheLowerScrollersText) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    TTF_Font* face = TTF_OpenFont("data/rocketrinder.ttf", 64);
    ASSERT_NE(face, nullptr) << TTF_GetError();
    int w = 0, h = 0, top = 0;
    ASSERT_GT(inked_pixels(face, "ZUNO GREETINGS", &w, &h, &top), 0) << TTF_GetError();
    TTF_CloseFont(face);
    TTF_Quit();
    // The lower scroller's block starts about 640 pixels up a 1080-pixel screen; its capitals reach
    // (h - top) pixels higher. At the logo's depth a scene unit is 540 / 2.0711 pixels.
    const double text_top = (640.0 + (h - top) - 540.0) / (540.0 / 2.0711);

    RgbaImage logo;
    std::string error;
    ASSERT_TRUE(load_rgba_image("data/zunologo.png", logo, error)) << error;
    const double half_height = static_cast<double>(logo.height) / logo.width;
    int lowest_visible_row = logo.height;  // rows bottom-up; the first one drawn under the alpha test
    for (int row = 0; row < logo.height && lowest_visible_row == logo.height; ++row) {
        for (int x = 0; x < logo.width; ++x) {
            if (logo.pixels[(static_cast<std::size_t>(row) * logo.width + x) * 4 + 3] > 128) {
                lowest_visible_row = row;
                break;
            }
        }
    }
    ASSERT_LT(lowest_visible_row, logo.height) << "nothing of the logo is visible";
    const double lowest_y = 1.0 - half_height + 2.0 * half_height * lowest_visible_row / logo.height;
    EXPECT_GT(lowest_y, text_top) << "the logo reaches down into the scroller's text";
}

}  // namespace
