// The shell's frame: room kept in the window's layout, the panel column and the status bar.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "adapters/px4/live_connection_panel.hpp"
#include "adapters/px4/panel_text.hpp"
#include "adapters/px4/px4_app_shell.hpp"
#include "adapters/px4/ulog_file_panel.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/layout_manager.hpp"

namespace quorvel::adapters::px4 {
namespace {

constexpr ImGuiWindowFlags kFixedWindow =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;

std::string format(const char* fmt, auto... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

}  // namespace

void Px4AppShell::reserve_layout_room() {
    if (layout_ == nullptr) return;
    LayoutManager::HostInsets insets;
    insets.top = bar_height_;
    insets.bottom = status_height_;
    insets.left_fraction = column_visible() ? kColumnFraction : 0.0f;
    layout_->set_host_insets(insets);
}

void Px4AppShell::draw() {
    bar_height_ = ImGui::GetFrameHeight();
    status_height_ = std::max(status_height_, bar_height_);
    // A panel whose own window was closed goes back to the column.
    ulog_detach.update();
    live_detach.update();
    handle_menu_shortcuts();
    draw_menu_bar();
    draw_panel_column();
    draw_status_bar();
    // The file chooser is drawn by the window's interface with the other dialogs, once a
    // frame: drawing it here as well would make every control of it appear twice.
    // The interface lays itself out before this hook runs: the room kept here is what the
    // next frame's layout leaves free.
    reserve_layout_room();
}

void Px4AppShell::draw_panel_column() {
    if (!column_visible()) return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float h = bar_height_;
    const float width = std::floor(viewport->Size.x * kColumnFraction);
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x, viewport->Pos.y + h));
    ImGui::SetNextWindowSize(ImVec2(width, std::max(viewport->Size.y - h - status_height_, 0.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const bool open = ImGui::Begin("##Px4PanelColumn", nullptr,
                                   kFixedWindow | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar();
    if (open && ImGui::BeginTabBar("##Px4PanelTabs")) {
        if (show_ulog_panel && ulog_panel && ulog_detach.draws_docked() &&
            ImGui::BeginTabItem(ULogFilePanel::kWindowTitle, &show_ulog_panel)) {
            ImGui::BeginChild("##ulog_panel_body");
            ulog_panel->draw_content();
            draw_detach_context_menu("##ULogPanelDetach", ulog_detach);
            ImGui::EndChild();
            ImGui::EndTabItem();
        }
        const ImGuiTabItemFlags live_flags = select_live_tab_ ? ImGuiTabItemFlags_SetSelected : 0;
        select_live_tab_ = false;
        if (show_live_panel && live_panel && live_detach.draws_docked() &&
            ImGui::BeginTabItem(LiveConnectionPanel::kWindowTitle, &show_live_panel, live_flags)) {
            ImGui::BeginChild("##live_panel_body");
            live_panel->draw_content();
            draw_detach_context_menu("##LivePanelDetach", live_detach);
            ImGui::EndChild();
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::End();
}

void Px4AppShell::draw_detach_context_menu(const char* popup_id, PanelDetachController& detach) {
    // A right click anywhere in the panel, its lists and tables included, unless something in
    // it opened a menu of its own (a table's header menu, say).
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                               ImGuiHoveredFlags_AllowWhenBlockedByPopup) &&
        !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId)) {
        ImGui::OpenPopup(popup_id);
    }
    if (!ImGui::BeginPopup(popup_id)) return;
    if (detach.is_docked() &&
        ImGui::MenuItem("Detach to Window", nullptr, false, detach.has_windows())) {
        detach.detach();
    }
    ImGui::EndPopup();
}

std::vector<Px4AppShell::StatusPart> Px4AppShell::status_line() const {
    using Tone = StatusPart::Tone;
    std::vector<StatusPart> parts;
    const std::string& error = canvas.status_message;
    if (!error.empty()) {
        parts.push_back({"ULog open failed: " + error, Tone::Error});
    }
    const bool file_open = reader.is_open();
    if (file_open) {
        const ULogMetadata& meta = reader.metadata();
        parts.push_back({"ULog: " + meta.path +
                         format(" | Duration: %.1fs | Topics: %zu | Messages: %zu",
                                static_cast<double>(meta.duration) * 1e-6, reader.topic_count(),
                                static_cast<std::size_t>(meta.message_count))});
        // A crafted log may skip thousands of formats; the bar has room for a few.
        const std::vector<std::string>& skipped = reader.warnings();
        for (std::size_t i = 0; i < skipped.size() && i < kWarningsShown; ++i) {
            parts.push_back({skipped[i], Tone::Warning});
        }
        if (skipped.size() > kWarningsShown) {
            parts.push_back({format("and %zu more skipped", skipped.size() - kWarningsShown),
                             Tone::Warning});
        }
    }
    if (const BridgeState state = bridge.state(); state == BridgeState::Receiving) {
        const std::string link = link_state_text(state, bridge.silence_seconds());
        const std::string detail = link == bridge_state_name(state)
                                       ? format("%.0f msg/s", bridge.message_rate())
                                       : link;
        parts.push_back({"Live: " + bridge.host() + format(":%u (", unsigned{bridge.port()}) +
                         detail + ")"});
    }
    // A notice that a request changed nothing is for a moment; one not yet seen by a poll is
    // new.
    const bool notice_fresh =
        !plot_manager.notice_is_passing() || plot_manager.notice_count() != plot_notice_seen_ ||
        std::chrono::steady_clock::now() - plot_notice_since <
            std::chrono::duration<double>(kPassingNoticeSeconds);
    if (!plot_manager.notice().empty() && notice_fresh) {
        parts.push_back({plot_manager.notice(), Tone::Warning});
    }
    // Stands while a formula cannot follow its data: the line it is on no longer moves.
    if (!canvas.edit_notice().empty()) {
        parts.push_back({canvas.edit_notice(), Tone::Warning});
    }
    parts.push_back({format("Fields: %zu", plot_manager.fields().size())});
    return parts;
}

std::vector<std::string> Px4AppShell::status_parts() const {
    std::vector<std::string> texts;
    for (StatusPart& part : status_line()) texts.push_back(std::move(part.text));
    return texts;
}

void Px4AppShell::draw_status_bar() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float h = status_height_;
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x, viewport->Pos.y + viewport->Size.y - h));
    ImGui::SetNextWindowSize(ImVec2(viewport->Size.x, h));
    // One frame high, as the menu bar: the minimum window size would make it taller.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                        ImVec2(ImGui::GetStyle().WindowPadding.x, ImGui::GetStyle().FramePadding.y));
    const bool open = ImGui::Begin("##StatusBar", nullptr,
                                   kFixedWindow | ImGuiWindowFlags_NoScrollbar |
                                       ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(3);
    float needed = bar_height_;
    if (open) {
        const auto& colors = ui::ThemeManager::instance().colors();
        const std::vector<StatusPart> parts = status_line();
        // Every text is read whole: one that does not fit after the others starts a line of
        // its own, and one wider than the bar wraps. The bar is as high as its lines.
        const float gap = 16.0f;
        const float line_end = ImGui::GetWindowContentRegionMax().x;
        ImGui::PushTextWrapPos(0.0f);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const StatusPart& part = parts[i];
            if (i > 0) {
                const float after = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + gap;
                if (after + ImGui::CalcTextSize(part.text.c_str()).x <= line_end) {
                    ImGui::SameLine(0.0f, gap);
                }
            }
            const bool coloured = part.tone != StatusPart::Tone::Normal;
            if (coloured) {
                const auto& c = part.tone == StatusPart::Tone::Error ? colors.error : colors.warning;
                ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(c.r, c.g, c.b, c.a));
            }
            // Texts from the file are shown as they are, never used as a format.
            ImGui::TextUnformatted(part.text.c_str());
            if (coloured) ImGui::PopStyleColor();
        }
        ImGui::PopTextWrapPos();
        needed = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y +
                 ImGui::GetStyle().FramePadding.y;
    }
    ImGui::End();
    // From the next frame on; never more than a third of the window.
    status_height_ = std::clamp(std::ceil(needed), bar_height_,
                                std::max(bar_height_, std::floor(viewport->Size.y / 3.0f)));
}

}  // namespace quorvel::adapters::px4
