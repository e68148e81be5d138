#pragma once

#include <cstdint>

namespace quorvel {

// What the runtime hands an animated figure's frame callback once per rendered frame.
struct Frame {
    float elapsed_sec = 0.0f;       // the figure's own animation time
    float dt = 0.0f;                // time step of this frame, seconds
    std::uint64_t number = 0;       // frame number of the scheduler
    bool paused = false;
};

}  // namespace quorvel
