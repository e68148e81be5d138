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
}

}  // namespace

std::optional<SourcePoints> source_points(const Series& series) {
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    if (!point_arrays(&series, x, y)) return std::nullopt;
    if (!series.point_edits.empty()) return SourcePoints{series.source_x, series.source_y};
    return SourcePoints{*x, *y};
}

void keep_source(Series& series) {
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    if (!series.point_edits.empty() || !point_arrays(&series, x, y)) return;
    series.source_x = *x;
    series.source_y = *y;
}

bool show_edits(Series& series, const NamedSeriesLookup& lookup, std::string* why) {
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    if (!point_arrays(&series, x, y)) return false;
    if (series.point_edits.empty()) {
        if (!series.source_x.empty() || !series.source_y.empty()) {
            set_point_arrays(series, series.source_x, series.source_y);
            drop_source(series);
        }
        return true;
    }
    std::vector<double> edited_x = series.source_x;
    std::vector<double> edited_y = series.source_y;
    if (!apply_point_edits(series.point_edits, edited_x, edited_y, lookup, why)) return false;
    set_point_arrays(series, edited_x, edited_y);
    return true;
}

bool show_source(Series& series, std::span<const double> x, std::span<const double> y,
                 const NamedSeriesLookup& lookup, std::string* why) {
    if (series.point_edits.empty()) {
        drop_source(series);
        return set_point_arrays(series, x, y);
    }
    series.source_x.assign(x.begin(), x.end());
    series.source_y.assign(y.begin(), y.end());
    return show_edits(series, lookup, why);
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
