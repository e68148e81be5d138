#include "core/point_edit.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

namespace quorvel {

PointEdit make_point_edit(std::string description,
                          std::function<void(std::vector<double>& x, std::vector<double>& y)> apply) {
    static std::atomic<std::uint64_t> next_id{1};
    return {next_id.fetch_add(1, std::memory_order_relaxed), std::move(description), std::move(apply)};
}

void apply_point_edits(const std::vector<PointEdit>& edits, std::vector<double>& x,
                       std::vector<double>& y) {
    for (const PointEdit& edit : edits) {
        if (edit.apply) edit.apply(x, y);
    }
}

bool remove_point_edit(std::vector<PointEdit>& edits, std::uint64_t id) {
    return std::erase_if(edits, [id](const PointEdit& edit) { return edit.id == id; }) > 0;
}

bool same_point_edits(const std::vector<PointEdit>& a, const std::vector<PointEdit>& b) {
    return std::ranges::equal(a, b, {}, &PointEdit::id, &PointEdit::id);
}

}  // namespace quorvel
