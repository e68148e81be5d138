/*
 * Keeps one subscription per watched figure and axes, keyed by address but checked against the
 * live object, so a reused address is watched afresh. Each axes listener owns a FreedGuard;
 * letting go on purpose goes through release, which disarms the guard first, so only an axes freed
 * while watched reaches axes_freed and axes_gone.
 */
#include "core/removal_watch.hpp"

#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"

namespace quorvel {

struct RemovalWatch::FreedGuard {
    std::weak_ptr<RemovalWatch*> watch;
    const AxesBase* axes = nullptr;
    bool armed = true;

    // Runs when the listener holding the guard is destroyed; the weak pointer finds no watch once
    // the watch's destructor has reset self_.
    ~FreedGuard() {
        if (!armed) return;
        if (const auto self = watch.lock()) (*self)->axes_freed(axes);
    }
};

RemovalWatch::~RemovalWatch() {
    // Reset first so that no guard destroyed from here on calls back into this watch.
    self_.reset();
    clear();
}

void RemovalWatch::release(Watched<AxesBase>& entry) {
    // Disarmed before the cancel, since cancelling destroys the listener and with it the guard.
    if (const auto guard = entry.guard.lock()) guard->armed = false;
    // The local's destruction at the end of the function cancels the registration and leaves the
    // entry's subscription empty.
    Subscription leaving = std::move(entry.subscription);
}

void RemovalWatch::watch(Figure& figure) {
    auto it = figures_.find(&figure);
    if (it == figures_.end() || !it->second.object.is(&figure)) {
        // New, or a figure that was freed and whose address this one has.
        Watched<Figure>& entry = figures_[&figure];
        entry.subscription = figure.axes_removed.listen([this](const AxesBase* axes) {
            axes_left(axes);
            if (listeners_.axes_removed) listeners_.axes_removed(axes);
        });
        entry.object = &figure;
    }
    // An axes in both lists is subscribed once, since watching an axes already watched returns
    // early.
    for (const auto& axes : figure.axes)
        if (axes) watch(*axes);
    for (const auto& axes : figure.all_axes)
        if (axes) watch(*axes);
}

void RemovalWatch::watch(AxesBase& axes) {
    auto it = axes_.find(&axes);
    if (it != axes_.end()) {
        if (it->second.object.is(&axes)) return;
        // The address now belongs to another axes: the old entry is let go and the address
        // reported as gone before the new one is watched.
        release(it->second);
        axes_.erase(it);
        if (listeners_.axes_gone) listeners_.axes_gone(&axes);
    }
    auto guard = std::make_shared<FreedGuard>();
    guard->watch = self_;
    guard->axes = &axes;
    Watched<AxesBase>& entry = axes_[&axes];
    // The entry keeps only a weak pointer; the listener owns the guard, so the guard is destroyed
    // with the registration.
    entry.guard = guard;
    entry.subscription =
        axes.series_removed.listen([this, guard = std::move(guard)](const Series* series) {
            if (listeners_.series_removed) listeners_.series_removed(series);
        });
    entry.object = &axes;
}

void RemovalWatch::axes_left(const AxesBase* axes) {
    // Moved out first: the cancel runs while the map is no longer being changed.
    if (auto it = axes_.find(axes); it != axes_.end()) {
        release(it->second);
        axes_.erase(it);
    }
}

void RemovalWatch::axes_freed(const AxesBase* axes) {
    // The guard is already on its way out; the registration goes with the axes' notice.
    if (auto it = axes_.find(axes); it != axes_.end()) {
        it->second.guard.reset();
        Subscription leaving = std::move(it->second.subscription);
        axes_.erase(it);
    }
    if (listeners_.axes_gone) listeners_.axes_gone(axes);
}

void RemovalWatch::prune() {
    std::vector<const AxesBase*> gone;
    for (auto it = axes_.begin(); it != axes_.end();) {
        if (it->second.object) {
            ++it;
        } else {
            gone.push_back(it->first);
            release(it->second);
            it = axes_.erase(it);
        }
    }
    std::erase_if(figures_, [](const auto& entry) { return !entry.second.object; });
    // The listeners run only after the loop is done with the map.
    if (listeners_.axes_gone)
        for (const AxesBase* axes : gone) listeners_.axes_gone(axes);
}

void RemovalWatch::clear() {
    for (auto& [address, entry] : axes_) release(entry);
    auto axes = std::move(axes_);
    auto figures = std::move(figures_);
    axes_.clear();
    figures_.clear();
}

bool RemovalWatch::watches(const AxesBase& axes) const {
    const auto it = axes_.find(&axes);
    return it != axes_.end() && it->second.object.is(&axes);
}

}  // namespace quorvel
