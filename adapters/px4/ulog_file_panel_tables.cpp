// The ULog panel's reading tabs: metadata, information records, parameters and log messages.
#include "adapters/px4/ulog_file_panel.hpp"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>

#include <imgui.h>

#include "adapters/px4/panel_text.hpp"
#include "adapters/px4/ulog_reader.hpp"

namespace quorvel::adapters::px4 {
namespace {

void text_cell(const std::string& text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }

double numeric_value(const ULogParameter& parameter) {
    return parameter.is_float ? static_cast<double>(parameter.float_value) : parameter.int_value;
}

// Row order for the table's sort specs: file order without a sort, and among equal keys.
void sort_parameter_rows(const std::vector<ULogParameter>& parameters, const ImGuiTableSortSpecs* specs,
                         std::vector<std::size_t>& order) {
    order.resize(parameters.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (specs == nullptr || specs->SpecsCount == 0) {
        return;
    }
    const ImGuiTableColumnSortSpecs& sort = specs->Specs[0];
    const bool descending = sort.SortDirection == ImGuiSortDirection_Descending;
    const auto compare = [&](const ULogParameter& a, const ULogParameter& b) {
        switch (sort.ColumnIndex) {
            case 0: return a.name.compare(b.name);
            case 1: return std::string_view(parameter_type_text(a)).compare(parameter_type_text(b));
            default: {
                const double x = numeric_value(a);
                const double y = numeric_value(b);
                return x < y ? -1 : (y < x ? 1 : 0);
            }
        }
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = compare(parameters[a], parameters[b]);
        return descending ? c > 0 : c < 0;
    });
}

}  // namespace

void ULogFilePanel::draw_metadata() {
    if (!reader_.is_open()) {
        return;
    }
    const ULogMetadata& meta = reader_.metadata();
    ImGui::Text("ULog Version: %d", static_cast<int>(meta.version));
    ImGui::Text("Duration: %.1f sec", static_cast<double>(meta.duration) * 1e-6);
    ImGui::Text("Messages: %zu", static_cast<std::size_t>(meta.message_count));
    ImGui::Text("Topics: %zu", reader_.topic_count());
    ImGui::Text("Dropouts: %zu (total %u ms)", static_cast<std::size_t>(meta.dropout_count),
                static_cast<unsigned>(meta.dropout_total_ms));
    ImGui::Text("Start: %.3f s", static_cast<double>(meta.start_time) * 1e-6);
    ImGui::Text("End: %.3f s", static_cast<double>(meta.end_time) * 1e-6);
    const struct {
        const char* format;
        const char* key;
    } lines[] = {{"System: %s", "sys_name"}, {"Hardware: %s", "ver_hw"}, {"Software: %s", "ver_sw"}};
    for (const auto& line : lines) {
        const std::string value = reader_.info_string(line.key);
        if (!value.empty()) {
            ImGui::Text(line.format, value.c_str());
        }
    }
}

void ULogFilePanel::draw_info_table() {
    constexpr ImGuiTableFlags flags =
        ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders;
    if (!ImGui::BeginTable("InfoTable", 3, flags)) {
        return;
    }
    ImGui::TableSetupColumn("Key");
    // The type is a short word: fitted to it, the names and values get the room.
    ImGui::TableSetupColumn("Type", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("Value");
    ImGui::TableHeadersRow();
    // Values may span several lines (console output), so rows differ in height and are
    // not clipped; there are a few dozen of them.
    for (const ULogInfoMessage& info : reader_.info_messages()) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        text_cell(info.key);
        ImGui::TableSetColumnIndex(1);
        text_cell(info.type);
        ImGui::TableSetColumnIndex(2);
        text_cell(info.as_string());
    }
    ImGui::EndTable();
}

void ULogFilePanel::draw_params_table() {
    // The rows follow the header's sort arrow; without one (the start, and the third click
    // on a header) they are in file order.
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg |
                                      ImGuiTableFlags_Borders | ImGuiTableFlags_Sortable |
                                      ImGuiTableFlags_SortTristate;
    if (!ImGui::BeginTable("ParamsTable", 3, flags)) {
        return;
    }
    ImGui::TableSetupColumn("Name");
    ImGui::TableSetupColumn("Type", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("Value");
    ImGui::TableHeadersRow();
    const std::vector<ULogParameter>& parameters = reader_.parameters();
    // Sorted every frame while sorted: another log may have been opened since.
    ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs();
    sort_parameter_rows(parameters, specs, parameter_order_);
    if (specs != nullptr) {
        specs->SpecsDirty = false;
    }
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(parameters.size()));
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const ULogParameter& parameter = parameters[parameter_order_[static_cast<std::size_t>(row)]];
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            text_cell(parameter.name);
            ImGui::TableSetColumnIndex(1);
            ImGui::TextUnformatted(parameter_type_text(parameter));
            ImGui::TableSetColumnIndex(2);
            text_cell(parameter_value_text(parameter));
        }
    }
    ImGui::EndTable();
}

void ULogFilePanel::draw_log_messages() {
    constexpr ImGuiTableFlags flags =
        ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders | ImGuiTableFlags_ScrollY;
    if (!ImGui::BeginTable("LogTable", 3, flags)) {
        return;
    }
    ImGui::TableSetupColumn("Time (s)", ImGuiTableColumnFlags_WidthFixed, 80.0f);
    ImGui::TableSetupColumn("Level", ImGuiTableColumnFlags_WidthFixed, 60.0f);
    ImGui::TableSetupColumn("Message", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();
    const std::vector<ULogLogMessage>& messages = reader_.log_messages();
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(messages.size()));
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const ULogLogMessage& message = messages[static_cast<std::size_t>(row)];
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::Text("%.3f", static_cast<double>(message.timestamp) * 1e-6);
            ImGui::TableSetColumnIndex(1);
            ImGui::TextUnformatted(message.level_name());
            ImGui::TableSetColumnIndex(2);
            text_cell(message.message);
        }
    }
    ImGui::EndTable();
}

}  // namespace quorvel::adapters::px4
