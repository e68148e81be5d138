#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/lifetime.hpp"

struct ImFont;

namespace quorvel {
class Figure;
class Series;
class UndoManager;
}

namespace quorvel::ui {

// The window in which the user writes a formula of the expression language, sees which
// variables and functions exist, previews the first results and then applies the formula to
// series of a figure or saves it as a named preset of the transform registry. One per OS
// window; main thread only, drawn inside the window's ImGui frame.
class CustomTransformDialog {
public:
    // One present series of the figure; entry k is what formulas reach as s<k>.
    struct SeriesInfo {
        std::string label;
        std::uint64_t point_count = 0;  // x length of line and scatter series, else 0
        std::int32_t axes_index = 0;    // axes slot in the figure
        std::int32_t series_index = 0;  // series slot in its axes
        std::uint64_t series_id = 0;    // the series itself (`Series::id`)
        std::string data_source;        // what it shows, when it comes from a source
        // How the lists name it: "s<k>  label  (Axes a)", so that two of one label differ.
        std::string entry;
    };

    static constexpr std::size_t kFormulaSize = 1024;
    static constexpr std::size_t kNameSize = 256;

    // Resets everything but the fonts and shows the window for `figure` (not owned; the
    // caller closes the dialog before the figure goes).
    void open(Figure* figure);
    void close();
    // Closes the dialog when it works on `figure`, which is about to go.
    void forget_figure(const Figure* figure);
    void set_fonts(ImFont* body, ImFont* label, ImFont* title);
    // Where an application of the formula goes as one undo step; null: not undoable.
    void set_undo_manager(UndoManager* undo) { undo_manager_ = undo; }
    // The figures whose series an applied formula's undo and redo may find again once its
    // lines were drawn afresh (every figure of the windows); without it, the dialog's figure.
    void set_reachable_figures(std::function<std::vector<Figure*>()> figures) {
        reachable_ = std::move(figures);
    }
    // One frame of the window; nothing unless open with a figure.
    void draw();

    bool is_open() const { return open_; }
    Figure* figure() const { return figure_; }
    std::string formula() const { return formula_.data(); }
    std::string name() const { return name_.data(); }
    const std::string& error() const { return error_; }
    // Why the last Apply changed nothing (the dialog stays open); empty otherwise.
    const std::string& apply_refusal() const { return apply_refusal_; }
    bool valid() const { return valid_; }
    std::int32_t axes_index() const { return axes_index_; }
    std::int32_t series_index() const { return series_index_; }
    bool output_to_x() const { return output_to_x_; }
    const std::vector<SeriesInfo>& series_info() const { return series_info_; }

    // The steps of draw(), public so that each can be driven on its own.
    // Lists the figure's series again; the chosen entry follows its series to its new place,
    // and goes back to "All Visible" when its series went or left the chosen axes.
    void refresh_series_info();
    void validate_formula();
    // Applies the formula to the chosen series, keeps it with each of them (see
    // `Series::point_edits`), auto-fits the chosen axes and closes; when the choice names no
    // series it says why and stays open.
    void apply_transform();

private:
    void draw_formula_input();
    void draw_variable_reference();
    void draw_function_reference();
    void draw_preview();
    // The series the preview reads and a chosen entry names; null when there is none.
    Series* chosen_series() const;
    Series* preview_series() const;
    void choose_series(std::int32_t entry);
    // False when the dialog closed ("Cancel") and nothing more may be drawn this frame.
    bool draw_action_buttons();
    void save_preset();
    void set_formula(const char* text);

    bool open_ = false;
    Checked<Figure> figure_;
    std::array<char, kFormulaSize> formula_{};
    std::array<char, kNameSize> name_{};
    std::string error_;
    std::string apply_refusal_;
    bool valid_ = false;
    bool needs_validation_ = false;
    std::int32_t axes_index_ = 0;    // -1: every axes
    std::int32_t series_index_ = -1;  // -1: every visible series, else an entry of series_info_
    std::uint64_t chosen_series_id_ = 0;  // the series of that entry, which preview and Apply use
    bool output_to_x_ = false;
    std::vector<SeriesInfo> series_info_;
    ImFont* font_body_ = nullptr;
    ImFont* font_label_ = nullptr;  // section labels
    ImFont* font_title_ = nullptr;
    UndoManager* undo_manager_ = nullptr;
    std::function<std::vector<Figure*>()> reachable_;
};

}  // namespace quorvel::ui
