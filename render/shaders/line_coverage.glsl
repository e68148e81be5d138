#ifndef QUORVEL_LINE_COVERAGE_GLSL
#define QUORVEL_LINE_COVERAGE_GLSL

// Fragment coverage of an expanded line segment: a one-pixel anti-aliased
// edge, round caps past the segment ends and the dash pattern. Needs the
// series push constants and the ramp.

// Signed distance of x to the dash pattern, repeated every dash_total pixels:
// negative inside a dash (even entry), positive inside a gap (odd entry).
float dash_sdf(float x) {
    float t = mod(x, pc.dash_total);
    float start = 0.0;
    for (int i = 0; i < pc.dash_count && i < 8; ++i) {
        float end = start + pc.dash_pattern[i];
        if (t >= start && t < end) {
            float b = min(t - start, end - t);
            return (i & 1) == 1 ? b : -b;
        }
        start = end;
    }
    return -1.0;
}

float line_coverage(float distance_to_edge, float line_length, float along_line,
                    float cumulative_dist) {
    float half_w = pc.line_width * 0.5;
    float alpha = ramp(half_w + 1.0, half_w, abs(distance_to_edge));
    if (along_line < 0.0) {
        alpha = min(alpha, ramp(half_w + 1.0, half_w, length(vec2(along_line, distance_to_edge))));
    } else if (along_line > line_length) {
        float past_end = along_line - line_length;
        alpha = min(alpha, ramp(half_w + 1.0, half_w, length(vec2(past_end, distance_to_edge))));
    }
    if (has_dashes()) {
        alpha *= ramp(0.5, -0.5, dash_sdf(cumulative_dist));
    }
    return alpha;
}

#endif
