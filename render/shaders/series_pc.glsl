#ifndef QUORVEL_SERIES_PC_GLSL
#define QUORVEL_SERIES_PC_GLSL

// Per-draw values pushed before every draw (96 bytes). The lit programs reuse
// some members: dash_count is the colour map, dash_pattern[0..1] its z range,
// _pad2 the ambient and specular strengths, marker_size the shininess.
layout(std430, push_constant) uniform SeriesPC {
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

vec2 data_offset_2d() { return vec2(pc.data_offset_x, pc.data_offset_y); }
vec3 data_offset_3d() { return vec3(pc.data_offset_x, pc.data_offset_y, 0.0); }

// Dashes apply only with a non-empty pattern; every other line is solid.
bool has_dashes() { return pc.dash_count > 0 && pc.dash_total > 0.0; }

#endif
