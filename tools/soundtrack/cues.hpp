#pragma once
// Where the picture cuts, in the picture's raw beats. Live, and in a capture, raw beat b is heard
// with the music's time 600 x b ms, so a cue at beat b is a sound at sample b x beat_samples.
// The windows that test the rounded beat change half a beat before the integer beat (rounding
// 9.5 gives 10, 56.5 gives 56 but 56.51 gives 57), so several cues sit on half beats.
// The score places its hits from this table only; the tests hold it against the picture. The
// tape's own stretches (tracking_lost, tape_dark) are the tape pass's (data/default.vert), at the
// same beats.

enum class CueId {
    title_cards_in,  // the two title cards appear over the tape screen
    tape_screen_out, // the blue tape screen is gone, the cards stand over black
    distortion_off,  // the tape shader stops its heavy distortion
    logo_reveal_in,  // the cards are gone, the logo outline starts to rise
    white_flash,     // the first white flash frame, just after this beat
    landscape_in,    // the landscape comes in over the fading flash
    pulse_on,        // the floor and the outline start to pulse on every beat
    ball_in,         // the checkered ball's window opens
    ball_out,        // the ball's window closes and the floor pulses again
    pulse_off,       // the last beat the floor pulses on
    tracking_lost,   // the deck loses its tracking: the colour drops out, then snow takes the picture
    deck_stop,       // the deck stops: its own blue screen, "STOP"
    tape_dark,       // the screen goes black, to the end
    end,             // the run ends
};

struct ScoreCue {
    CueId id;
    double beat;
};

inline constexpr ScoreCue cue_table[] = {
    {CueId::title_cards_in, 9.5},   {CueId::tape_screen_out, 10.5}, {CueId::distortion_off, 20.0},
    {CueId::logo_reveal_in, 25.5},  {CueId::white_flash, 56.5},     {CueId::landscape_in, 57.2},
    {CueId::pulse_on, 88.0},        {CueId::ball_in, 217.0},        {CueId::ball_out, 280.0},
    {CueId::pulse_off, 329.0},      {CueId::tracking_lost, 345.0},  {CueId::deck_stop, 355.0},
    {CueId::tape_dark, 358.5},      {CueId::end, 359.5},
};

constexpr double cue(CueId id) {
    for (const ScoreCue& c : cue_table)
        if (c.id == id) return c.beat;
    return -1.0;
}
