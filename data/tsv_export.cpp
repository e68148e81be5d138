/*
 * Keeps only the line and scatter series, found by dynamic_cast, recording a pointer to each label
 * and spans over its x and y. It then writes one header row and one row per index up to the
 * longest x array. Each series contributes two tab-separated cells per row.
 */
#include "data/tsv_export.hpp"

#include <algorithm>
#include <span>

#include "core/line_series.hpp"
#include "data/number_text.hpp"

namespace quorvel {
namespace {

// Views into the caller's series, valid only for the duration of the call.
struct Columns {
    const std::string* label;
    std::span<const double> x;
    std::span<const double> y;
};

}  // namespace

std::string series_to_tsv(const std::vector<const Series*>& series) {
    std::vector<Columns> kept;
    for (const Series* entry : series) {
        if (const auto* line = dynamic_cast<const LineSeries*>(entry)) {
            kept.push_back({&line->label_text, line->x, line->y});
        } else if (const auto* scatter = dynamic_cast<const ScatterSeries*>(entry)) {
            kept.push_back({&scatter->label_text, scatter->x, scatter->y});
        }
    }
    if (kept.empty()) return {};

    std::string text;
    // Only a first size guess; the string still grows as needed.
    text.reserve(4096);
    std::size_t rows = 0;
    for (std::size_t s = 0; s < kept.size(); ++s) {
        // An unlabelled series gets the headers series_x and series_y.
        const std::string& name = kept[s].label->empty() ? std::string("series") : *kept[s].label;
        if (s > 0) text += '\t';
        text += name;
        text += "_x\t";
        text += name;
        text += "_y";
        // The row count follows the x arrays only, so y values past a series' x length are never
        // written.
        rows = std::max(rows, kept[s].x.size());
    }
    text += '\n';

    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t s = 0; s < kept.size(); ++s) {
            if (s > 0) text += '\t';
            const Columns& columns = kept[s];
            // Past this series' end, its x cell stays empty and the added tab marks its empty y
            // cell, which keeps the later series' columns aligned.
            if (row >= columns.x.size()) {
                text += '\t';
                continue;
            }
            append_shortest(text, columns.x[row]);
            text += '\t';
            // A y array shorter than x leaves its cell empty rather than reading past it.
            if (row < columns.y.size()) append_shortest(text, columns.y[row]);
        }
        text += '\n';
    }
    return text;
}

}  // namespace quorvel
