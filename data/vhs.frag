#version 110
// The captured frame as a worn VHS deck plays it back. Texture coordinates come from the
// fragment position, so each screen pixel looks at the same pixel of the capture.
// Affordable on software GL too: three texture fetches, three hashes and no branches per pixel
// (software GL runs both sides of a branch, so the locking-on terms are simply scaled by d, and
// the losing of the tracking at the end by the terms default.vert works out once a corner).
uniform sampler2D tex;      // the captured frame
uniform vec2 resolution;    // its size in pixels
uniform float beat;         // drives every animation
uniform float distortion;   // 1.0 while the deck is still locking on to the tape
varying vec4 tape_loss;     // losing the tracking at the end (default.vert): all 0 elsewhere
varying float tape_stopped; // 1 once the deck has stopped

// Value noise in [0, 1); inputs stay small so that 32-bit floats keep it well spread.
float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

// A cheap stand-in for a hash where one value serves every pixel of a frame.
float chance(float k) {
    return fract(k * (k * 0.0137 + 0.7548776));
}

// Outside the recorded picture the deck shows black.
vec3 fetch(vec2 p) {
    vec2 inside = step(vec2(0.0), p) * step(p, vec2(1.0));
    return texture2D(tex, p).rgb * (inside.x * inside.y);
}

const vec3 to_y = vec3(0.299, 0.587, 0.114);
const vec3 to_i = vec3(0.596, -0.274, -0.322);
const vec3 to_q = vec3(0.211, -0.523, 0.312);

void main() {
    vec2 px = gl_FragCoord.xy;
    vec2 uv = px / resolution;
    float frame = mod(floor(beat * 36.0), 263.0);  // about one step per frame at 60 fps
    float line = floor(px.y * 0.5);                 // a tape line is two screen rows
    float line_noise = hash(vec2(line, frame));
    float line_noise2 = fract(line_noise * 37.13);

    // How badly the deck still tracks: 0 once locked; while locking on it steadies a little
    // as the beats pass; losing the tracking at the end it gets worse.
    float d = distortion * (1.0 - 0.45 * clamp(beat / 20.0, 0.0, 1.0)) + tape_loss.y;
    // While locking on (and losing the tracking) the picture jumps, now and then rolls through
    // with its black blanking bar, tears far sideways at the top, swims in hue and at times
    // loses its colour, as a colour killer does on a weak signal. Two random values, per half
    // beat and per sixth of a beat, give all of these their chances.
    float by_half = chance(floor(beat * 2.0));
    float by_kick = chance(floor(beat * 6.0) + 0.5);
    float rolling = max(distortion, tape_loss.y) * step(0.6, by_half);
    float jump = step(0.75, by_kick) * (fract(by_kick * 9.7) - 0.5) * 0.12;
    float sy = fract(uv.y + rolling * fract(beat * 0.9) + d * (jump + (fract(frame * 0.6180339) - 0.5) * 0.004));
    float blanking = rolling * (1.0 - step(0.045, sy));
    float tear_y = 0.955 - d * (0.25 + 0.35 * fract(by_kick * 5.3));
    float tear_amount = 5.0 + d * 150.0 * fract(by_kick * 3.1);
    float killer = max(max(distortion, tape_loss.x) * step(0.7, fract(by_half * 7.31)), tape_loss.w);
    float saturation = 0.92 * (1.0 - killer);
    float hue = d * (fract(by_kick * 11.9) - 0.5) * 1.2;

    // Horizontal timing errors, in pixels: per-line jitter and a slow wobble; the tracking
    // band rolling down the screen, whose lines slip sideways; head switching tearing the
    // last rows of the field; the top of the picture bending with the tape tension.
    float shift = (line_noise - 0.5) * (0.9 + 7.0 * d) + (abs(fract(sy * 5.0 + beat * 0.7) - 0.5) - 0.25) * (1.6 + 16.0 * d);
    float band_y = 1.1 - fract(beat * 0.035) * 1.25;
    float band = max(0.0, 1.0 - abs(sy - band_y) / (0.03 + 0.12 * d));
    band *= band;
    shift += band * (line_noise2 - 0.35) * (10.0 + 50.0 * d);
    float head = max(0.0, 1.0 - uv.y / (0.013 + 0.03 * d));
    head *= head;
    shift += head * (14.0 + 16.0 * line_noise2);
    float tear = max(0.0, sy - tear_y) / (1.0 - tear_y);
    shift += tear * tear * tear_amount;

    // Luma softened by sampling between two pixels; chroma smeared and running late.
    float texel = 1.0 / resolution.x;
    float sx = uv.x - (shift - 0.5) * texel;
    vec3 soft = fetch(vec2(sx, sy));
    float delay = (1.0 + 1.5 * d) * texel;
    vec3 late = fetch(vec2(sx - 4.0 * delay, sy));
    vec3 later = fetch(vec2(sx - 9.0 * delay, sy));
    float y = dot(soft, to_y);
    vec3 smear = soft * 0.2 + late * 0.4 + later * 0.4;
    vec2 iq = vec2(dot(smear, to_i), dot(smear, to_q)) * saturation;
    iq += hue * vec2(-iq.y, iq.x);  // a small turn of the colour phase

    // Tape noise: grain stretched along the line as the luma bandwidth does, stronger in the
    // band and at the bottom; rare bright streaks, at a random place on their line, where the
    // oxide has worn off; while locking on, dropouts across whole lines.
    float grain = hash(vec2(floor(px.x / 3.0) + frame * 13.0, line + frame * 7.0)) - 0.5;
    y += grain * (0.05 + 0.08 * d + 0.25 * band + 0.3 * head);
    float cell = (px.x + line_noise * 900.0) / 140.0;
    float spot = hash(vec2(floor(cell) + line * 0.37, frame + 19.0));
    float along = fract(cell);
    y += step(0.9993 - 0.004 * d - 0.02 * band, spot) * along * (1.0 - along) * 2.8;
    float dropout = d * step(0.993, line_noise2);
    y = mix(y, 0.55 + grain, dropout);
    iq *= 1.0 - dropout;
    // Snow: the picture gone, nothing but the tape's noise.
    y = mix(y, 0.42 + 1.3 * grain + 0.1 * line_noise, tape_loss.z);
    iq *= 1.0 - tape_loss.z;

    vec3 rgb = vec3(y + 0.956 * iq.x + 0.621 * iq.y,
                    y - 0.272 * iq.x - 0.647 * iq.y,
                    y - 1.106 * iq.x + 1.703 * iq.y);

    // Video black sits a touch above zero; scanlines, a faint flicker and the tube's vignette.
    rgb = rgb * 0.95 + 0.025;
    float scan = abs(fract(px.y * 0.25) - 0.5) * 2.0;  // 0 to 1 across a 4-row period
    float flicker = abs(fract(beat * 7.3) - 0.5) * 0.024;
    rgb *= 0.92 + 0.07 * scan + flicker + d * (line_noise - 0.5) * 0.05;
    vec2 q = uv - 0.5;
    float edge = dot(q, q);
    rgb *= (1.0 - edge * edge * 2.4) * (1.0 - blanking) * (1.0 - tape_stopped);
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
