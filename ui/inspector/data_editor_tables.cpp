// The data editor's tables: editable point tables and the read-only surface grid.
#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/line_series.hpp"
#include "core/series_3d.hpp"
#include "core/surface_series.hpp"
#include "core/logger.hpp"
#include "core/utf8.hpp"
#include "data/number_text.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/dialogs/point_edit_step.hpp"
#include "ui/inspector/data_editor.hpp"
#include "ui/inspector/data_editor_internal.hpp"
#include "ui/widgets/fitted_text.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui {

using namespace data_editor_detail;

namespace {

constexpr ImGuiTableFlags table_flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg |
                                        ImGuiTableFlags_Borders | ImGuiTableFlags_SizingStretchProp |
                                        ImGuiTableFlags_ScrollY;

ImVec2 table_size() {
    const float height = std::clamp(ImGui::GetContentRegionAvail().y - 16.0f, 120.0f, 400.0f);
    return ImVec2(0.0f, height);
}

void not_tabular() {
    ImGui::TextColored(to_vec4(theme().text_secondary, 0.7f),
                       "Tabular view not available for this series type.");
}

// Replaces one element through the kind's setter, which marks the series dirty. 3D kinds
// keep no history of their points: the value is written as it is.
template <typename Kind>
void write_element(Kind& s, int column, std::size_t row, double value) {
    using Array = std::remove_reference_t<decltype(s.x)>;
    Array* arrays[3] = {&s.x, &s.y, nullptr};
    if constexpr (requires { s.z; }) arrays[2] = &s.z;
    Array copy = *arrays[column];
    if (row >= copy.size()) return;
    copy[row] = static_cast<typename Array::value_type>(value);
    if (column == 0) s.set_x(copy);
    if (column == 1) s.set_y(copy);
    if constexpr (requires { s.z; }) {
        if (column == 2) s.set_z(copy);
    }
}

// The value of a 3D series' cell, and writing one; false for other kinds.
bool write_point_3d(Series& series, int column, std::size_t row, double value) {
    if (auto* s = dynamic_cast<LineSeries3D*>(&series)) return write_element(*s, column, row, value), true;
    if (auto* s = dynamic_cast<ScatterSeries3D*>(&series)) return write_element(*s, column, row, value), true;
    return false;
}

std::optional<double> read_point_3d(const Series& series, int column, std::size_t row) {
    const auto read = [&](const auto& s) -> std::optional<double> {
        const auto& values = column == 0 ? s.x : column == 1 ? s.y : s.z;
        if (row >= values.size()) return std::nullopt;
        return values[row];
    };
    if (const auto* s = dynamic_cast<const LineSeries3D*>(&series)) return read(*s);
    if (const auto* s = dynamic_cast<const ScatterSeries3D*>(&series)) return read(*s);
    return std::nullopt;
}

constexpr const char* kColumnNames[] = {"x", "y", "z"};

std::string value_description(int column, std::size_t row, double value) {
    return std::string("Set ") + kColumnNames[column] + " of point " + std::to_string(row) +
           " to " + format_shortest(value);
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

int clipper_rows(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); }

// Whether a value typed is the one the cell held: the same double bit for bit (so 0 is not
// -0), or a gap for a gap.
bool same_value(double typed, double held) {
    if (std::isnan(typed) && std::isnan(held)) return true;
    return std::bit_cast<std::uint64_t>(typed) == std::bit_cast<std::uint64_t>(held);
}

std::vector<std::uint64_t> edit_ids(const Series& series) {
    std::vector<std::uint64_t> ids;
    ids.reserve(series.point_edits.size());
    for (const PointEdit& edit : series.point_edits) ids.push_back(edit.id);
    return ids;
}

}  // namespace

void DataEditor::refuse(const Series& series, std::string why) {
    refusal_ = Refusal{std::move(why), &series, edit_ids(series), point_count(series),
                       ImGui::GetFrameCount()};
}

const std::string* DataEditor::refusal_for(const Series& series) {
    if (!refusal_ || !refusal_->series.is(&series)) return nullptr;
    const bool stale = refusal_->drawn_frame + 1 < ImGui::GetFrameCount() ||
                       refusal_->points != point_count(series) || refusal_->edits != edit_ids(series);
    if (stale) {
        refusal_.reset();
        return nullptr;
    }
    refusal_->drawn_frame = ImGui::GetFrameCount();
    return &refusal_->why;
}

void DataEditor::set_value(Series& series, int column, std::size_t row, double value) {
    refusal_.reset();
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    if (point_arrays(&series, x, y)) {
        if (series.streams) {
            refuse(series, "Not set: a live series is refilled with new samples, so a value cannot stay on its point");
            return;
        }
        PointEdit edit;
        edit.id = next_point_edit_id();
        edit.kind = PointEdit::Kind::Value;
        edit.description = value_description(column, row, value);
        edit.to_x = column == 0;
        edit.point_index = row;
        edit.point_value = value;
        const ReachableFigures reach =
            reachable_ ? reachable_ : (figure_ != nullptr ? figure_alone(*figure_) : ReachableFigures{});
        const EditApplied applied = apply_point_edit({&series}, edit, reach, undo_);
        if (!applied) {
            refuse(series, "Not set: " + applied.refusal);
            QUORVEL_LOG_WARN("data_editor", "{}: {}", edit.description, refusal_->why);
        }
        return;
    }
    const std::optional<double> before = read_point_3d(series, column, row);
    if (!before || !write_point_3d(series, column, row, value)) return;
    if (undo_ == nullptr) return;
    const std::optional<double> after = read_point_3d(series, column, row);
    undo_->push({value_description(column, row, value),
                 [target = Checked<Series>(&series), column, row, was = *before] {
                     if (Series* s = target) write_point_3d(*s, column, row, was);
                 },
                 [target = Checked<Series>(&series), column, row, now = *after] {
                     if (Series* s = target) write_point_3d(*s, column, row, now);
                 }});
}

// Right after the cell's field: a field closed in the frame it took the keyboard still holds
// it until ImGui sees it gone, a frame on, and keys typed meanwhile would be taken for its own.
void DataEditor::let_field_go() {
    if (ImGui::IsItemActive()) ImGui::ClearActiveID();
}

void DataEditor::close_cell() {
    editing_ = false;
    early_chars_.clear();
    early_enter_ = false;
    field_active_ = false;
    // A press in this frame (on another cell, say) stays one that may open a cell.
    fresh_click_ = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
}

bool DataEditor::value_cell(const Series& series, int series_index, std::size_t row, int column,
                            const char* cell_id, double& value, bool single_precision,
                            bool editable) {
    const bool open = editing_ && edit_row_ == static_cast<int>(row) && edit_col_ == column &&
                      edit_series_.is(&series);
    if (open) {
        char id[48];
        std::snprintf(id, sizeof id, "##%s_%d_%d", cell_id, series_index, static_cast<int>(row));
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (edit_focus_pending_) {
            ImGui::SetKeyboardFocusHere();
            edit_focus_pending_ = false;
        }
        // The field takes the keyboard two frames after the click and reads typed text from
        // the frame after that: text typed before is held until then and handed to it first,
        // in typed order. An Enter typed before sets the value at once, with the text typed
        // before it in place of what the cell opened with, as typing over its selected text does.
        const bool reading = field_active_;
        ImGuiIO& io = ImGui::GetIO();
        if (reading && !early_chars_.empty()) {
            // They replace the whole text the cell opened with, wherever the field's cursor is.
            if (ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetID(id)))
                state->SelectAll();
            ImVector<ImWchar> typed;
            for (const std::uint32_t c : early_chars_) typed.push_back(static_cast<ImWchar>(c));
            for (const ImWchar c : io.InputQueueCharacters) typed.push_back(c);
            io.InputQueueCharacters.swap(typed);
            early_chars_.clear();
        } else if (!reading) {
            early_chars_.insert(early_chars_.end(), io.InputQueueCharacters.begin(),
                                io.InputQueueCharacters.end());
            io.InputQueueCharacters.resize(0);
            early_enter_ = early_enter_ || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
        }
        // The field is no taller than a row of text: the rows below stay where they are while
        // it is open, so a click on one of them (which closes this cell) lands on the cell
        // under the pointer, and the list's clipper keeps its even rows.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                            ImVec2(ImGui::GetStyle().FramePadding.x, 0.0f));
        bool entered =
            ImGui::InputText(id, edit_buf_.data(), edit_buf_.size(),
                             ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
        ImGui::PopStyleVar();
        field_active_ = ImGui::IsItemActive();
        if (!reading && (entered || early_enter_)) {
            // Enter taken in the frame the field took the keyboard, or typed before it did:
            // the value is set now, with the text typed before it, so that a click right
            // after it cannot close the cell without it.
            entered = true;
            if (!early_chars_.empty()) {
                std::string typed;
                for (const std::uint32_t c : early_chars_) utf8::append(typed, c);
                const std::size_t length = std::min(typed.size(), edit_buf_.size() - 1);
                std::memcpy(edit_buf_.data(), typed.data(), length);
                edit_buf_[length] = '\0';
            }
            early_chars_.clear();
            early_enter_ = false;
        } else if (!reading && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsItemHovered()) {
            // A click elsewhere before the field took the keyboard, or in the frame it takes
            // it (where the field itself lets the click pass): the cell closes as when its
            // field loses the keyboard, and lets the keyboard go.
            let_field_go();
            close_cell();
            return false;
        }
        if (entered) {
            let_field_go();
            close_cell();
            // The whole text is the number, or nothing is set: "1,5" is not 1.
            const std::string_view text = trimmed(edit_buf_.data());
            std::size_t read = 0;
            if (single_precision) {
                float parsed = 0.0f;
                read = read_float_prefix(text, parsed);
                value = parsed;
            } else {
                double parsed = 0.0;
                read = read_double_prefix(text, parsed);
                value = parsed;
            }
            if (read != 0 && read == text.size()) return true;
            refuse(series, "Not set: \"" + std::string(text) + "\" is not a number");
            return false;
        }
        if (ImGui::IsItemDeactivated()) close_cell();  // focus lost: nothing is written
        // Keys typed while the cell stays open are its own, also before its field has taken
        // the keyboard (a frame or two after the click): no shortcut may act on them. Once
        // it has closed (a click elsewhere), they are the shortcuts' again.
        if (editing_) ImGui::CaptureKeyboardFromApp(true);
        return false;
    }
    // The cell shows the value as held, to the digits that tell it from its neighbours' kind
    // of value: the shortest text that reads back to it.
    // A value wider than its column is cut with an ellipsis, never to a shorter number that
    // reads as another; the whole is in its tooltip.
    const std::string text = format_shortest(value);
    const std::string shown = fit_to_width(text, ImGui::GetContentRegionAvail().x);
    const bool cut = shown != text;
    ImGui::PushID(column);
    // Only a click that began after the last cell closed opens one: nothing the closing
    // frames leave behind (the Enter that closed it, a press already taken) opens it again.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) fresh_click_ = true;
    const bool clicked = ImGui::Selectable((shown + "##value").c_str(), false);
    if (cut && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text.c_str());
    if (clicked && fresh_click_) {
        highlighted_series_ = &series;
        highlighted_index_ = row;
        if (!editable) {
            ImGui::PopID();
            return false;
        }
        editing_ = true;
        fresh_click_ = false;
        edit_focus_pending_ = true;
        early_chars_.clear();
        early_enter_ = false;
        field_active_ = false;
        // From this frame on, keys are the cell's (see above).
        ImGui::CaptureKeyboardFromApp(true);
        refusal_.reset();
        edit_row_ = static_cast<int>(row);
        edit_col_ = column;
        edit_series_ = &series;
        // The field opens with the shortest text that reads back as this very value (float or
        // double, as the series holds it), so Enter on an unchanged cell never changes it.
        char* const last = edit_buf_.data() + edit_buf_.size() - 1;
        const auto end = single_precision
                             ? std::to_chars(edit_buf_.data(), last, static_cast<float>(value)).ptr
                             : std::to_chars(edit_buf_.data(), last, value).ptr;
        *end = '\0';
    }
    ImGui::PopID();
    return false;
}

void DataEditor::draw_point_table(Series& series, int series_index, const char* table_id,
                                  const char* const* cell_ids, std::size_t column_count,
                                  std::size_t count) {
    // 2D kinds hold doubles, 3D kinds floats: cells read through one getter.
    std::function<double(std::size_t, std::size_t)> cell_value;
    bool single_precision = false;
    auto take = [&](const auto& s) {
        using Value = typename std::remove_reference_t<decltype(s.x)>::value_type;
        single_precision = std::is_same_v<Value, float>;
        cell_value = [&s](std::size_t column, std::size_t row) -> double {
            if (column == 0) return s.x[row];
            if (column == 1) return s.y[row];
            if constexpr (requires { s.z; }) return s.z[row];
            return 0.0;
        };
    };
    if (const auto* s = dynamic_cast<const LineSeries*>(&series)) take(*s);
    else if (const auto* s = dynamic_cast<const ScatterSeries*>(&series)) take(*s);
    else if (const auto* s = dynamic_cast<const LineSeries3D*>(&series)) take(*s);
    else if (const auto* s = dynamic_cast<const ScatterSeries3D*>(&series)) take(*s);
    else return;

    if (count == 0) {
        ImGui::TextDisabled("Empty series");
        return;
    }
    char info[64];
    std::snprintf(info, sizeof info, "%zu points", count);
    widgets::info_row("Points", info);
    widgets::small_spacing();
    if (series.streams) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(to_vec4(theme().text_secondary, 0.7f),
                           "Live data: new samples replace these points, so no value can be set here.");
        ImGui::PopTextWrapPos();
        widgets::small_spacing();
    } else if (const std::string* refusal = refusal_for(series)) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(to_vec4(theme().error), "%s", refusal->c_str());
        ImGui::PopTextWrapPos();
        widgets::small_spacing();
    }

    char id[48];
    std::snprintf(id, sizeof id, "%s_%d", table_id, series_index);
    if (!ImGui::BeginTable(id, static_cast<int>(column_count) + 1, table_flags, table_size())) return;
    static constexpr const char* names[] = {"X", "Y", "Z"};
    ImGui::TableSetupColumn("#", ImGuiTableColumnFlags_WidthFixed, 40.0f);
    for (std::size_t c = 0; c < column_count; ++c)
        ImGui::TableSetupColumn(names[c], ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableHeadersRow();

    ImGuiListClipper clipper;
    clipper.Begin(clipper_rows(count));
    while (clipper.Step()) {
        for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
            const std::size_t row = static_cast<std::size_t>(r);
            ImGui::TableNextRow();
            ImGui::PushID(r);
            if (highlighted_series_ == &series && highlighted_index_ == row)
                ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, pack(theme().accent_subtle, 0x60));
            ImGui::TableSetColumnIndex(0);
            ImGui::TextDisabled("%d", r);
            if (ImGui::IsItemClicked()) {
                highlighted_series_ = &series;
                highlighted_index_ = row;
            }
            for (std::size_t c = 0; c < column_count; ++c) {
                ImGui::TableSetColumnIndex(static_cast<int>(c) + 1);
                const double held = cell_value(c, row);
                double typed = held;
                // Enter on the value the cell held is no step: nothing changes, nothing to undo.
                if (value_cell(series, series_index, row, static_cast<int>(c), cell_ids[c], typed,
                               single_precision, !series.streams) &&
                    !same_value(typed, held))
                    set_value(series, static_cast<int>(c), row, typed);
            }
            ImGui::PopID();
        }
    }
    ImGui::EndTable();
}

void DataEditor::draw_data_table_2d(Series& series, int series_index) {
    std::size_t count = 0;
    if (const auto* s = dynamic_cast<const LineSeries*>(&series)) {
        count = std::min(s->x.size(), s->y.size());
    } else if (const auto* s = dynamic_cast<const ScatterSeries*>(&series)) {
        count = std::min(s->x.size(), s->y.size());
    } else {
        not_tabular();
        return;
    }
    static constexpr const char* cells[] = {"x", "y"};
    draw_point_table(series, series_index, "##data_table_2d", cells, 2, count);
}

void DataEditor::draw_data_table_3d(Series& series, int series_index) {
    static constexpr const char* cells[] = {"x3", "y3", "z3"};
    if (const auto* s = dynamic_cast<const LineSeries3D*>(&series)) {
        draw_point_table(series, series_index, "##data_table_3d", cells, 3,
                         std::min({s->x.size(), s->y.size(), s->z.size()}));
        return;
    }
    if (const auto* s = dynamic_cast<const ScatterSeries3D*>(&series)) {
        draw_point_table(series, series_index, "##data_table_3d", cells, 3,
                         std::min({s->x.size(), s->y.size(), s->z.size()}));
        return;
    }
    const auto* surface = dynamic_cast<const SurfaceSeries*>(&series);
    if (surface == nullptr) {
        not_tabular();
        return;
    }
    const int rows = static_cast<int>(surface->y.size());
    const int cols = static_cast<int>(surface->x.size());
    char info[96];
    std::snprintf(info, sizeof info, "%d x %d grid (%zu z-values)", rows, cols, surface->z.size());
    widgets::info_row("Grid", info);
    widgets::small_spacing();
    if (surface->z.empty()) {
        ImGui::TextDisabled("Empty surface data");
        return;
    }
    char id[48];
    std::snprintf(id, sizeof id, "##data_table_surf_%d", series_index);
    if (!ImGui::BeginTable(id, 4, table_flags, table_size())) return;
    ImGui::TableSetupColumn("#", ImGuiTableColumnFlags_WidthFixed, 40.0f);
    ImGui::TableSetupColumn("Row", ImGuiTableColumnFlags_WidthFixed, 40.0f);
    ImGui::TableSetupColumn("Col", ImGuiTableColumnFlags_WidthFixed, 40.0f);
    ImGui::TableSetupColumn("Z", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableHeadersRow();
    ImGuiListClipper clipper;
    clipper.Begin(clipper_rows(surface->z.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextDisabled("%d", i);
            ImGui::TableSetColumnIndex(1);
            ImGui::Text("%d", cols > 0 ? i / cols : 0);
            ImGui::TableSetColumnIndex(2);
            ImGui::Text("%d", cols > 0 ? i % cols : 0);
            ImGui::TableSetColumnIndex(3);
            ImGui::TextUnformatted(format_general(surface->z[static_cast<std::size_t>(i)]).c_str());
        }
    }
    ImGui::EndTable();
}

}  // namespace quorvel::ui
