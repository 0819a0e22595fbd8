#version 110
uniform sampler2D tex;
uniform vec2 resolution;
uniform float beat;
uniform float distortion;
void main() {
    vec2 uv = gl_FragCoord.xy / resolution;
    vec3 c = texture2D(tex, uv).rgb;
    c += vec3(0.002 * distortion * sin(beat));
    gl_FragColor = vec4(c, 1.0);
}
