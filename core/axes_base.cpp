#include "core/axes_base.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace quorvel {

void AxesBase::tell_removed(const Series* series) {
    series_removed.notify(series);
    if (on_series_removed) on_series_removed(series);
}

void AxesBase::clear_series() {
    // Taken out first: a listener that looks at the list sees it empty, and one that adds a
    // series does not add it to what is being freed.
    std::vector<std::unique_ptr<Series>> leaving = std::move(series_);
    series_.clear();
    for (const auto& s : leaving)
        if (s) tell_removed(s.get());
}

bool AxesBase::remove_series(std::size_t index) {
    if (index >= series_.size()) {
        return false;
    }
    std::unique_ptr<Series> leaving = std::move(series_[index]);
    series_.erase(series_.begin() + static_cast<std::ptrdiff_t>(index));
    if (leaving) tell_removed(leaving.get());
    return true;
}

std::unique_ptr<Series> AxesBase::take_series(std::size_t index) {
    if (index >= series_.size()) return nullptr;
    std::unique_ptr<Series> leaving = std::move(series_[index]);
    series_.erase(series_.begin() + static_cast<std::ptrdiff_t>(index));
    if (leaving) tell_removed(leaving.get());
    return leaving;
}

Series& AxesBase::insert_series(std::size_t index, std::unique_ptr<Series> series) {
    series->dirty = true;  // its GPU copy went when it left
    const auto at = series_.begin() + static_cast<std::ptrdiff_t>(std::min(index, series_.size()));
    return **series_.insert(at, std::move(series));
}

bool AxesBase::move_series(std::size_t from, std::size_t to) {
    if (from >= series_.size() || to >= series_.size() || from == to) {
        return false;
    }
    auto moving = std::move(series_[from]);
    series_.erase(series_.begin() + static_cast<std::ptrdiff_t>(from));
    series_.insert(series_.begin() + static_cast<std::ptrdiff_t>(to), std::move(moving));
    return true;
}

}  // namespace quorvel
