#include "ui/dialogs/point_edit_step.hpp"

#include <memory>
#include <string>
#include <utility>

#include "core/lifetime.hpp"
#include "core/line_series.hpp"
#include "ui/commands/undo_manager.hpp"

namespace quorvel {
namespace {

bool set_points(Series& series, const std::vector<double>& x, const std::vector<double>& y) {
    if (auto* line = dynamic_cast<LineSeries*>(&series)) {
        line->set_x(x).set_y(y);
        return true;
    }
    if (auto* scatter = dynamic_cast<ScatterSeries*>(&series)) {
        scatter->set_x(x).set_y(y);
        return true;
    }
    return false;
}

bool apply_to(Series& series, const PointEdit& edit) {
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    if (!point_arrays(&series, x, y)) return false;
    std::vector<double> new_x = *x;
    std::vector<double> new_y = *y;
    if (edit.apply) edit.apply(new_x, new_y);
    set_points(series, new_x, new_y);
    series.point_edits.push_back(edit);
    return true;
}

// One series as it was before the edit.
struct Before {
    Checked<Series> series;
    std::vector<double> x;
    std::vector<double> y;
};

}  // namespace

std::size_t apply_point_edit(const std::vector<Series*>& targets, const PointEdit& edit,
                             UndoManager* undo) {
    auto before = std::make_shared<std::vector<Before>>();
    for (Series* series : targets) {
        const std::vector<double>* x = nullptr;
        const std::vector<double>* y = nullptr;
        if (series == nullptr || !point_arrays(series, x, y)) continue;
        Before kept{series, *x, *y};
        if (apply_to(*series, edit)) before->push_back(std::move(kept));
    }
    if (undo != nullptr && !before->empty()) {
        // Series that went since are passed over: their points went with them.
        undo->push({"Apply " + edit.description,
                    [before, id = edit.id] {
                        for (const Before& kept : *before) {
                            Series* series = kept.series;
                            if (series == nullptr || !remove_point_edit(series->point_edits, id)) continue;
                            set_points(*series, kept.x, kept.y);
                        }
                    },
                    [before, edit] {
                        for (const Before& kept : *before) {
                            if (Series* series = kept.series) apply_to(*series, edit);
                        }
                    }});
    }
    return before->size();
}

}  // namespace quorvel
