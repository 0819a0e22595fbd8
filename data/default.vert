#version 110
// The pass sends the quad's corners already in clip space: pass them through untouched.
attribute vec3 vp;
uniform float beat;

// How far the tape's own stretches have come, the same at every corner and so over the whole
// picture, worked out here once a corner instead of once a pixel. Each is exactly 0 outside its
// stretch, where the fragment stage then draws the scenes' picture as it always has.
varying vec4 tape_ghost_and_loss;  // ghost of the logo, tracking lost (0 or 1), how far lost, last frame
varying vec4 tape_end;             // snow, the snow's fading, stopped (0 or 1), the colour dropped out

void main() {
    gl_Position = vec4(vp, 1.0);
    // Before the outline rises into view, a ghost of the logo from an earlier recording shows
    // through the noise, fading as the outline comes up. From beat 345 the deck loses its
    // tracking again, the locking-on played backwards: the colour drops out for half a beat,
    // the jitter, the rolling and the noise grow; the picture gives way to the last frame
    // recorded, the logo; snow covers it and fades, and at 358.5 the deck stops: black.
    float ghost = 0.34 * smoothstep(25.5, 27.5, beat) * (1.0 - smoothstep(39.0, 44.5, beat));
    float lost_on = step(345.0, beat);
    float lost = clamp((beat - 345.0) / 7.0, 0.0, 1.0);
    float last_frame = smoothstep(350.0, 352.5, beat);
    tape_ghost_and_loss = vec4(ghost, lost_on, lost, last_frame);
    float snow = smoothstep(354.0, 357.0, beat);
    float fading = 0.7 * smoothstep(357.0, 358.5, beat);
    float stopped = step(358.5, beat);
    float colour_out = lost_on * (1.0 - step(345.5, beat));
    tape_end = vec4(snow, fading, stopped, colour_out);
}
