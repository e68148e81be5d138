// The two blocks every shader program shares with the CPU: the per-pass frame uniform
// block (set 0, binding 0, std140) and the per-draw push constants (std430). Their
// layouts are fixed by FrameUBO (render/frame_ubo.hpp) and SeriesPushConstants
// (render/series_push_constants.hpp). Include with GL_GOOGLE_include_directive.
#include "frame_ubo.glsl"
#include "series_pc.glsl"
