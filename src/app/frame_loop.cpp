#include "app/frame_loop.hpp"

#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "core/gl.hpp"
#include "geometry/window_box.hpp"
#include "post/frame_targets.hpp"
#include "scenes/landscape.hpp"
#include "scenes/logo_reveal.hpp"
#include "scenes/scene_frame.hpp"
#include "scenes/timeline.hpp"

bool handle_event(LoopState& state, const SDL_Event& event) {
    if (event.type == SDL_QUIT) return true;
    if (event.type != SDL_KEYDOWN || event.key.repeat != 0) return false;
    switch (event.key.keysym.sym) {
    case SDLK_ESCAPE:
        return true;
    case SDLK_SPACE:
        state.mus_beat_sync.push_back(state.beat.current_beat);
        break;
    case SDLK_s:  // with or without Shift: the keycode is the same
        state.ts_start -= skip_step_ms;
        break;
    default:
        break;
    }
    return false;
}

FrameOutcome update_frame(LoopState& state, const Assets& assets, std::uint32_t ticks,
                          std::span<const SDL_Event> events) {
    for (const SDL_Event& event : events) {
        if (handle_event(state, event)) return FrameOutcome::user_end;
    }

    advance_floor(state.field_scroll);

    const BeatState beat = compute_beat_state(static_cast<double>(ticks) - state.ts_start);
    state.beat = beat;
    // "At least" rather than "equal": a jump with S across the last beat must still end the run.
    if (cue_holds(Cue::sequence_end, beat)) return FrameOutcome::sequence_end;

    if (cue_holds(Cue::scroller_advance, beat)) advance_scrollers(state.scroll_lower, state.scroll_upper);
    state.beat = with_rule_values(beat);

    if (cue_holds(Cue::flash, beat)) fade_flash(state.flash_screen);
    // The scrollers are drawn in every landscape frame, and only there does a message run out.
    if (cue_holds(Cue::landscape, beat)) {
        step_scroller_track(state.scroll_lower, assets.text.lower.width);
        step_scroller_track(state.scroll_upper, assets.text.upper.width);
    }

    state.switches_at_start = state.switches_at_end;
    for (const TimelineRow& row : timeline_rows()) {
        if (in_window(row.window, beat)) state.switches_at_end |= row.switches_on;
    }
    return FrameOutcome::running;
}

namespace {

// Each lasting switch as GL state: the capability and what goes with it when it is on.
struct SwitchInGl {
    LastingSwitch which;
    GLenum capability;
    void (*with_it)();
};
const SwitchInGl switches_in_gl[] = {
    {LastingSwitch::blend, GL_BLEND, [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }},
    {LastingSwitch::alpha_test, GL_ALPHA_TEST, [] { glAlphaFunc(GL_GREATER, scroller_alpha_ref); }},
};

}  // namespace

void apply_lasting_switches(const LastingSwitches& switches, bool others_off) {
    for (const SwitchInGl& gl : switches_in_gl) {
        if (switches.has(gl.which)) {
            glEnable(gl.capability);
            gl.with_it();
        } else if (others_off) {
            glDisable(gl.capability);
        }
    }
    if (others_off) glDisable(GL_DEPTH_TEST);
}

bool draw_row(const TimelineRow& row, const LoopState& state, const Assets& assets) {
    if (row.draw == nullptr || !in_window(row.window, state.beat)) return false;
    // In the row's first frame its switches are not among the frame's starting ones yet: they go
    // on here, just before the row draws (the flash quad of a first landscape frame at a low
    // frame rate is still drawn without the alpha test). Later frames have them on from the start.
    if (row.switches_on != LastingSwitches{}) apply_lasting_switches(row.switches_on, false);
    row.draw(SceneFrame{state, window_progress(row.window, state.beat), assets});
    return true;
}

void draw_scenes(const LoopState& state, const Assets& assets) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const std::span<const TimelineRow> rows = timeline_rows();
    // The last drawn row that paints over part of the picture whatever lies under it: the rows
    // before it are drawn only around that part, each part from the frame's starting switches.
    std::size_t covering = 0;
    std::optional<std::vector<PixelBox>> around;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (rows[k].draw == nullptr || rows[k].covers.empty() || !in_window(rows[k].window, state.beat)) continue;
        if (std::optional<std::vector<PixelBox>> parts = pixels_around(rows[k].covers)) {
            covering = k;
            around = std::move(parts);
        }
    }
    if (around) {
        // Where nothing shows around it, the rows under it still switch on what they switch on.
        if (around->empty()) around->push_back(PixelBox{});
        for (std::size_t part = 0; part < around->size(); ++part) {
            const PixelBox& box = (*around)[part];
            if (part > 0) apply_lasting_switches(state.switches_at_start);
            glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
            glEnable(GL_SCISSOR_TEST);
            for (std::size_t k = 0; k < covering; ++k) draw_row(rows[k], state, assets);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    for (std::size_t k = around ? covering : 0; k < rows.size(); ++k) draw_row(rows[k], state, assets);
}

void draw_scene_picture(const LoopState& state, const Assets& assets, PixelSize window) {
    begin_scene_frame(assets.pass, window);
    apply_lasting_switches(state.switches_at_start);
    draw_scenes(state, assets);
}

void draw_frame(const LoopState& state, const Assets& assets, PixelSize window) {
    draw_scene_picture(state, assets, window);
    finish_tape_frame(assets, state.beat, window);
}

FrameOutcome run_frame(LoopState& state, const Assets& assets, std::uint32_t ticks,
                       std::span<const SDL_Event> events, PixelSize window) {
    const FrameOutcome outcome = update_frame(state, assets, ticks, events);
    if (outcome == FrameOutcome::running) draw_frame(state, assets, window);
    return outcome;
}

bool write_farewell(std::ostream& out, const LoopState& state) {
    out << zuno_end_caption << '\n' << format_beat_list(state.mus_beat_sync) << '\n';
    out.flush();
    return !out.fail();
}
