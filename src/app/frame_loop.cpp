#include "app/frame_loop.hpp"

#include <ostream>

#include "app/beat_clock.hpp"
#include "core/gl.hpp"
#include "scenes/ball.hpp"
#include "scenes/landscape.hpp"
#include "scenes/logo_reveal.hpp"
#include "scenes/tape_boot.hpp"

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

FrameOutcome run_frame(LoopState& state, const TapePass& pass, std::uint32_t ticks,
                       std::span<const SDL_Event> events) {
    for (const SDL_Event& event : events) {
        if (handle_event(state, event)) return FrameOutcome::user_end;
    }

    advance_floor(state.field_scroll);

    BeatState beat = compute_beat_state(static_cast<double>(ticks) - state.ts_start);
    state.beat = beat;

    // "At least" rather than "equal": a jump with S across the last beat must still end the run.
    if (rounded_beat(beat) >= end_beat) return FrameOutcome::sequence_end;

    advance_scrollers(state.scroll_lower, state.scroll_upper, beat);
    beat.flash_beat = flash_beat_for(beat);
    state.beat = beat;

    draw_scenes(state, beat);
    run_tape_pass(pass, beat);
    return FrameOutcome::running;
}

void draw_scenes(LoopState& state, const BeatState& beat) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_tape_boot(beat);
    draw_title_cards(beat);
    draw_logo_reveal(beat);
    draw_flash(beat, state.flash_screen);
    draw_landscape(beat, state.field_scroll, state.scroll_lower, state.scroll_upper);
    draw_ball(beat);
}

bool write_farewell(std::ostream& out, const LoopState& state) {
    out << zuno_end_caption << '\n' << format_beat_list(state.mus_beat_sync) << '\n';
    out.flush();
    return !out.fail();
}
