#version 110
// The captured frame as a worn VHS deck plays it back. Texture coordinates come from the
// fragment position, so each screen pixel looks at the same pixel of the capture.
// Kept to three texture fetches and four hashes per pixel with no branches that differ
// between pixels: the pass runs on software GL too.
uniform sampler2D tex;      // the captured frame
uniform vec2 resolution;    // its size in pixels
uniform float beat;         // drives every animation
uniform float distortion;   // 1.0 while the deck is still locking on to the tape

// Value noise in [0, 1); inputs stay small so that 32-bit floats keep it well spread.
float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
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
    float line_noise2 = hash(vec2(line, frame + 7.0));

    // While locking on the picture jumps, now and then rolls through with its black
    // blanking bar, tears far sideways at the top, swims in hue and at times loses its
    // colour, as a colour killer does on a weak signal; it steadies as the beats pass.
    float d = 0.0;
    float sy = uv.y;
    float blanking = 0.0;
    float tear_y = 0.955;
    float tear_amount = 5.0;
    float saturation = 0.92;
    float hue = 0.0;
    if (distortion > 0.0) {
        d = distortion * (1.0 - 0.45 * clamp(beat / 20.0, 0.0, 1.0));
        float half_beat = floor(beat * 2.0);
        float kick = floor(beat * 6.0);
        float rolling = step(0.6, hash(vec2(half_beat, 21.0)));
        float jump = step(0.75, hash(vec2(kick, 23.0))) * (hash(vec2(kick, 29.0)) - 0.5) * 0.12;
        sy = fract(sy + rolling * fract(beat * 0.9) + d * jump + d * (hash(vec2(frame, 1.0)) - 0.5) * 0.004);
        blanking = rolling * (1.0 - step(0.045, sy));
        tear_y -= d * (0.25 + 0.35 * hash(vec2(kick, 5.0)));
        tear_amount += d * 150.0 * hash(vec2(kick, 9.0));
        saturation *= 1.0 - step(0.7, hash(vec2(half_beat, 13.0)));
        hue = d * (hash(vec2(floor(beat * 12.0), 17.0)) - 0.5) * 1.2;
    }

    // Horizontal timing errors, in pixels: per-line jitter and a slow wobble; the tracking
    // band rolling down the screen, whose lines slip sideways; head switching tearing the
    // last rows of the field; the top of the picture bending with the tape tension.
    float shift = (line_noise - 0.5) * (0.9 + 7.0 * d) + sin(sy * 31.0 + beat * 4.3) * (0.4 + 4.0 * d);
    float band_y = 1.1 - fract(beat * 0.035) * 1.25;
    float band = max(0.0, 1.0 - abs(sy - band_y) / (0.03 + 0.12 * d));
    band *= band;
    shift += band * (line_noise2 - 0.35) * (10.0 + 50.0 * d);
    float head = 1.0 - smoothstep(0.0, 0.013 + 0.03 * d, uv.y);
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
    if (distortion > 0.0) {
        iq = mat2(cos(hue), sin(hue), -sin(hue), cos(hue)) * iq;
    }

    // Tape noise: grain stretched along the line as the luma bandwidth does, stronger in the
    // band and at the bottom; rare bright streaks where the oxide has worn off.
    float grain = hash(vec2(floor(px.x / 3.0) + frame * 13.0, line + frame * 7.0)) - 0.5;
    y += grain * (0.05 + 0.15 * d + 0.25 * band + 0.3 * head);
    float cell = px.x / 140.0;
    float spot = hash(vec2(floor(cell) + line * 0.37, frame + 19.0));
    float along = fract(cell);
    y += step(0.9993 - 0.006 * d - 0.02 * band, spot) * along * (1.0 - along) * 2.8;
    // Dropouts across whole lines while locking on.
    float dropout = d * step(0.996, line_noise2);
    y = mix(y, 0.55 + grain, dropout);
    iq *= 1.0 - dropout;

    vec3 rgb = vec3(y + 0.956 * iq.x + 0.621 * iq.y,
                    y - 0.272 * iq.x - 0.647 * iq.y,
                    y - 1.106 * iq.x + 1.703 * iq.y);

    // Video black sits a touch above zero; scanlines, a faint flicker and the tube's vignette.
    rgb = rgb * 0.95 + 0.025;
    float scan = abs(fract(px.y * 0.25) - 0.5) * 2.0;  // 0 to 1 across a 4-row period
    rgb *= 0.93 + 0.07 * scan + 0.012 * sin(beat * 43.0) + d * (line_noise - 0.5) * 0.05;
    vec2 q = uv - 0.5;
    float edge = dot(q, q);
    rgb *= (1.0 - edge * edge * 2.4) * (1.0 - blanking);

    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
