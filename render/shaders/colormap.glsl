#ifndef QUORVEL_COLORMAP_GLSL
#define QUORVEL_COLORMAP_GLSL

// Closed-form colour ramps, numbered like the surface colour maps:
// 1 viridis, 2 plasma, 3 inferno, 4 magma, 5 jet, 6 coolwarm, 7 grayscale;
// any other id gives mid-grey.
vec3 apply_colormap(int id, float t) {
    t = clamp(t, 0.0, 1.0);
    float t2 = t * t;
    float t3 = t2 * t;
    vec3 c;
    switch (id) {
        case 1:
            c = vec3(-0.35 + 1.7 * t - 0.9 * t2 + 0.55 * t3, -0.05 + 0.7 * t + 0.3 * t2,
                     0.33 + 0.7 * t - 1.6 * t2 + 0.6 * t3);
            break;
        case 2:
            c = vec3(0.05 + 2.2 * t - 1.3 * t2, -0.2 + 1.2 * t, 0.53 + 0.5 * t - 2.0 * t2 + t3);
            break;
        case 3:
            c = vec3(-0.1 + 2.5 * t - 1.5 * t2, -0.3 + 1.5 * t, 0.1 + 2.0 * t - 3.5 * t2 + 1.5 * t3);
            break;
        case 4:
            c = vec3(-0.05 + 2.0 * t - 0.8 * t2, -0.3 + 1.3 * t + 0.1 * t2,
                     0.15 + 1.5 * t - 2.5 * t2 + 1.5 * t3);
            break;
        case 5:
            c = vec3(1.5 - 4.0 * abs(t - 0.75), 1.5 - 4.0 * abs(t - 0.5), 1.5 - 4.0 * abs(t - 0.25));
            break;
        case 6:
            c = vec3(0.23 + 1.5 * t - 0.7 * t2, 0.3 + 1.2 * t - 1.5 * t2, 0.75 - 0.5 * t - 0.2 * t2);
            break;
        case 7:
            c = vec3(t);
            break;
        default:
            c = vec3(0.5);
            break;
    }
    return clamp(c, 0.0, 1.0);
}

#endif
