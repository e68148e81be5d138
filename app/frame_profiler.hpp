#pragma once

namespace quorvel {

// The profiling hook handed through the window runtime to Backend::begin_frame and
// end_frame. It records nothing yet; the parameter keeps a place for GPU timings.
class FrameProfiler {};

}  // namespace quorvel
