// The offscreen picture: the scenes drawn into a 1920x1080 target and the tape pass sampling it
// give the same pixels as drawing into the window and reading it back; a window of another size
// shows that picture scaled with its aspect kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/beat_clock.hpp"
#include "core/gl.hpp"
#include "app/run_loop.hpp"
#include "post/frame_targets.hpp"
#include "support/harness.hpp"

namespace {

void set_switch(GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); }

// The ways a frame reaches the tape pass's picture.
enum class Path {
    read_back,       // drawn into the window, read back and uploaded again
    window_copy,     // drawn into a 1920x1080 window, copied by the GL
    scene_target,    // drawn into the offscreen target, as for a window of any other size
};

// One frame of the run at `ticks` from `state`, by the chosen path: the tape pass's 1920x1080
// picture, as it lands in a 1920x1080 window (or, for another window, before it is scaled).
RgbaImage frame_by(Assets& assets, Path path, LoopState state, std::uint32_t ticks) {
    assets.pass.offscreen = path != Path::read_back;
    const PixelSize window = path == Path::scene_target ? PixelSize{1280, 720} : picture_size;
    EXPECT_EQ(run_frame(state, assets, ticks, {}, window), FrameOutcome::running);
    if (path == Path::scene_target) {
        // The pass's own picture, copied pixel for pixel into the window to be read.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, assets.pass.output_fbo);
        glBlitFramebuffer(0, 0, 1920, 1080, 0, 0, 1920, 1080, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    return read_back_buffer();
}

std::size_t differing_pixels(const RgbaImage& a, const RgbaImage& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        if (a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2] ||
            a.pixels[i + 3] != b.pixels[i + 3])
            ++count;
    }
    return count;
}

double brightness(const RgbaImage& image, int x, int y) {
    const Rgba p = pixel_at(image, x, y);
    return (p.r + p.g + p.b) / 3.0;
}

class FrameTargets : public ::testing::Test {
protected:
    void SetUp() override {
        Harness& h = started_intro();
        ASSERT_EQ(h.error, "");
        ASSERT_TRUE(h.assets.pass.offscreen) << "llvmpipe has framebuffer objects: the offscreen path is the one used";
        assets = &h.assets;
        pass = &h.assets.pass;
    }
    void TearDown() override {
        if (pass == nullptr) return;
        pass->offscreen = true;
    }
    Assets* assets = nullptr;
    TapePass* pass = nullptr;
};

}  // namespace

// Every scene, the flash (in its first frames, with and without the landscape), the floor's pulse,
// the scrollers and the ball on its depth buffer, with and without the tape's locking-on: the
// window's own copy and the offscreen target give the read-back picture.
TEST_F(FrameTargets, EveryPathGivesTheReadBackPictureAtEveryScene) {
    // Exact, to the last pixel: the 16-pixel outline's 45-degree ends, the ball's outline on its
    // depth buffer and the floor's lines all fall as they do in the window.
    struct Case {
        const char* what;
        double beat;
        double flash_screen;
    };
    const Case cases[] = {
        {"tape boot screen, LOAD", 0.2, 1.0},
        {"tape boot screen, PLAY, locking on", 4.3, 1.0},
        {"title cards", 14.6, 1.0},
        {"logo reveal", 40.1, 1.0},
        {"flash, first frame", 56.6, 1.0},
        {"flash over the landscape", 57.3, 0.6},
        {"landscape, pulse", 120.25, 0.0},
        {"ball entering", 222.4, 0.0},
        {"ball mid-bounce", 245.7, 0.0},
        {"ball on the floor", 262.0, 0.0},
        {"landscape after the ball", 300.4, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopState state;
        state.flash_screen = c.flash_screen;
        // Some frames of scroll, so that both scrollers stand somewhere along their messages.
        state.scroll_lower.offset = 700;
        state.scroll_upper.offset = 300;
        const std::uint32_t ticks = 500000;
        set_clock(state, ticks, c.beat);

        // A first frame leaves the texture bindings as every frame but a run's very first does.
        frame_by(*assets, Path::window_copy, state, ticks);
        const RgbaImage read_back = frame_by(*assets, Path::read_back, state, ticks);
        const RgbaImage copied = frame_by(*assets, Path::window_copy, state, ticks);
        const RgbaImage offscreen = frame_by(*assets, Path::scene_target, state, ticks);

        const std::size_t differing_copied = differing_pixels(read_back, copied);
        const std::size_t differing_offscreen = differing_pixels(read_back, offscreen);
        EXPECT_EQ(differing_copied, 0u) << "drawn into the window and copied by the GL";
        EXPECT_EQ(differing_offscreen, 0u) << "drawn into the offscreen target";
        std::printf("%-36s beat %7.2f: %zu pixels differ copied, %zu offscreen\n", c.what, c.beat, differing_copied,
                    differing_offscreen);
        // A frame that draws nothing would pass the comparison too.
        double sum = 0;
        for (int y = 0; y < 1080; y += 27)
            for (int x = 0; x < 1920; x += 32) sum += brightness(offscreen, x, y);
        EXPECT_GT(sum / (40.0 * 60.0), 4.0) << "the picture is black";
        if (std::getenv("ZUNO_SAVE_FRAMES") != nullptr) {
            write_png(offscreen, std::string("/tmp/zuno-offscreen-") + std::to_string(c.beat) + ".png");
            write_png(read_back, std::string("/tmp/zuno-readback-") + std::to_string(c.beat) + ".png");
        }
    }
}

// What the scenes draw into: 1920x1080 colour and a depth buffer as deep as the window's, at a
// 1920x1080 viewport, whatever the window's size, upside down as the window's drawable holds the
// picture; after the frame the window's framebuffer is bound again, the picture the right way up.
TEST_F(FrameTargets, ScenesSeeA1920x1080TargetWithDepthAndTheWindowIsBoundAfter) {
    GLint window_depth_bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &window_depth_bits);
    glViewport(0, 0, 640, 480);
    begin_scene_frame(*pass, PixelSize{1280, 1024});
    GLint bound = 0, viewport[4] = {0, 0, 0, 0}, depth_bits = 0, width = 0, height = 0;
    GLfloat projection[16], zoom_y = 0;
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_ZOOM_Y, &zoom_y);
    EXPECT_EQ(projection[5], -1.0f) << "y turned over";
    EXPECT_EQ(projection[0], 1.0f);
    EXPECT_EQ(zoom_y, -1.0f) << "pixel blocks drawn downwards";
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    EXPECT_EQ(static_cast<GLuint>(bound), pass->scene_fbo);
    EXPECT_EQ(viewport[2], 1920);
    EXPECT_EQ(viewport[3], 1080);
    EXPECT_GE(window_depth_bits, 16);
    EXPECT_EQ(depth_bits, window_depth_bits);
    glBindTexture(GL_TEXTURE_2D, pass->immediate_tex);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);

    finish_tape_frame(*assets, beat_at(100.0), PixelSize{1280, 1024});
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    GLint value = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, 0);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_ZOOM_Y, &zoom_y);
    EXPECT_EQ(projection[5], 1.0f);
    EXPECT_EQ(zoom_y, 1.0f);
}

// A 1920x1080 window takes the scenes itself, the right way up; the targets that only a window of
// another size needs hold one pixel each until such a window first shows, then the whole picture.
TEST(WindowOfThePicturesSize, TakesTheScenesAndTheTargetsForScalingWaitUntilNeeded) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    AppContext app;
    LoopState state;
    Assets assets;
    ASSERT_EQ(start_up(app, state, assets, picture_sized_window()), "");
    ASSERT_TRUE(assets.pass.offscreen);
    auto widths = [&] {
        std::pair<GLint, GLint> w{-1, -1};
        glBindRenderbuffer(GL_RENDERBUFFER, assets.pass.scene_depth);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w.first);
        glBindRenderbuffer(GL_RENDERBUFFER, assets.pass.output_colour);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w.second);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return w;
    };
    EXPECT_EQ(widths(), std::make_pair(1, 1)) << "after start-up";

    begin_scene_frame(assets.pass, picture_size);
    GLint bound = -1;
    GLfloat projection[16], zoom_y = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_ZOOM_Y, &zoom_y);
    EXPECT_EQ(bound, 0) << "the scenes draw into the window";
    EXPECT_EQ(projection[5], 1.0f);
    EXPECT_EQ(zoom_y, 1.0f);

    set_clock(state, 100000, 120.25);  // the landscape on a pulse
    ASSERT_EQ(run_frame(state, assets, 100000, {}), FrameOutcome::running);
    EXPECT_EQ(widths(), std::make_pair(1, 1)) << "after a frame in the 1920x1080 window";
    const RgbaImage frame = read_back_buffer();
    double sum = 0;
    for (int y = 0; y < 1080; y += 27)
        for (int x = 0; x < 1920; x += 32) sum += brightness(frame, x, y);
    EXPECT_GT(sum / (40.0 * 60.0), 4.0) << "the picture is black";

    ASSERT_EQ(run_frame(state, assets, 100017, {}, PixelSize{1280, 720}), FrameOutcome::running);
    EXPECT_EQ(widths(), std::make_pair(1920, 1920)) << "after a frame for a 1280x720 window";
    const RgbaImage scaled = read_back_buffer(0, 0, 1280, 720);
    sum = 0;
    for (int y = 0; y < 720; y += 18)
        for (int x = 0; x < 1280; x += 32) sum += brightness(scaled, x, y);
    EXPECT_GT(sum / (40.0 * 40.0), 4.0) << "the scaled picture is black";
    shut_down(app, assets);
}

// The 16:9 rectangle for a table of windows: exact fits, bars above and below, bars at the sides.
TEST(PictureRect, LargestCentred16By9Rectangle) {
    struct Case {
        int w, h;
        ScreenRect expected;
    };
    const Case cases[] = {
        {1920, 1080, {0, 0, 1920, 1080}},   {1280, 720, {0, 0, 1280, 720}},    {3840, 2160, {0, 0, 3840, 2160}},
        {1366, 768, {0, 0, 1365, 768}},     {1280, 1024, {0, 152, 1280, 720}}, {1600, 600, {266, 0, 1067, 600}},
        {1000, 1000, {0, 218, 1000, 563}},  {2560, 1600, {0, 80, 2560, 1440}}, {3440, 1440, {440, 0, 2560, 1440}},
        {0, 720, {0, 0, 0, 0}},             {1280, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const ScreenRect r = picture_rect(c.w, c.h);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

// Sharp pixels only where every picture pixel becomes a whole block of window pixels: 1x (a
// screen taller than 16:9 shows the picture unscaled between bars), 2x, 3x; smooth otherwise,
// shrinking by a whole number included (nearest there would drop pixels).
TEST(PictureFilter, NearestOnlyAtWholeNumberEnlargements) {
    struct Case {
        int w, h;
        GLenum filter;
    };
    const Case cases[] = {
        {3840, 2160, GL_NEAREST}, {5760, 3240, GL_NEAREST}, {7680, 4320, GL_NEAREST}, {3840, 2400, GL_NEAREST},
        {4000, 2160, GL_NEAREST}, {1920, 1200, GL_NEAREST}, {2560, 1440, GL_LINEAR},  {1280, 720, GL_LINEAR},
        {960, 540, GL_LINEAR},    {1366, 768, GL_LINEAR},   {3839, 2160, GL_LINEAR},  {3840, 2159, GL_LINEAR},
        {5120, 2160, GL_NEAREST}, {0, 0, GL_LINEAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(picture_filter(picture_rect(c.w, c.h)), c.filter);
    }
}

// The scaled picture as it lands in windows of a few sizes (the bottom-left part of the real
// window stands in for a smaller one): black bars exactly outside the 16:9 rectangle, the
// picture inside it the right way up, and the same pixels with blending and the alpha test on.
TEST_F(FrameTargets, ScaledPictureSitsInItsRectangleWithBlackBars) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{1280, 720}, Size{1280, 1024}, Size{1600, 600}, Size{1000, 1000}, Size{960, 540}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        const ScreenRect r = picture_rect(size.w, size.h);

        auto present = [&](bool switches_on) {
            // A grey scene with a red block at its top-right and a green one at its bottom-left,
            // drawn as the scenes draw: through the projection.
            set_switch(GL_BLEND, false);
            set_switch(GL_ALPHA_TEST, false);
            begin_scene_frame(*pass, PixelSize{size.w, size.h});
            glClearColor(0.5f, 0.5f, 0.5f, 0.3f);  // alpha below the alpha test's 0.5 on purpose
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glClearColor(0, 0, 0, 0);
            glBindTexture(GL_TEXTURE_2D, 0);
            glPushMatrix();
            glLoadIdentity();
            for (const float corner : {1.0f, -1.0f}) {
                glColor4f(corner > 0 ? 1.0f : 0.0f, corner > 0 ? 0.0f : 1.0f, 0.0f, 0.3f);
                glRectf(corner * 0.5f, corner * 0.5f, corner, corner);
            }
            glPopMatrix();
            // The pass and the blit with blending and the alpha test as the landscape leaves them.
            set_switch(GL_BLEND, switches_on);
            set_switch(GL_ALPHA_TEST, switches_on);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glAlphaFunc(GL_GREATER, 0.5f);
            finish_tape_frame(*assets, beat_at(100.0), PixelSize{size.w, size.h});
            return read_back_buffer(0, 0, size.w, size.h);
        };
        const RgbaImage plain = present(false);
        const RgbaImage switched = present(true);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        EXPECT_EQ(differing_pixels(plain, switched), 0u) << "blending or the alpha test changed the picture";

        // Bars: every pixel outside the rectangle is black; the rows and columns just inside are not.
        std::size_t lit_outside = 0;
        for (int y = 0; y < size.h; ++y) {
            for (int x = 0; x < size.w; ++x) {
                const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                if (!inside && brightness(plain, x, y) > 0) ++lit_outside;
            }
        }
        EXPECT_EQ(lit_outside, 0u);
        auto mean_row = [&](int y) {
            double sum = 0;
            for (int x = r.x + r.width / 4; x < r.x + 3 * r.width / 4; ++x) sum += brightness(plain, x, y);
            return sum / (r.width / 2);
        };
        auto mean_column = [&](int x) {
            double sum = 0;
            for (int y = r.y + r.height / 3; y < r.y + 2 * r.height / 3; ++y) sum += brightness(plain, x, y);
            return sum / (r.height / 3);
        };
        EXPECT_GT(mean_row(r.y + 1), 20.0) << "bottom edge";
        EXPECT_GT(mean_row(r.y + r.height - 2), 20.0) << "top edge";
        EXPECT_GT(mean_column(r.x + 1), 20.0) << "left edge";
        EXPECT_GT(mean_column(r.x + r.width - 2), 20.0) << "right edge";

        // The markers, scaled with the picture: red at its top-right, green at its bottom-left.
        const Rgba red = pixel_at(plain, r.x + r.width * 7 / 8, r.y + r.height * 7 / 8);
        const Rgba green = pixel_at(plain, r.x + r.width / 8, r.y + r.height / 8);
        EXPECT_GT(red.r, 2 * red.g);
        EXPECT_GT(red.r, 2 * red.b);
        EXPECT_GT(green.g, 2 * green.r);
        EXPECT_GT(green.g, 2 * green.b);
    }
}

// Where the GL has no framebuffer objects (forced here) the window is held at exactly 1920x1080,
// even when a smaller window was asked for, and the frame is read back into the window as before.
TEST(ReadBackPath, HoldsTheWindowAt1920x1080AndDrawsThroughTheWindow) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    AppContext app;
    LoopState state;
    Assets assets;
    StartRequest request;
    request.full_screen = false;
    request.width = 960;
    request.height = 540;
    request.refuse_headless = false;
    request.read_back = true;
    ASSERT_EQ(start_up(app, state, assets, request), "");
    EXPECT_FALSE(assets.pass.offscreen);
    EXPECT_EQ(assets.pass.scene_fbo, 0u);
    int width = 0, height = 0;
    SDL_GetWindowSize(app.window, &width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    EXPECT_EQ(SDL_GetWindowFlags(app.window) & SDL_WINDOW_RESIZABLE, 0u);

    set_clock(state, 100000, 3.0);  // the blue tape screen
    ASSERT_EQ(run_frame(state, assets, 100000, {}), FrameOutcome::running);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    const RgbaImage frame = read_back_buffer();
    double sum = 0;
    for (int y = 0; y < 1080; y += 27)
        for (int x = 0; x < 1920; x += 32) sum += brightness(frame, x, y);
    EXPECT_GT(sum / (40.0 * 60.0), 4.0) << "the picture is black";
    shut_down(app, assets);
}

// The cursor shows in a window and hides in full screen, through Alt+Enter both ways.
TEST(FullScreenToggle, CursorHiddenInFullScreenOnly) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    AppContext app;
    LoopState state;
    Assets assets;
    StartRequest request;  // the intro's default: desktop full screen
    request.refuse_headless = false;
    ASSERT_EQ(start_up(app, state, assets, request), "");
    EXPECT_TRUE(app.full_screen);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_NE(SDL_GetWindowFlags(app.window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);

    SDL_Event alt_enter{};
    alt_enter.type = SDL_KEYDOWN;
    alt_enter.key.keysym.sym = SDLK_RETURN;
    alt_enter.key.keysym.mod = KMOD_LALT;
    EXPECT_TRUE(is_full_screen_toggle(alt_enter));
    SDL_Event plain_enter = alt_enter;
    plain_enter.key.keysym.mod = KMOD_NONE;
    EXPECT_FALSE(is_full_screen_toggle(plain_enter));
    SDL_Event held = alt_enter;
    held.key.repeat = 1;
    EXPECT_FALSE(is_full_screen_toggle(held));

    toggle_full_screen(app);
    EXPECT_FALSE(app.full_screen);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(SDL_GetWindowFlags(app.window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    toggle_full_screen(app);
    EXPECT_TRUE(app.full_screen);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    shut_down(app, assets);
}
