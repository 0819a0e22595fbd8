// The two scrollers: their messages, where the tracks sit on screen, how a message runs out and
// the next one starts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/gl.hpp"
#include "support/harness.hpp"
#include "text/scroller.hpp"
#include "text/text_image.hpp"

namespace {

int text_width(const std::string& text) {
    int w = 0, h = 0;
    EXPECT_EQ(TTF_SizeUTF8(scroller_font(), text.c_str(), &w, &h), 0);
    return w;
}

// The imaged messages of a track, as start-up made them.
const MessageImages& images_of(const ScrollerTrack& track) {
    const TextImages& text = started_intro().assets.text;
    return track.messages == &scroll_text ? text.lower : text.upper;
}

RgbaImage see_through(const std::string& text) {
    return render_text_image(scroller_font(), text, TextMode::see_through);
}

CoverageImage coverage(const std::string& text) { return coverage_of(see_through(text)); }

std::size_t leading_spaces(const std::string& s) {
    const std::size_t n = s.find_first_not_of(' ');
    return n == std::string::npos ? s.size() : n;
}

std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size())
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

void clear_black() {
    glBindTexture(GL_TEXTURE_2D, 0);  // as the tape pass leaves it at the end of a frame
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Hard glyph edges: the alpha test as the landscape row switches it on for the scrollers.
void landscape_switches_on() { apply_lasting_switches(timeline_row(Cue::landscape).switches_on, false); }

bool is_white(Rgba p) { return p.r == 255 && p.g == 255 && p.b == 255; }
bool is_black(Rgba p) { return p.r == 0 && p.g == 0 && p.b == 0; }

// What the alpha test leaves of columns [from, width) of the message: white where coverage >= 128.
struct Expected {
    int width = 0, height = 0;
    std::vector<bool> lit;  // bottom-up
    bool at(int x, int y) const { return lit[static_cast<std::size_t>(y) * width + x]; }
};

Expected hard_edged_from(const std::string& text, int from) {
    const RgbaImage full = render_text_image(scroller_font(), text, TextMode::see_through);
    Expected e;
    e.width = full.width - from;
    e.height = full.height;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) e.lit.push_back(pixel_at(full, from + x, y).a >= 128);
    return e;
}

// Compares the screen with the expected block whose lower-left pixel is near the raster
// position (pixel-centre rounding moves it by at most one); parts off screen are skipped. Also
// counts lit pixels outside the block. Returns the smallest number of wrong pixels found.
int wrong_pixels(const RgbaImage& screen, const Expected& e, double raster_x, double raster_y) {
    int best = 1 << 30;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int bx = static_cast<int>(std::floor(raster_x)) + dx;
            const int by = static_cast<int>(std::floor(raster_y)) + dy;
            int wrong = 0;
            for (int y = 0; y < screen.height; ++y)
                for (int x = 0; x < screen.width; ++x) {
                    const Rgba p = pixel_at(screen, x, y);
                    const bool inside = x >= bx && x < bx + e.width && y >= by && y < by + e.height;
                    const bool want = inside && e.at(x - bx, y - by);
                    wrong += want ? !is_white(p) : !is_black(p);
                }
            best = std::min(best, wrong);
        }
    return best;
}

struct Raster {
    bool valid = false;
    double x = 0, y = 0;
};

Raster current_raster() {
    GLint valid = 0;
    GLdouble pos[4];
    glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    glGetDoublev(GL_CURRENT_RASTER_POSITION, pos);
    return {valid != 0, pos[0], pos[1]};
}

// glDrawPixels calls that reached the window, counted through feedback mode (which sees a
// block even when the alpha test would leave none of its pixels).
template <typename Draw>
int pixel_blocks_drawn(Draw draw) {
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    int blocks = 0;
    for (GLint i = 0; i < used; i += 4) {
        EXPECT_EQ(static_cast<GLint>(buffer[i]), GL_DRAW_PIXEL_TOKEN);
        ++blocks;
    }
    return blocks;
}

// At depth 13.5 (z = -8.5 in scene coordinates) the view spans tan(22.5 degrees) * 13.5 up.
constexpr double far_half_h = 0.41421356237309503 * 13.5;
constexpr double far_half_w = far_half_h * 1920.0 / 1080.0;

}  // namespace

TEST(Scroller, MessagesHaveTheirLeadingSpacesAndLengths) {
    struct Case {
        const ScrollerMessages* list;
        int index;
        std::size_t spaces, after;
    };
    const Case cases[] = {
        {&scroll_text, 0, 140, 73},   {&scroll_text, 1, 140, 162},  {&scroll_text, 2, 140, 83},
        {&scroll_text, 3, 140, 151},  {&scroll_text2, 0, 140, 181}, {&scroll_text2, 1, 140, 221},
        {&scroll_text2, 2, 200, 0},   {&scroll_text2, 3, 200, 0},
    };
    for (const Case& c : cases) {
        const std::string& m = (*c.list)[c.index];
        SCOPED_TRACE((c.list == &scroll_text ? "scroll_text " : "scroll_text2 ") + std::to_string(c.index));
        EXPECT_EQ(leading_spaces(m), c.spaces);
        EXPECT_EQ(m.size() - leading_spaces(m), c.after);
        for (char ch : m) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << "not printable ASCII: " << int(ch);
    }
    // The makers' announcement names the party that the farewell line names.
    EXPECT_NE(scroll_text[0].find("VOR2019"), std::string::npos);
    EXPECT_NE(std::string(zuno_end_caption).find("VOR2019"), std::string::npos);

    // Greetings, first half: 15 names separated by ", ", ending with "... ".
    const std::string first = scroll_text2[0].substr(140);
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first.substr(first.size() - 4), "... ");
    const std::string intro = "Greetings to ";
    ASSERT_EQ(first.rfind(intro, 0), 0u);
    const auto names1 = split(first.substr(intro.size(), first.size() - intro.size() - 4), ", ");
    EXPECT_EQ(names1.size(), 15u);
    // Second half: starts with "...", 22 names, the last two joined by " and ".
    const std::string second = scroll_text2[1].substr(140);
    ASSERT_EQ(second.rfind("...", 0), 0u);
    ASSERT_EQ(second.back(), '!');
    auto names2 = split(second.substr(3, second.size() - 4), ", ");
    ASSERT_FALSE(names2.empty());
    const auto last_two = split(names2.back(), " and ");
    EXPECT_EQ(last_two.size(), 2u);
    names2.pop_back();
    EXPECT_EQ(names2.size() + last_two.size(), 22u);
    names2.insert(names2.end(), last_two.begin(), last_two.end());
    for (const auto& names : {names1, names2})
        for (const std::string& n : names) EXPECT_FALSE(n.empty() || n.front() == ' ' || n.back() == ' ') << "name: '" << n << "'";
}

TEST(Scroller, DrawsTheMessageFromItsOffsetAtTheFixedRasterHeight) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    landscape_switches_on();
    // Under the base transform alone, so that the whole block is on screen.
    const std::string text = "Zuno Vesk 12";
    const int width = text_width(text);
    for (int offset : {0, 1, 37, width - 30}) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        clear_black();
        EXPECT_EQ(draw_scroller(-3.0, 0.6, 0.0, coverage(text), offset), 1);
        const Raster r = current_raster();
        ASSERT_TRUE(r.valid);
        // The raster height is 0.04 whatever posy says.
        EXPECT_NEAR(r.y, 540.0 * (1.0 + 0.04 / (far_half_h * 5.0 / 13.5)), 1e-3);
        EXPECT_EQ(wrong_pixels(read_back_buffer(), hard_edged_from(text, offset), r.x, r.y), 0);
    }
}

TEST(Scroller, TracksStartAtTheLeftEdgeAndVanishALittleFurtherLeft) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    landscape_switches_on();
    struct Case {
        ScrollerTrack track;
        double tx;
        bool visible;
    };
    const Case cases[] = {
        {make_lower_track(), -9.94, true},
        {make_upper_track(), -9.94, true},
        {make_lower_track(), -9.945, false},
        {make_upper_track(), -9.95, false},
    };
    for (const Case& c : cases) {
        ScrollerTrack track = c.track;
        track.tx = c.tx;
        const std::string& message = (*track.messages)[0];
        // Cut the leading spaces away, so that the first letter stands at the left edge.
        const int offset = text_width(std::string(leading_spaces(message), ' '));
        track.offset = offset;
        SCOPED_TRACE("track at y " + std::to_string(track.ty) + ", x " + std::to_string(track.tx));
        clear_black();
        step_scroller_track(track, images_of(track).width);
        EXPECT_EQ(track.index, 0);  // still running
        EXPECT_EQ(track.offset, offset);
        draw_scroller_track(track, images_of(track));
        const Raster r = current_raster();
        EXPECT_EQ(r.valid, c.visible);
        const RgbaImage screen = read_back_buffer();
        if (!c.visible) {
            int lit = 0;
            for (std::size_t i = 0; i < screen.pixels.size(); i += 4) lit += screen.pixels[i] != 0;
            EXPECT_EQ(lit, 0);
            continue;
        }
        // About 0.1 px in from the left edge; 640 (lower) and 996 (upper) px up.
        EXPECT_NEAR(r.x, 960.0 * (1.0 + track.tx / far_half_w), 1e-3);
        EXPECT_NEAR(r.x, 0.1, 0.02);
        EXPECT_NEAR(r.y, 540.0 * (1.0 + (track.ty + 0.04) / far_half_h), 1e-3);
        EXPECT_NEAR(r.y, track.ty < 2.0 ? 640.4 : 995.8, 0.1);
        EXPECT_EQ(wrong_pixels(screen, hard_edged_from(message, offset), r.x, r.y), 0);
    }
}

TEST(Scroller, MessageEndsWhenTheOffsetReachesItsWidthAndTheIndexWraps) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    struct Case {
        bool upper;
        int index;
        int past_width;  // offset - width of the message
        int index_after;
        bool continues;  // offset kept, block drawn
    };
    const Case cases[] = {
        {false, 0, -5, 0, true}, {false, 0, -1, 0, true}, {false, 0, 0, 1, false}, {false, 1, 0, 2, false},
        {false, 2, 4, 3, false}, {false, 3, -1, 3, true}, {false, 3, 0, 0, false}, {true, 1, 0, 2, false},
        {true, 2, 0, 3, false},  {true, 3, -1, 3, true},  {true, 3, 0, 0, false},
    };
    for (const Case& c : cases) {
        ScrollerTrack track = c.upper ? make_upper_track() : make_lower_track();
        track.index = c.index;
        track.offset = text_width((*track.messages)[c.index]) + c.past_width;
        const int offset_before = track.offset;
        SCOPED_TRACE(std::string(c.upper ? "upper" : "lower") + " message " + std::to_string(c.index) +
                     ", offset - width " + std::to_string(c.past_width));
        step_scroller_track(track, images_of(track).width);
        EXPECT_EQ(track.ran_out, !c.continues);
        EXPECT_EQ(track.index, c.index_after);
        EXPECT_EQ(track.offset, c.continues ? offset_before : 0);
        const int blocks = pixel_blocks_drawn([&] { draw_scroller_track(track, images_of(track)); });
        EXPECT_EQ(blocks, c.continues ? 1 : 0);
    }
    // The same through draw_scroller itself, and an empty message has run out at once.
    const CoverageImage text = coverage("W");
    const int width = text_width("W");
    EXPECT_EQ(draw_scroller(0.0, 0.6, 0.0, text, width - 1), 1);
    EXPECT_EQ(draw_scroller(0.0, 0.6, 0.0, text, width), 0);
    EXPECT_EQ(draw_scroller(0.0, 0.6, 0.0, CoverageImage{}, 0), 0);
    EXPECT_EQ(pixel_blocks_drawn([&] { draw_scroller(0.0, 0.6, 0.0, text, width); }), 0);
}

TEST(Scroller, UpperTrackRunsTwoMessagesOfSpacesAndShowsNothing) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    landscape_switches_on();
    for (int index : {2, 3}) {
        const int width = text_width(scroll_text2[index]);
        ASSERT_GT(width, 1920);  // takes a while to run out
        for (int offset : {0, 5, width / 2, width - 1}) {
            SCOPED_TRACE("message " + std::to_string(index) + ", offset " + std::to_string(offset));
            ScrollerTrack track = make_upper_track();
            track.index = index;
            track.offset = offset;
            clear_black();
            step_scroller_track(track, images_of(track).width);
            EXPECT_EQ(track.index, index);
            EXPECT_EQ(track.offset, offset);
            draw_scroller_track(track, images_of(track));
            const RgbaImage screen = read_back_buffer(0, 900, 1920, 180);
            int lit = 0;
            for (std::size_t i = 0; i < screen.pixels.size(); i += 4) lit += screen.pixels[i] != 0;
            EXPECT_EQ(lit, 0);
        }
    }
}

// Start-up images each message once; the kept coverage and the measured width are what rendering
// the message anew gives (white wherever it covers anything, so the coverage is all there is to
// keep), and drawing from the kept image gives the pixels of rendering the visible remainder anew
// and handing all of it, in RGBA, to the GL.
TEST(Scroller, KeptImagesAreTheRenderedMessagesPixelForPixel) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    landscape_switches_on();
    for (const ScrollerTrack& track : {make_lower_track(), make_upper_track()}) {
        for (std::size_t i = 0; i < track.messages->size(); ++i) {
            SCOPED_TRACE((track.messages == &scroll_text ? "lower " : "upper ") + std::to_string(i));
            const RgbaImage fresh = see_through((*track.messages)[i]);
            const MessageImages& kept = images_of(track);
            EXPECT_EQ(kept.width[i], fresh.width);
            EXPECT_EQ(kept.width[i], text_width((*track.messages)[i]));
            EXPECT_EQ(kept.image[i].height, fresh.height);
            EXPECT_TRUE(kept.image[i].alpha == coverage_of(fresh).alpha);
            std::size_t coloured = 0;
            for (std::size_t p = 0; p < fresh.pixels.size(); p += 4) {
                const bool covered = fresh.pixels[p + 3] != 0;
                const bool white = fresh.pixels[p] == 255 && fresh.pixels[p + 1] == 255 && fresh.pixels[p + 2] == 255;
                if (covered && !white) ++coloured;
            }
            EXPECT_EQ(coloured, 0u);
        }
    }

    ScrollerTrack track = make_lower_track();
    track.index = 1;
    const std::string& message = (*track.messages)[1];
    const int width = text_width(message);
    // Text entering from the right, filling the screen, and leaving at the left.
    for (int offset : {text_width(std::string(140, ' ')) - 900, width / 2, width - 40}) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        track.offset = offset;
        clear_black();
        draw_scroller_track(track, images_of(track));
        const RgbaImage from_kept = read_back_buffer();

        clear_black();
        glPushMatrix();
        glTranslated(track.tx, track.ty, track.tz);
        SDL_Surface* surface = render_text_surface(scroller_font(), message, TextMode::see_through);
        ASSERT_NE(surface, nullptr);
        const RgbaImage visible = crop_to_rgba(surface, offset, 0, surface->w - offset, surface->h);
        SDL_FreeSurface(surface);
        draw_rgba_image(visible, 0.0, 0.04, 0.0);
        glPopMatrix();
        const RgbaImage rendered_anew = read_back_buffer();
        EXPECT_TRUE(from_kept.pixels == rendered_anew.pixels);
        int lit = 0;
        for (std::size_t i = 0; i < from_kept.pixels.size(); i += 4) lit += from_kept.pixels[i] != 0;
        EXPECT_GT(lit, 100) << "the comparison needs text on the screen";
    }
}
