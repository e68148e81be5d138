#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/lifetime.hpp"
#include "core/removal_notice.hpp"
#include "core/types.hpp"

namespace quorvel {

class Axes;
class AxesBase;
class Axes3D;
class Series;
class AnimationBuilder;

// What the runtime hands an animated figure's frame callback once per rendered frame.
struct Frame {
    float elapsed_sec = 0.0f;       // the figure's own animation time
    float dt = 0.0f;                // time step of this frame, seconds
    std::uint64_t number = 0;       // frame number of the scheduler
    bool paused = false;
};

// Space inside each grid cell around its plot area, in pixels.
struct Margins {
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
};

enum class LegendPosition : std::uint32_t {
    TopRight = 0,
    TopLeft = 1,
    BottomRight = 2,
    BottomLeft = 3,
    Hidden = 4,
};

using FrameCallback = std::function<void(Frame&)>;

// One plot canvas: page style, a grid of 2D and 3D axes, pending exports and an optional
// animation. The figure owns its axes and they own their series; others refer to a figure by
// its registry id or a `Checked` pointer.
//
// Axes leave only through `pop_axes`, `remove_axes`, `take_axes`, `clear_axes` and
// `replace_axes`: each takes the axes out of its list, removes its series through the axes (so
// `series_removed` is told; `take_axes` keeps them), tells `axes_removed` and only then frees
// it (`take_axes` hands it over instead).
class Figure {
public:
    explicit Figure(const FigureConfig& config);
    ~Figure();
    Figure(const Figure&) = delete;
    Figure& operator=(const Figure&) = delete;

    // The axes of cell `index` (1-based, row-major) of a rows x cols grid, created when its
    // slot is empty. The grid only grows. Throws std::out_of_range ("subplot index out of
    // range") for a non-positive size or an index outside the grid; nothing changes then.
    Axes& subplot(int rows, int cols, int index);
    // The same for 3D axes, with slots of their own placed in the same cells.
    Axes3D& subplot3d(int rows, int cols, int index);

    void show();
    // Writes a viewport into every axes that has a cell; axes beyond the grid keep theirs.
    // The cells keep `layout_margins()` around their plots.
    void compute_layout();
    // The same on one unscrolled page of the figure's width whose rows keep at least
    // `min_row_height` of plot, as a pane that scrolls keeps them: the page grows below the
    // figure's height when they need more. Returns the page's height, at least `height`.
    float compute_page_layout();
    // The margins set above, each grown to the room the plot text needs (`text_room`).
    Margins layout_margins() const;
    // Record exports that the application carries out later, then lay the figure out.
    void save_png(const std::string& path);
    void save_png(const std::string& path, std::uint32_t export_width,
                  std::uint32_t export_height);
    void save_svg(const std::string& path);

    // A builder for this figure's animation: 60 fps, no end, no loop, no callback.
    AnimationBuilder animate();

    // Removes the last 2D axes slot (an empty slot is just dropped); false when none is left.
    bool pop_axes();
    // Removes the 2D axes slot `slot`; the slots after it move up one, keeping their axes.
    // False for a slot past the end.
    bool remove_axes(std::size_t slot);

    // Takes the 2D axes of slot `slot` out whole, for a caller that keeps it to put it back
    // later (a row emptied by a delete that can be undone): the slots after it move up, and
    // listeners hear it leave as for a removal. Its series go with it. Null for a slot past
    // the end.
    std::unique_ptr<Axes> take_axes(std::size_t slot);

    // Removes every 2D and 3D axes, newest first; the grid keeps its size.
    void clear_axes();
    // Removes every axes and takes `new_axes` and `new_all_axes` in their place.
    void replace_axes(std::vector<std::unique_ptr<Axes>> new_axes,
                      std::vector<std::unique_ptr<AxesBase>> new_all_axes);

    // Told before an axes of this figure is freed, after its series have left it.
    RemovalNotice<const AxesBase*> axes_removed;
    const Lifetime& lifetime() const { return lifetime_; }

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Color background{1.0f, 1.0f, 1.0f, 1.0f};
    float margin_top = 40.0f;
    float margin_bottom = 60.0f;
    float margin_left = 70.0f;
    float margin_right = 20.0f;
    float h_gap = 40.0f;  // stored and edited; no layout reads the gaps
    float v_gap = 50.0f;
    float min_row_height = 150.0f;  // smallest plot height of a row when a pane scrolls
    LegendPosition legend_position = LegendPosition::TopRight;
    bool legend_visible = true;
    float legend_font_size = 0.0f;
    Color legend_background{0.0f, 0.0f, 0.0f, 1.0f};
    Color legend_border{0.0f, 0.0f, 0.0f, 1.0f};
    float legend_padding = 8.0f;
    std::vector<std::unique_ptr<Axes>> axes;          // slot i is subplot index i + 1
    std::vector<std::unique_ptr<AxesBase>> all_axes;  // 3D axes; slot i is subplot3d i + 1
    int grid_rows = 1;
    int grid_cols = 1;
    float scroll_y = 0.0f;        // kept by the application runtime
    float content_height = 0.0f;  // written by the application runtime
    // Written by the application runtime from the labels of the current limits: the room the
    // tick labels and axis labels take beside each plot. Never saved; it only widens margins.
    Margins text_room;
    std::string png_path;
    std::uint32_t png_width = 0;  // 0 x 0: the figure's own size
    std::uint32_t png_height = 0;
    std::string svg_path;
    std::string record_path;
    float anim_fps = 60.0f;
    float anim_duration = 0.0f;  // seconds; 0 means no end
    bool anim_loop = false;
    FrameCallback on_frame;  // set: the figure is animated
    float anim_time = 0.0f;

    // Where a series the user took out (a delete being undone) comes back. A figure whose
    // owner fills it from a source (a viewer drawing a line per field) sets it: `take_back`
    // takes the series to place it itself (in its row, at drawing position `position`), says
    // it is not one of its own (the series goes back to its axes), or refuses it with the
    // reason (what it showed is shown again by another series: the series stays out); the
    // last two leave it untouched. `give_up` hands back a series it took and has not placed
    // yet (null when it holds none such). Unset: a series goes back to its axes. `owner`, when
    // set, lives as long as the home may be called: a series taken out while the figure had
    // the home may come back through it after the figure is gone or no longer the owner's (a
    // viewer's plots drawn again in a new figure); without it the home serves only while the
    // figure has it.
    struct SeriesReturn {
        enum class Answer { Taken, NotOwn, Refused };
        Answer answer = Answer::NotOwn;
        std::string refusal;  // Refused: why ("battery_status.voltage_v is plotted again")
    };
    struct SeriesHome {
        std::function<SeriesReturn(std::unique_ptr<Series>& series, std::size_t position)> take_back;
        std::function<std::unique_ptr<Series>(const Series* series)> give_up;
        std::weak_ptr<const void> owner;
    };
    SeriesHome series_home;

private:
    void retire(std::unique_ptr<AxesBase> leaving);

    Lifetime lifetime_;
};

// The fluent builder of a figure's animation: animate().fps(60).on_frame(f).loop(true).play().
class AnimationBuilder {
public:
    explicit AnimationBuilder(Figure& figure);

    AnimationBuilder& fps(float frames_per_second);
    AnimationBuilder& duration(float seconds);
    AnimationBuilder& loop(bool enabled);
    AnimationBuilder& on_frame(FrameCallback callback);

    // Copies the settings into the figure, replacing its callback.
    void play();
    // Like play, never looping, and records to `path`.
    void record(const std::string& path);

private:
    Figure* figure_;
    float fps_ = 60.0f;
    float duration_ = 0.0f;
    bool loop_ = false;
    FrameCallback on_frame_;
};

// One rectangle per cell of a rows x cols grid, row-major. Rows are at least
// top + min_plot_height + bottom high when `min_plot_height` > 0; `content_height` (may be
// null) receives the total height of the rows.
std::vector<Rect> compute_subplot_layout(float canvas_width, float canvas_height, int rows,
                                         int cols, const Margins& margins, float origin_x,
                                         float origin_y, float min_plot_height,
                                         float* content_height);
std::vector<Rect> compute_subplot_layout(float canvas_width, float canvas_height, int rows,
                                         int cols, const Margins& margins,
                                         float min_plot_height, float* content_height);

}  // namespace quorvel
