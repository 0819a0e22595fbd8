#version 110
// The pass sends the quad's corners already in clip space: pass them through untouched.
attribute vec3 vp;
void main() {
    gl_Position = vec4(vp, 1.0);
}
