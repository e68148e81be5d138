/*
 * Compares and classifies point edits and tracks them by id. same_choice tells whether two edits
 * make the same choice. x_quantity_edit finds the latest edit that changes what x measures. The id
 * helpers find, remove or compare edits by id alone.
 */
#include "core/point_edit.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <tuple>

namespace quorvel {

bool PointEdit::same_choice(const PointEdit& other) const {
    const auto choice = [](const PointEdit& edit) {
        // id is not in the tuple, so two separately created edits with the same settings still
        // count as the same choice.
        return std::tie(edit.description, edit.kind, edit.transform_type, edit.params,
                        edit.transform_name, edit.formula, edit.to_x, edit.named,
                        edit.point_index);
    };
    // A value typed in is the same only bit for bit: -0 is not 0, and NaN is itself.
    return choice(*this) == choice(other) &&
           std::bit_cast<std::uint64_t>(point_value) == std::bit_cast<std::uint64_t>(other.point_value);
}

bool changes_x_quantity(const PointEdit& edit) {
    switch (edit.kind) {
        case PointEdit::Kind::Formula: return edit.to_x;
        case PointEdit::Kind::Value: return false;  // one point's value, in the same quantity
        case PointEdit::Kind::Transform: break;
    }
    return edit.transform_type == TransformType::FFT;
}

const PointEdit* x_quantity_edit(const std::vector<PointEdit>& edits) {
    // Searching from the back yields the latest matching edit; an empty list or no match gives
    // nullptr.
    const auto last = std::find_if(edits.rbegin(), edits.rend(), changes_x_quantity);
    return last != edits.rend() ? &*last : nullptr;
}

std::uint64_t next_point_edit_id() {
    static std::atomic<std::uint64_t> next_id{1};
    // The atomic add gives each caller a distinct id from any thread, starting at 1.
    return next_id.fetch_add(1, std::memory_order_relaxed);
}

bool remove_point_edit(std::vector<PointEdit>& edits, std::uint64_t id) {
    return std::erase_if(edits, [id](const PointEdit& edit) { return edit.id == id; }) > 0;
}

bool holds_point_edit(const std::vector<PointEdit>& edits, std::uint64_t id) {
    return std::ranges::any_of(edits, [id](const PointEdit& edit) { return edit.id == id; });
}

bool same_point_edits(const std::vector<PointEdit>& a, const std::vector<PointEdit>& b) {
    // Two lists are equal only when they hold the same ids in the same order; no other field is
    // compared.
    return std::ranges::equal(a, b, {}, &PointEdit::id, &PointEdit::id);
}

}  // namespace quorvel
