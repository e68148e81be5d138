#version 450
#extension GL_GOOGLE_include_directive : require

// Point cloud drawn as a point list, one round point per stored point, with
// either the series colour or a colour per point.

#include "frame_ubo.glsl"
#include "series_pc.glsl"

struct PointData {
    float x;
    float y;
    float z;
    uint color_packed; // RGBA8, red in the low byte
};

layout(std430, set = 0, binding = 1) readonly buffer PointBuffer {
    PointData points[];
};

layout(location = 0) out vec4 v_color;

void main() {
    PointData point = points[gl_VertexIndex];
    gl_Position = frame.projection * frame.view * frame.model *
                  vec4(vec3(point.x, point.y, point.z) + data_offset_3d(), 1.0);
    gl_PointSize = pc.point_size;
    if (pc.marker_type != 0u) {
        vec4 c = unpackUnorm4x8(point.color_packed);
        v_color = vec4(c.rgb, c.a * pc.opacity);
    } else {
        v_color = vec4(pc.color.rgb, pc.color.a * pc.opacity);
    }
}
