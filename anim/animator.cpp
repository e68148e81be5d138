/*
 * The Animator methods only set the paused flag and log a trace; evaluate ignores its time.
 */
#include "anim/animator.hpp"

#include "core/logger.hpp"

namespace quorvel {

void Animator::evaluate(float) {}

void Animator::pause() {
    paused = true;
    QUORVEL_LOG_TRACE("anim", "Animation paused");
}

void Animator::resume() {
    paused = false;
    QUORVEL_LOG_TRACE("anim", "Animation resumed");
}

void Animator::clear() {
    paused = false;
    QUORVEL_LOG_TRACE("anim", "Animation cleared");
}

}  // namespace quorvel
