#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/lifetime.hpp"
#include "core/removal_notice.hpp"
#include "core/series.hpp"
#include "core/types.hpp"

namespace quorvel {

// What 2D and 3D axes share: the owned series in drawing order, the title, grid and border
// switches, the style block that figure files store, and the screen viewport.
//
// Lifetimes: a series leaves only through `remove_series`, `take_series` or `clear_series`,
// which first tell every listener of `series_removed` and then `on_series_removed`, so
// whatever keeps a pointer to it (the renderer's GPU records, selections, timeline bindings)
// can drop it. A series taken out whole lives on with its taker and may come back through
// `insert_series`: a `Checked` pointer to it does not read null meanwhile.
// Axes leave a figure only through the figure's own removals, which clear the series first.
// Destroying the axes destroys its series without the notice; `Checked` pointers see that.
class AxesBase {
public:
    AxesBase() = default;
    virtual ~AxesBase() = default;
    AxesBase(const AxesBase&) = delete;
    AxesBase& operator=(const AxesBase&) = delete;

    virtual void auto_fit() = 0;

    void clear_series();
    // False when `index` is out of range.
    bool remove_series(std::size_t index);
    // Takes the series at `index` out of the axes whole, for a caller that keeps it (a delete
    // that can be undone): listeners hear it leave as for a removal. Null when `index` is out
    // of range.
    std::unique_ptr<Series> take_series(std::size_t index);
    // Puts a series taken out back at drawing position `index` (the end when past it) and
    // marks it for upload; returns it.
    Series& insert_series(std::size_t index, std::unique_ptr<Series> series);
    // Moves one series to another drawing position; false when either index is out of range
    // or they are equal. Nothing is marked dirty.
    bool move_series(std::size_t from, std::size_t to);

    // Entries may be null; every scan skips them. Series must leave through
    // `remove_series`/`take_series`/`clear_series`, never by erasing from this list.
    const std::vector<std::unique_ptr<Series>>& series() const { return series_; }
    std::vector<std::unique_ptr<Series>>& series() { return series_; }

    const std::string& title() const { return title_; }
    void title(const std::string& text) { title_ = text; }

    bool grid_visible = true;
    bool border_visible = true;
    // Style block written by figure files, in file order. A `grid_color` with alpha above 0
    // replaces the theme's grid colour; the other colours and text sizes are carried only.
    Color axis_line_color{0, 0, 0, 1};
    Color axis_text_color{0, 0, 0, 1};
    Color grid_color{0, 0, 0, 0};
    float tick_length = 5.0f;       // pixels
    float label_text_size = 14.0f;  // pixels
    float title_text_size = 16.0f;  // pixels
    float grid_width = 1.0f;        // pixels
    Rect viewport;  // plot area in window pixels, y down; written by the figure layout
    // Told before a series of this axes is freed, with the series still whole.
    RemovalNotice<const Series*> series_removed;
    // One more listener of the same notice, told after the others; kept for owners that
    // want a single hook.
    std::function<void(const Series*)> on_series_removed;

    const Lifetime& lifetime() const { return lifetime_; }

protected:
    template <typename Kind, typename... Args>
    Kind& append_series(Args&&... args) {
        auto owned = std::make_unique<Kind>(std::forward<Args>(args)...);
        Kind& added = *owned;
        series_.push_back(std::move(owned));
        return added;
    }

private:
    void tell_removed(const Series* series);

    std::vector<std::unique_ptr<Series>> series_;
    std::string title_;
    Lifetime lifetime_;
};

}  // namespace quorvel
