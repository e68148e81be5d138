// CSV import: the file request, reading the chosen file and the column picker window.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cstddef>
#include <memory>
#include <string>

#include <imgui.h>

#include "data/csv_reader.hpp"
#include "data/number_text.hpp"
#include "io/file_chooser.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_combo.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/widgets/widget_style.hpp"

namespace quorvel {
namespace {

using ui::widgets::detail::StylePushes;

// Every lookup into the columns goes through this check. It rejects -1 (the "(none)" choice) and
// any index past the last column, so the stored choices can be passed in unchecked.
bool valid_column(const CsvData& data, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < data.columns.size();
}

// A cell as the file holds it: the shortest text of its value, so a time in microseconds
// since 1970 shows all its digits.
std::string cell(const CsvData& data, int column, std::size_t row) {
    // An invalid column shows "0" on every preview row.
    if (!valid_column(data, column)) return "0";
    const std::vector<double>& values = data.columns[static_cast<std::size_t>(column)];
    // A row past the end of a shorter column shows as 0 instead of reading past the vector.
    return format_shortest(row < values.size() ? values[row] : 0.0);
}

const char* column_name(const CsvData& data, int index) {
    if (!valid_column(data, index)) return nullptr;
    const std::size_t i = static_cast<std::size_t>(index);
    // An invalid index gives nullptr, so callers can show their own placeholder. A valid column
    // that has no name gives an empty string.
    return i < data.column_names.size() ? data.column_names[i].c_str() : "";
}

// Cells of the chosen columns that hold no number (gaps in the plotted line); a column
// chosen twice counts once.
std::size_t unreadable_in_chosen(const CsvData& data, std::array<int, 3> chosen) {
    // The array arrives by value, so sorting leaves the caller's choices alone. With X=2, Y=1, Z=2
    // it sorts to {1, 2, 2}, unique ends the range after the first 2, and column 2's count is
    // added once.
    std::sort(chosen.begin(), chosen.end());
    const auto last = std::unique(chosen.begin(), chosen.end());
    std::size_t count = 0;
    for (auto it = chosen.begin(); it != last; ++it) {
        const auto column = static_cast<std::size_t>(*it);
        // A Z of -1 fails the check and adds nothing. So does a column that has no entry in
        // unreadable_cells.
        if (valid_column(data, *it) && column < data.unreadable_cells.size())
            count += data.unreadable_cells[column];
    }
    return count;
}

// One column chooser; the optional one also offers "(none)", which is -1.
void draw_csv_column_combo(const CsvData& data, const char* label, int& index, bool optional) {
    // A nullptr here selects the placeholder: "(none)" for the optional chooser, "---" for the
    // others.
    const char* current = column_name(data, index);
    ImGui::SetNextItemWidth(220.0f);
    if (!ui::begin_combo(label, current != nullptr ? current : optional ? "(none)" : "---")) return;
    // Only the optional chooser can go back to -1. X and Y keep a column once one is picked.
    if (optional && ImGui::Selectable("(none)", index == -1)) index = -1;
    for (std::size_t i = 0; i < data.columns.size(); ++i) {
        const bool selected = index == static_cast<int>(i);
        // Pushing the index keeps the items apart when two columns share a name or have empty
        // names.
        ImGui::PushID(static_cast<int>(i));
        const char* name = i < data.column_names.size() ? data.column_names[i].c_str() : "";
        if (ImGui::Selectable(name, selected)) index = static_cast<int>(i);
        if (selected) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
    }
    // This is reached only when begin_combo opened the list, because the early return skips it
    // otherwise.
    ImGui::EndCombo();
}

}  // namespace

void ImGuiIntegration::request_csv_file() {
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Open;
    request.title = "Open CSV File";
    request.patterns = {"*.csv", "*.tsv", "*.txt"};
    request.filter_description = "CSV files";
    // The callback gets a weak copy, so it can tell whether this integration still exists when the
    // answer arrives. `this` is used only while `alive` has not expired.
    std::weak_ptr<char> alive = alive_;
    ui::request_file(std::move(request), [this, alive](const std::string& path) {
        // An empty path is the chooser's answer for a cancelled or abandoned dialog, so nothing is
        // loaded.
        if (path.empty() || alive.expired()) return;
        load_csv_file(path);
    });
}

void ImGuiIntegration::load_csv_file(const std::string& path) {
    csv_path = path;
    csv_data = parse_csv(path);
    csv_error = csv_data.error;
    // Success is judged only by the parser's error text being empty.
    csv_ok = csv_error.empty();
    csv_x_column = 0;
    // X starts on the first column and Y on the second. A one-column file gets X = Y = 0, and a
    // file with no columns leaves both invalid, so Plot stays disabled.
    csv_y_column = csv_data.columns.size() > 1 ? 1 : 0;
    csv_z_column = -1;
    // Shown on failure too: the picker is the one place where the read error is seen.
    show_csv_dialog = true;
}

void ImGuiIntegration::draw_csv_dialog() {
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    const ImGuiIO& io = ImGui::GetIO();
    // The window is centred only when it appears, so it can be moved afterwards.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f),
                            ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // 480 wide and at least 380 high, growing with its content (another file may bring more
    // lines), so that the preview and the buttons are always in view whatever the style's
    // frame sizes are.
    ImGui::SetNextWindowSizeConstraints(ImVec2(480, 380), ImVec2(480, FLT_MAX));
    StylePushes style;
    style.color(ImGuiCol_WindowBg, ui::to_vec4(c.bg_elevated, 0.98f));
    style.color(ImGuiCol_TitleBg, ui::to_vec4(c.bg_secondary, 1.0f));
    style.color(ImGuiCol_TitleBgActive, ui::to_vec4(c.bg_secondary, 1.0f));
    style.var(ImGuiStyleVar_WindowRounding, 8.0f);
    style.var(ImGuiStyleVar_WindowPadding, ImVec2(16, 12));

    // The title-bar close box clears this flag. It is acted on after End.
    bool open = true;
    if (ImGui::Begin("CSV Column Picker##csv_dialog", &open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextColored(ui::to_vec4(c.text_secondary), "File:");
        ImGui::SameLine();
        ImGui::TextWrapped("%s", csv_path.c_str());
        // The error is drawn even when nothing else is. The check below hides the counts, choosers
        // and buttons.
        if (!csv_error.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.3f, 0.3f, 1.0f));
            ImGui::TextWrapped("Error: %s", csv_error.c_str());
            ImGui::PopStyleColor();
        }
        const CsvData& data = csv_data;
        // After a failed read, or a file with no columns, there is no Cancel button, so the close
        // box is the only way out.
        if (csv_ok && !data.columns.empty()) {
            ImGui::Separator();
            ImGui::Text("Columns: %zu  |  Rows: %zu", data.columns.size(), data.num_rows);
            if (data.out_of_range_cells > 0) {
                ImGui::TextColored(ui::to_vec4(c.warning), "%zu %s out of range, read as infinity",
                                   data.out_of_range_cells,
                                   data.out_of_range_cells == 1 ? "cell" : "cells");
            }
            ImGui::Spacing();
            draw_csv_column_combo(data, "X Column", csv_x_column, false);
            draw_csv_column_combo(data, "Y Column", csv_y_column, false);
            draw_csv_column_combo(data, "Z Column (optional)", csv_z_column, true);
            // This is recounted every frame, so it follows the current choices.
            const std::size_t unreadable =
                unreadable_in_chosen(data, {csv_x_column, csv_y_column, csv_z_column});
            if (unreadable > 0) {
                ImGui::TextColored(ui::to_vec4(c.warning),
                                   "%zu unreadable %s in the chosen columns, plotted as gaps",
                                   unreadable, unreadable == 1 ? "cell" : "cells");
            }
            ImGui::Spacing();

            // A Z of -1, or one past the columns, draws and passes no Z at all.
            const bool with_z = valid_column(data, csv_z_column);
            if (data.num_rows > 0) {
                ImGui::TextColored(ui::to_vec4(c.text_secondary), "Preview (first 5 rows):");
                // At least 90 high, and high enough that the five lines need no scrolling.
                const std::size_t rows = std::min<std::size_t>(data.num_rows, 5);
                // For example, five rows with 17-pixel lines and 12 pixels of padding give 5 × 17
                // + 24 = 109. Two rows give 58, which is raised to 90.
                const float lines = static_cast<float>(rows) * ImGui::GetTextLineHeightWithSpacing() +
                                    2.0f * ImGui::GetStyle().WindowPadding.y;
                // A width of -1 fills the window's width, and the true argument draws a border.
                if (ImGui::BeginChild("##csv_preview", ImVec2(-1.0f, std::max(90.0f, lines)), true)) {
                    for (std::size_t r = 0; r < rows; ++r) {
                        const std::string x = cell(data, csv_x_column, r);
                        const std::string y = cell(data, csv_y_column, r);
                        if (with_z)
                            ImGui::Text("  x=%s  y=%s  z=%s", x.c_str(), y.c_str(),
                                        cell(data, csv_z_column, r).c_str());
                        else
                            ImGui::Text("  x=%s  y=%s", x.c_str(), y.c_str());
                    }
                }
                // EndChild runs whether or not BeginChild returned true, as ImGui requires.
                ImGui::EndChild();
                ImGui::Spacing();
            }

            // A file with columns but no rows cannot be plotted.
            const bool can_plot = valid_column(data, csv_x_column) &&
                                  valid_column(data, csv_y_column) && data.num_rows > 0;
            bool plot = false;
            ImGui::BeginDisabled(!can_plot);
            {
                StylePushes accent;
                accent.color(ImGuiCol_Button, ui::to_vec4(c.accent));
                accent.color(ImGuiCol_ButtonHovered, ui::to_vec4(c.accent_hover));
                // The extra can_plot check means a click on the disabled button never counts.
                plot = ImGui::Button("Plot", ImVec2(120, 32)) && can_plot;
            }
            ImGui::EndDisabled();
            if (plot) {
                // Without a callback the dialog still closes.
                if (csv_plot_callback) {
                    const std::size_t x = static_cast<std::size_t>(csv_x_column);
                    const std::size_t y = static_cast<std::size_t>(csv_y_column);
                    // Copying the name into a local keeps the pointer passed below valid for the
                    // whole call. column_name cannot be null here because with_z checked the
                    // index.
                    const std::string z_name = with_z ? column_name(data, csv_z_column) : "";
                    // can_plot has already proven that the X and Y indices are valid.
                    csv_plot_callback(csv_path, data.columns[x], data.columns[y],
                                      column_name(data, csv_x_column), column_name(data, csv_y_column),
                                      with_z ? &data.columns[static_cast<std::size_t>(csv_z_column)] : nullptr,
                                      with_z ? &z_name : nullptr);
                }
                show_csv_dialog = false;
            }
            ImGui::SameLine();
            if (ImGui::Button("Cancel", ImVec2(120, 32))) show_csv_dialog = false;
        }
    }
    // End runs whatever Begin returned, as ImGui requires.
    ImGui::End();
    // Closing the window this way hides it from the next frame, just as Cancel does.
    if (!open) show_csv_dialog = false;
}

}  // namespace quorvel
