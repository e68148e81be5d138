// A longitude zoomed in to a tenth of a nanodegree per tick reads in fixed notation, the same
// on screen (and so in PNG files, which are the screen's pixels) as in SVG.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "render/plot_text.hpp"
#include "render/svg_exporter.hpp"

namespace quorvel {
namespace {

// Keeps the text of the tick labels the plot text pass sends; every byte is 7 px wide.
class TickLabelSink : public TextSink {
public:
    TextExtent measure_text(std::string_view text, FontSize size) const override {
        return {7.0f * static_cast<float>(text.size()), size == FontSize::Small ? 14.0f : 18.0f};
    }
    void draw_text(std::string_view text, float, float, FontSize size, std::uint32_t,
                   TextAlign, TextVAlign) override {
        if (size == FontSize::Small) labels.emplace_back(text);
    }
    void draw_text_depth(std::string_view, float, float, float, FontSize, std::uint32_t,
                         TextAlign, TextVAlign) override {}
    void draw_text_rotated(std::string_view, float, float, float, FontSize, std::uint32_t,
                           TextAlign, TextVAlign) override {}

    std::vector<std::string> labels;
};

TEST(ZoomedTickLabels, ScreenAndSvgReadTheSameFixedLabels) {
    Figure figure(FigureConfig{1400, 800});
    Axes& axes = figure.subplot(1, 1, 1);
    axes.viewport = {100, 50, 1200, 650};
    axes.xlim(8.5455939590, 8.5455939596);  // longitude across
    axes.ylim(47.3977422, 47.3977428);      // latitude up
    const std::vector<std::string> expected = {
        "8.5455939590", "8.5455939592", "8.5455939594", "8.5455939596",
        "47.3977422",   "47.3977424",   "47.3977426",   "47.3977428",
    };

    TickLabelSink screen;
    queue_plot_text(screen, figure);
    const std::string svg = SvgExporter::to_string(figure);
    for (const std::string& label : expected) {
        EXPECT_NE(std::find(screen.labels.begin(), screen.labels.end(), label), screen.labels.end())
            << label << " on screen";
        EXPECT_NE(svg.find(">" + label + "</text>"), std::string::npos) << label << " in SVG";
    }
    for (const std::string& label : screen.labels) {
        EXPECT_EQ(label.find("e+"), std::string::npos) << label;
    }
    EXPECT_EQ(svg.find("e+00<"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
