#ifndef QUORVEL_LIGHTING_GLSL
#define QUORVEL_LIGHTING_GLSL

// Shared pieces of the two-sided Blinn-Phong lighting of the lit programs.
// Positions and directions are in the normalised data box. Needs the frame
// block.

// Normal turned towards the viewer, so back faces are lit like front faces.
vec3 facing_normal(vec3 normal, vec3 view_dir) {
    vec3 n = normalize(normal);
    return dot(n, view_dir) < 0.0 ? -n : n;
}

// Key light: the frame's light direction, or a default from the upper front
// right when none is set, carried through the model transform.
vec3 key_light_dir() {
    vec3 l = frame.light_dir;
    if (dot(l, l) < 0.001) {
        l = vec3(0.5, 0.7, 1.0);
    }
    return normalize(mat3(frame.model) * l);
}

// Fixed fill light from the lower back left that keeps shadowed sides readable.
vec3 fill_light_dir() { return normalize(mat3(frame.model) * vec3(-0.3, -0.5, 0.4)); }

float specular_term(vec3 n, vec3 l, vec3 v, float shininess) {
    return pow(max(dot(n, normalize(l + v)), 0.0), shininess);
}

#endif
