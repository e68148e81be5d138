#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/point_edit.hpp"
#include "ui/chrome/command_bar_menus.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/dialogs/point_edit_step.hpp"

namespace quorvel::test {

// A value typed into point `point`'s y, as the Data Editor makes the edit.
inline PointEdit typed_value(std::size_t point, double value) {
    PointEdit edit;
    edit.id = next_point_edit_id();
    edit.kind = PointEdit::Kind::Value;
    edit.description = "Set y of point " + std::to_string(point);
    edit.point_index = point;
    edit.point_value = value;
    return edit;
}

// A line of `points` positive samples (so that sqrt and exp give numbers) in a figure of its
// own, edited as the user edits it: values typed as the Data Editor sets them, transforms as
// the Transforms menu applies them, each an undo step.
struct TypedValuesLine {
    explicit TypedValuesLine(std::size_t points) {
        std::vector<double> x(points);
        std::vector<double> y(points);
        for (std::size_t i = 0; i < points; ++i) {
            x[i] = static_cast<double>(i) * 0.01;
            y[i] = 1.5 + std::sin(x[i]);
        }
        line = &figure.subplot(1, 1, 1).line(x, y);
    }

    // How many series took it.
    std::size_t type_value(std::size_t point, double value) {
        return apply_point_edit({line}, typed_value(point, value), figure_alone(figure), &undo).changed;
    }

    std::size_t transform(const char* name) {
        return command_bar::apply_registry_transform(figure, name, &undo, figure_alone(figure)).changed;
    }

    Figure figure{{1600, 1000}};
    UndoManager undo;
    LineSeries* line = nullptr;
};

}  // namespace quorvel::test
