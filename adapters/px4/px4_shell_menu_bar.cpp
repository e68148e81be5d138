// The shell's main menu bar and the keys of its "File" items.
#include <imgui.h>

#include "adapters/px4/px4_app_shell.hpp"
#include "core/logger.hpp"
#include "ui/commands/key_codes.hpp"
#include "ui/imgui/imgui_integration.hpp"

namespace quorvel::adapters::px4 {

// draw() calls this before drawing the menu bar, so Ctrl+O and Ctrl+Q work while every menu is
// closed. With no window interface there are no chords to read, and nothing happens.
void Px4AppShell::handle_menu_shortcuts() {
    if (window_interface_ == nullptr) return;
    if (window_interface_->chord_pressed({'O', mod::ctrl})) open_ulog_with_dialog();
    if (window_interface_->chord_pressed({'Q', mod::ctrl})) request_exit("Ctrl+Q");
}

// This only logs who asked and sets the shared quit flag, so a call from a menu item or a key
// returns at once. Whatever reads quit_requested is what ends the run.
void Px4AppShell::request_exit(const std::string& by) {
    QUORVEL_LOG_INFO("main_loop", "Exit asked for by {}", by);
    quit_requested.store(true);
}

void Px4AppShell::draw_menu_bar() {
    // When the bar is not drawn this frame, none of its menus are either, and EndMainMenuBar must
    // not be called.
    if (!ImGui::BeginMainMenuBar()) return;

    if (ImGui::BeginMenu("File")) {
        if (ImGui::MenuItem("Open ULog...", "Ctrl+O")) {
            open_ulog_with_dialog();
        }
        ImGui::Separator();
        if (ImGui::MenuItem("Exit", "Ctrl+Q")) {
            request_exit("File > Exit");
        }
        ImGui::EndMenu();
    }

    if (ImGui::BeginMenu("Plots")) {
        if (ImGui::MenuItem("Auto Plot", nullptr, false, reader.is_open())) {
            // Auto-plotting is queued rather than run while the menu is being drawn. The item is
            // greyed while no file is open.
            queue([this] { auto_plot_ulog(); });
        }
        // A disabled item reports no hover without this flag, so the tooltip says why the item is
        // greyed.
        if (!reader.is_open() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
            ImGui::SetTooltip("Open a ULog file first");
        }
        ImGui::Separator();
        // Auto-plot mode alone counts as having plots, even when no field is listed.
        const bool has_plots = canvas.auto_plot_mode || !plot_manager.fields().empty();
        if (ImGui::MenuItem("Close All Plots", nullptr, false, has_plots)) {
            queue([this] { close_all_plots(); });
        }
        ImGui::EndMenu();
    }

    if (ImGui::BeginMenu("View")) {
        if (ImGui::MenuItem("ULog File", nullptr, show_ulog_panel)) {
            show_ulog_panel = !show_ulog_panel;
        }
        if (ImGui::MenuItem("Live Connection", nullptr, show_live_panel)) {
            show_live_panel = !show_live_panel;
        }
        ImGui::Separator();
        // Without windows of its own (no window manager) a panel stays in the column.
        using State = PanelDetachController::State;
        // The check mark shows the detached state, and the item is greyed when the controller has
        // no windows. The panel is shown before the toggle, so it stays visible whichever way the
        // toggle goes.
        if (ulog_panel && ImGui::MenuItem("Detach ULog Panel", nullptr,
                                          ulog_detach.state() == State::Detached,
                                          ulog_detach.has_windows())) {
            show_ulog_panel = true;
            toggle_detached(ulog_detach);
        }
        if (live_panel && ImGui::MenuItem("Detach Live Panel", nullptr,
                                          live_detach.state() == State::Detached,
                                          live_detach.has_windows())) {
            show_live_panel = true;
            toggle_detached(live_detach);
        }
        ImGui::EndMenu();
    }

    if (ImGui::BeginMenu("Connection")) {
        const BridgeState state = bridge.state();
        // Receiving counts as connected, so Disconnect is offered while messages arrive. Only one
        // of the two items appears at a time.
        const bool connected = state == BridgeState::Connected || state == BridgeState::Receiving;
        if (!connected && ImGui::MenuItem("Connect")) {
            connect();
        }
        if (connected && ImGui::MenuItem("Disconnect")) {
            disconnect();
        }
        ImGui::EndMenu();
    }

    ImGui::EndMainMenuBar();
}

}  // namespace quorvel::adapters::px4
