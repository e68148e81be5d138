#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/lifetime.hpp"

struct ImFont;

namespace quorvel {
class Figure;
class AxesBase;
class Series;
class UndoManager;
}  // namespace quorvel

namespace quorvel::ui {

// The inspector's data page: the points of a figure's series as scrolling tables, with
// single values editable in place (click a cell, type, Enter; Enter on the value the cell
// held changes and records nothing). A value typed into a line or scatter series is a step
// of its history (a `PointEdit` of kind Value): later edits apply on top of it, undo takes
// it off, and a view that refills the series keeps it. A series fed live refuses it, saying
// why. Keeps indices of the chosen axes, and the series being edited by identity, so it
// survives figures changing under it. Main thread, inside a frame.
class DataEditor {
public:
    // With an undo manager each value typed is one undo step.
    void set_undo_manager(UndoManager* undo) { undo_ = undo; }
    // Where the undo of a typed value finds its series once drawn afresh; the drawn figure
    // alone when unset.
    void set_reachable_figures(std::function<std::vector<Figure*>()> figures) {
        reachable_ = std::move(figures);
    }
    // The interface passes its body, label and title fonts; null means the current font.
    void set_fonts(ImFont* body, ImFont* heading, ImFont* title);
    // Highlights one row. The series is only compared, never read.
    void set_highlighted_point(const Series* series, std::size_t index);
    void draw(Figure& figure);

    int selected_axes() const { return selected_axes_; }
    int selected_series() const { return selected_series_; }
    bool editing() const { return editing_; }

private:
    void draw_axes_selector(Figure& figure);
    void draw_series_selector(AxesBase& axes);
    void draw_data_table_2d(Series& series, int series_index);
    void draw_data_table_3d(Series& series, int series_index);
    // One table of points: `count` rows of the coordinate arrays in `columns`.
    void draw_point_table(Series& series, int series_index, const char* table_id,
                          const char* const* cell_ids, std::size_t column_count,
                          std::size_t count);
    // One value cell; true when Enter wrote a number into `value`. A cell that is not
    // `editable` only shows its value.
    bool value_cell(const Series& series, int series_index, std::size_t row, int column,
                    const char* cell_id, double& value, bool single_precision, bool editable);
    // Sets one value as a step of the series' history (see the class comment).
    void set_value(Series& series, int column, std::size_t row, double value);

    // Why the last value typed was not set, shown under its series' table while it still
    // speaks of what the table shows: a value set, another cell opened, the table not drawn
    // for a frame (another series, figure or page shown) or the series' points changed by
    // another step (an undo, an edit) take it away.
    struct Refusal {
        std::string why;
        Checked<const Series> series;
        std::vector<std::uint64_t> edits;  // the ids of the series' history then
        std::size_t points = 0;
        int drawn_frame = 0;  // the last frame that showed it
    };
    void refuse(const Series& series, std::string why);
    // The refusal to show under this series' table this frame, if any; a stale one is dropped.
    const std::string* refusal_for(const Series& series);

    // The subplot and series chosen are known by themselves, not by their place (the indices
    // below are read from them each frame their figure is shown): one removed before them
    // leaves them chosen, and once one goes the editor falls back to the first subplot or to
    // all series, never to whatever took its place. Another figure shown meets the indices.
    void follow_choice(const std::vector<AxesBase*>& list);
    void choose_axes(const std::vector<AxesBase*>& list, int index);
    void choose_series(AxesBase& axes, int index);

    int selected_axes_ = -1;
    int selected_series_ = -1;
    Checked<AxesBase> chosen_axes_;
    Checked<const Series> chosen_series_;
    Checked<AxesBase> chosen_series_axes_;  // the subplot the series was chosen in
    const Series* highlighted_series_ = nullptr;
    std::size_t highlighted_index_ = 0;
    bool editing_ = false;
    int edit_row_ = -1;
    int edit_col_ = -1;
    Checked<const Series> edit_series_;
    std::optional<Refusal> refusal_;
    UndoManager* undo_ = nullptr;
    std::function<std::vector<Figure*>()> reachable_;
    Figure* figure_ = nullptr;  // the figure being drawn, this frame only
    std::array<char, 64> edit_buf_{};
    bool edit_focus_pending_ = false;  // a cell just opened: give it the keyboard once
    // Typed into the open cell before its field took the keyboard, for the field to take.
    std::vector<std::uint32_t> early_chars_;
    bool early_enter_ = false;
    bool field_active_ = false;  // the open cell's field had the keyboard at the last frame
    // The left button was pressed since the last open cell closed: only such a click opens one.
    bool fresh_click_ = true;
    void close_cell();
    static void let_field_go();
    ImFont* font_body_ = nullptr;
    ImFont* font_heading_ = nullptr;
    ImFont* font_title_ = nullptr;
};

// Display name of a series kind: "Line", "Scatter", "Line3D", "Scatter3D", "Surface",
// "Mesh", "Unknown" (other kinds and null).
const char* series_kind_name(const Series* series);

}  // namespace quorvel::ui
