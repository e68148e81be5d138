// The two blocks every shader program shares with the CPU: the per-pass frame uniform
// block (set 0, binding 0, std140) and the per-draw push constants (std430). Their
// layouts are fixed by FrameUBO (render/frame_ubo.hpp) and SeriesPushConstants
// (render/series_push_constants.hpp). Include with GL_GOOGLE_include_directive.

layout(set = 0, binding = 0) uniform FrameUBO {
    mat4 projection;
    mat4 view;
    mat4 model;
    vec2 viewport_size;
    float time;
    float _pad0;
    vec3 camera_pos;
    float near_plane;
    vec3 light_dir;
    float far_plane;
} frame;

layout(push_constant) uniform SeriesPC {
    vec4 color;
    float line_width;
    float point_size;
    float data_offset_x;
    float data_offset_y;
    uint line_style;
    uint marker_type;
    float marker_size;
    float opacity;
    float dash_pattern[8];
    float dash_total;
    int dash_count;
    float _pad2[2];
} pc;
