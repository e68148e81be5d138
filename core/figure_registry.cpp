/*
 * Owns every figure under one mutex: a hash map from id to figure serves lookups, and a vector of
 * ids keeps registration order for listing. Ids come from a counter that only increases, so
 * removals never lead to reuse. Removal paths take a figure out under the lock and let it be
 * destroyed after unlocking.
 */
#include "core/figure_registry.hpp"

#include <algorithm>

#include "core/figure.hpp"

namespace quorvel {

// Rehashes once the figures outnumber the buckets.
FigureRegistry::FigureRegistry() { figures_.max_load_factor(1.0f); }

// Members go in reverse order: the order vector, every remaining figure, then the mutex.
FigureRegistry::~FigureRegistry() = default;

FigureId FigureRegistry::register_figure(std::unique_ptr<Figure> figure) {
    if (!figure) return 0;
    std::unique_ptr<Figure> replaced;
    std::lock_guard lock(mutex_);
    // Starts at 1, keeping 0 free to mean no figure.
    const FigureId id = next_id_++;
    auto& slot = figures_[id];
    replaced = std::move(slot);  // cannot happen while ids are unique; destroyed after unlock
    slot = std::move(figure);
    if (!replaced) order_.push_back(id);
    return id;
}

void FigureRegistry::unregister_figure(FigureId id) {
    // The figure is destroyed after the lock is released: its destructor may reach code
    // that asks the registry something.
    std::unique_ptr<Figure> doomed = release(id);
}

std::unique_ptr<Figure> FigureRegistry::release(FigureId id) {
    std::lock_guard lock(mutex_);
    auto it = figures_.find(id);
    if (it == figures_.end()) return nullptr;
    std::unique_ptr<Figure> figure = std::move(it->second);
    figures_.erase(it);
    erase_from_order(id);
    return figure;
}

void FigureRegistry::clear() {
    std::unordered_map<FigureId, std::unique_ptr<Figure>> doomed;
    {
        std::lock_guard lock(mutex_);
        // The figures are swapped out under the lock and destroyed when `doomed` leaves scope,
        // after the lock is released.
        doomed.swap(figures_);
        order_.clear();
    }
}

Figure* FigureRegistry::get(FigureId id) const {
    std::lock_guard lock(mutex_);
    auto it = figures_.find(id);
    return it == figures_.end() ? nullptr : it->second.get();
}

bool FigureRegistry::contains(FigureId id) const {
    std::lock_guard lock(mutex_);
    return figures_.contains(id);
}

std::size_t FigureRegistry::count() const {
    std::lock_guard lock(mutex_);
    return figures_.size();
}

std::vector<FigureId> FigureRegistry::all_ids() const {
    std::lock_guard lock(mutex_);
    return order_;
}

std::vector<Figure*> FigureRegistry::all_figures() const {
    std::lock_guard lock(mutex_);
    std::vector<Figure*> figures;
    figures.reserve(order_.size());
    // Ids are looked up in the map one by one, and any id not found there is skipped.
    for (const FigureId id : order_)
        if (const auto it = figures_.find(id); it != figures_.end()) figures.push_back(it->second.get());
    return figures;
}

FigureId FigureRegistry::find_id(const Figure* figure) const {
    if (!figure) return 0;
    std::lock_guard lock(mutex_);
    // A linear scan over the map, since only ids are keyed.
    for (const auto& [id, owned] : figures_)
        if (owned.get() == figure) return id;
    return 0;
}

void FigureRegistry::erase_from_order(FigureId id) {
    auto it = std::find(order_.begin(), order_.end(), id);
    if (it != order_.end()) order_.erase(it);
}

}  // namespace quorvel
