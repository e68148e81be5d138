// TabBar: the model (tabs, active index, removal and activation rules).
#include "ui/window/tab_bar.hpp"

#include <utility>

#include "core/logger.hpp"

namespace quorvel {

// Starts with one closable, unmodified tab, so active_index_ 0 names a real tab from the first
// frame.
TabBar::TabBar() { tabs_.push_back({"Figure 1", true, false}); }

std::size_t TabBar::add_tab(const std::string& title, bool closable) {
    tabs_.push_back({title, closable, false});
    const std::size_t index = tabs_.size() - 1;
    QUORVEL_LOG_TRACE("tab", "Tab added: index={} title='{}'", index, title);
    // The new tab becomes active. After clear_tabs the first tab added gets index 0, which already
    // equals active_index_, so no on_tab_activate fires for it.
    set_active_tab(index);
    return index;
}

void TabBar::set_active_tab(std::size_t index) {
    // Choosing the tab that is already active does nothing, so on_tab_activate runs only on a real
    // change.
    if (!valid(index) || index == active_index_) return;
    QUORVEL_LOG_TRACE("tab", "Active tab changed: {} -> {} title='{}'", active_index_, index,
                      tabs_[index].title);
    active_index_ = index;
    if (on_tab_activate) on_tab_activate(index);
}

void TabBar::remove_tab(std::size_t index) {
    if (!valid(index) || !tabs_[index].closable) return;
    QUORVEL_LOG_TRACE("tab", "Tab removed: index={} title='{}'", index, tabs_[index].title);
    // The callback runs before the erase, so the index it gets still names the tab being removed.
    if (on_tab_close) on_tab_close(index);
    tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(index));
    // Keeps the same tab active where it survives. With tabs A, B, C and C active, removing C
    // leaves index 1 (B), and removing A shifts the index from 2 to 1 (still C). Removing the
    // active tab from the middle leaves its right neighbour active. None of these changes fire
    // on_tab_activate.
    if (active_index_ >= tabs_.size()) {
        active_index_ = tabs_.empty() ? 0 : tabs_.size() - 1;
    } else if (index < active_index_) {
        --active_index_;
    }
    // Stored indices may now point at a different tab, so hover and drag are dropped; the next
    // frame's input sets hover again.
    hovered_tab_ = none;
    hovered_close_ = none;
    dragging_ = false;
}

void TabBar::request_close(std::size_t index) {
    if (!valid(index) || !tabs_[index].closable) return;
    if (on_tab_close) on_tab_close(index);
}

void TabBar::clear_tabs() {
    tabs_.clear();
    active_index_ = 0;
    revealed_tab_ = none;  // the tabs that come next bring their active one into view
    hovered_tab_ = none;
    hovered_close_ = none;
    dragging_ = false;
}

void TabBar::set_tab_title(std::size_t index, const std::string& title) {
    if (valid(index)) tabs_[index].title = title;
}

std::string TabBar::get_tab_title(std::size_t index) const {
    return valid(index) ? tabs_[index].title : std::string();
}

void TabBar::set_tab_modified(std::size_t index, bool modified) {
    if (valid(index)) tabs_[index].modified = modified;
}

bool TabBar::is_tab_modified(std::size_t index) const {
    return valid(index) && tabs_[index].modified;
}

void TabBar::scroll_to_tab(std::size_t index) {
    if (!valid(index)) return;
    float s = 0.0f;
    for (std::size_t i = 0; i < index; ++i) s += tab_width(i);
    // Places the tab 50 px from the view's left edge. Tabs of 100 and 120 px before index 2 give s
    // = 220, so the offset is -170. The offset is not clamped here; draw clamps it to min_scroll
    // on the next frame.
    scroll_offset_ = s > 50.0f ? -(s - 50.0f) : 0.0f;
}

void TabBar::arm_drag(std::size_t index, float x, float y) {
    dragging_ = true;
    drag_tab_ = index;
    drag_start_x_ = x;
    drag_start_y_ = y;
    dragged_out_ = false;
}

// Callers pass two valid, adjacent indices. The active index and drag_tab_ follow the moved tab,
// so further dragging keeps moving the same tab.
void TabBar::swap_with_neighbour(std::size_t from, std::size_t to) {
    std::swap(tabs_[from], tabs_[to]);
    if (active_index_ == from) {
        active_index_ = to;
    } else if (active_index_ == to) {
        active_index_ = from;
    }
    if (on_tab_reorder) on_tab_reorder(from, to);
    drag_tab_ = to;
}

}  // namespace quorvel
