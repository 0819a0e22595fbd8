#include "alternatives.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <vector>

#include "core/beat_clock.hpp"
#include "core/gl.hpp"
#include "geometry/landscape_shapes.hpp"
#include "offline_run.hpp"
#include "post/tape_pass.hpp"
#include "probe.hpp"
#include "scenes/landscape.hpp"
#include "scenes/opaque.hpp"
#include "stats.hpp"
#include "text/scroller.hpp"
#include "text/text_image.hpp"

// Other ways to draw the same pixels, each timed against the intro's own functions and checked
// pixel for pixel against their output. Nothing here is used by the intro; these are measurements.

namespace {

double now_ms() {
    return std::chrono::duration<double, std::milli>(probe_clock::now().time_since_epoch()).count();
}

struct Timing {
    std::vector<double> wall, cpu;
    double w0 = 0, c0 = 0;
    void start() {
        glFinish();
        w0 = now_ms();
        c0 = process_cpu_ms();
    }
    void stop() {
        glFinish();
        wall.push_back(now_ms() - w0);
        cpu.push_back(process_cpu_ms() - c0);
    }
};

void report(const std::string& name, const Timing& t, const char* identical) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "figure alt.%s=%.2f ms\nfigure alt_cpu.%s=%.2f ms", name.c_str(),
                  median(t.wall), name.c_str(), median(t.cpu));
    std::cout << buf;
    if (identical != nullptr) std::cout << " " << identical;
    std::cout << '\n';
}

// ---- The tape pass ------------------------------------------------------------------------------

enum class Transfer {
    read_rgba,        // glReadPixels RGBA + glTexImage2D RGBA, as the intro does
    read_bgra,        // the same through the window's own byte order (BGRA)
    copy_sub_image,   // glCopyTexSubImage2D into the existing level
    copy_image,       // glCopyTexImage2D, specifying the level anew
};

struct PassVariant {
    const char* name;
    Transfer transfer;
    bool opaque_quad;    // blending and alpha test off for the quad (the shader writes alpha 1)
    bool clears;         // the two clears before the quad
    bool plain_shader = false;  // one texture fetch and nothing else: what the tape look itself costs
};

// A program that only shows the captured frame; its pixels differ, it measures the pass without the look.
GLuint plain_program() {
    static GLuint program = 0;
    if (program != 0) return program;
    const char* vert = "#version 110\nattribute vec3 vp;\nvoid main() { gl_Position = vec4(vp, 1.0); }\n";
    const char* frag =
        "#version 110\nuniform sampler2D tex;\nuniform vec2 resolution;\n"
        "void main() { gl_FragColor = vec4(texture2D(tex, gl_FragCoord.xy / resolution).rgb, 1.0); }\n";
    program = glCreateProgram();
    for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vert}, std::pair{GL_FRAGMENT_SHADER, frag}}) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
    }
    glBindAttribLocation(program, 0, "vp");
    glLinkProgram(program);
    return program;
}

// The pass as the intro runs it, with the changes a variant names.
void run_pass_variant(const Assets& assets, const BeatState& beat, const PassVariant& v) {
    const TapePass& pass = assets.pass;
    glBindTexture(GL_TEXTURE_2D, pass.immediate_tex);
    glReadBuffer(GL_BACK);
    if (v.transfer == Transfer::copy_sub_image) {
        // The texture already has its 1920 x 1080 RGBA level from the intro's own passes.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, capture_width, capture_height);
    } else if (v.transfer == Transfer::copy_image) {
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, capture_width, capture_height, 0);
    } else {
        const GLenum order = v.transfer == Transfer::read_bgra ? GL_BGRA : GL_RGBA;
        std::vector<std::uint8_t> data(static_cast<std::size_t>(capture_width) * capture_height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, capture_width, capture_height, order, GL_UNSIGNED_BYTE, data.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, capture_width, capture_height, 0, order, GL_UNSIGNED_BYTE,
                     data.data());
    }
    if (v.clears) {
        glClear(GL_COLOR_BUFFER_BIT);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    const GLboolean blend = glIsEnabled(GL_BLEND);
    const GLboolean alpha_test = glIsEnabled(GL_ALPHA_TEST);
    if (v.opaque_quad) {
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
    }
    const GLuint program = v.plain_shader ? plain_program() : pass.program_ref;
    bind_tape_inputs(assets, program);
    if (v.plain_shader) {
        glUniform1i(glGetUniformLocation(program, "tex"), 0);
        glUniform2f(glGetUniformLocation(program, "resolution"), static_cast<GLfloat>(capture_width),
                    static_cast<GLfloat>(capture_height));
    } else {
        set_tape_uniforms(pass, beat);
    }
    draw_screen_quad();
    if (blend) glEnable(GL_BLEND);
    if (alpha_test) glEnable(GL_ALPHA_TEST);
    release_tape_inputs();
}

// ---- The scrollers ------------------------------------------------------------------------------

// A track as it was drawn before the messages were imaged once: the message rendered and the
// visible remainder converted in every frame. Its pixels must be the intro's own.
void draw_track_imaged_each_frame(const ScrollerTrack& track, TTF_Font* face) {
    glPushMatrix();
    glTranslated(track.tx, track.ty, track.tz);
    SDL_Surface* surface = render_text_surface(face, (*track.messages)[track.index], TextMode::see_through);
    const int width = surface != nullptr ? surface->w : 0;
    glRasterPos3d(0.0, 0.04, 0.0);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, scroller_alpha_ref);
    if (!track.ran_out && track.offset < width) {
        const RgbaImage visible = crop_to_rgba(surface, track.offset, 0, width - track.offset, surface->h);
        if (visible.width > 0 && visible.height > 0) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glDrawPixels(visible.width, visible.height, GL_RGBA, GL_UNSIGNED_BYTE, visible.pixels.data());
        }
    }
    if (surface != nullptr) SDL_FreeSurface(surface);
    glPopMatrix();
}

// ---- The landscape's opaque shapes --------------------------------------------------------------

// The landscape's shapes around the scrollers, drawn by the scene's own functions: with `opaque`
// as the scene draws them (draw_opaque), else blended and alpha-tested as the lasting switches
// have it (their colours all have alpha 1, so blending gives back the source colour and every
// fragment passes the test).
void draw_landscape_shapes(const BeatState& beat, double field_scroll, bool opaque) {
    auto shapes = [&] {
        draw_landscape_backdrop(beat, field_scroll);
        glPushMatrix();
        draw_mountains_front();
        glPopMatrix();
        draw_landscape_logo_outline(beat.flash_beat);
    };
    if (opaque)
        draw_opaque(shapes);
    else
        shapes();
}

bool same_frame(const RgbaImage& a, const RgbaImage& b) { return a.pixels == b.pixels; }

}  // namespace

void measure_alternatives(LoopState& state, const Assets& assets, int samples, int fps) {
    RgbaImage reference, candidate;

    // The landscape with both scrollers running, blending and the alpha test on.
    const long first = first_frame_at(120.0, fps);
    skip_frames(state, assets, 0, first, fps);

    // The first is the intro's own pass (run_tape_pass); the others change one thing each.
    const PassVariant variants[] = {
        {"pass.as_is", Transfer::read_rgba, false, true},
        {"pass.read_bgra", Transfer::read_bgra, false, true},
        {"pass.copy_sub_image", Transfer::copy_sub_image, false, true},
        {"pass.copy_image", Transfer::copy_image, false, true},
        {"pass.opaque_quad", Transfer::read_rgba, true, true},
        {"pass.no_clears", Transfer::read_rgba, false, false},
        {"pass.opaque_no_clears_bgra", Transfer::read_bgra, true, false},
        {"pass.plain_shader_for_attribution", Transfer::read_rgba, false, true, true},
    };
    std::vector<Timing> pass_ms(std::size(variants));
    std::vector<bool> pass_same(std::size(variants), true);
    Timing track_ms[2];
    bool track_same = true;
    Timing shapes_ms[2];
    bool shapes_same = true;
    // The landscape's parts, each drawn alone as the landscape draws it: where its cost goes.
    const std::pair<const char*, std::function<void(const BeatState&)>> parts[] = {
        {"floor", [&](const BeatState& b) { draw_opaque([&] { draw_landscape_floor(b, state.field_scroll); }); }},
        {"sky", [](const BeatState&) { draw_opaque([] { draw_landscape_sky(); }); }},
        {"mountains_back", [](const BeatState&) { draw_opaque([] { draw_mountains_back(); }); }},
        {"scrollers",
         [&](const BeatState&) {
             draw_scroller_track(state.scroll_lower, assets.text.lower);
             draw_scroller_track(state.scroll_upper, assets.text.upper);
         }},
        {"mountains_front", [](const BeatState&) { draw_opaque([] { draw_mountains_front(); }); }},
        {"logo_outline", [](const BeatState& b) { draw_opaque([&] { draw_landscape_logo_outline(b.flash_beat); }); }},
        {"logo_image", [&](const BeatState&) { draw_landscape_logo_image(assets.logo_tex); }},
    };
    std::vector<Timing> part_ms(std::size(parts));

    for (int k = 0; k < samples; ++k) {
        const long n = first + k;
        const std::uint32_t ticks = set_fake_clock(state, frame_millis(n, fps));
        run_frame(state, assets, ticks, {});  // moves the run on, as the intro would
        const BeatState beat = state.beat;

        // The pass, on the same freshly drawn scene each time.
        for (std::size_t v = 0; v < std::size(variants); ++v) {
            draw_scenes(state, assets);
            pass_ms[v].start();
            if (v == 0)
                run_tape_pass(assets, beat);
            else
                run_pass_variant(assets, beat, variants[v]);
            pass_ms[v].stop();
            if (k == 0) {
                (v == 0 ? reference : candidate) = read_back_buffer();
                if (v > 0) pass_same[v] = same_frame(reference, candidate);
            }
        }

        // Both scroller tracks: as the intro draws them, and imaged anew in every frame.
        for (int v = 0; v < 2; ++v) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            track_ms[v].start();
            if (v == 0) {
                draw_scroller_track(state.scroll_lower, assets.text.lower);
                draw_scroller_track(state.scroll_upper, assets.text.upper);
            } else {
                draw_track_imaged_each_frame(state.scroll_lower, assets.font);
                draw_track_imaged_each_frame(state.scroll_upper, assets.font);
            }
            track_ms[v].stop();
            if (k == 0) {
                (v == 0 ? reference : candidate) = read_back_buffer();
                if (v > 0) track_same = same_frame(reference, candidate);
            }
        }

        // The opaque shapes of the landscape, as drawn (blending and the alpha test off) and with
        // both on.
        for (int v = 0; v < 2; ++v) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            shapes_ms[v].start();
            draw_landscape_shapes(beat, state.field_scroll, v == 0);
            shapes_ms[v].stop();
            if (k == 0) {
                (v == 0 ? reference : candidate) = read_back_buffer();
                if (v == 1) shapes_same = same_frame(reference, candidate);
            }
        }

        for (std::size_t i = 0; i < std::size(parts); ++i) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            part_ms[i].start();
            parts[i].second(beat);
            part_ms[i].stop();
        }
    }

    auto verdict = [](bool same) { return same ? "identical" : "DIFFERENT"; };
    for (std::size_t v = 0; v < std::size(variants); ++v)
        report(variants[v].name, pass_ms[v],
               v == 0 ? nullptr : variants[v].plain_shader ? "different_by_intent" : verdict(pass_same[v]));
    report("scrollers.as_is", track_ms[0], nullptr);
    report("scrollers.imaged_each_frame", track_ms[1], verdict(track_same));
    report("shapes.as_is", shapes_ms[0], nullptr);
    report("shapes.blended", shapes_ms[1], verdict(shapes_same));
    for (std::size_t i = 0; i < std::size(parts); ++i) report(std::string("part.") + parts[i].first, part_ms[i], nullptr);
}
