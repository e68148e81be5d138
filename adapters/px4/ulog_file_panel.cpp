/*
 * Draws the ULog panel: a header with an Open button and the file's path, then, once a file is
 * open, tabs for topics, metadata, info, parameters and log messages. draw puts this content in a
 * window of its own, while draw_content alone can sit in another window's body. The topic tree
 * lists the plot manager's topics that match the typed filter and greys those whose format is
 * unreadable. A double click on a field becomes a plot, through on_plot_field when it is set or
 * straight through the plot manager when it is not.
 */
#include "adapters/px4/ulog_file_panel.hpp"

#include <string>

#include <imgui.h>

#include "adapters/px4/panel_rows.hpp"
#include "adapters/px4/panel_text.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "adapters/px4/ulog_reader.hpp"

namespace quorvel::adapters::px4 {

ULogFilePanel::ULogFilePanel(const ULogReader& reader, Px4PlotManager& plot_manager)
    : reader_(reader), plot_manager_(plot_manager) {}

void ULogFilePanel::draw(bool* open) {
    // End is called whether or not Begin returned true, as ImGui requires for windows.
    if (ImGui::Begin(kWindowTitle, open)) {
        draw_content();
    }
    ImGui::End();
}

void ULogFilePanel::draw_content() {
    draw_file_header();
    if (!reader_.is_open()) {
        ImGui::TextWrapped("No ULog file loaded. Click 'Open' to load a .ulg file.");
        return;
    }
    // Returning here skips EndTabBar, which ImGui expects only after BeginTabBar returned true.
    if (!ImGui::BeginTabBar("ULogTabs")) {
        return;
    }
    if (ImGui::BeginTabItem("Topics")) {
        draw_topic_tree();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Metadata")) {
        draw_metadata();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Info")) {
        draw_info_table();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Parameters")) {
        draw_params_table();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Log")) {
        draw_log_messages();
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
}

void ULogFilePanel::draw_file_header() {
    // The callback may open another file; the reader is read again after it.
    if (ImGui::Button("Open...") && on_open_file) {
        on_open_file(std::string());
    }
    if (reader_.is_open()) {
        ImGui::SameLine();
        ImGui::Text("File: %s", reader_.metadata().path.c_str());
    }
    ImGui::Separator();
}

void ULogFilePanel::draw_topic_tree() {
    ImGui::InputTextWithHint("##TopicFilter", "Filter topics...", topic_filter, sizeof topic_filter);
    const std::string filter = lower_ascii(topic_filter);

    ImGui::BeginChild("TopicTree", ImVec2(0.0f, 0.0f), true);
    for (const std::string& topic : plot_manager_.available_topics()) {
        if (!topic_matches_filter(topic, filter)) {
            continue;
        }
        // A series key "name[k]" is the key of instance k, so this finds that instance.
        const ULogTimeSeries* series = reader_.data_for(topic, 0);
        // A topic with no series still gets a row, labelled with 0 samples.
        const std::size_t samples = series != nullptr ? series->samples.size() : 0;
        if (series != nullptr && series->format != nullptr && !series->format->readable) {
            draw_unreadable_topic(topic, samples, *series->format);
            continue;
        }
        // A field row and end_tree_node_row follow only a node that is open.
        if (!tree_node_row(topic, topic_node_label(topic, samples))) {
            continue;
        }
        for (const std::string& name : plot_manager_.topic_fields(topic)) {
            if (!double_clicked_row(name, name)) {
                continue;
            }
            // For either path, the double-clicked name is split into a base and an index before it
            // is plotted.
            const FieldNameParts parts = split_field_name(name);
            if (on_plot_field) {
                on_plot_field(topic, parts.base, parts.index);
            } else {
                plot_manager_.add_field(topic, parts.base, parts.index, 0);
            }
        }
        end_tree_node_row();
    }
    ImGui::EndChild();
}

void ULogFilePanel::draw_unreadable_topic(const std::string& topic, std::size_t samples,
                                          const ULogMessageFormat& format) {
    // Listed, so that the log's topics are all there, but greyed and without fields: none of
    // them can be read.
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    // The node still opens, so that it can say why the topic is unreadable. Its text stays grey
    // because the colour is pushed before the row and popped after it.
    if (tree_node_row(topic, topic_node_label(topic, samples) + " - not readable")) {
        ImGui::TextWrapped("format %s: its size exceeds its messages; not readable",
                           format.name.c_str());
        end_tree_node_row();
    }
    ImGui::PopStyleColor();
}

}  // namespace quorvel::adapters::px4
