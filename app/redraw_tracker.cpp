/*
 * Marks the tracker dirty and refills its frame budget on each request; each finished frame clears
 * the dirty flag and uses up one frame of the budget.
 */
#include "app/redraw_tracker.hpp"

#include "core/logger.hpp"

namespace quorvel {

void RedrawTracker::request_redraw(const char* reason) {
    if (!dirty) QUORVEL_LOG_DEBUG("redraw", "dirty: {}", reason != nullptr ? reason : "");
    dirty = true;
    // A request resets the budget to three; repeated requests do not add up.
    frames_left = frames_per_request;
}

void RedrawTracker::frame_done() {
    dirty = false;
    // The guard keeps the unsigned count from wrapping below zero.
    if (frames_left > 0) --frames_left;
}

}  // namespace quorvel
