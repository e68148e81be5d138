#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "core/types.hpp"

struct ImFont;

namespace quorvel {

class Axes;
class Figure;
class Series;
class TransitionEngine;
enum class LegendPosition : std::uint32_t;

// A figure's six legend values, in the order the figure declares them.
struct LegendConfig {
    LegendPosition position{};  // TopRight
    bool visible = true;
    float font_size = 0.0f;  // <= 0: the font's own size
    Color background;
    Color border;
    float padding = 8.0f;

    static LegendConfig of(const Figure& figure);
};

struct LegendSeriesState {
    float opacity = 1.0f;
    float target_opacity = 1.0f;
    bool visible = true;
};

struct LegendOffset {
    float x = 0.0f;
    float y = 0.0f;
};

// Draws the legend of every 2D axes as a small ImGui window inside the plot area: a click on
// a row shows or hides that series (the row fades), and a legend can be dragged, each keeping
// its own offset. Row states follow the series' own visibility, read again on every draw, so
// a series hidden elsewhere shows so here. States and offsets are keyed by address: the
// owner drops them (forget_series, forget_figure) before a series or figure goes, so a new
// one never inherits them.
class LegendInteraction {
public:
    // A hidden series' row is faint, never blank, so that it can be found and shown again.
    static constexpr float hidden_row_opacity = 0.15f;

    void set_fonts(ImFont* font, ImFont* heading) {
        font_ = font;
        heading_font_ = heading;
    }
    void set_transition_engine(TransitionEngine* engine) { transition_engine = engine; }

    // A new state starts where the series is: a visible row at 1, a hidden one faint.
    LegendSeriesState& get_state(const Series* series);
    LegendOffset& get_offset(std::size_t figure_key, std::size_t axes_index);
    static std::uint64_t legend_key(std::size_t figure_key, std::size_t axes_index);

    void update(float dt, const Figure& figure);
    float series_opacity(const Series* series) const;
    bool is_series_visible(const Series* series) const;
    // Needs a current ImGui frame; true when this call moved a legend or toggled a series.
    bool draw(Axes& axes, const Rect& viewport, std::size_t axes_index,
              const LegendConfig& config, std::size_t figure_key);

    // The legend's size for these rows (no ImGui window needed, only the font).
    struct Size {
        float w = 0.0f, h = 0.0f, label_width = 0.0f, row_height = 0.0f, font_size = 0.0f;
        std::size_t rows = 0;
    };
    Size measure(const Axes& axes, const LegendConfig& config) const;
    // Top-left corner of a legend of size (w, h) in the viewport, with its offset applied and
    // held 4 pixels inside.
    static void place(const Rect& viewport, LegendPosition position, float w, float h,
                      LegendOffset offset, float& x, float& y);

    void forget_series(const Series* series) { states.erase(series); }
    void forget_figure(const Figure& figure);

    std::unordered_map<const Series*, LegendSeriesState> states;
    std::unordered_map<std::uint64_t, LegendOffset> offsets;
    bool dragging = false;
    float drag_start_mouse_x = 0.0f, drag_start_mouse_y = 0.0f;
    LegendOffset drag_start_offset;
    std::uint64_t drag_key = 0;
    bool draggable = true;
    bool toggles_enabled = true;
    float toggle_duration = 0.2f;
    TransitionEngine* transition_engine = nullptr;  // accepted, not used

private:
    ImFont* font_ = nullptr;
    ImFont* heading_font_ = nullptr;
};

}  // namespace quorvel
