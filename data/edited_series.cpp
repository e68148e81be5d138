/*
 * Keeps a line or scatter series' unedited points as a shared source and rebuilds its shown points
 * from that source plus its edit history. keep_source captures the points before a first edit.
 * show_edits copies the source into the series' own arrays and replays `point_edits` through
 * apply_history, which refills `formula_readings`. The show_source overloads replace the source on
 * a refill and then go through show_edits. held_bytes measures the buffers those readings hold,
 * and the naming helpers let formulas find other series by data source or id.
 */
#include "data/edited_series.hpp"

#include <algorithm>
#include <utility>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"

namespace quorvel {
namespace {

// Swapping with a temporary empty vector frees the readings' storage, which clear() would keep,
// and with it the shared buffers the readings hold.
void drop_source(Series& series) {
    series.source.reset();
    std::vector<FormulaReadings>().swap(series.formula_readings);
}

// The series shows a view's data (see `Series::data_source`) whose points another holds as
// well (the view's field): its source is those points, kept at no cost.
bool shares_view_source(const Series& series) {
    // A use_count above one means another owner, such as the view, holds the same buffer. Without
    // a data_source the count alone is not taken as a share.
    return !series.data_source.empty() && series.source && series.source.use_count() > 1;
}

}  // namespace

std::optional<SourcePoints> source_points(const Series& series) {
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    if (!point_arrays(&series, x, y)) return std::nullopt;
    // While the series has a source, formulas naming this series read its unedited points, and the
    // shared pointer is passed along as the third field.
    if (series.source) return SourcePoints{series.source->x, series.source->y, series.source};
    return SourcePoints{*x, *y};
}

void keep_source(Series& series) {
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    // An existing source is left alone: the shown points may already carry edits, and taking them
    // would bake those edits into the source.
    if (series.source || !point_arrays(&series, x, y)) return;
    series.source = keep_points(*x, *y);
}

EditsOutcome show_edits(Series& series, const NamedSeriesLookup& lookup) {
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    if (!point_arrays(&series, x, y)) return {};
    if (series.point_edits.empty()) {
        // An empty source is a source too: the points go back to none.
        if (series.source) set_point_arrays(series, series.source->x, series.source->y);
        // A buffer shared with the view stays, since another owner holds it anyway; only the
        // readings go, because no history needs them now.
        if (shares_view_source(series)) {
            std::vector<FormulaReadings>().swap(series.formula_readings);
        } else {
            drop_source(series);
        }
        return {};
    }
    // The first edit captures the current points as the source. This must come before the assign
    // below, which overwrites those points.
    keep_source(series);
    // The history is applied in the series' own arrays, whose storage is reused: showing it
    // takes no line-sized buffer of its own.
    std::vector<double>* edited_x = nullptr;
    std::vector<double>* edited_y = nullptr;
    writable_point_arrays(series, edited_x, edited_y);
    // Each call starts again from the unedited source, so taking an edit off replays only the
    // edits that remain.
    edited_x->assign(series.source->x.begin(), series.source->x.end());
    edited_y->assign(series.source->y.begin(), series.source->y.end());
    series.dirty = true;
    return apply_history(series.point_edits, *edited_x, *edited_y, lookup, series.formula_readings);
}

EditsOutcome show_source(Series& series, std::span<const double> x, std::span<const double> y,
                         const NamedSeriesLookup& lookup) {
    if (series.point_edits.empty()) {
        // With no edits nothing needs the points from before the refill, so the new data is shown
        // directly and no source is kept.
        drop_source(series);
        set_point_arrays(series, x, y);
        return {};
    }
    // Replaces any earlier source, so the edits replay on the refilled data rather than on the old
    // data.
    series.source = keep_points(x, y);
    return show_edits(series, lookup);
}

EditsOutcome show_source(Series& series, SharedPoints points, const NamedSeriesLookup& lookup) {
    // A null pointer becomes an empty kept buffer, so series.source is never null after this line.
    if (!points) points = keep_points({}, {});
    series.source = std::move(points);
    if (series.point_edits.empty()) {
        std::vector<FormulaReadings>().swap(series.formula_readings);
        set_point_arrays(series, series.source->x, series.source->y);
        return {};
    }
    return show_edits(series, lookup);
}

bool take_off_edit(Series& series, std::uint64_t edit_id, const NamedSeriesLookup& lookup) {
    // When the id is absent nothing is reshown. The replay's outcome is not passed on.
    if (!remove_point_edit(series.point_edits, edit_id)) return false;
    show_edits(series, lookup);
    return true;
}

std::size_t held_bytes(const Series& series) {
    std::vector<const KeptPoints*> counted;
    std::size_t bytes = 0;
    for (const FormulaReadings& readings : series.formula_readings) {
        for (const SharedPoints& read : readings.named) {
            // Null buffers, the series' own source and buffers already counted are skipped. So two
            // readings naming the same 400-byte buffer add 400 bytes, not 800.
            if (!read || read == series.source || std::ranges::find(counted, read.get()) != counted.end())
                continue;
            counted.push_back(read.get());
            bytes += read->bytes();
        }
    }
    return bytes;
}

NamedSeries name_series(const Series& series, std::size_t slot) {
    return {slot, series.data_source, series.id(), series.label_text};
}

bool is_named_series(const Series& series, const NamedSeries& named) {
    // A name with a data source matches on that alone, so any series showing that source matches,
    // whatever its id.
    if (!named.source.empty()) return series.data_source == named.source;
    return series.id() == named.series_id;
}

NamedSeriesLookup lookup_in_figures(std::function<std::vector<Figure*>()> figures) {
    // The lambda owns the callback and calls it again at each lookup, so it sees figures added or
    // removed between lookups.
    return [figures = std::move(figures)](const NamedSeries& named) -> std::optional<SourcePoints> {
        // Calling an empty std::function would throw bad_function_call; here an empty one gives
        // nothing instead.
        if (!figures) return std::nullopt;
        for (const Figure* figure : figures()) {
            if (figure == nullptr) continue;
            for (const auto& axes : figure->axes) {
                if (!axes) continue;
                for (const auto& series : axes->series()) {
                    // The first match ends the search, even when source_points gives nothing for
                    // that series' kind.
                    if (series && is_named_series(*series, named)) return source_points(*series);
                }
            }
        }
        return std::nullopt;
    };
}

}  // namespace quorvel
