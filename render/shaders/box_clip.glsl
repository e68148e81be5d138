#ifndef QUORVEL_BOX_CLIP_GLSL
#define QUORVEL_BOX_CLIP_GLSL

// 3D data are drawn inside the normalised box [-3, 3]^3; anything outside is
// cut away pixel by pixel.
bool outside_data_box(vec3 model_pos) { return any(greaterThan(abs(model_pos), vec3(3.0))); }

#endif
