/*
 * Copies 2D or 3D line and scatter series into self-contained snapshots and rebuilds them in other
 * axes. snapshot reads points and look by testing the series' dynamic type. paste_to picks 2D or
 * 3D axes the same way, builds the series through paste_2d or paste_3d, and then restyles it. The
 * clipboard object keeps its snapshots under its mutex and replaces the whole content on each copy
 * or cut. A paste leaves the content in place.
 */
#include "data/series_clipboard.hpp"

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/line_series.hpp"
#include "core/series_3d.hpp"

namespace quorvel {
namespace {

using Kind = SeriesSnapshot::Kind;

// The look that a paste carries over; width and override colour keep the new series' own.
void restyle(Series& pasted, const SeriesSnapshot& snapshot) {
    pasted.label_text = snapshot.label.empty() ? "Pasted" : snapshot.label;
    pasted.color = snapshot.color;
    pasted.style.line_style = snapshot.style.line_style;
    pasted.style.marker_style = snapshot.style.marker_style;
    pasted.style.marker_size = snapshot.style.marker_size;
    pasted.style.opacity = snapshot.style.opacity;
    pasted.visible = snapshot.visible;
    // The series is marked dirty because its label, colour and style changed after the axes built
    // it.
    pasted.dirty = true;
}

Series* paste_2d(Axes& axes, const SeriesSnapshot& snapshot) {
    // Line3D becomes a 2D line from its x and y alone, with z dropped; Scatter and Scatter3D fall
    // through to the scatter branch.
    if (snapshot.kind == Kind::Line || snapshot.kind == Kind::Line3D) {
        LineSeries& line = axes.line(snapshot.x, snapshot.y);
        line.line_width = snapshot.line_width;
        return &line;
    }
    ScatterSeries& scatter = axes.scatter(snapshot.x, snapshot.y);
    scatter.point_size = snapshot.point_size;
    return &scatter;
}

Series* paste_3d(Axes3D& axes, const SeriesSnapshot& snapshot) {
    const bool has_own_z = snapshot.kind == Kind::Line3D || snapshot.kind == Kind::Scatter3D;
    // For 2D kinds this holds one zero z per point, sized to x; for 3D kinds `flat` is empty and
    // the snapshot's own z is used.
    const std::vector<float> flat(has_own_z ? 0 : snapshot.x.size(), 0.0f);
    const std::vector<float>& z = has_own_z ? snapshot.z : flat;
    // 3D axes hold float points.
    const std::vector<float> x(snapshot.x.begin(), snapshot.x.end());
    const std::vector<float> y(snapshot.y.begin(), snapshot.y.end());
    if (snapshot.kind == Kind::Line || snapshot.kind == Kind::Line3D) {
        LineSeries3D& line = axes.line3d(x, y, z);
        line.line_width = snapshot.line_width;
        return &line;
    }
    ScatterSeries3D& scatter = axes.scatter3d(x, y, z);
    scatter.point_size = snapshot.point_size;
    return &scatter;
}

}  // namespace

SeriesSnapshot SeriesClipboard::snapshot(const Series& series) {
    SeriesSnapshot copy;
    copy.label = series.label_text;
    copy.color = series.color;
    copy.style = series.style;
    copy.visible = series.visible;
    if (const auto* line = dynamic_cast<const LineSeries*>(&series)) {
        copy.kind = Kind::Line;
        copy.line_width = line->line_width;
        copy.x = line->x;
        copy.y = line->y;
    } else if (const auto* scatter = dynamic_cast<const ScatterSeries*>(&series)) {
        copy.kind = Kind::Scatter;
        copy.point_size = scatter->point_size;
        copy.x = scatter->x;
        copy.y = scatter->y;
    } else if (const auto* line3d = dynamic_cast<const LineSeries3D*>(&series)) {
        copy.kind = Kind::Line3D;
        copy.line_width = line3d->line_width;
        // 3D points are float and are widened into the double x and y here, while z stays float.
        copy.x.assign(line3d->x.begin(), line3d->x.end());
        copy.y.assign(line3d->y.begin(), line3d->y.end());
        copy.z = line3d->z;
    } else if (const auto* scatter3d = dynamic_cast<const ScatterSeries3D*>(&series)) {
        copy.kind = Kind::Scatter3D;
        copy.point_size = scatter3d->point_size;
        copy.x.assign(scatter3d->x.begin(), scatter3d->x.end());
        copy.y.assign(scatter3d->y.begin(), scatter3d->y.end());
        copy.z = scatter3d->z;
    }
    return copy;
}

Series* SeriesClipboard::paste_to(AxesBase& axes, const SeriesSnapshot& snapshot) {
    Series* pasted = nullptr;
    // Axes that are neither Axes nor Axes3D give null, and no restyle runs.
    if (auto* axes_2d = dynamic_cast<Axes*>(&axes)) {
        pasted = paste_2d(*axes_2d, snapshot);
    } else if (auto* axes_3d = dynamic_cast<Axes3D*>(&axes)) {
        pasted = paste_3d(*axes_3d, snapshot);
    }
    if (pasted) restyle(*pasted, snapshot);
    return pasted;
}

void SeriesClipboard::copy(const Series& series) {
    // A one-element list goes through store, so single and multi copies share one path.
    store({&series}, false);
}

void SeriesClipboard::cut(const Series& series) {
    store({&series}, true);
}

void SeriesClipboard::copy_multi(const std::vector<const Series*>& series) {
    store(series, false);
}

void SeriesClipboard::cut_multi(const std::vector<const Series*>& series) {
    store(series, true);
}

void SeriesClipboard::store(const std::vector<const Series*>& series, bool cut) {
    std::lock_guard lock(mutex_);
    // The content is replaced, not appended: copying two series after copying three leaves two.
    snapshots_.clear();
    for (const Series* entry : series) {
        if (entry) snapshots_.push_back(snapshot(*entry));
    }
    // has_data_ follows the stored list, so copying only nulls leaves the clipboard empty even
    // though is_cut_ is still set.
    has_data_ = !snapshots_.empty();
    is_cut_ = cut;
}

Series* SeriesClipboard::paste(AxesBase& axes) {
    std::lock_guard lock(mutex_);
    if (!has_data_ || snapshots_.empty()) return nullptr;
    // Only the front snapshot is pasted; the rest stay for paste_all.
    Series* pasted = paste_to(axes, snapshots_.front());
    // The cut mark is cleared even when paste_to made nothing, and the snapshots stay for further
    // pastes.
    is_cut_ = false;
    return pasted;
}

std::vector<Series*> SeriesClipboard::paste_all(AxesBase& axes) {
    std::lock_guard lock(mutex_);
    std::vector<Series*> pasted;
    if (!has_data_) return pasted;
    for (const SeriesSnapshot& snapshot : snapshots_) {
        // Null comes only from axes that are neither 2D nor 3D, so the result holds either every
        // snapshot or none.
        if (Series* added = paste_to(axes, snapshot)) pasted.push_back(added);
    }
    is_cut_ = false;
    return pasted;
}

bool SeriesClipboard::has_data() const {
    std::lock_guard lock(mutex_);
    return has_data_;
}

bool SeriesClipboard::is_cut() const {
    std::lock_guard lock(mutex_);
    return is_cut_;
}

std::size_t SeriesClipboard::count() const {
    std::lock_guard lock(mutex_);
    return snapshots_.size();
}

void SeriesClipboard::clear() {
    std::lock_guard lock(mutex_);
    // Unlike a paste, clear drops the snapshots as well as both flags.
    snapshots_.clear();
    has_data_ = false;
    is_cut_ = false;
}

const SeriesSnapshot* SeriesClipboard::peek() const {
    std::lock_guard lock(mutex_);
    return has_data_ && !snapshots_.empty() ? &snapshots_.front() : nullptr;
}

const std::vector<SeriesSnapshot>& SeriesClipboard::peek_all() const {
    std::lock_guard lock(mutex_);
    return snapshots_;
}

}  // namespace quorvel
