// The ULog panel's reading tabs: metadata, information records, parameters and log messages.
#include "adapters/px4/ulog_file_panel.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>

#include <imgui.h>

#include "adapters/px4/panel_text.hpp"
#include "adapters/px4/printable_text.hpp"
#include "adapters/px4/ulog_clock.hpp"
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

// Width of `text` in the current font with each digit as wide as the widest digit, so a
// column sized by it fits every number of as many digits.
float number_width(std::string_view text) {
    float widest_digit = 0.0f;
    for (char digit = '0'; digit <= '9'; ++digit) {
        widest_digit = std::max(widest_digit, ImGui::CalcTextSize(&digit, &digit + 1).x);
    }
    float width = 0.0f;
    for (const char c : text) {
        width += c >= '0' && c <= '9' ? widest_digit : ImGui::CalcTextSize(&c, &c + 1).x;
    }
    return width;
}

// The Log tab's time column: as wide as the longest time of the log, or its header.
float time_column_width(const std::vector<ULogLogMessage>& messages, std::uint64_t start_time) {
    float width = ImGui::CalcTextSize("Time (s)").x;
    if (!messages.empty()) {
        const auto [earliest, latest] = std::minmax_element(
            messages.begin(), messages.end(),
            [](const ULogLogMessage& a, const ULogLogMessage& b) { return a.timestamp < b.timestamp; });
        for (const ULogLogMessage* message : {&*earliest, &*latest}) {
            const double seconds = seconds_since_log_start(message->timestamp, start_time);
            width = std::max(width, number_width(log_time_text(seconds)));
        }
    }
    return width;
}

// The level column: as wide as the longest level name, or its header.
float level_column_width() {
    float width = ImGui::CalcTextSize("Level").x;
    ULogLogMessage message;
    for (const char level : {'0', '1', '2', '3', '4', '5', '6', '7', '?'}) {
        message.level = level;
        width = std::max(width, ImGui::CalcTextSize(message.level_name()).x);
    }
    return width;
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
        // Console output kept in the log carries terminal codes: shown as a terminal would.
        text_cell(printable_text(info.as_string(), LineBreaks::Keep));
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
    const std::vector<ULogLogMessage>& messages = reader_.log_messages();
    const std::uint64_t start_time = reader_.metadata().start_time;
    // Not resizable, so these widths hold every frame: the time column fits the whole log's
    // times, not just the rows in view, and keeps its width while they scroll by.
    ImGui::TableSetupColumn("Time (s)", ImGuiTableColumnFlags_WidthFixed,
                            time_column_width(messages, start_time));
    ImGui::TableSetupColumn("Level", ImGuiTableColumnFlags_WidthFixed, level_column_width());
    ImGui::TableSetupColumn("Message", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(messages.size()));
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const LogMessageRow cells =
                log_message_row(messages[static_cast<std::size_t>(row)], start_time);
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            text_cell(cells.time);
            ImGui::TableSetColumnIndex(1);
            ImGui::TextUnformatted(cells.level);
            ImGui::TableSetColumnIndex(2);
            const float room = ImGui::GetContentRegionAvail().x;
            text_cell(cells.text);
            // A message longer than its column shows whole under the pointer.
            if (ImGui::GetItemRectSize().x > room && ImGui::IsItemHovered()) {
                ImGui::BeginTooltip();
                ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40.0f);
                text_cell(cells.text);
                ImGui::PopTextWrapPos();
                ImGui::EndTooltip();
            }
        }
    }
    ImGui::EndTable();
}

}  // namespace quorvel::adapters::px4
