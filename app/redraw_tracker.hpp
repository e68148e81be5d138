#pragma once

#include <cstdint>

namespace quorvel {

// Whether the next ticks must draw. Every request leaves three frames to draw so that
// animations and layout settle; a fresh tracker draws the first ten ticks.
struct RedrawTracker {
    static constexpr std::uint32_t start_frames = 10;
    static constexpr std::uint32_t frames_per_request = 3;

    // Logs "dirty: <reason>" (DEBUG, "redraw") only on the clean-to-dirty edge.
    void request_redraw(const char* reason);
    bool wants_frame() const { return dirty || frames_left > 0; }
    // End of a tick: clean, one frame fewer left.
    void frame_done();

    bool dirty = true;
    std::uint32_t frames_left = start_frames;
};

}  // namespace quorvel
