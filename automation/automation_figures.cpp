// Automation methods that make figures and series: create_figure, switch_figure, add_series.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "automation/automation_methods.hpp"
#include "core/axes.hpp"
#include "core/bar_series.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::automation {

Outcome create_figure(const Call& call) {
    std::int64_t width = 1280;
    std::int64_t height = 720;
    std::string error = call.params.whole("width", 1280.0, 1, max_side, width);
    if (error.empty()) error = call.params.whole("height", 720.0, 1, max_side, height);
    if (!error.empty()) return failure(error);
    FigureConfig config;
    config.width = static_cast<std::uint32_t>(width);
    config.height = static_cast<std::uint32_t>(height);
    Figure& figure = call.app.figure(config);
    OrderedJson result;
    result["figure_id"] = call.app.registry().find_id(&figure);
    return success(dump(result));
}

// Only a figure of this window can be switched to: any other id fails, instead of passing
// for done while the window shows what it showed.
Outcome switch_figure(const Call& call) {
    if (call.ui == nullptr || call.ui->fig_manager == nullptr) return failure("No UI");
    FigureManager& figures = *call.ui->fig_manager;
    // 0: absent, or not a whole number that could name a figure.
    const FigureId id = call.params.uint64("figure_id");
    if (id == 0 || id == INVALID_FIGURE_ID) return failure("Figure not found");
    if (figures.id_to_pos(id) == FigureManager::npos) {
        const std::string number = std::to_string(id);
        if (call.app.registry().get(id) != nullptr)
            return failure("Figure " + number + " is in another window");
        return failure("No figure " + number);
    }
    figures.queue_switch(id);
    return success("{}");
}

Outcome add_series(const Call& call) {
    Figure* figure = call.app.registry().get(call.params.uint64("figure_id"));
    if (figure == nullptr) return failure("Figure not found");

    std::string type = call.params.string("type");
    if (type.empty()) type = "line";
    std::int64_t n_points = 100;
    std::int64_t bins = 30;
    // Below 1 generates nothing; the upper limit keeps one request from exhausting memory.
    std::string error = call.params.clamped("n_points", 100.0, 0, max_points + 1, n_points);
    if (error.empty() && n_points > max_points)
        error = "Invalid n_points: must be from 0 to " + std::to_string(max_points);
    if (error.empty() && type == "histogram")
        error = call.params.whole("bins", 30.0, 1, max_bins, bins);
    if (!error.empty()) return failure(error);

    // A grid whose first cell was never made has no axes to add to.
    if (!figure->axes.empty() && !figure->axes.front())
        return failure("Figure has no axes in its first cell");

    std::vector<double> x = call.params.double_array("x");
    std::vector<double> y = call.params.double_array("y");
    if (x.empty() || y.empty()) {
        const std::size_t n = static_cast<std::size_t>(n_points);
        if (x.empty()) {
            x.resize(n);
            for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i);
        }
        if (y.empty()) {
            y.resize(n);
            for (std::size_t i = 0; i < n; ++i) y[i] = std::sin(static_cast<float>(i) * 0.1f);
        }
    }
    // Bars and histograms keep float data; values beyond the float range are left out, as
    // a float list would have left them.
    const auto narrowed = [](const std::vector<double>& values) {
        std::vector<float> out;
        out.reserve(values.size());
        for (const double v : values) {
            if (std::fabs(v) <= std::numeric_limits<float>::max()) {
                out.push_back(static_cast<float>(v));
            }
        }
        return out;
    };

    if (figure->axes.empty()) figure->subplot(1, 1, 1);
    Axes& axes = *figure->axes.front();
    Series* series = nullptr;
    if (type == "scatter") {
        series = &axes.scatter(x, y);
    } else if (type == "bar") {
        series = &axes.bar(narrowed(x), narrowed(y));
    } else if (type == "histogram") {
        series = &axes.histogram(narrowed(y), static_cast<int>(bins));
    } else {
        series = &axes.line(x, y);
    }
    if (const std::string label = call.params.string("label"); !label.empty())
        series->label(label);

    OrderedJson result;
    result["series_count"] = axes.series().size();
    return success(dump(result));
}

}  // namespace quorvel::automation
