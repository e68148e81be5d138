#include "ui/interaction/region_select.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/line_series.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "data/number_text.hpp"
#include "ui/interaction/data_markers.hpp"

namespace quorvel {
namespace {

constexpr float panel_height = 104.0f;

// One edge as 6-pixel dashes every 10 pixels.
void dashed_edge(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 color) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length < 1e-3f) return;
    const float ux = dx / length, uy = dy / length;
    for (float s = 0.0f; s < length; s += 10.0f) {
        const float e = std::min(s + 6.0f, length);
        dl->AddLine(ImVec2(a.x + ux * s, a.y + uy * s), ImVec2(a.x + ux * e, a.y + uy * e), color,
                    1.5f);
    }
}

}  // namespace

void RegionSelect::data_to_screen(double x, double y, const Rect& v, double xmin,
                                  double xmax, double ymin, double ymax, float& sx, float& sy) {
    DataMarkerManager::data_to_screen(x, y, v, xmin, xmax, ymin, ymax, sx, sy);
}

void RegionSelect::screen_to_data(double sx, double sy, const Rect& v, double xmin,
                                  double xmax, double ymin, double ymax, double& x, double& y) {
    x = xmin + ((sx - v.x) / v.w) * (xmax - xmin);
    y = ymin + (1.0 - (sy - v.y) / v.h) * (ymax - ymin);
}

void RegionSelect::begin(double sx, double sy, const Rect& v, double xmin, double xmax,
                         double ymin, double ymax) {
    dragging = true;
    has_selection = false;
    stats = {};
    points.clear();
    press_x = current_x = sx;
    press_y = current_y = sy;
    screen_to_data(sx, sy, v, xmin, xmax, ymin, ymax, start_x, start_y);
    end_x = start_x;
    end_y = start_y;
    opacity = 0.0f;
}

void RegionSelect::update_drag(double sx, double sy, const Rect& v, double xmin, double xmax,
                               double ymin, double ymax) {
    if (!dragging) return;
    current_x = sx;
    current_y = sy;
    screen_to_data(sx, sy, v, xmin, xmax, ymin, ymax, end_x, end_y);
}

void RegionSelect::finish(const Axes* axes) {
    if (!dragging) return;
    dragging = false;
    if (std::fabs(end_x - start_x) < 1e-10 && std::fabs(end_y - start_y) < 1e-10) {
        has_selection = false;
        points.clear();
        opacity = 0.0f;
        stats = {};
        return;
    }
    has_selection = true;
    if (axes != nullptr) {
        collect_points(axes);
        compute_statistics();
    }
}

void RegionSelect::dismiss() {
    dragging = false;
    has_selection = false;
    points.clear();
    stats = {};
    opacity = 0.0f;
}

void RegionSelect::collect_points(const Axes* axes) {
    points.clear();
    if (axes == nullptr) return;
    const double xlo = std::min(start_x, end_x), xhi = std::max(start_x, end_x);
    const double ylo = std::min(start_y, end_y), yhi = std::max(start_y, end_y);
    for (const auto& owned : axes->series()) {
        const Series* s = owned.get();
        if (s == nullptr || !s->visible) continue;
        const std::vector<double>* xs = nullptr;
        const std::vector<double>* ys = nullptr;
        if (const auto* line = dynamic_cast<const LineSeries*>(s)) {
            xs = &line->x;
            ys = &line->y;
        } else if (const auto* scatter = dynamic_cast<const ScatterSeries*>(s)) {
            xs = &scatter->x;
            ys = &scatter->y;
        } else {
            continue;
        }
        const std::size_t n = std::min(xs->size(), ys->size());
        for (std::size_t i = 0; i < n; ++i) {
            const double x = (*xs)[i], y = (*ys)[i];
            if (x >= xlo && x <= xhi && y >= ylo && y <= yhi) points.push_back({s, i, x, y});
        }
    }
}

void RegionSelect::compute_statistics() {
    stats = {};
    if (points.empty()) return;
    stats.count = points.size();
    stats.x_min = stats.x_max = points[0].x;
    stats.y_min = stats.y_max = points[0].y;
    double sum = 0.0;
    for (const SelectedPoint& p : points) {
        if (p.x < stats.x_min) stats.x_min = p.x;
        if (p.x > stats.x_max) stats.x_max = p.x;
        if (p.y < stats.y_min) stats.y_min = p.y;
        if (p.y > stats.y_max) stats.y_max = p.y;
        sum += p.y;
    }
    stats.y_mean = sum / static_cast<double>(stats.count);
    const auto closer = [](double& step, double a, double b) {
        const double d = std::fabs(a - b);
        if (d > 0.0 && std::isfinite(d) && (step == 0.0 || d < step)) step = d;
    };
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (points[i].series != points[i - 1].series) continue;
        closer(stats.x_step, points[i].x, points[i - 1].x);
        closer(stats.y_step, points[i].y, points[i - 1].y);
    }
    if (stats.count < 2) return;
    double squares = 0.0;
    for (const SelectedPoint& p : points) {
        const double d = p.y - stats.y_mean;
        squares += d * d;
    }
    stats.y_std = std::sqrt(squares / static_cast<double>(stats.count - 1));
}

RegionStatisticsText region_statistics_text(const RegionStatistics& stats) {
    RegionStatisticsText text;
    text.count = std::to_string(stats.count) + " points";
    text.mean = "Mean: " + format_readout(stats.y_mean, stats.y_step);
    text.deviation = "Std: " + format_general(stats.y_std, 4);
    text.bounds = "X: [" + format_readout(stats.x_min, stats.x_step) + ", " +
                  format_readout(stats.x_max, stats.x_step) + "]  Y: [" +
                  format_readout(stats.y_min, stats.y_step) + ", " +
                  format_readout(stats.y_max, stats.y_step) + "]";
    return text;
}

void RegionSelect::forget_series(const Series* series) {
    const std::size_t before = points.size();
    std::erase_if(points, [series](const SelectedPoint& p) { return p.series == series; });
    if (points.size() != before) compute_statistics();
}

Rect RegionSelect::panel_rect(float w, float left, float top, float right, float bottom,
                              float display_width, float display_height) {
    float x = (left + right) * 0.5f - w * 0.5f;
    if (x < 4.0f) x = 4.0f;
    if (x + w > display_width - 4.0f) x = display_width - w - 4.0f;
    float y = bottom + 8.0f;
    if (y + panel_height > display_height - 4.0f) y = top - panel_height - 8.0f;
    if (y < 4.0f) y = 4.0f;
    return {x, y, w, panel_height};
}

void RegionSelect::draw(ImDrawList* dl, const Rect& v, double xmin, double xmax, double ymin,
                        double ymax, float display_width, float display_height) {
    const float target = dragging || has_selection ? 1.0f : 0.0f;
    const float dt = ImGui::GetIO().DeltaTime;
    opacity += (target - opacity) * std::min(dt * 12.0f, 1.0f);
    if (std::fabs(opacity - target) < 0.01f) opacity = target;
    if (opacity < 0.01f) return;

    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    data_to_screen(start_x, start_y, v, xmin, xmax, ymin, ymax, x0, y0);
    data_to_screen(end_x, end_y, v, xmin, xmax, ymin, ymax, x1, y1);
    float left = std::clamp(std::min(x0, x1), v.x, v.x + v.w);
    float right = std::clamp(std::max(x0, x1), v.x, v.x + v.w);
    float top = std::clamp(std::min(y0, y1), v.y, v.y + v.h);
    float bottom = std::clamp(std::max(y0, y1), v.y, v.y + v.h);

    const ui::ThemeColors& tc = ui::ThemeManager::instance().colors();
    const ImVec2 tl(left, top), tr(right, top), br(right, bottom), bl(left, bottom);
    dl->AddRectFilled(tl, br, ui::pack(tc.roi_fill, fill_alpha * opacity));
    const ImU32 border = ui::pack(tc.roi_border, tc.roi_border.a * opacity);
    dashed_edge(dl, tl, tr, border);
    dashed_edge(dl, tr, br, border);
    dashed_edge(dl, br, bl, border);
    dashed_edge(dl, bl, tl, border);
    if (tc.glow_intensity > 0.01f)
        dl->AddRect(ImVec2(left - 1.0f, top - 1.0f), ImVec2(right + 1.0f, bottom + 1.0f),
                    ui::pack(tc.accent_glow, tc.accent_glow.a * opacity * 0.25f), 0.0f, 0, 2.0f);
    for (const ImVec2& c : {tl, tr, br, bl})
        dl->AddRectFilled(ImVec2(c.x - 4.0f, c.y - 4.0f), ImVec2(c.x + 4.0f, c.y + 4.0f), border,
                          1.0f);

    if (has_selection && !dragging && stats.count > 0)
        draw_mini_toolbar(left, top, right, bottom, display_width, display_height);
}

void RegionSelect::draw_mini_toolbar(float left, float top, float right, float bottom,
                                     float display_width, float display_height) {
    const RegionStatisticsText text = region_statistics_text(stats);
    const char* count = text.count.c_str();
    const char* mean = text.mean.c_str();
    const char* deviation = text.deviation.c_str();
    const char* bounds = text.bounds.c_str();
    ImFont* font = ImGui::GetFont();
    const float fs = ImGui::GetFontSize() * 0.85f;
    float widest = 0.0f;
    for (const char* t : {count, mean, deviation, bounds})
        widest = std::max(widest, font->CalcTextSizeA(fs, 400.0f, 0.0f, t).x);
    const float w = std::max(widest, 120.0f) + 20.0f;
    const Rect r = panel_rect(w, left, top, right, bottom, display_width, display_height);

    const ui::ThemeColors& tc = ui::ThemeManager::instance().colors();
    ImGui::SetNextWindowPos(ImVec2(r.x, r.y));
    ImGui::SetNextWindowSize(ImVec2(r.w, r.h));
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, opacity);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10.0f, 10.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::to_vec4(tc.bg_elevated, 0.95f));
    ImGui::PushStyleColor(ImGuiCol_Border, ui::to_vec4(tc.border_default));
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (ImGui::Begin("##region_stats", nullptr, flags)) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 p = ImGui::GetCursorScreenPos();
        dl->AddText(font, fs, p, ui::pack(tc.accent), count);
        dl->AddText(font, fs, ImVec2(p.x, p.y + 16.0f), ui::pack(tc.text_primary), mean);
        dl->AddText(font, fs, ImVec2(p.x, p.y + 32.0f), ui::pack(tc.text_primary), deviation);
        dl->AddText(font, fs, ImVec2(p.x, p.y + 48.0f), ui::pack(tc.text_secondary), bounds);
        ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + 48.0f + 20.0f));
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::to_vec4(tc.accent_subtle));
        ImGui::PushStyleColor(ImGuiCol_Text, ui::to_vec4(tc.text_secondary));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, 2.0f));
        const bool dismissed = ImGui::Button("Dismiss");
        ImGui::PopStyleVar(2);
        ImGui::PopStyleColor(3);
        if (dismissed) dismiss();
    }
    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(4);
}

}  // namespace quorvel
