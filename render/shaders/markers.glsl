#ifndef QUORVEL_MARKERS_GLSL
#define QUORVEL_MARKERS_GLSL

// Marker shapes as signed distance functions in marker coordinates: the quad
// spans -1..+1, y grows downwards as on screen, negative distances are inside.
// Needs the series push constants and the ramp.

const float SQRT3 = 1.7320508;

float sdf_circle(vec2 p) { return length(p) - 0.85; }

float sdf_square(vec2 p) {
    vec2 q = abs(p) - vec2(0.7);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0);
}

float sdf_diamond(vec2 p) { return (abs(p.x) + abs(p.y)) * 0.7071 - 0.6; }

// Equilateral triangle of side 1.5 with its apex towards +y, centred on its
// centroid.
float sdf_triangle_apex_pos_y(vec2 p) {
    p.y += 0.15;
    p.x = abs(p.x) - 0.75;
    p.y += 0.75 / SQRT3;
    if (p.x + SQRT3 * p.y > 0.0) {
        p = vec2(p.x - SQRT3 * p.y, -SQRT3 * p.x - p.y) / 2.0;
    }
    p.x -= clamp(p.x, -1.5, 0.0);
    return -length(p) * sign(p.y);
}

// +y is down on screen, so the upward triangle has its apex towards -y.
float sdf_triangle_up(vec2 p) { return sdf_triangle_apex_pos_y(vec2(p.x, -p.y)); }
float sdf_triangle_down(vec2 p) { return sdf_triangle_apex_pos_y(p); }
float sdf_triangle_left(vec2 p) { return sdf_triangle_apex_pos_y(vec2(p.y, -p.x)); }
float sdf_triangle_right(vec2 p) { return sdf_triangle_apex_pos_y(vec2(-p.y, p.x)); }

float sdf_plus(vec2 p, float w) {
    vec2 q = abs(p);
    return min(max(q.x - w, q.y - 0.75), max(q.x - 0.75, q.y - w));
}

float sdf_cross(vec2 p, float w) { return sdf_plus(vec2(p.x - p.y, p.x + p.y) * 0.7071, w); }

// Five-pointed star of outer radius 0.65 with one point upwards on screen.
float sdf_star(vec2 p) {
    const float a = 1.2566371; // 2 pi / 5: angle between two points
    const float e = 0.6283185; // pi / 5: half of it
    p.y = -p.y;
    float theta = atan(p.x, p.y);
    float b = mod(theta, a) - a * 0.5;
    p = vec2(cos(b), abs(sin(b))) * length(p);
    // Folded into one half-sector: the point lies at angle e from the sector
    // axis, and its edge runs along direction a back to that axis.
    p -= vec2(cos(e), sin(e)) * 0.65;
    vec2 edge = vec2(cos(a), sin(a));
    p += edge * clamp(-dot(p, edge), 0.0, 0.65 * sin(e) / sin(a));
    return length(p) * sign(p.x);
}

float sdf_pentagon(vec2 p) {
    const vec2 n1 = vec2(-0.809017, 0.587785);
    const vec2 n2 = vec2(0.809017, 0.587785);
    p.x = abs(p.x);
    p -= 2.0 * min(dot(n1, p), 0.0) * n1;
    p -= 2.0 * min(dot(n2, p), 0.0) * n2;
    p -= vec2(clamp(p.x, -0.50858, 0.50858), 0.7);
    return length(p) * sign(p.y);
}

float sdf_hexagon(vec2 p) {
    const vec2 n = vec2(-0.866025, 0.5);
    p = abs(p);
    p -= 2.0 * min(dot(n, p), 0.0) * n;
    p -= vec2(clamp(p.x, -0.4330127, 0.4330127), 0.75);
    return length(p) * sign(p.y);
}

// Coverage of the marker chosen by marker_type at marker coordinate p. Filled
// shapes cover their inside; outlined ones a stroke just inside the edge.
float marker_coverage(vec2 p) {
    float aa = clamp(2.5 / pc.point_size, 0.01, 0.15);
    float stroke_w = clamp(4.0 / pc.point_size, 0.08, 0.25);
    float d;
    bool outline = false;
    switch (pc.marker_type) {
        case 1u: d = length(p) - 0.55; break;
        case 2u: d = sdf_circle(p); outline = true; break;
        case 3u: d = sdf_plus(p, 0.15); break;
        case 4u: d = sdf_cross(p, 0.15); break;
        case 5u: d = sdf_star(p); break;
        case 6u: d = sdf_square(p); outline = true; break;
        case 7u: d = sdf_diamond(p); outline = true; break;
        case 8u: d = sdf_triangle_up(p); outline = true; break;
        case 9u: d = sdf_triangle_down(p); outline = true; break;
        case 10u: d = sdf_triangle_left(p); outline = true; break;
        case 11u: d = sdf_triangle_right(p); outline = true; break;
        case 12u: d = sdf_pentagon(p); outline = true; break;
        case 13u: d = sdf_hexagon(p); outline = true; break;
        case 15u: d = sdf_square(p); break;
        case 16u: d = sdf_diamond(p); break;
        case 17u: d = sdf_triangle_up(p); break;
        default: d = sdf_circle(p); break; // 0 (none), 14 (filled circle) and unknown values
    }
    float alpha = ramp(aa, -aa, d);
    if (outline) {
        alpha *= ramp(-aa, aa, d + stroke_w);
    }
    return alpha;
}

#endif
