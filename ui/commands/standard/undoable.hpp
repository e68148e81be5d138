#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/camera.hpp"
#include "core/figure.hpp"
#include "core/lifetime.hpp"
#include "core/types.hpp"

namespace quorvel {

class Axes;
class Axes3D;
class AxesBase;
class FigureRegistry;
class ImGuiIntegration;
class Series;
class UndoManager;
struct WindowUIContext;

// Undo records outlive what they change: a figure can be closed, or its axes replaced by a
// figure file, while its records wait on the stack. So records never hold a figure or axes
// address to dereference; they find the figure by its registry id and the axes by its own
// id, and do nothing (with a log line) once the target is gone.
struct FigureRef {
    FigureRegistry* registry = nullptr;
    std::uint64_t id = 0;  // 0: no figure

    // The id under which `figure` is registered; an empty ref when it is not.
    static FigureRef of(FigureRegistry* registry, const Figure* figure);
    Figure* get() const;
};

// An axes found by what it is, not by where it sits: rows move (a viewer's row inserted
// above, a slot removed), and an axes moved to another figure is still the one recorded.
struct AxesRef {
    FigureRef figure;           // the figure that held it: searched first
    bool is_3d = false;         // one of the figure's 3D list, else of its 2D list
    std::uint64_t axes_id = 0;  // the axes' lifetime id, never reused; 0: no axes

    // An empty id when the axes is not one of the figure's.
    static AxesRef of(FigureRef figure, const AxesBase& axes);
    AxesBase* get() const;
    Axes* get_2d() const;
    Axes3D* get_3d() const;
};

// The registered figure that holds `axes`; an empty ref when none does.
FigureRef figure_holding(FigureRegistry* registry, const AxesBase& axes);

// What a 2D axes shows: its limits, or that its live window follows the newest data.
struct Axes2DView {
    AxesRef axes;
    AxisLimits x;
    AxisLimits y;
    bool following = false;  // a live window following its newest data: put back following
    // The axes kept no limits of its own on that axis: it fitted its data (`x`, `y` are what
    // the fit showed then).
    bool x_fitted = false;
    bool y_fitted = false;
    std::optional<float> window_width;  // the live window's width then, zoomed or full
    // A paused live view that a step left for following: the samples it showed, as the axes'
    // owner kept them (see `Axes::PausedSamples`); null for any other view.
    std::shared_ptr<const void> samples;

    static Axes2DView of(AxesRef ref, const Axes& axes);
};

// Gives the axes `view` back. A view that followed follows again, y fitted to what the window
// shows (as play does), while the axes still has its window: the limits it had then are of
// data that have moved on since. A view fitted to the data fits them again, as it did (so a
// later step that fitted it, an edit's, knows its own view). Any other view is its limits, and
// a paused live view with its samples kept shows them again, whatever has left the source
// since; when the axes' owner let them go, the axes follows instead and the answer says why
// (empty otherwise). A live window gets the width it had back either way.
std::string show_view(Axes& axes, const Axes2DView& view);

// The limits and camera of a 3D axes.
struct Axes3DView {
    AxesRef axes;
    AxisLimits x;
    AxisLimits y;
    AxisLimits z;
    Camera camera;
};

// The views of every axes of a figure and the cameras of its 3D axes.
struct ViewSnapshot {
    std::vector<Axes2DView> axes2d;
    std::vector<Axes3DView> axes3d;
};

// Empty when the figure is gone.
ViewSnapshot capture_view(FigureRef figure);
// Axes that are gone are skipped; returns how many were. Why a paused view's samples could
// not be shown again (see `show_view`) goes to `not_shown`.
std::size_t restore_view(const ViewSnapshot& view, std::vector<std::string>* not_shown = nullptr);
// One record `description`: undo restores `before`, redo `after`; a view none of whose axes
// is left is reported skipped, and so is a paused view given back following (its samples let
// go), with why.
void push_view_change(UndoManager& undo, const std::string& description, ViewSnapshot before,
                      ViewSnapshot after);
// The step's note when paused views were given back following, for the reasons `why`.
std::string paused_view_not_shown(const std::string& description, const std::vector<std::string>& why);

// One record `description` whose undo gives the 2D axes of `before` that view back and whose
// redo `after` (see `show_view`).
void push_limits_change(UndoManager& undo, const std::string& description, Axes2DView before,
                        Axes2DView after);

// Each applies the change at once and, given an undo manager, records it. `figure` is the
// figure that holds the axes.
void undoable_set_limits(UndoManager* undo, FigureRef figure, Axes& axes, AxisLimits x,
                         AxisLimits y);
void undoable_toggle_grid(UndoManager* undo, FigureRef figure, Axes& axes);
void undoable_toggle_border(UndoManager* undo, FigureRef figure, Axes& axes);
void undoable_toggle_legend(UndoManager* undo, FigureRef figure);
// Every 2D axes of the figure, as one group ("Toggle grid", "Toggle border").
void undoable_toggle_grid_all(UndoManager* undo, FigureRef figure);
void undoable_toggle_border_all(UndoManager* undo, FigureRef figure);
// The 3D axes of the figure, as one group ("Toggle 3D grid", "Toggle 3D border").
void undoable_toggle_3d_grid_all(UndoManager* undo, FigureRef figure);
void undoable_toggle_3d_border_all(UndoManager* undo, FigureRef figure);

// A series the user takes out of its figure, and where it was.
struct DeletedSeries {
    Checked<Figure> figure;
    Checked<AxesBase> axes;
    Checked<Series> series;
    std::size_t position = 0;  // its drawing position in `axes`
    // The figure's `series_home` when the series left: it still takes the series back once
    // the figure is gone or no longer its owner's, while its owner lives.
    Figure::SeriesHome home;

    // `series` at its place in `axes`, one of `figure`'s.
    static DeletedSeries of(Figure* figure, AxesBase& axes, Series& series);
};

// Deletes the series: each is taken out whole (between frames through `imgui`'s removal
// queue when there is an interface, else at once), and with `undo` one "Delete series" step
// keeps them. Its undo gives back each series itself (its id, points, edits and source) in
// its place: through its figure's `series_home` when the figure has one (a view that fills
// the figure from a source puts its line back in its row, or refuses it when another line
// shows its data again: it stays out, and the step says why), or through the home it left by
// while that home's owner lives (the view draws its plots in another figure now), else in its
// axes; its redo
// takes them out again. A step that finds nothing says so. The formulas of other lines that
// name a series deleted can no longer follow their data: the delete says so at once, in the
// log and the status bar, and its undo lets them follow again (see named_series_gone.hpp).
void delete_series(UndoManager* undo, ImGuiIntegration* imgui, std::vector<DeletedSeries> deleted);

// A paste as one step: its undo takes the pasted series out (kept whole), its redo puts the
// same series back.
void push_paste_series(UndoManager& undo, ImGuiIntegration* imgui, std::vector<DeletedSeries> pasted);

// Inspector and navigation-rail flags of the window's layout; unset values are left alone.
struct LayoutFlags {
    std::optional<bool> inspector_visible;
    std::optional<bool> nav_rail_expanded;
};
// Writes the flags into the window's layout (made when missing); nothing without an
// interface.
void apply_layout_flags(WindowUIContext& ui, const LayoutFlags& flags);
void push_layout_change(UndoManager& undo, WindowUIContext& ui, const std::string& description,
                        LayoutFlags before, LayoutFlags after);

void push_crosshair_change(UndoManager& undo, WindowUIContext& ui, bool before, bool after);

// Theme by name on the process-wide theme manager, then the ImGui style.
void push_theme_change(UndoManager& undo, const std::string& description, std::string previous,
                       std::string target);

}  // namespace quorvel
