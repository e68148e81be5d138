#include "adapters/px4/live_connection_panel.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include <imgui.h>

#include "adapters/px4/panel_rows.hpp"
#include "adapters/px4/panel_text.hpp"
#include "adapters/px4/px4_bridge.hpp"
#include "adapters/px4/px4_plot_manager.hpp"

namespace quorvel::adapters::px4 {

LiveConnectionPanel::LiveConnectionPanel(Px4Bridge& bridge, Px4PlotManager& plot_manager)
    : bridge_(bridge), plot_manager_(plot_manager) {}

void LiveConnectionPanel::set_endpoint(const std::string& host, std::uint16_t port) {
    std::snprintf(host_input, sizeof host_input, "%s", host.c_str());
    port_input = std::clamp<std::int32_t>(port, 1, 65535);
}

void LiveConnectionPanel::draw(bool* open) {
    if (ImGui::Begin(kWindowTitle, open)) {
        draw_content();
    }
    ImGui::End();
}

void LiveConnectionPanel::draw_content() {
    draw_connection_controls();
    ImGui::Separator();
    draw_status();
    ImGui::Separator();
    draw_channel_list();
}

void LiveConnectionPanel::draw_connection_controls() {
    ImGui::TextUnformatted("MAVLink UDP Connection");
    const BridgeState state = bridge_.state();
    const bool connected = state == BridgeState::Connected || state == BridgeState::Receiving;
    if (connected) {
        // While a link is up the boxes show where it is, however it was made (here, the
        // menu, --connect), and cannot be edited into something it is not.
        std::snprintf(host_input, sizeof host_input, "%s", bridge_.host().c_str());
        port_input = bridge_.port();
    }
    ImGui::BeginDisabled(connected);
    ImGui::InputText("Host", host_input, sizeof host_input);
    bool locked_hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    ImGui::InputInt("Port", &port_input, 1, 100);
    locked_hovered = locked_hovered || ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    ImGui::EndDisabled();
    port_input = std::clamp(port_input, 1, 65535);
    if (connected && locked_hovered) {
        ImGui::SetTooltip("Disconnect to change the host or port");
    }

    if (connected) {
        if (ImGui::Button("Disconnect")) {
            bridge_.shutdown();
        }
        return;
    }
    if (ImGui::Button("Connect")) {
        // Failures show in the status lines through the bridge's state and last error.
        bridge_.init(host_input, static_cast<std::uint16_t>(port_input));
        bridge_.start();
        // Live fields are filled from the bridge the plot manager is attached to; without
        // this a connection made here would leave every double-clicked field empty.
        plot_manager_.bridge = &bridge_;
    }
}

void LiveConnectionPanel::draw_status() {
    const std::string state = link_state_text(bridge_.state(), bridge_.silence_seconds());
    ImGui::Text("State: %s", state.c_str());
    ImGui::Text("Messages: %llu", static_cast<unsigned long long>(bridge_.total_messages()));
    ImGui::Text("Rate: %.1f msg/s", bridge_.message_rate());
    if (const std::uint64_t bad = bridge_.bad_frames(); bad > 0) {
        ImGui::Text("Bad frames: %llu", static_cast<unsigned long long>(bad));
    }
    if (const std::uint64_t unknown = bridge_.unknown_frames(); unknown > 0) {
        ImGui::Text("Unknown frames: %llu", static_cast<unsigned long long>(unknown));
    }
    const std::string& error = bridge_.last_error();
    if (!error.empty()) {
        ImGui::TextColored(ImVec4(1.0f, 0.30f, 0.30f, 1.0f), "Error: %s", error.c_str());
    }
}

void LiveConnectionPanel::draw_channel_list() {
    ImGui::TextUnformatted("Active Channels");
    ImGui::BeginChild("Channels", ImVec2(0.0f, 0.0f), true);
    for (const std::string& name : bridge_.channel_names()) {
        // One copy of the newest message: the values and the count below agree.
        const std::optional<TelemetryMessage> newest = bridge_.channel_latest(name);
        if (!newest) {
            continue;
        }
        if (!tree_node_row(name, channel_node_label(name, newest->fields.size()))) {
            continue;
        }
        for (const TelemetryField& field : newest->fields) {
            if (double_clicked_row(field.name, channel_field_text(field.name, field.value))) {
                plot_manager_.add_live_field(name, field.name);
            }
        }
        end_tree_node_row();
    }
    ImGui::EndChild();
}

}  // namespace quorvel::adapters::px4
