/*
 * Implements the knob registry. Each add_* builds a `Knob` with bounds that suit its type and
 * appends it under the mutex, and lookups scan for the first matching name. `set_value` clamps and
 * stores a value, then fires the knob's own callback followed by the manager-wide one. Callbacks
 * are copied while locked and run unlocked. Panel edits are queued by `mark_dirty` and drained in
 * one batch by `take_pending_changes`.
 */
#include "data/knob_manager.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel {

Knob& KnobManager::append(Knob knob) {
    std::lock_guard lock(mutex_);
    knobs_.push_back(std::move(knob));
    return knobs_.back();
}

Knob& KnobManager::add_float(const std::string& name, float value, float min, float max,
                             float step, std::function<void(float)> on_change) {
    return append(Knob{name, KnobType::Float, value, min, max, step, {}, std::move(on_change)});
}

Knob& KnobManager::add_int(const std::string& name, int value, int min, int max,
                           std::function<void(float)> on_change) {
    // Integer knobs step by 1; bounds become floats, so integers beyond 2^24 are not all
    // representable.
    return append(Knob{name, KnobType::Int, static_cast<float>(value), static_cast<float>(min),
                       static_cast<float>(max), 1.0f, {}, std::move(on_change)});
}

Knob& KnobManager::add_bool(const std::string& name, bool value,
                            std::function<void(float)> on_change) {
    return append(Knob{name, KnobType::Bool, value ? 1.0f : 0.0f, 0.0f, 1.0f, 1.0f, {},
                       std::move(on_change)});
}

Knob& KnobManager::add_choice(const std::string& name, const std::vector<std::string>& choices,
                              int index, std::function<void(float)> on_change) {
    // Choice bounds run from 0 to the last index: three choices give 0..2, and none gives 0..0.
    // The given index is stored without clamping; only `set_value` clamps.
    const float last = choices.empty() ? 0.0f : static_cast<float>(choices.size() - 1);
    return append(Knob{name, KnobType::Choice, static_cast<float>(index), 0.0f, last, 1.0f,
                       choices, std::move(on_change)});
}

Knob* KnobManager::find(const std::string& name) {
    std::lock_guard lock(mutex_);
    for (Knob& knob : knobs_) {
        if (knob.name == name) return &knob;
    }
    return nullptr;
}

const Knob* KnobManager::find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    for (const Knob& knob : knobs_) {
        if (knob.name == name) return &knob;
    }
    return nullptr;
}

float KnobManager::value(const std::string& name, float fallback) const {
    std::lock_guard lock(mutex_);
    for (const Knob& knob : knobs_) {
        if (knob.name == name) return knob.value;
    }
    return fallback;
}

bool KnobManager::set_value(const std::string& name, float requested) {
    std::function<void(float)> on_change;
    std::function<void()> on_any_change;
    float stored = 0.0f;
    {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(knobs_.begin(), knobs_.end(),
                                     [&name](const Knob& k) { return k.name == name; });
        // A value that is not a number has no place in any range: nothing is stored.
        if (it == knobs_.end() || std::isnan(requested)) return false;
        // The upper bound is applied first, then the lower, so with min 5 and max 2 a request of 3
        // becomes 2 and then 5.
        float v = requested;
        if (v > it->max_val) v = it->max_val;
        if (v < it->min_val) v = it->min_val;
        // An unchanged value reports success without running any callback.
        if (v == it->value) return true;
        it->value = v;
        stored = v;
        // The callbacks are copied so they can run after the lock is released, and they stay
        // callable even if a callback removes this knob or replaces the manager-wide one.
        on_change = it->on_change;
        on_any_change = on_any_change_;
        // The new value is already stored at this point; false only signals that no callback was
        // told.
        if (!on_change && !on_any_change) return false;
    }
    if (on_change) on_change(stored);
    if (on_any_change) on_any_change();
    return true;
}

std::size_t KnobManager::count() const {
    std::lock_guard lock(mutex_);
    return knobs_.size();
}

bool KnobManager::empty() const {
    std::lock_guard lock(mutex_);
    return knobs_.empty();
}

void KnobManager::clear() {
    std::lock_guard lock(mutex_);
    // Only the knobs go; the manager-wide callback and any queued panel changes stay.
    knobs_.clear();
}

bool KnobManager::remove(const std::string& name) {
    std::lock_guard lock(mutex_);
    return std::erase_if(knobs_, [&name](const Knob& k) { return k.name == name; }) > 0;
}

void KnobManager::set_on_any_change(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    on_any_change_ = std::move(callback);
}

void KnobManager::notify_any_changed() {
    std::function<void()> callback;
    {
        std::lock_guard lock(mutex_);
        callback = on_any_change_;
    }
    if (callback) callback();
}

void KnobManager::mark_dirty(const std::string& name, float value) {
    std::lock_guard lock(mutex_);
    pending_changes_.emplace_back(name, value);
}

std::vector<std::pair<std::string, float>> KnobManager::take_pending_changes() {
    std::lock_guard lock(mutex_);
    // Hands over every queued change and leaves the queue empty, so each change is delivered once.
    return std::exchange(pending_changes_, {});
}

}  // namespace quorvel
