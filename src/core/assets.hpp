#pragma once
// What start-up loads and the frames only read: the fonts, every text already imaged, the logo
// texture and the tape-effect program. One value, made by start_up and passed to whatever draws.
#include <array>

#include <SDL_ttf.h>

#include "core/gl.hpp"
#include "core/types.hpp"

// The tape-effect program, the texture that receives each frame, and where frames are drawn.
struct TapePass {
    GLuint immediate_tex = 0;  // receives each frame: the scene target's colour, or the read-back copy
    GLuint program_ref = 0;
    GLint uTime = -1;          // "beat"
    GLint uTex = -1;           // "tex"
    GLint uResolution = -1;    // "resolution"
    GLint uDistortion = -1;    // "distortion"

    // The offscreen path (post/frame_targets.hpp); all 0 where the GL has no framebuffer objects.
    bool offscreen = false;    // framebuffer objects: a 1920x1080 window copied, any other via scene_fbo
                               // (post/frame_targets.hpp); otherwise into the window, read back
    GLuint scene_fbo = 0;      // colour immediate_tex, depth scene_depth; the picture upside down
    GLuint scene_depth = 0;    // as many bits as the window's depth buffer, for the ball
    GLuint output_fbo = 0;     // the pass's picture when the window is not 1920x1080
    GLuint output_colour = 0;
};

// One scroller's four messages, imaged once (their coverage: the glyphs are white), and their
// widths as the font library measures them (the width is what ends a message: see
// step_scroller_track).
struct MessageImages {
    std::array<CoverageImage, 4> image;
    std::array<int, 4> width{};
};

// Every text the intro shows, rendered once at start-up and drawn from these images ever after:
// the same pixels as rendering it anew in every frame.
struct TextImages {
    std::array<RgbaImage, 11> tape_status;  // boxed, the status line of rounded beats 0..10
    RgbaImage play_legend;                  // boxed "PLAY >"
    std::array<RgbaImage, 2> title_cards;   // boxed, in drawing order
    std::array<RgbaImage, 2> tape_stop;     // boxed, the stopped deck's status lines
    MessageImages lower;                    // see-through, the lower scroller's messages
    MessageImages upper;                    // see-through, the upper scroller's messages
};

struct Assets {
    TTF_Font* font = nullptr;      // scrollers: "data/rocketrinder.ttf" at 64
    TTF_Font* font_vcr = nullptr;  // tape screen: "data/vcr.ttf" at 64
    TextImages text;
    TextureInfo logo_tex;          // "data/zunologo.png"
    TextureInfo logo_ghost_tex;    // the same over black, opaque (on_black): the tape's older recording
    TapePass pass;
};
