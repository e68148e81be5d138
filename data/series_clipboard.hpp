#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/plot_style.hpp"
#include "core/types.hpp"

namespace quorvel {

class AxesBase;
class Series;

// A self-contained copy of a 2D or 3D line or scatter series: its look and its points.
struct SeriesSnapshot {
    enum class Kind : std::uint32_t {
        Line = 0,
        Scatter = 1,
        Line3D = 2,
        Scatter3D = 3,
    };

    Kind kind = Kind::Line;
    std::string label;
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    PlotStyle style;
    bool visible = true;
    float line_width = 2.0f;
    float point_size = 4.0f;
    std::vector<double> x;  // as the 2D kinds hold them; 3D points widened
    std::vector<double> y;
    std::vector<float> z;  // 3D kinds only
};

// The in-process series clipboard that all windows of a window manager share. Its content
// stays after a paste, so it can be pasted any number of times; a paste only clears the cut
// mark. Removing the source of a cut is the caller's business.
//
// Every member operation holds the clipboard's mutex for its whole run, series creation
// included, so a paste must not start from code holding that lock. What `peek` and
// `peek_all` return stays valid until the next operation that changes the content.
class SeriesClipboard {
public:
    // Line, scatter, 3D line and 3D scatter series keep their points; any other kind gives
    // a Line snapshot of its label, colour, style and visibility without points.
    static SeriesSnapshot snapshot(const Series& series);
    // A new series in 2D or 3D axes (null for other axes): line kinds become a line, scatter
    // kinds a scatter; 2D data pasted into 3D axes lies at z = 0, 3D data pasted into 2D
    // axes loses z. An empty label becomes "Pasted".
    static Series* paste_to(AxesBase& axes, const SeriesSnapshot& snapshot);

    void copy(const Series& series);
    void cut(const Series& series);
    void copy_multi(const std::vector<const Series*>& series);  // nulls are skipped
    void cut_multi(const std::vector<const Series*>& series);
    // The first stored series, or null when there is nothing (or the axes take none).
    Series* paste(AxesBase& axes);
    // Every stored series in order; nulls left out.
    std::vector<Series*> paste_all(AxesBase& axes);

    bool has_data() const;
    bool is_cut() const;
    std::size_t count() const;
    void clear();
    const SeriesSnapshot* peek() const;
    const std::vector<SeriesSnapshot>& peek_all() const;

private:
    void store(const std::vector<const Series*>& series, bool cut);

    mutable std::mutex mutex_;
    std::vector<SeriesSnapshot> snapshots_;
    bool has_data_ = false;
    bool is_cut_ = false;
};

}  // namespace quorvel
