/*
 * Keeps the fonts and the highlighted point it is handed; drawing does nothing, and every series
 * kind is named "Unknown".
 */
#include "data/data_editor.hpp"

#include "core/figure.hpp"

namespace quorvel::ui {

void DataEditor::set_fonts(ImFont* body, ImFont* heading, ImFont* title) {
    font_body_ = body;
    font_heading_ = heading;
    font_title_ = title;
}

// Only the pointer is kept; the series itself is neither copied nor owned here.
void DataEditor::set_highlighted_point(const Series* series, std::size_t index) {
    highlighted_series_ = series;
    highlighted_index_ = index;
}

void DataEditor::draw(Figure&) {}

const char* series_kind_name(const Series*) { return "Unknown"; }

}  // namespace quorvel::ui
