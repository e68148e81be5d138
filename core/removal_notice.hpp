#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quorvel {

// A listener's registration. Destroying or cancelling it removes the listener; it may
// outlive the notice it came from (the object that sends it is gone), and then does nothing.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto cancel = std::exchange(cancel_, {})) cancel();
    }
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// Tells any number of listeners that an object is about to be freed; the object is still
// whole while they run. No listener can keep another from hearing it. A listener may cancel
// itself or others, or subscribe new ones, while being told: a cancelled listener is not
// called afterwards, a new one hears the next notice.
template <typename... Args>
class RemovalNotice {
public:
    using Listener = std::function<void(Args...)>;

    RemovalNotice() = default;
    RemovalNotice(const RemovalNotice&) = delete;
    RemovalNotice& operator=(const RemovalNotice&) = delete;

    Subscription listen(Listener listener) {
        auto entry = std::make_shared<Entry>(Entry{std::move(listener), true});
        state_->entries.push_back(entry);
        return Subscription([state = std::weak_ptr<State>(state_),
                             weak_entry = std::weak_ptr<Entry>(entry)] {
            const auto entry = weak_entry.lock();
            if (!entry) return;
            entry->active = false;
            if (const auto locked = state.lock()) std::erase(locked->entries, entry);
        });
    }

    void notify(Args... args) const {
        // Copies keep every listener and the list alive even when a listener cancels
        // registrations or destroys the sender.
        const std::shared_ptr<State> state = state_;
        const std::vector<std::shared_ptr<Entry>> entries = state->entries;
        for (const auto& entry : entries)
            if (entry->active) entry->listener(args...);
    }

    std::size_t listener_count() const { return state_->entries.size(); }

private:
    struct Entry {
        Listener listener;
        bool active = true;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quorvel
