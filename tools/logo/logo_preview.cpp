// zuno-logo-preview: shows data/zunologo.png as the intro places it, for judging the design.
//
//   zuno-logo-preview [output-directory]      default /tmp; run from the source root
//
// Writes two 1920 x 1080 pictures drawn by the intro's own start-up and drawing functions:
//   logo-composition.png  the magenta triangle outline and the logo quad, blended over dark blue
//   logo-landscape.png    the landscape scene on a beat of the pulse window, without the tape pass
// SDL_VIDEODRIVER=offscreen and SDL_AUDIODRIVER=dummy let it run without a screen or sound card.
#include <cstdio>
#include <string>

#include "app/frame_loop.hpp"
#include "app/startup.hpp"
#include "core/beat_clock.hpp"
#include "core/gl.hpp"
#include "geometry/logo.hpp"
#include "post/frame_image.hpp"
#include "scenes/landscape.hpp"
#include "text/scroller.hpp"

namespace {

// The outline and the image as the landscape places them, with the GL switches it runs under:
// blending from the flash on, and the scrollers' alpha test, which drops alpha of one half or less.
void draw_logo_composition(const Assets& assets) {
    glClearColor(0.02f, 0.03f, 0.16f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    apply_lasting_switches(LastingSwitch::blend | LastingSwitch::alpha_test);
    draw_landscape_logo(0.0, assets.logo_tex);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string directory = argc > 1 ? argv[1] : "/tmp";
    set_program_name("zuno-logo-preview");
    AppContext app;
    LoopState state;
    Assets assets;
    const std::string error = start_up(app, state, assets);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    draw_logo_composition(assets);
    const std::string composition = directory + "/logo-composition.png";
    if (const std::string failed = write_png(read_back_buffer(), composition); !failed.empty()) {
        std::fprintf(stderr, "zuno-logo-preview: %s: %s\n", composition.c_str(), failed.c_str());
        shut_down(app, assets);
        return 1;
    }

    // A quarter of a beat into beat 100: the floor and the outline are still pulsing towards white.
    state.beat = with_rule_values(compute_beat_state((100.25 + bpm_sync) * 60000.0 / bpm));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_row(timeline_row(Cue::landscape), state, assets);
    const std::string landscape = directory + "/logo-landscape.png";
    if (const std::string failed = write_png(read_back_buffer(), landscape); !failed.empty()) {
        std::fprintf(stderr, "zuno-logo-preview: %s: %s\n", landscape.c_str(), failed.c_str());
        shut_down(app, assets);
        return 1;
    }
    shut_down(app, assets);
    std::printf("zuno-logo-preview: wrote %s and %s\n", composition.c_str(), landscape.c_str());
    return 0;
}
