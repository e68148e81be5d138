#pragma once

#include <array>
#include <functional>

#include "core/lifetime.hpp"
#include "ui/inspector/sample_statistics.hpp"
#include "ui/interaction/selection_context.hpp"

struct ImFont;

namespace quorvel {
class Figure;
class Axes;
class AxesBase;
class Series;
class SeriesClipboard;
}  // namespace quorvel

namespace quorvel::ui {

// The content of a window's right-hand panel: edits whatever the selection names (the
// figure's page style, one axes, one series) and lists the figure's series. The host copies
// the window's selection in before each draw and back out afterwards, because clicks in the
// series browser change it. Main thread, inside the window's ImGui frame.
class Inspector {
public:
    // Section numbers: the open flag of each lives in section_open().
    enum Section : int {
        kBackground = 0,  // "BACKGROUND" on the figure page, "APPEARANCE" on the series page
        kMargins = 1,
        kLegend = 2,
        kXAxis = 5,
        kYAxis = 6,
        kGridBorder = 7,
        kAutoscale = 8,
        kData = 9,
        kQuickActions = 10,
        kPreview = 11,
        kStatistics = 12,
    };
    static constexpr int kSectionCount = 13;

    using DeleteSeriesHook = std::function<void(AxesBase*, Series*)>;

    void set_context(const SelectionContext& context) { context_ = context; }
    const SelectionContext& context() const { return context_; }
    SelectionContext& context() { return context_; }

    void set_fonts(ImFont* body, ImFont* heading, ImFont* title);
    // The window's series clipboard; without one the browser shows no clipboard buttons.
    void set_clipboard(SeriesClipboard* clipboard) { clipboard_ = clipboard; }
    SeriesClipboard* clipboard() const { return clipboard_; }
    // How the browser removes a series; empty: at once through AxesBase::remove_series.
    void set_delete_series_hook(DeleteSeriesHook hook) { delete_series_hook_ = std::move(hook); }

    const std::array<bool, kSectionCount>& section_open() const { return section_open_; }

    // Draws the page the context asks for. First drops from the context whatever is no
    // longer part of `figure`, so a removed series or axes is never touched.
    void draw(Figure& figure);

    // The pages.
    void draw_figure_properties(Figure& figure);
    void draw_axes_properties(Axes& axes, int index);
    void draw_series_properties(Series& series);
    void draw_series_browser(Figure& figure);

    // Read-outs.
    void draw_axes_statistics(const Axes& axes);
    void draw_series_sparkline(const Series& series);
    void draw_series_statistics(const Series& series);

private:
    bool begin_section(const char* title, int section, const char* group);
    void end_section(bool spacing = true);

    // Series browser steps.
    void draw_browser_axes(Figure& figure, AxesBase& axes, int axes_index);
    void remove_series(AxesBase& axes, Series& series, std::size_t index_hint);
    void refresh_series_indices(const AxesBase& axes);

    SelectionContext context_;
    SeriesClipboard* clipboard_ = nullptr;
    DeleteSeriesHook delete_series_hook_;
    std::array<bool, kSectionCount> section_open_{true, true, true, true, false, true, true,
                                                  true, true, true, false, true, true};
    Checked<AxesBase> pending_reorder_axes_;
    int pending_reorder_from_ = -1;
    int pending_reorder_to_ = -1;
    ImFont* font_body_ = nullptr;
    ImFont* font_heading_ = nullptr;
    ImFont* font_title_ = nullptr;

    // The last series' statistics: sorting a million points every frame would stall the
    // window. The series is only compared; the fingerprint says whether the data changed.
    struct SummaryCache {
        const Series* series = nullptr;
        std::uint64_t fingerprint = 0;
        PointSummary summary;
    };
    SummaryCache summary_cache_;
};

}  // namespace quorvel::ui
