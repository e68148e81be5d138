#pragma once

#include <functional>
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
// An axes freed without a notice (its figure destroyed whole) is found by `prune` or by the
// next `watch` of an object at the same address, and reported to `axes_gone` by address
// only: that address must never be read.
class RemovalWatch {
public:
    struct Listeners {
        std::function<void(const Series*)> series_removed;
        std::function<void(const AxesBase*)> axes_removed;
        std::function<void(const AxesBase*)> axes_gone;
    };

    explicit RemovalWatch(Listeners listeners) : listeners_(std::move(listeners)) {}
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
    template <typename T>
    struct Watched {
        Checked<T> object;
        Subscription subscription;
    };

    void axes_left(const AxesBase* axes);

    Listeners listeners_;
    std::unordered_map<const AxesBase*, Watched<AxesBase>> axes_;
    std::unordered_map<const Figure*, Watched<Figure>> figures_;
};

}  // namespace quorvel
