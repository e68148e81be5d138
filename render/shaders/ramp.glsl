#ifndef QUORVEL_RAMP_GLSL
#define QUORVEL_RAMP_GLSL

// Hermite ramp from a to b. Unlike the built-in smoothstep it is defined for
// a > b, which gives a falling ramp (used for anti-aliased edges).
float ramp(float a, float b, float x) {
    float t = clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Fragments whose alpha falls below this are dropped instead of blended.
const float MIN_ALPHA = 0.002;

#endif
