// The palette's state: opening and closing, the search and the keyboard.
#include "ui/chrome/command_palette.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include <imgui.h>

#include "core/logger.hpp"
#include "ui/imgui/imgui_keys.hpp"

namespace quorvel {

// Offset, target and velocity are cleared together, so a reopened palette starts at the top with
// no leftover motion.
void CommandPalette::reset_scroll() {
    scroll_offset_ = 0.0f;
    scroll_target_ = 0.0f;
    scroll_velocity_ = 0.0f;
}

void CommandPalette::close_quietly() {
    is_open_ = false;
    // Leaves selected_ as it is; open() is what sets it back to 0.
    query_[0] = '\0';
    last_query_.clear();
    results_.clear();
    reset_scroll();
}

void CommandPalette::open() {
    QUORVEL_LOG_TRACE("ui", "Command palette opened");
    is_open_ = true;
    focus_pending_ = true;
    query_[0] = '\0';
    last_query_.clear();
    selected_ = 0;
    results_.clear();
    reset_scroll();
    content_height_ = 0.0f;
    // results_ was just cleared, so update_search does not skip and fills the listing for the
    // empty query at once.
    update_search();
}

void CommandPalette::close() {
    QUORVEL_LOG_TRACE("ui", "Command palette closed");
    close_quietly();
}

void CommandPalette::toggle() {
    if (is_open_) {
        close();
    } else {
        open();
    }
}

void CommandPalette::set_query(const std::string& text) {
    // Copies at most query_capacity - 1 characters so the terminating zero always fits; the
    // results change only at the next update_search.
    const std::size_t n = std::min(text.size(), query_capacity - 1);
    std::memcpy(query_.data(), text.data(), n);
    query_[n] = '\0';
}

void CommandPalette::update_search() {
    if (registry_ == nullptr) return;
    const std::string query(query_.data());
    // Empty results are searched again on every call, even when the query is unchanged.
    if (query == last_query_ && !results_.empty()) return;
    last_query_ = query;

    if (!query.empty()) {
        results_ = registry_->search(query, max_found);
    } else {
        // The recent commands lead, most recent first, and are not repeated below; one that
        // falls outside the first 50 of the full listing is still shown.
        const std::vector<const Command*> recent = registry_->recent_commands(max_recent);
        std::vector<CommandSearchResult> listing = registry_->search(query, max_found);
        std::unordered_set<std::string> recent_ids;
        results_.clear();
        results_.reserve(recent.size() + listing.size());
        for (const Command* command : recent) {
            recent_ids.insert(command->id);
            results_.push_back({command, recent_score});
        }
        for (const CommandSearchResult& entry : listing) {
            if (!recent_ids.contains(entry.command->id)) results_.push_back(entry);
        }
    }
    const auto count = static_cast<std::int32_t>(results_.size());
    // A selection past the end moves to the last row: with 10 results a selection of 12 becomes 9,
    // and with none it becomes 0.
    if (selected_ >= count) selected_ = count > 0 ? count - 1 : 0;
}

bool CommandPalette::run_selected(std::size_t index) {
    const Command* command = results_[index].command;
    // A disabled or callback-less command returns false and leaves the palette open. The index
    // must be within results_ and registry_ must be set; handle_keyboard checks both.
    if (!command->callback || !command->enabled) return false;
    // Closed before running, so that a command that opens the palette leaves it open.
    const std::string id = command->id;
    close();
    registry_->execute(id);
    return true;
}

bool CommandPalette::handle_keyboard() {
    const auto pressed = [](ImGuiKey key) { return ui::key_pressed(key, true); };
    if (pressed(ImGuiKey_Escape)) {
        close();
        return false;
    }
    const auto last = static_cast<std::int32_t>(results_.size()) - 1;
    if (pressed(ImGuiKey_UpArrow)) {
        selected_ = std::max(selected_ - 1, 0);
        scroll_to_selected_ = true;
    }
    if (pressed(ImGuiKey_DownArrow)) {
        // With no results last is -1, and the outer max keeps the selection at 0 instead of -1.
        selected_ = std::max(std::min(selected_ + 1, last), 0);
        scroll_to_selected_ = true;
    }
    // Returns true only when a command ran; Escape and the arrow keys return false.
    if (pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter)) {
        if (registry_ != nullptr && selected_ >= 0 && selected_ <= last) {
            return run_selected(static_cast<std::size_t>(selected_));
        }
    }
    return false;
}

}  // namespace quorvel
