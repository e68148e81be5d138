/*
 * Keeps the three fonts the inspector is given. The drawing entry points for a figure, its axes
 * and series properties, the series browser, statistics and sparkline have empty bodies, so
 * calling them draws nothing.
 */
#include "ui/inspector.hpp"

#include "core/axes.hpp"
#include "core/figure.hpp"

namespace quorvel::ui {

// Stores the pointers as they are, null included.
void Inspector::set_fonts(ImFont* body, ImFont* heading, ImFont* title) {
    font_body_ = body;
    font_heading_ = heading;
    font_title_ = title;
}

void Inspector::draw(Figure&) {}
void Inspector::draw_figure_properties(Figure&) {}
void Inspector::draw_axes_properties(Axes&, int) {}
void Inspector::draw_series_properties(Series&) {}
void Inspector::draw_series_browser(Figure&) {}
void Inspector::draw_axes_statistics(const Axes&) {}
void Inspector::draw_series_sparkline(const Series&) {}
void Inspector::draw_series_statistics(const Series&) {}

}  // namespace quorvel::ui
