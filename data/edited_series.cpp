#include "data/edited_series.hpp"

#include <utility>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"

namespace quorvel {
namespace {

void drop_source(Series& series) {
    std::vector<double>().swap(series.source_x);
    std::vector<double>().swap(series.source_y);
    series.source_kept = false;
    std::vector<HeldEditOutput>().swap(series.held_outputs);
}

}  // namespace

std::optional<SourcePoints> source_points(const Series& series) {
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    if (!point_arrays(&series, x, y)) return std::nullopt;
    if (series.source_kept) return SourcePoints{series.source_x, series.source_y};
    return SourcePoints{*x, *y};
}

void keep_source(Series& series) {
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    if (series.source_kept || !point_arrays(&series, x, y)) return;
    series.source_x = *x;
    series.source_y = *y;
    series.source_kept = true;
}

EditsOutcome show_edits(Series& series, const NamedSeriesLookup& lookup) {
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    if (!point_arrays(&series, x, y)) return {};
    if (series.point_edits.empty()) {
        // An empty source is a source too: the points go back to none.
        if (series.source_kept) set_point_arrays(series, series.source_x, series.source_y);
        drop_source(series);
        return {};
    }
    keep_source(series);
    std::vector<double> edited_x = series.source_x;
    std::vector<double> edited_y = series.source_y;
    EditsOutcome outcome =
        apply_history(series.point_edits, edited_x, edited_y, lookup, series.held_outputs);
    set_point_arrays(series, edited_x, edited_y);
    return outcome;
}

EditsOutcome show_source(Series& series, std::span<const double> x, std::span<const double> y,
                         const NamedSeriesLookup& lookup) {
    if (series.point_edits.empty()) {
        drop_source(series);
        set_point_arrays(series, x, y);
        return {};
    }
    series.source_x.assign(x.begin(), x.end());
    series.source_y.assign(y.begin(), y.end());
    series.source_kept = true;
    return show_edits(series, lookup);
}

bool take_off_edit(Series& series, std::uint64_t edit_id, const NamedSeriesLookup& lookup) {
    if (!remove_point_edit(series.point_edits, edit_id)) return false;
    show_edits(series, lookup);
    return true;
}

NamedSeries name_series(const Series& series, std::size_t slot) {
    return {slot, series.data_source, series.id(), series.label_text};
}

bool is_named_series(const Series& series, const NamedSeries& named) {
    if (!named.source.empty()) return series.data_source == named.source;
    return series.id() == named.series_id;
}

NamedSeriesLookup lookup_in_figures(std::function<std::vector<Figure*>()> figures) {
    return [figures = std::move(figures)](const NamedSeries& named) -> std::optional<SourcePoints> {
        if (!figures) return std::nullopt;
        for (const Figure* figure : figures()) {
            if (figure == nullptr) continue;
            for (const auto& axes : figure->axes) {
                if (!axes) continue;
                for (const auto& series : axes->series()) {
                    if (series && is_named_series(*series, named)) return source_points(*series);
                }
            }
        }
        return std::nullopt;
    };
}

}  // namespace quorvel
