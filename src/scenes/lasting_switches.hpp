#pragma once
// GL switches that a row turns on in its first frame and that then stay on for the rest of the
// run. The frame step keeps them as flags (LoopState); draw_frame applies them before it draws
// anything (apply_lasting_switches, with one line for each switch), so a run stepped through with
// update_frame alone, as zuno-capture and zuno-bench do, draws on exactly as a run drawn in full.
// The depth test never lasts: the ball switches it on and off around itself.
enum class LastingSwitch : unsigned {
    // Blending, from the flash's first frame. A jump with S across the whole flash window skips
    // the flash, and blending then stays off for the rest of the run.
    blend = 1u << 0,
    // The alpha test (hard-edged scroller glyphs), from the first landscape frame.
    alpha_test = 1u << 1,
};

// A set of lasting switches.
struct LastingSwitches {
    unsigned bits = 0;
    constexpr LastingSwitches() = default;
    constexpr LastingSwitches(LastingSwitch one) : bits(static_cast<unsigned>(one)) {}
    constexpr bool has(LastingSwitch one) const { return (bits & static_cast<unsigned>(one)) != 0; }
    constexpr LastingSwitches& operator|=(LastingSwitches other) {
        bits |= other.bits;
        return *this;
    }
    friend constexpr LastingSwitches operator|(LastingSwitches a, LastingSwitches b) { return a |= b; }
    bool operator==(const LastingSwitches&) const = default;
};
constexpr LastingSwitches operator|(LastingSwitch a, LastingSwitch b) { return LastingSwitches{a} | b; }
