#include "core/axes_base.hpp"

#include <iterator>
#include <utility>

namespace quorvel {

void AxesBase::clear_series() {
    if (on_series_removed) {
        for (const auto& s : series_) {
            on_series_removed(s.get());
        }
    }
    series_.clear();
}

bool AxesBase::remove_series(std::size_t index) {
    if (index >= series_.size()) {
        return false;
    }
    if (on_series_removed) {
        on_series_removed(series_[index].get());
    }
    series_.erase(series_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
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
