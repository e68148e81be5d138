/*
 * Builds a figure's grid of 2D and 3D axes, lays it out, and records its export and animation
 * settings. subplot and subplot3d grow one shared grid and fill lazily created slots through one
 * helper. Each layout call turns the canvas size, grid size and margins into row-major cell
 * rectangles, and hands cell i to slot i of both lists. Every removal path takes an axes out of
 * its list before retire clears its series and notifies axes_removed. AnimationBuilder keeps its
 * settings to itself until play or record writes them into the figure.
 */
#include "core/figure.hpp"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"

namespace quorvel {
namespace {

// Grows the grid and the slot list for cell `index` of a rows x cols grid and returns the
// slot; throws, changing nothing, when the cell does not exist.
template <typename Slot>
Slot& subplot_slot(std::vector<Slot>& slots, int& grid_rows, int& grid_cols, int rows, int cols,
                   int index, const char* error) {
    // The cell count is taken in 64 bits: rows x cols may not fit an int.
    const auto cells = static_cast<std::int64_t>(rows) * static_cast<std::int64_t>(cols);
    // Rejection comes before any change, so a failed call leaves the grid and the slots as they
    // were; for example, with rows 2 and cols 3 there are 6 cells, and index 7 throws.
    if (rows <= 0 || cols <= 0 || index <= 0 || index > cells) {
        throw std::out_of_range(error);
    }
    // The grid only widens: subplot(2,2,1) followed by subplot(1,3,1) leaves a 2 x 3 grid.
    grid_rows = std::max(grid_rows, rows);
    grid_cols = std::max(grid_cols, cols);
    const auto needed = static_cast<std::size_t>(index);
    if (slots.size() < needed) {
        // New slots start null and only the requested one is filled, so skipped indices stay empty
        // slots.
        slots.resize(needed);
    }
    // Indices are 1-based, so index 1 is slot 0.
    return slots[needed - 1];
}

template <typename AxesList>
void assign_viewports(AxesList& list, const std::vector<Rect>& cells) {
    // Slot i takes cell i up to the shorter list; axes past the grid keep their old viewport, and
    // empty slots are skipped.
    const std::size_t count = std::min(cells.size(), list.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (list[i]) {
            list[i]->viewport = cells[i];
        }
    }
}

}  // namespace

Figure::Figure(const FigureConfig& config) : width(config.width), height(config.height) {}

Figure::~Figure() = default;

void Figure::retire(std::unique_ptr<AxesBase> leaving) {
    if (!leaving) return;
    // Series leave before the notice, so a listener of axes_removed finds the axes already empty;
    // the axes is freed only when `leaving` goes out of scope, after the notice.
    leaving->clear_series();
    axes_removed.notify(leaving.get());
}

bool Figure::pop_axes() {
    if (axes.empty()) return false;
    // Moved out before the pop, so listeners no longer find it in `axes`.
    std::unique_ptr<AxesBase> leaving = std::move(axes.back());
    axes.pop_back();
    retire(std::move(leaving));
    return true;
}

bool Figure::remove_axes(std::size_t slot) {
    if (slot >= axes.size()) return false;
    std::unique_ptr<AxesBase> leaving = std::move(axes[slot]);
    // Erasing shifts every later slot up one, so each of those axes now answers to a subplot index
    // one lower.
    axes.erase(axes.begin() + static_cast<std::ptrdiff_t>(slot));
    retire(std::move(leaving));
    return true;
}

std::unique_ptr<Axes> Figure::take_axes(std::size_t slot) {
    if (slot >= axes.size()) return nullptr;
    std::unique_ptr<Axes> leaving = std::move(axes[slot]);
    axes.erase(axes.begin() + static_cast<std::ptrdiff_t>(slot));
    if (leaving) {
        // Each series is announced as removed but stays in the returned axes, for a caller that
        // puts the axes back.
        for (const auto& series : leaving->series())
            if (series) leaving->series_removed.notify(series.get());
        axes_removed.notify(leaving.get());
    }
    return leaving;
}

void Figure::clear_axes() {
    // Taken out whole first: a listener that looks at the figure finds no axes that is
    // about to go, and one that adds an axes does not lose it.
    std::vector<std::unique_ptr<Axes>> leaving_2d = std::move(axes);
    std::vector<std::unique_ptr<AxesBase>> leaving_3d = std::move(all_axes);
    // A moved-from vector is only valid, not known to be empty; clearing makes it so before any
    // listener runs.
    axes.clear();
    all_axes.clear();
    // 3D axes go before 2D, each list from the back, giving newest-first removal.
    while (!leaving_3d.empty()) {
        retire(std::move(leaving_3d.back()));
        leaving_3d.pop_back();
    }
    while (!leaving_2d.empty()) {
        retire(std::move(leaving_2d.back()));
        leaving_2d.pop_back();
    }
}

void Figure::replace_axes(std::vector<std::unique_ptr<Axes>> new_axes,
                          std::vector<std::unique_ptr<AxesBase>> new_all_axes) {
    // The old axes are retired with their notices before the new ones are installed; the new ones
    // are not announced.
    clear_axes();
    axes = std::move(new_axes);
    all_axes = std::move(new_all_axes);
}

Axes& Figure::subplot(int rows, int cols, int index) {
    auto& slot = subplot_slot(axes, grid_rows, grid_cols, rows, cols, index,
                              "subplot index out of range");
    if (!slot) {
        slot = std::make_unique<Axes>();
    }
    return *slot;
}

Axes3D& Figure::subplot3d(int rows, int cols, int index) {
    auto& slot = subplot_slot(all_axes, grid_rows, grid_cols, rows, cols, index,
                              "subplot3d index out of range");
    if (!slot) {
        slot = std::make_unique<Axes3D>();
    }
    // Only subplot3d fills this list, so every entry is an Axes3D.
    return static_cast<Axes3D&>(*slot);
}

void Figure::show() {
    // Showing here only computes the layout.
    compute_layout();
}

void Figure::compute_layout() {
    // Zero minimum row height and no content height: rows share the canvas height evenly.
    const std::vector<Rect> cells =
        compute_subplot_layout(static_cast<float>(width), static_cast<float>(height), grid_rows,
                               grid_cols, layout_margins(), 0.0f, nullptr);
    assign_viewports(axes, cells);
    assign_viewports(all_axes, cells);
}

float Figure::compute_page_layout() {
    float rows_height = 0.0f;
    const std::vector<Rect> cells =
        compute_subplot_layout(static_cast<float>(width), static_cast<float>(height), grid_rows,
                               grid_cols, layout_margins(), min_row_height, &rows_height);
    assign_viewports(axes, cells);
    assign_viewports(all_axes, cells);
    // With height 600, 5 rows, layout margins of 40 top and 60 bottom, and a minimum of 150, each
    // row is max(120, 250) = 250 high, so 1250 is returned.
    return std::max(static_cast<float>(height), rows_height);
}

Margins Figure::layout_margins() const {
    // Order follows Margins: left, right, bottom, top.
    return {std::max(margin_left, text_room.left), std::max(margin_right, text_room.right),
            std::max(margin_bottom, text_room.bottom), std::max(margin_top, text_room.top)};
}

void Figure::save_png(const std::string& path) {
    save_png(path, 0, 0);
}

void Figure::save_png(const std::string& path, std::uint32_t export_width,
                      std::uint32_t export_height) {
    // Only the request is stored; the file is written elsewhere.
    png_path = path;
    png_width = export_width;
    png_height = export_height;
    compute_layout();
}

void Figure::save_svg(const std::string& path) {
    svg_path = path;
    compute_layout();
}

AnimationBuilder Figure::animate() {
    // The builder keeps a pointer to this figure and must not be used after the figure is
    // destroyed.
    return AnimationBuilder(*this);
}

AnimationBuilder::AnimationBuilder(Figure& figure) : figure_(&figure) {}

AnimationBuilder& AnimationBuilder::fps(float frames_per_second) {
    fps_ = frames_per_second;
    return *this;
}

AnimationBuilder& AnimationBuilder::duration(float seconds) {
    duration_ = seconds;
    return *this;
}

AnimationBuilder& AnimationBuilder::loop(bool enabled) {
    loop_ = enabled;
    return *this;
}

AnimationBuilder& AnimationBuilder::on_frame(FrameCallback callback) {
    on_frame_ = std::move(callback);
    return *this;
}

void AnimationBuilder::play() {
    // The settings are copied, so later builder calls reach the figure only through another play.
    figure_->anim_fps = fps_;
    figure_->anim_duration = duration_;
    figure_->anim_loop = loop_;
    figure_->on_frame = on_frame_;
}

void AnimationBuilder::record(const std::string& path) {
    play();
    // Set after play, so record overrides any loop(true).
    figure_->anim_loop = false;
    figure_->record_path = path;
}

std::vector<Rect> compute_subplot_layout(float canvas_width, float canvas_height, int rows,
                                         int cols, const Margins& m, float origin_x,
                                         float origin_y, float min_plot_height,
                                         float* content_height) {
    std::vector<Rect> cells;
    // A grid with no rows or no columns gives no cells and a content height of 0.
    if (rows < 1 || cols < 1) {
        if (content_height != nullptr) {
            *content_height = 0.0f;
        }
        return cells;
    }
    cells.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    // With a canvas of 600 and 3 rows, each row is 200 high.
    float row_height = canvas_height / static_cast<float>(rows);
    if (min_plot_height > 0.0f) {
        // The minimum counts the margins too: a plot of min_plot_height plus top and bottom space.
        row_height = std::max(row_height, m.top + min_plot_height + m.bottom);
    }
    if (content_height != nullptr) {
        *content_height = row_height * static_cast<float>(rows);
    }
    const float cell_width = canvas_width / static_cast<float>(cols);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            Rect r;
            // Margins inset the plot inside its cell; the origin shifts the whole grid.
            r.x = cell_width * static_cast<float>(j) + origin_x + m.left;
            r.y = row_height * static_cast<float>(i) + origin_y + m.top;
            // Clamped at 0 when the margins are wider or taller than the cell.
            r.w = std::max(cell_width - m.left - m.right, 0.0f);
            r.h = std::max(row_height - m.top - m.bottom, 0.0f);
            cells.push_back(r);
        }
    }
    return cells;
}

std::vector<Rect> compute_subplot_layout(float canvas_width, float canvas_height, int rows,
                                         int cols, const Margins& margins,
                                         float min_plot_height, float* content_height) {
    // The grid is anchored at 0, 0.
    return compute_subplot_layout(canvas_width, canvas_height, rows, cols, margins, 0.0f, 0.0f,
                                  min_plot_height, content_height);
}

}  // namespace quorvel
