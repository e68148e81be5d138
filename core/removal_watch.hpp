#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "core/lifetime.hpp"
#include "core/removal_notice.hpp"

namespace quorvel {

class AxesBase;
class Figure;
class Series;

// Listens to the removal notices of every figure and axes it is shown, subscribing to each
// once however often it is shown, so that a component hears of every series and axes that
// leave whichever path removes them, and none blocks another. Cheap to call every frame.
//
// An axes freed without a notice (its figure destroyed whole) is reported to `axes_gone` as
// it is destroyed, by address only: that address must never be read. `prune` drops what
// is left of figures freed that way.
class RemovalWatch {
public:
    struct Listeners {
        std::function<void(const Series*)> series_removed;
        std::function<void(const AxesBase*)> axes_removed;
        std::function<void(const AxesBase*)> axes_gone;
    };

    explicit RemovalWatch(Listeners listeners) : listeners_(std::move(listeners)) {}
    ~RemovalWatch();
    RemovalWatch(const RemovalWatch&) = delete;
    RemovalWatch& operator=(const RemovalWatch&) = delete;

    // The figure's axes notice and the series notice of each of its axes.
    void watch(Figure& figure);
    void watch(AxesBase& axes);
    // Drops the entries of objects that are gone, reporting axes to `axes_gone`.
    void prune();
    // Cancels every subscription.
    void clear();
    bool watches(const AxesBase& axes) const;

private:
    // Lives in the listener registered on an axes, so it is destroyed with the axes'
    // notice: unless disarmed first (the watch let go), that means the axes is being freed.
    struct FreedGuard;

    template <typename T>
    struct Watched {
        Checked<T> object;
        Subscription subscription;
        std::weak_ptr<FreedGuard> guard;
    };

    void axes_left(const AxesBase* axes);
    void axes_freed(const AxesBase* axes);
    static void release(Watched<AxesBase>& entry);

    Listeners listeners_;
    std::unordered_map<const AxesBase*, Watched<AxesBase>> axes_;
    std::unordered_map<const Figure*, Watched<Figure>> figures_;
    // Lets a guard know whether this watch still exists.
    std::shared_ptr<RemovalWatch*> self_ = std::make_shared<RemovalWatch*>(this);
};

}  // namespace quorvel
