#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "data/knob.hpp"

namespace quorvel {

// The named parameters a program defines, with the callbacks to run when one changes.
// Knobs keep their address while others are added; references and pointers handed out stay
// valid until `clear` or `remove` takes that knob away.
//
// Every operation but `knobs()` takes the mutex; callbacks run after it is released, so they
// may call the manager again. The parameters panel reads and writes values through `knobs()`
// on the main thread, so no other thread may change the list while a window draws.
class KnobManager {
public:
    Knob& add_float(const std::string& name, float value, float min, float max, float step = 0.0f,
                    std::function<void(float)> on_change = {});
    Knob& add_int(const std::string& name, int value, int min, int max,
                  std::function<void(float)> on_change = {});
    Knob& add_bool(const std::string& name, bool value, std::function<void(float)> on_change = {});
    Knob& add_choice(const std::string& name, const std::vector<std::string>& choices, int index,
                     std::function<void(float)> on_change = {});

    // The first knob of that name, or null.
    Knob* find(const std::string& name);
    const Knob* find(const std::string& name) const;
    float value(const std::string& name, float fallback = 0.0f) const;
    // Clamps into the knob's bounds (the lower one wins when they cross). False when no knob
    // has the name, when the value is not a number (nothing is stored), and when the value
    // changed but neither the knob nor the manager has a callback.
    bool set_value(const std::string& name, float value);
    std::size_t count() const;
    bool empty() const;
    std::deque<Knob>& knobs() { return knobs_; }
    const std::deque<Knob>& knobs() const { return knobs_; }
    void clear();
    // Removes every knob of that name; true when one went.
    bool remove(const std::string& name);

    void set_on_any_change(std::function<void()> callback);
    void notify_any_changed();
    // Records a change made in the panel; repeated names are kept.
    void mark_dirty(const std::string& name, float value);
    std::vector<std::pair<std::string, float>> take_pending_changes();

    bool panel_visible_ = true;
    bool panel_collapsed_ = false;

private:
    Knob& append(Knob knob);

    mutable std::mutex mutex_;
    std::deque<Knob> knobs_;
    std::function<void()> on_any_change_;
    std::vector<std::pair<std::string, float>> pending_changes_;
};

}  // namespace quorvel
