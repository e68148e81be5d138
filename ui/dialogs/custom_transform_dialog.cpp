/*
 * Draws the window for writing, checking, previewing and applying a custom formula to series of
 * one figure. Each frame `draw` first rebuilds `series_info_` from the figure, then draws the
 * input section (which validates a changed formula), the references, a preview and the action row.
 * The user's series choice is kept as `chosen_series_id_`, not as a list position, so it survives
 * the list being rebuilt. Apply resolves the series the formula names through `formula_choice`,
 * gathers targets from the chosen axes and hands them to `apply_point_edit_and_fit`. When nothing
 * changes, the dialog shows why and stays open.
 */
#include "ui/dialogs/custom_transform_dialog.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "data/expression_eval.hpp"
#include "data/edited_series.hpp"
#include "data/expression_parser.hpp"
#include "data/point_edit_choice.hpp"
#include "data/number_text.hpp"
#include "data/transform_registry.hpp"
#include "theme/theme_manager.hpp"
#include "ui/dialogs/point_edit_step.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_combo.hpp"
#include "ui/interaction/readout_text.hpp"
#include "ui/widgets/widget_style.hpp"

namespace quorvel::ui {
namespace {

using widgets::detail::StylePushes;

// The language has no comparisons, so the clamp to positive values is written with max.
constexpr const char* kQuickInserts[] = {"sin(x)", "log10(y)",  "y^2",     "sqrt(y)",  "abs(y)",
                                         "s0_y",   "y * s1_y", "exp(-x)", "max(y, 0)"};

// One heading of the function reference and the text shown beside it; display only, nothing is
// parsed from it.
struct FunctionGroup {
    const char* name;
    const char* list;
};

// Drawn in this order by `draw_function_reference`, one row per group.
constexpr FunctionGroup kFunctionGroups[] = {
    {"Trigonometric", "sin, cos, tan, asin, acos, atan, atan2(y,x)"},
    {"Hyperbolic", "sinh, cosh, tanh"},
    {"Exponential", "exp, log (ln), log2, log10"},
    {"Power", "sqrt, cbrt, pow(x,n), y^n"},
    {"Rounding", "abs, floor, ceil, round, sign"},
    {"Comparison", "min(a,b), max(a,b), clamp(v,lo,hi)"},
    {"Conversion", "deg (rad\u2192\u00b0), rad (\u00b0\u2192rad)"},
    {"Arithmetic", "+ - * / % (modulo) ^ (power)"},
    {"Conditional", "condition ? if_true : if_false"},
};

// Looked up on each call rather than cached.
const ThemeColors& theme() { return ThemeManager::instance().colors(); }

// Every present series of the figure, in slot order: entry k is what formulas reach as s<k>.
std::vector<Series*> series_slots(const Figure& figure) {
    // Walks axes, then series, skipping null ones in the same order as `refresh_series_info`, so
    // index k here and entry k of `series_info_` name the same series.
    std::vector<Series*> slots;
    for (const auto& axes : figure.axes) {
        if (!axes) continue;
        for (const auto& series : axes->series())
            if (series) slots.push_back(series.get());
    }
    return slots;
}

// The slots as a formula reads them: each at its source values, before the user's edits, as
// an applied formula reads them each time it is applied.
std::vector<ExprSeriesRef> series_refs(const std::vector<Series*>& slots) {
    std::vector<ExprSeriesRef> refs;
    for (const Series* series : slots) {
        // A series without source points still gets an empty ref, so every later series keeps its
        // s<k> index.
        const std::optional<SourcePoints> points = source_points(*series);
        if (points)
            refs.push_back({points->x, points->y, series->label_text});
        else
            refs.push_back({});
    }
    return refs;
}

// A null font draws in the current font.
void section_label(const char* text, ImFont* font) {
    if (font != nullptr) ImGui::PushFont(font);
    ImGui::TextColored(to_vec4(theme().text_secondary), "%s", text);
    if (font != nullptr) ImGui::PopFont();
}

// A result of the preview reads as a readout: the digits that tell it from its neighbours,
// without a binary tail. The inputs beside it are samples and read as held, so a formula can
// be checked against the logged values.
std::string result_cell(std::span<const double> results, std::size_t k) {
    // When the step is not positive it goes to `format_readout` unchanged.
    double step = neighbour_step(results, k);
    if (step > 0.0) {
        // The difference of two results carries their rounding (100.1 - 100 gives
        // 0.09999999999999432, which would ask for one place more): six significant digits.
        const double scale = std::pow(10.0, 5.0 - std::floor(std::log10(step)));
        // Worked case: step 0.09999999999999432 has floor(log10) = -2, so scale = 1e7 and the step
        // rounds to 0.1. For a tiny step such as 1e-320 the scale overflows to infinity, and the
        // guard keeps the raw step.
        if (std::isfinite(scale) && scale > 0.0) step = std::round(step * scale) / scale;
    }
    return format_readout(results[k], step);
}

// Why an application would change no series, in the terms of the dialog's axes list.
std::string nothing_to_apply(std::int32_t axes_index) {
    // A negative index is the "All Axes" choice.
    if (axes_index < 0) return "Nothing applied: no shown series to apply the formula to";
    return "Nothing applied: Axes " + std::to_string(axes_index) + " shows no series";
}

// The whole name of a list entry and where its points come from.
void series_tooltip(const CustomTransformDialog::SeriesInfo& info) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
    ImGui::TextUnformatted(info.label.c_str());
    if (!info.data_source.empty()) ImGui::TextUnformatted(info.data_source.c_str());
    ImGui::Text("Axes %d, %llu points", static_cast<int>(info.axes_index),
                static_cast<unsigned long long>(info.point_count));
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// Zero-fills the whole buffer and copies at most size - 1 characters, so the last byte stays NUL
// and longer text is cut. `size` must be at least 1.
void copy_text(char* buffer, std::size_t size, const char* text) {
    std::memset(buffer, 0, size);
    std::strncpy(buffer, text, size - 1);
}

}  // namespace

// Axes 0 is the default target. With `chosen_series_id_` at 0, the refresh leaves `series_index_`
// at -1, meaning every visible series.
void CustomTransformDialog::open(Figure* figure) {
    figure_ = figure;
    open_ = true;
    formula_.fill('\0');
    name_.fill('\0');
    error_.clear();
    apply_refusal_.clear();
    valid_ = false;
    needs_validation_ = true;
    axes_index_ = 0;
    series_index_ = -1;
    chosen_series_id_ = 0;
    output_to_x_ = false;
    refresh_series_info();
}

// With `figure_` null, `draw` returns at once until `open` is called again.
void CustomTransformDialog::close() {
    open_ = false;
    figure_ = nullptr;
}

// A null pointer never matches, and a different figure leaves the dialog open.
void CustomTransformDialog::forget_figure(const Figure* figure) {
    if (figure != nullptr && figure == figure_) close();
}

void CustomTransformDialog::set_fonts(ImFont* body, ImFont* label, ImFont* title) {
    font_body_ = body;
    font_label_ = label;
    font_title_ = title;
}

// Rebuilt on every `draw` and before each Apply, so the entry numbers always match the figure's
// current slots.
void CustomTransformDialog::refresh_series_info() {
    series_info_.clear();
    if (figure_ == nullptr) return;
    for (std::size_t a = 0; a < figure_->axes.size(); ++a) {
        const Axes* axes = figure_->axes[a].get();
        if (axes == nullptr) continue;
        const auto& slots = axes->series();
        for (std::size_t s = 0; s < slots.size(); ++s) {
            Series* series = slots[s].get();
            if (series == nullptr) continue;
            SeriesInfo info;
            // An unlabelled series is named by its slot within its own axes, while its entry uses
            // its place in the whole list. Example: the second series of Axes 1 may read "s3
            // Series 1  (Axes 1)".
            info.label = series->label_text.empty() ? "Series " + std::to_string(s) : series->label_text;
            const std::vector<double>* x = nullptr;
            const std::vector<double>* y = nullptr;
            // Series that `point_arrays` rejects are listed with 0 points.
            info.point_count = point_arrays(series, x, y) ? x->size() : 0;
            info.axes_index = static_cast<std::int32_t>(a);
            info.series_index = static_cast<std::int32_t>(s);
            info.series_id = series->id();
            info.data_source = series->data_source;
            info.entry = "s" + std::to_string(series_info_.size()) + "  " + info.label + "  (Axes " +
                         std::to_string(a) + ")";
            series_info_.push_back(std::move(info));
        }
    }
    // The choice is a series, not a place in the list: it follows its series, and lapses when
    // the series went or is not in the chosen axes.
    series_index_ = -1;
    // The loop stops at once when no series is chosen.
    for (std::size_t k = 0; k < series_info_.size() && chosen_series_id_ != 0; ++k) {
        const SeriesInfo& info = series_info_[k];
        if (info.series_id == chosen_series_id_ && (axes_index_ < 0 || info.axes_index == axes_index_))
            series_index_ = static_cast<std::int32_t>(k);
    }
    // A lapsed choice is dropped by id too, so switching back to the old axes does not bring it
    // back.
    if (series_index_ < 0) chosen_series_id_ = 0;
}

// -1 or any index outside the list selects every visible series. A stale refusal is cleared
// because it spoke of the old choice.
void CustomTransformDialog::choose_series(std::int32_t entry) {
    const bool listed = entry >= 0 && static_cast<std::size_t>(entry) < series_info_.size();
    series_index_ = listed ? entry : -1;
    chosen_series_id_ = listed ? series_info_[static_cast<std::size_t>(entry)].series_id : 0;
    apply_refusal_.clear();
}

// Searches the whole figure by id, not just the chosen axes. Returns null once the series is gone.
Series* CustomTransformDialog::chosen_series() const {
    if (figure_ == nullptr || chosen_series_id_ == 0) return nullptr;
    for (Series* series : series_slots(*figure_))
        if (series->id() == chosen_series_id_) return series;
    return nullptr;
}

// With no choice, it falls back to the first visible series that has source points, in the chosen
// axes or in any axes when the index is -1.
Series* CustomTransformDialog::preview_series() const {
    if (Series* chosen = chosen_series()) return chosen;
    // Else the first shown line or scatter series that Apply changes.
    if (figure_ == nullptr) return nullptr;
    for (std::size_t a = 0; a < figure_->axes.size(); ++a) {
        if (axes_index_ >= 0 && a != static_cast<std::size_t>(axes_index_)) continue;
        if (!figure_->axes[a]) continue;
        for (const auto& series : figure_->axes[a]->series())
            if (series && series->visible && source_points(*series)) return series.get();
    }
    return nullptr;
}

void CustomTransformDialog::draw() {
    // Also stops drawing after the title-bar close or Cancel, both of which clear `figure_`.
    if (!open_ || figure_ == nullptr) return;
    // The figure may change under the open dialog (a view adding lines): the lists follow it.
    refresh_series_info();
    const ThemeColors& c = theme();
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f),
                            ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(620, 560), ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(ImVec2(500, 400), ImVec2(900, 800));

    StylePushes style;
    style.color(ImGuiCol_WindowBg, to_vec4(c.bg_elevated, 0.98f));
    style.color(ImGuiCol_TitleBg, to_vec4(c.bg_secondary, 1.0f));
    style.color(ImGuiCol_TitleBgActive, to_vec4(c.accent, 0.9f));
    style.var(ImGuiStyleVar_WindowRounding, 8.0f);
    style.var(ImGuiStyleVar_WindowPadding, ImVec2(16, 12));

    if (ImGui::Begin("Add Custom Transformation##custom_xform", &open_, ImGuiWindowFlags_NoCollapse)) {
        // The sections scroll above a fixed action row, so the buttons stay in view however
        // long the reference lists and the preview grow.
        const ImGuiStyle& st = ImGui::GetStyle();
        // Room for the button row plus the spacing, separator and spacing drawn above it. A
        // negative child height leaves that many pixels below the child.
        const float footer = ImGui::GetFrameHeight() + 3.0f * st.ItemSpacing.y + 1.0f;
        if (ImGui::BeginChild("##xform_sections", ImVec2(0.0f, -footer))) {
            draw_formula_input();
            ImGui::Spacing();
            draw_variable_reference();
            ImGui::Spacing();
            draw_function_reference();
            ImGui::Spacing();
            draw_preview();
        }
        // Called whether or not `BeginChild` returned true, as ImGui requires; the same holds for
        // `End` below.
        ImGui::EndChild();
        ImGui::Spacing();
        ImGui::Separator();
        ImGui::Spacing();
        draw_action_buttons();
    }
    ImGui::End();
    // The title-bar close button clears `open_` through the pointer given to `Begin`; this then
    // drops the figure the same way `close` does.
    if (!open_) figure_ = nullptr;
}

// Replaces the whole formula rather than inserting at the cursor. Validation waits for the next
// `draw_formula_input`.
void CustomTransformDialog::set_formula(const char* text) {
    copy_text(formula_.data(), formula_.size(), text);
    needs_validation_ = true;
}

void CustomTransformDialog::draw_formula_input() {
    const ThemeColors& c = theme();
    section_label("TRANSFORM NAME", font_label_);
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputTextWithHint("##xform_name", "e.g. My Custom Transform", name_.data(), name_.size());

    ImGui::Spacing();
    section_label("FORMULA  (computes new Y value for each point)", font_label_);
    // True only on a frame where the text was edited, so parsing happens once per change, not
    // every frame.
    if (ImGui::InputTextMultiline("##xform_formula", formula_.data(), formula_.size(),
                                  ImVec2(-1.0f, 60.0f)))
        needs_validation_ = true;

    ImGui::TextColored(to_vec4(c.text_tertiary), "Quick insert:");
    {
        StylePushes buttons;
        buttons.var(ImGuiStyleVar_FramePadding, ImVec2(6, 2));
        buttons.color(ImGuiCol_Button, to_vec4(c.accent_subtle, 0.5f));
        const ImGuiStyle& st = ImGui::GetStyle();
        // Right edge of the content region in screen coordinates, compared against the cursor
        // before each button.
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        for (const char* text : kQuickInserts) {
            // The row wraps instead of running past the window's right edge.
            const float width = ImGui::CalcTextSize(text).x + 2 * st.FramePadding.x;
            // The first button goes beside the "Quick insert:" label. A button moves to a new line
            // only when its width, text plus both paddings, would cross the edge.
            ImGui::SameLine();
            if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
            if (ImGui::SmallButton(text)) set_formula(text);
        }
    }

    ImGui::Spacing();
    section_label("APPLY TO", font_label_);

    char preview[64];
    if (axes_index_ < 0)
        std::snprintf(preview, sizeof preview, "All Axes");
    else
        std::snprintf(preview, sizeof preview, "Axes %d", axes_index_);
    ImGui::SetNextItemWidth(140.0f);
    if (begin_combo("Axes##xform_axes", preview)) {
        // Changing the axes refreshes the list so that a chosen series outside the new axes lapses
        // at once.
        if (ImGui::Selectable("All Axes", axes_index_ < 0)) {
            axes_index_ = -1;
            apply_refusal_.clear();
            refresh_series_info();
        }
        for (std::size_t a = 0; a < figure_->axes.size(); ++a) {
            char item[32];
            std::snprintf(item, sizeof item, "Axes %zu", a);
            if (ImGui::Selectable(item, axes_index_ == static_cast<std::int32_t>(a))) {
                axes_index_ = static_cast<std::int32_t>(a);
                apply_refusal_.clear();
                refresh_series_info();
            }
        }
        ImGui::EndCombo();
    }

    ImGui::SameLine();
    // A stale index past the end of the list is also shown as "All Visible", which keeps the
    // indexing below in range.
    const bool all_series =
        series_index_ < 0 || static_cast<std::size_t>(series_index_) >= series_info_.size();
    ImGui::SetNextItemWidth(180.0f);
    if (begin_combo("Series##xform_series",
                    all_series ? "All Visible" : series_info_[series_index_].entry.c_str())) {
        if (ImGui::Selectable("All Visible", all_series)) choose_series(-1);
        // Only the series of the chosen axes: a chosen series elsewhere would change nothing.
        for (std::size_t k = 0; k < series_info_.size(); ++k) {
            const SeriesInfo& info = series_info_[k];
            if (axes_index_ >= 0 && info.axes_index != axes_index_) continue;
            ImGui::PushID(static_cast<int>(k));
            if (ImGui::Selectable(info.entry.c_str(), series_index_ == static_cast<std::int32_t>(k)))
                choose_series(static_cast<std::int32_t>(k));
            if (ImGui::IsItemHovered()) series_tooltip(info);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    } else if (!all_series && ImGui::IsItemHovered()) {
        series_tooltip(series_info_[series_index_]);
    }

    ImGui::SameLine();
    ImGui::Checkbox("Output to X", &output_to_x_);
    if (!apply_refusal_.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(c.error));
        ImGui::TextWrapped("\u2717 %s", apply_refusal_.c_str());
        ImGui::PopStyleColor();
    }

    // Validated here, before `draw_preview` runs in the same frame, so the preview and the buttons
    // see the current `valid_`.
    if (needs_validation_) {
        validate_formula();
        needs_validation_ = false;
    }
    // An empty formula shows no status line at all.
    if (formula_[0] != '\0') {
        if (valid_)
            ImGui::TextColored(to_vec4(c.success), "\u2713 Valid expression");
        else
            ImGui::TextColored(to_vec4(c.error), "\u2717 %s", error_.c_str());
    }
}

// An empty formula is invalid but carries no error text, so Apply is disabled without a message. A
// parse that yields no root stores the parser's error.
void CustomTransformDialog::validate_formula() {
    if (formula_[0] == '\0') {
        valid_ = false;
        error_.clear();
        return;
    }
    const ExprParseResult parsed = parse_expression(formula_.data());
    valid_ = parsed.root != nullptr;
    error_ = valid_ ? std::string() : parsed.error;
}

void CustomTransformDialog::draw_variable_reference() {
    const ThemeColors& c = theme();
    if (!ImGui::CollapsingHeader("Available Variables", ImGuiTreeNodeFlags_DefaultOpen)) return;
    ImGui::Indent(8.0f);
    ImGui::TextColored(to_vec4(c.accent), "Built-in:");
    ImGui::BulletText("x, t  \u2014 current X value (time)");
    ImGui::BulletText("y     \u2014 current Y value");
    ImGui::BulletText("i     \u2014 current point index (0-based)");
    ImGui::BulletText("n     \u2014 total number of points");
    ImGui::BulletText("pi    \u2014 3.14159...");
    ImGui::BulletText("e     \u2014 2.71828...");
    if (!series_info_.empty()) {
        ImGui::Spacing();
        ImGui::TextColored(to_vec4(c.accent), "Series data (as loaded, before edits):");
        for (std::size_t k = 0; k < series_info_.size(); ++k) {
            const SeriesInfo& info = series_info_[k];
            // Wrapped, not cut: two long names that differ at the end stay told apart.
            ImGui::Bullet();
            // Wrapped text keeps long labels readable and distinct.
            ImGui::TextWrapped("s%zu_x, s%zu_y \u2014 %s (Axes %d, %zu pts)", k, k,
                               info.label.c_str(), static_cast<int>(info.axes_index),
                               static_cast<std::size_t>(info.point_count));
        }
        ImGui::Spacing();
        ImGui::TextColored(to_vec4(c.text_tertiary), "Tip: use s0_y * s1_y to multiply two series together");
    }
    ImGui::Unindent(8.0f);
}

void CustomTransformDialog::draw_function_reference() {
    if (!ImGui::CollapsingHeader("Available Functions")) return;
    const ThemeColors& c = theme();
    ImGui::Indent(8.0f);
    for (const FunctionGroup& group : kFunctionGroups) {
        ImGui::TextColored(to_vec4(c.accent), "%s:", group.name);
        ImGui::SameLine();
        ImGui::TextWrapped("%s", group.list);
    }
    ImGui::Unindent(8.0f);
}

void CustomTransformDialog::draw_preview() {
    // Parses again on every frame the preview is open. A failed parse draws nothing more.
    if (!valid_ || formula_[0] == '\0') return;
    if (!ImGui::CollapsingHeader("Preview (first 8 values)", ImGuiTreeNodeFlags_DefaultOpen)) return;
    const ThemeColors& c = theme();

    ExpressionParser parser;
    const std::unique_ptr<ExprNode> root = parser.parse(formula_.data());
    if (!root) return;

    // The preview reads the series Apply changes: the one chosen, else the first shown one.
    const Series* previewed = preview_series();
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    // Needs both arrays non-empty. Otherwise only a note is drawn and no evaluation runs.
    if (previewed == nullptr || !point_arrays(previewed, x, y) || x->empty() || y->empty()) {
        ImGui::TextColored(to_vec4(c.text_tertiary), "No series data available for preview");
        return;
    }
    const auto at = std::find_if(series_info_.begin(), series_info_.end(), [&](const SeriesInfo& info) {
        return info.series_id == previewed->id();
    });
    // The "Of" line is drawn only when the previewed series is in the current list.
    if (at != series_info_.end()) ImGui::TextWrapped("Of %s", at->entry.c_str());

    ExprContext context;
    // The count is the shorter of the two arrays, so unequal lengths never read past either one.
    context.count = std::min(x->size(), y->size());
    // Every slot is supplied at its source values, so s<k> in the preview reads unedited data, as
    // an applied formula does.
    context.series = series_refs(series_slots(*figure_));
    const std::size_t rows = std::min<std::size_t>(context.count, 8);
    // One result past the last row, so that row's step has a neighbour on each side too.
    std::vector<double> results(std::min<std::size_t>(context.count, rows + 1));
    for (std::size_t k = 0; k < results.size(); ++k) {
        context.x = (*x)[k];
        context.y = (*y)[k];
        context.index = k;
        results[k] = evaluate(*root, context);
    }

    constexpr ImGuiTableFlags flags =
        ImGuiTableFlags_BordersInner | ImGuiTableFlags_BordersOuter | ImGuiTableFlags_RowBg;
    if (!ImGui::BeginTable("##preview_table", 4, flags)) return;
    ImGui::TableSetupColumn("i", ImGuiTableColumnFlags_WidthFixed, 30.0f);
    ImGui::TableSetupColumn("x", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("y (input)", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("result", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();
    for (std::size_t k = 0; k < rows; ++k) {
        const double value = results[k];
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::Text("%zu", k);
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(format_shortest((*x)[k]).c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(format_shortest((*y)[k]).c_str());
        ImGui::TableNextColumn();
        // NaN and infinities are shown as words in the warning colour and never reach
        // `result_cell`.
        if (std::isnan(value))
            ImGui::TextColored(to_vec4(c.warning), "NaN");
        else if (std::isinf(value))
            ImGui::TextColored(to_vec4(c.warning), "%sInf", value > 0 ? "+" : "-");
        else
            ImGui::TextColored(to_vec4(c.success), "%s", result_cell(results, k).c_str());
    }
    ImGui::EndTable();
}

bool CustomTransformDialog::draw_action_buttons() {
    const ThemeColors& c = theme();
    // 376 is three 120-pixel buttons plus two 8-pixel gaps, which right-aligns the row.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - 376.0f);
    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        close();
        return false;
    }
    ImGui::SameLine(0.0f, 8.0f);
    // Saving needs both a valid formula and a non-empty name.
    ImGui::BeginDisabled(!valid_ || name_[0] == '\0');
    if (ImGui::Button("Save Preset", ImVec2(120, 0))) save_preset();
    ImGui::EndDisabled();
    ImGui::SameLine(0.0f, 8.0f);
    ImGui::BeginDisabled(!valid_);
    {
        StylePushes accent;
        accent.color(ImGuiCol_Button, to_vec4(c.accent, 1.0f));
        accent.color(ImGuiCol_ButtonHovered, to_vec4(c.accent_hover, 1.0f));
        accent.color(ImGuiCol_Text, to_vec4(c.text_inverse, 1.0f));
        if (ImGui::Button("Apply", ImVec2(120, 0))) apply_transform();
    }
    ImGui::EndDisabled();
    return open_;
}

void CustomTransformDialog::save_preset() {
    const std::string name = name_.data();
    // Repeats the button's disabled condition, so a direct call with an invalid formula or no name
    // does nothing.
    if (!valid_ || name.empty()) return;
    TransformRegistry::instance().register_formula_preset(name, formula_.data());
    QUORVEL_LOG_INFO("transform", "Saved custom transform preset: {}", name);
}

void CustomTransformDialog::apply_transform() {
    if (figure_ == nullptr || !valid_) return;
    Figure& figure = *figure_;
    const std::vector<Series*> slots = series_slots(figure);
    const std::vector<const Series*> named(slots.begin(), slots.end());
    // The series the formula names are taken now, by what they are, not by their slot.
    std::string why;
    // `formula_choice` may refuse the formula for the given series, filling `why`. Nothing is
    // changed then, and the dialog stays open.
    std::optional<PointEdit> edit = formula_choice(formula_.data(), output_to_x_, named, &why);
    if (!edit) {
        apply_refusal_ = "Nothing applied: " + why;
        QUORVEL_LOG_WARN("transform", "Custom transform '{}': {}", formula_.data(), apply_refusal_);
        return;
    }

    // A specific index is clamped to the axes count. Example: with 3 axes and index 5, first =
    // last = 3, so there are no targets and `nothing_to_apply` explains why.
    const std::size_t axes_count = figure.axes.size();
    std::size_t first = 0;
    std::size_t last = axes_count;
    if (axes_index_ >= 0) {
        first = std::min(static_cast<std::size_t>(axes_index_), axes_count);
        last = std::min(first + 1, axes_count);
    }

    // A chosen series is the entry's series, wherever it is now; outside the chosen axes it
    // is not changed.
    refresh_series_info();
    Series* chosen_one = chosen_series();
    std::vector<Series*> targets;
    for (std::size_t a = first; a < last; ++a) {
        Axes* axes = figure.axes[a].get();
        if (axes == nullptr) continue;
        for (const auto& slot : axes->series()) {
            Series* series = slot.get();
            if (series == nullptr) continue;
            // With a chosen series, only that series is a target, and only if it lies in the axes
            // range. Otherwise each visible series in the range is.
            if (chosen_one != nullptr ? series == chosen_one : series->visible) targets.push_back(series);
        }
    }
    // Kept with each series, so that a view refilling its points (a live field, a log field
    // when another is added) applies the formula again.
    std::vector<Axes*> fitted;
    for (std::size_t a = first; a < last; ++a)
        if (figure.axes[a]) fitted.push_back(figure.axes[a].get());
    const EditApplied applied = apply_point_edit_and_fit(
        targets, *edit, reachable_ ? reachable_ : figure_alone(figure), undo_manager_, fitted);
    // `changed` counts the series actually edited. Zero keeps the dialog open with the reason
    // shown.
    if (applied.changed == 0) {
        // Closing here would look like success; the dialog stays so the choice can be mended.
        apply_refusal_ = targets.empty() ? nothing_to_apply(axes_index_)
                                         : "Nothing applied: " + applied.refusal;
        QUORVEL_LOG_WARN("transform", "Custom transform '{}': {}", formula_.data(),
                         apply_refusal_);
        return;
    }
    QUORVEL_LOG_INFO("transform", "Applied custom transform '{}' to {} series", formula_.data(),
                     applied.changed);
    // Closes only after at least one series changed.
    close();
}

}  // namespace quorvel::ui
