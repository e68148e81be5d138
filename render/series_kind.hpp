#pragma once

#include "core/types.hpp"
#include "render/renderer.hpp"

// Run-time type tests over the series kinds, shared by the renderer's passes.
namespace quorvel {

// The point around which a 3D series is depth-sorted; (0, 0, 0) for the 2D kinds.
vec3 series_centroid(const Series& series);

}  // namespace quorvel
