#version 110
// The pass sends the quad's corners already in clip space: pass them through untouched.
attribute vec3 vp;
uniform float beat;

// How far the tape's own stretches at the end have come: the same at every corner, and so over
// the whole picture, worked out here once a corner rather than once a pixel. Each is exactly 0
// outside its stretch, where the fragment stage draws the picture as it always has.
varying vec4 tape_loss;     // tracking lost (0 or 1), how far, snow, the colour dropped out (0 or 1)
varying float tape_stopped; // the deck has stopped: black (0 or 1)

void main() {
    gl_Position = vec4(vp, 1.0);
    // From beat 345 the deck loses its tracking again, the locking-on played backwards: the
    // colour drops out for half a beat, then the jitter, the rolling and the noise grow, and
    // snow takes the picture. At 355 the deck stops and shows its own clean blue screen (a
    // scene), and at 358.5 it goes black.
    float playing = step(345.0, beat) * (1.0 - step(355.0, beat));
    float lost = playing * clamp((beat - 345.0) / 7.0, 0.0, 1.0);
    float snow = playing * smoothstep(350.0, 354.5, beat);
    float colour_out = playing * (1.0 - step(345.5, beat));
    tape_loss = vec4(playing, lost, snow, colour_out);
    tape_stopped = step(358.5, beat);
}
