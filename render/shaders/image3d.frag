#version 450
#extension GL_GOOGLE_include_directive : require

#include "series_pc.glsl"

layout(set = 1, binding = 0) uniform sampler2D image_texture;

layout(location = 0) in vec2 frag_uv;

layout(location = 0) out vec4 out_color;

void main() {
    vec4 texel = texture(image_texture, frag_uv);
    out_color = vec4(texel.rgb, texel.a * pc.opacity);
}
