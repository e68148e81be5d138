// ImGuiIntegration::build_preview_ui: the content of the small window that follows a torn-off
// tab: a frame, the title and a miniature of the figure's first 2D axes.
#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"

namespace quorvel {
namespace {

// Height of the title bar. The plot area starts 4 pixels below it, at y = 32.
constexpr float title_h = 28.0f;

// Draws the first 2D axes' visible line and scatter series; false when none drew.
bool draw_miniature(ImDrawList* list, const Axes& axes, float pw, float ph) {
    // The axis limits are mapped onto the plot rectangle (8, 32) to (8 + pw, 32 + ph). A zero or
    // negative span is treated as 1 to avoid dividing by zero.
    AxisLimits xr = axes.x_limits();
    AxisLimits yr = axes.y_limits();
    const double xs = xr.max - xr.min > 0.0 ? xr.max - xr.min : 1.0;
    const double ys = yr.max - yr.min > 0.0 ? yr.max - yr.min : 1.0;
    // y is flipped, so yr.min lands on the bottom edge. For example, with y range 0..10 and ph =
    // 100, y = 10 maps to 32 and y = 0 maps to 132.
    auto to_screen = [&](float x, float y) {
        return ImVec2(static_cast<float>(8.0 + (x - xr.min) / xs * pw),
                      static_cast<float>(32.0 + ph - (y - yr.min) / ys * ph));
    };
    bool drew = false;
    // The clip keeps points outside the axis limits from drawing over the frame or the title.
    list->PushClipRect(ImVec2(8, 32), ImVec2(8 + pw, 32 + ph), true);
    for (const auto& owned : axes.series()) {
        const Series* series = owned.get();
        if (series == nullptr || !series->visible) continue;
        // Alpha scales to at most 220 for a fully opaque series. For example, a = 1 and opacity
        // 0.5 give 110.
        const float alpha = std::clamp(series->color.a * series->style.opacity * 220.0f, 0.0f, 255.0f);
        const ImU32 color = IM_COL32(static_cast<int>(std::clamp(series->color.r, 0.0f, 1.0f) * 255.0f),
                                     static_cast<int>(std::clamp(series->color.g, 0.0f, 1.0f) * 255.0f),
                                     static_cast<int>(std::clamp(series->color.b, 0.0f, 1.0f) * 255.0f),
                                     static_cast<int>(alpha));
        if (const auto* line = dynamic_cast<const LineSeries*>(series)) {
            const std::size_t n = std::min(line->x.size(), line->y.size());
            if (n < 2) continue;
            // The stride thins long lines to roughly 200 segments. For example, n = 10000 gives s
            // = 1250 / 25 = 50, while any n under 400 gives s = 1, so every point is joined.
            const std::size_t s = std::max<std::size_t>((n / 8) / 25, 1);
            for (std::size_t i = 0;; i += s) {
                const std::size_t j = std::min(i + s, n - 1);
                list->AddLine(to_screen(line->x[i], line->y[i]), to_screen(line->x[j], line->y[j]),
                              color, 1.5f);
                // The loop stops once a further full stride would pass the end. Starting from i =
                // 0, n = 2 draws one segment, 0 to 1.
                if (i + 2 * s >= n) break;
            }
            drew = true;
        } else if (const auto* scatter = dynamic_cast<const ScatterSeries*>(series)) {
            const std::size_t n = std::min(scatter->x.size(), scatter->y.size());
            if (n < 1) continue;
            // The stride keeps scatter plots to a few hundred dots. For example, n = 1000 gives s
            // = 6, which draws 167 dots.
            const std::size_t s = std::max<std::size_t>(n / 150, 1);
            // The dot size follows the preview width, so pw = 200 gives a radius of 2, held
            // between 1.5 and 3.
            const float radius = std::clamp(pw / 100.0f, 1.5f, 3.0f);
            for (std::size_t i = 0; i < n; i += s)
                list->AddCircleFilled(to_screen(scatter->x[i], scatter->y[i]), radius, color);
            drew = true;
        }
    }
    list->PopClipRect();
    return drew;
}

}  // namespace

// Everything goes on the background draw list of the preview's own display, sized to fill it. The
// layers are the frame, a centred title, a grid, and then either the miniature or a placeholder.
void ImGuiIntegration::build_preview_ui(const std::string& title, Figure* figure) {
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    const float w = size.x, h = size.y;
    ImDrawList* list = ImGui::GetBackgroundDrawList();

    list->AddRectFilled(ImVec2(0, 0), ImVec2(w, h), ui::pack(colors.bg_primary, 255), 10.0f);
    // The accent outline is drawn over the filled body with the same 10-pixel rounding.
    list->AddRect(ImVec2(0, 0), ImVec2(w, h), ui::pack(colors.accent, 180), 10.0f, 0, 2.0f);
    // Only the top corners are rounded, so the bar fits the body's rounded top and meets the
    // divider line with square lower edges.
    list->AddRectFilled(ImVec2(1, 1), ImVec2(w - 1, title_h), ui::pack(colors.bg_tertiary, 255),
                        10.0f, ImDrawFlags_RoundCornersTop);
    const ImVec2 text = ImGui::CalcTextSize(title.c_str());
    list->AddText(ImVec2((w - text.x) / 2.0f, (title_h - text.y) / 2.0f),
                  ui::pack(colors.text_primary, 255), title.c_str());
    list->AddLine(ImVec2(1, title_h), ImVec2(w - 1, title_h), ui::pack(colors.border_subtle, 200));

    // The plot area is inset 8 pixels on each side and runs from y = 32 to 8 pixels above the
    // bottom. Previews too small to leave more than 10 pixels in either direction show only the
    // title.
    const float pw = w - 16.0f, ph = h - 40.0f;
    if (pw <= 10.0f || ph <= 10.0f) return;
    list->AddRectFilled(ImVec2(8, 32), ImVec2(8 + pw, 32 + ph), ui::pack(colors.bg_secondary, 200), 4.0f);
    // Three horizontal and four vertical faint lines split the plot area into quarters and fifths.
    const ImU32 grid = IM_COL32(128, 128, 128, 30);
    for (const float f : {0.25f, 0.5f, 0.75f})
        list->AddLine(ImVec2(8, 32 + ph * f), ImVec2(8 + pw, 32 + ph * f), grid, 1.0f);
    for (const float f : {0.2f, 0.4f, 0.6f, 0.8f})
        list->AddLine(ImVec2(8 + pw * f, 32), ImVec2(8 + pw * f, 32 + ph), grid, 1.0f);

    // Only the first entry of axes is considered. Without a figure, without axes, or when no
    // series drew, the placeholder below is used.
    const Axes* axes = figure != nullptr && !figure->axes.empty() ? figure->axes.front().get() : nullptr;
    if (axes != nullptr && draw_miniature(list, *axes, pw, ph)) return;

    // No figure or nothing to show: a placeholder wave.
    const float cy = 32.0f + ph / 2.0f;
    const ImU32 wave = ui::pack(colors.accent, 200);
    // Forty segments trace about one period of a sine, with a peak height of 30% of the plot area,
    // around its vertical centre.
    for (int i = 1; i <= 40; ++i) {
        const float t0 = static_cast<float>(i - 1) / 40.0f, t1 = static_cast<float>(i) / 40.0f;
        list->AddLine(ImVec2(8 + t0 * pw, cy - std::sin(t0 * 6.28f) * ph * 0.3f),
                      ImVec2(8 + t1 * pw, cy - std::sin(t1 * 6.28f) * ph * 0.3f), wave, 2.0f);
    }
}

}  // namespace quorvel
