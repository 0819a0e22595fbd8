#version 110
// The pass draws a quad whose corners are already clip-space positions.
attribute vec3 vp;
varying vec2 uv;
void main() {
    uv = vp.xy * 0.5 + 0.5;
    gl_Position = vec4(vp, 1.0);
}
