#include "render/svg_exporter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "files/atomic_file.hpp"
#include "tests/render/process_support.hpp"

namespace quorvel {
namespace {

using test::TempDir;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Parses the document with a real XML parser; returns its complaints, empty when well-formed.
std::string xml_errors(const std::string& document) {
    TempDir dir;
    const std::string path = dir.file("figure.svg");
    test::write_file(path, document);
    const auto result = test::run_program({"xmllint", "--noout", path});
    if (result.exit_code == 0) return {};
    return result.output.empty() ? "xmllint failed to run" : result.output;
}

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

bool has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

class SvgExporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::program_on_path("xmllint")) << "xmllint is needed: run scripts/setup";
    }
};

// A small figure holding every element the exporter draws, against its full text.
TEST_F(SvgExporterTest, SmallFigureExactDocument) {
    Figure figure(FigureConfig{400, 300});
    Axes& axes = figure.subplot(1, 1, 1);
    axes.xlim(0, 10);
    axes.ylim(0, 10);
    axes.title("Speed <&'\"> test");
    axes.xlabel("time");
    axes.ylabel("m/s");
    const std::vector<float> lx = {0, 5, 10}, ly = {0, 10, 5};
    auto& line = axes.line(lx, ly);
    line.label("speed");
    line.color = Color{1.0f, 0.5f, 0.0f, 0.25f};
    const std::vector<float> sx = {2}, sy = {2};
    auto& scatter = axes.scatter(sx, sy);
    scatter.label("pts");
    scatter.color = Color{0, 0, 1, 1};
    figure.compute_layout();

    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\" viewBox=\"0 0 400 300\">\n"
        "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        "  <g class=\"axes\">\n"
        "    <defs>\n"
        "      <clipPath id=\"clip-70-40\">\n"
        "        <rect x=\"70\" y=\"40\" width=\"310\" height=\"200\"/>\n"
        "      </clipPath>\n"
        "    </defs>\n"
        "    <g class=\"grid\" stroke=\"#d9d9d9\" stroke-width=\"1\" stroke-dasharray=\"4,2\">\n"
        "      <line x1=\"70\" y1=\"40\" x2=\"70\" y2=\"240\"/>\n"
        "      <line x1=\"132\" y1=\"40\" x2=\"132\" y2=\"240\"/>\n"
        "      <line x1=\"194\" y1=\"40\" x2=\"194\" y2=\"240\"/>\n"
        "      <line x1=\"256\" y1=\"40\" x2=\"256\" y2=\"240\"/>\n"
        "      <line x1=\"318\" y1=\"40\" x2=\"318\" y2=\"240\"/>\n"
        "      <line x1=\"380\" y1=\"40\" x2=\"380\" y2=\"240\"/>\n"
        "      <line x1=\"70\" y1=\"240\" x2=\"380\" y2=\"240\"/>\n"
        "      <line x1=\"70\" y1=\"200\" x2=\"380\" y2=\"200\"/>\n"
        "      <line x1=\"70\" y1=\"160\" x2=\"380\" y2=\"160\"/>\n"
        "      <line x1=\"70\" y1=\"120\" x2=\"380\" y2=\"120\"/>\n"
        "      <line x1=\"70\" y1=\"80\" x2=\"380\" y2=\"80\"/>\n"
        "      <line x1=\"70\" y1=\"40\" x2=\"380\" y2=\"40\"/>\n"
        "    </g>\n"
        "    <rect x=\"70\" y=\"40\" width=\"310\" height=\"200\" fill=\"none\" stroke=\"#000\" stroke-width=\"1\"/>\n"
        "    <g clip-path=\"url(#clip-70-40)\">\n"
        "    <polyline fill=\"none\" stroke=\"rgb(255,127,0)\" stroke-width=\"2\" stroke-opacity=\"0.25\" "
        "stroke-linejoin=\"round\" stroke-linecap=\"round\" points=\"70,240 225,40 380,140\"/>\n"
        "    <g fill=\"rgb(0,0,255)\" fill-opacity=\"1\">\n"
        "      <circle cx=\"132\" cy=\"200\" r=\"4\"/>\n"
        "    </g>\n"
        "    </g>\n"
        "    <g class=\"tick-labels\" font-family=\"sans-serif\" font-size=\"10\" fill=\"#333\">\n"
        "      <line x1=\"70\" y1=\"240\" x2=\"70\" y2=\"245\" stroke=\"#000\" stroke-width=\"1\"/>\n"
        "      <text x=\"70\" y=\"254\" text-anchor=\"middle\">0</text>\n"
        "      <line x1=\"132\" y1=\"240\" x2=\"132\" y2=\"245\" stroke=\"#000\" stroke-width=\"1\"/>\n"
        "      <text x=\"132\" y=\"254\" text-anchor=\"middle\">2</text>\n"
        "      <line x1=\"194\" y1=\"240\" x2=\"194\" y2=\"245\" stroke=\"#000\" stroke-width=\"1\"/>\n"
        "      <text x=\"194\" y=\"254\" text-anchor=\"middle\">4</text>\n"
        "      <line x1=\"256\" y1=\"240\" x2=\"256\" y2=\"245\" stroke=\"#000\" stroke-width=\"1\"/>\n"
        "      <text x=\"256\" y=\"254\" text-anchor=\"middle\">6</text>\n"
        "      <line x1=\"318\" y1=\"240\" x2=\"318\" y2=\"245\" stroke=\"#000\" stroke-width=\"1\"/>\n"
        "      <text x=\"318\" y=\"254\" text-anchor=\"middle\">8</text>\n"
        "      <line x1=\"380\" y1=\"240\" x2=\"380\" y2=\"245\" stroke=\"#000\" stroke-width=\"1\"/>\n"
        "      <text x=\"380\" y=\"254\" text-anchor=\"middle\">10</text>\n"
        "      <line x1=\"65\" y1=\"240\" x2=\"70\" y2=\"240\" stroke=\"#000\" stroke-width=\"1\"/>\n"
        "      <text x=\"62\" y=\"243.5\" text-anchor=\"end\">0</text>\n"
        "      <line x1=\"65\" y1=\"200\" x2=\"70\" y2=\"200\" stroke=\"#000\" stroke-width=\"1\"/>\n"
        "      <text x=\"62\" y=\"203.5\" text-anchor=\"end\">2</text>\n"
        "      <line x1=\"65\" y1=\"160\" x2=\"70\" y2=\"160\" stroke=\"#000\" stroke-width=\"1\"/>\n"
        "      <text x=\"62\" y=\"163.5\" text-anchor=\"end\">4</text>\n"
        "      <line x1=\"65\" y1=\"120\" x2=\"70\" y2=\"120\" stroke=\"#000\" stroke-width=\"1\"/>\n"
        "      <text x=\"62\" y=\"123.5\" text-anchor=\"end\">6</text>\n"
        "      <line x1=\"65\" y1=\"80\" x2=\"70\" y2=\"80\" stroke=\"#000\" stroke-width=\"1\"/>\n"
        "      <text x=\"62\" y=\"83.5\" text-anchor=\"end\">8</text>\n"
        "      <line x1=\"65\" y1=\"40\" x2=\"70\" y2=\"40\" stroke=\"#000\" stroke-width=\"1\"/>\n"
        "      <text x=\"62\" y=\"43.5\" text-anchor=\"end\">10</text>\n"
        "    </g>\n"
        "    <text x=\"225\" y=\"30\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"14\" "
        "font-weight=\"bold\" fill=\"#000\">Speed &lt;&amp;&apos;&quot;&gt; test</text>\n"
        "    <text x=\"225\" y=\"275\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"12\" "
        "fill=\"#333\">time</text>\n"
        "    <text x=\"25\" y=\"140\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"12\" "
        "fill=\"#333\" transform=\"rotate(-90,25,140)\">m/s</text>\n"
        // As wide as "speed" takes (30.21 px) after its swatch, in the plot's top right corner.
        "    <rect x=\"297.8\" y=\"50\" width=\"72.21\" height=\"52\" fill=\"white\" fill-opacity=\"0.9\" "
        "stroke=\"#ccc\" stroke-width=\"1\" rx=\"3\"/>\n"
        "    <g font-family=\"sans-serif\" font-size=\"10\" fill=\"#333\">\n"
        "      <line x1=\"305.8\" y1=\"67\" x2=\"325.8\" y2=\"67\" stroke=\"rgb(255,127,0)\" stroke-width=\"2\"/>\n"
        "      <text x=\"331.8\" y=\"70.5\">speed</text>\n"
        "      <circle cx=\"315.8\" cy=\"85\" r=\"4\" fill=\"rgb(0,0,255)\"/>\n"
        "      <text x=\"331.8\" y=\"88.5\">pts</text>\n"
        "    </g>\n"
        "  </g>\n"
        "</svg>\n";
    const std::string document = SvgExporter::to_string(figure);
    EXPECT_EQ(document, expected);
    EXPECT_EQ(xml_errors(document), "");

    // Without the grid, only the grid group goes.
    axes.grid(false);
    const std::string without_grid = SvgExporter::to_string(figure);
    const auto grid_start = expected.find("    <g class=\"grid\"");
    const auto grid_end = expected.find("    </g>\n", grid_start) + 9;
    EXPECT_EQ(without_grid, expected.substr(0, grid_start) + expected.substr(grid_end));
}

// The figure-level cases the exporter promises, each checked on the parts it names.
TEST_F(SvgExporterTest, LayoutNumbersColoursAndEmptySeries) {
    {
        Figure figure(FigureConfig{1400, 800});
        figure.subplot(1, 1, 1);
        figure.compute_layout();
        const std::string document = SvgExporter::to_string(figure);
        EXPECT_TRUE(has(document, "width=\"1400\" height=\"800\" viewBox=\"0 0 1400 800\""));
        EXPECT_TRUE(has(document, "<clipPath id=\"clip-70-40\">"));
        EXPECT_TRUE(has(document, "<rect x=\"70\" y=\"40\" width=\"1310\" height=\"700\"/>"));
        EXPECT_EQ(xml_errors(document), "");
    }
    {
        // Four significant digits, exponent form for small magnitudes.
        Figure figure(FigureConfig{400, 300});
        figure.subplot(1, 1, 1).viewport = Rect{1380.25f, 27.25f, 0.00001f, 100.0f};
        const std::string document = SvgExporter::to_string(figure);
        EXPECT_TRUE(has(document, "<clipPath id=\"clip-1380-27.25\">")) << document;
        EXPECT_TRUE(has(document, "<rect x=\"1380\" y=\"27.25\" width=\"1e-05\" height=\"100\"/>"));
    }
    {
        // A zero x range divides by 1; a one-point line draws nothing but keeps its legend
        // entry; an empty scatter draws nothing.
        Figure figure(FigureConfig{400, 300});
        Axes& axes = figure.subplot(1, 1, 1);
        axes.xlim(0, 0);
        axes.ylim(0, 10);
        const std::vector<float> x = {0.5f, 0.5f}, y = {0, 10}, one = {3};
        axes.line(x, y);
        axes.line(one, one).label("single");
        axes.scatter();
        figure.compute_layout();
        const std::string document = SvgExporter::to_string(figure);
        EXPECT_EQ(count(document, "<polyline"), 1u);
        EXPECT_TRUE(has(document, "points=\"225,240 225,40\"")) << document;
        EXPECT_EQ(count(document, "<g fill="), 0u);
        EXPECT_TRUE(has(document, "<text x=\"332.4\" y=\"70.5\">single</text>"));
        EXPECT_EQ(count(document, "<line x1=\"306.4\" y1=\"67\" x2=\"326.4\" y2=\"67\""), 1u);
        EXPECT_EQ(xml_errors(document), "");
    }
    {
        // Three labelled series: a box 70 high with rows at vy + 27, + 45 and + 63, as wide
        // as "b" needs (6.35 px).
        Figure figure(FigureConfig{400, 300});
        Axes& axes = figure.subplot(1, 1, 1);
        const std::vector<float> x = {0, 1};
        for (const char* label : {"a", "b", "c"}) axes.line(x, x).label(label);
        figure.compute_layout();
        const std::string document = SvgExporter::to_string(figure);
        EXPECT_TRUE(has(document, "y=\"50\" width=\"48.35\" height=\"70\"")) << document;
        for (const std::string row : {"67", "85", "103"}) {
            EXPECT_TRUE(has(document, "y1=\"" + row + "\" x2=\"")) << row;
            EXPECT_TRUE(has(document, "y2=\"" + row + "\" stroke=\"rgb(")) << row;
        }
    }
}

// The turned y axis label stands left of the y tick labels however long they are: here
// taken at 5.6 px a character of the 10 px sans-serif, the width of its digits.
TEST_F(SvgExporterTest, YAxisLabelStandsClearOfLongTickLabels) {
    struct Case {
        const char* name;
        double y_min, y_max;
        float label_x;  // where the turned label's baseline stands
    };
    const Case cases[] = {
        {"short labels keep their place", 0, 10, 70 - 45},
        {"nanodegree latitude", 47.3977423, 47.3977424, 70 - (8 + 6.5f * 11 + 8)},
    };
    for (const Case& c : cases) {
        Figure figure(FigureConfig{640, 400});
        Axes& axes = figure.subplot(1, 1, 1);
        axes.ylim(c.y_min, c.y_max);
        axes.ylabel("lat");
        figure.compute_layout();
        const std::string document = SvgExporter::to_string(figure);
        const auto at = document.find("rotate(-90,");
        ASSERT_NE(at, std::string::npos) << c.name;
        const float x = std::stof(document.substr(at + 11));
        EXPECT_FLOAT_EQ(x, c.label_x) << c.name;
        std::size_t longest = 0;
        for (const std::string& label : axes.compute_y_ticks().labels)
            longest = std::max(longest, label.size());
        // Its descenders (a third of 12 px) end left of the longest tick label.
        EXPECT_LT(x + 4, 70 - 8 - 5.6f * static_cast<float>(longest)) << c.name;
    }
}

// The legend the screen hides, by L or the inspector (the flag) or by its position, is left
// out of the document, and nothing else changes with it; in every axes of the figure.
TEST_F(SvgExporterTest, LegendFollowsTheFiguresVisibility) {
    Figure figure(FigureConfig{640, 480});
    const std::vector<float> x = {0, 1, 2};
    figure.subplot(2, 1, 1).line(x, x).label("altitude");
    figure.subplot(2, 1, 2).scatter(x, x).label("setpoint");
    figure.compute_layout();
    const std::string shown = SvgExporter::to_string(figure);
    ASSERT_EQ(count(shown, ">altitude</text>"), 1u);
    ASSERT_EQ(count(shown, ">setpoint</text>"), 1u);
    ASSERT_EQ(count(shown, "fill-opacity=\"0.9\""), 2u) << "one legend box per axes";

    const struct {
        bool visible;
        LegendPosition position;
        bool drawn;
    } cases[] = {{false, LegendPosition::TopRight, false},
                 {true, LegendPosition::Hidden, false},
                 {false, LegendPosition::Hidden, false},
                 {true, LegendPosition::TopRight, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "visible " << c.visible << ", position "
                                        << static_cast<int>(c.position));
        figure.legend_visible = c.visible;
        figure.legend_position = c.position;
        const std::string document = SvgExporter::to_string(figure);
        if (c.drawn) {
            EXPECT_EQ(document, shown);
            continue;
        }
        EXPECT_EQ(count(document, "altitude"), 0u);
        EXPECT_EQ(count(document, "setpoint"), 0u);
        EXPECT_EQ(count(document, "fill-opacity=\"0.9\""), 0u);
        // The plots themselves are all there: the same document up to each legend.
        EXPECT_EQ(count(document, "<polyline"), count(shown, "<polyline"));
        EXPECT_EQ(count(document, "<circle") + 1, count(shown, "<circle")) << "the legend's dot";
        EXPECT_EQ(xml_errors(document), "");
    }
}

// A number attribute of the first element from `from` on that has it; NaN when none has.
float attribute(const std::string& document, std::size_t from, const std::string& name) {
    const auto at = document.find(" " + name + "=\"", from);
    if (at == std::string::npos) return nan;
    return std::stof(document.substr(at + name.size() + 3));
}

// The legend's box: its rect, the only one drawn 0.9 opaque.
struct LegendBox {
    bool found = false;
    float x = 0, y = 0, w = 0, h = 0;
};
LegendBox legend_box(const std::string& document) {
    const auto style = document.find("fill-opacity=\"0.9\"");
    if (style == std::string::npos) return {};
    const auto rect = document.rfind("<rect", style);
    return {true, attribute(document, rect, "x"), attribute(document, rect, "y"),
            attribute(document, rect, "width"), attribute(document, rect, "height")};
}

// "vehicle_global_position.lat" at 10 px in DejaVu Sans, from the font's advance widths: the
// widest of the common faces a viewer takes for "sans-serif".
constexpr float lat_label_width = 131.76f;
constexpr const char* lat_label = "vehicle_global_position.lat";
// How far apart two coordinates may be written on a page over 1000 px wide: the document
// gives four significant digits.
constexpr float written = 0.5f;

// A series hidden from its legend is neither drawn nor listed, as on screen (a legend left
// with no series is not drawn), and the box is as wide as its label with its padding, in the
// plot's corner on a page of 1400 px.
TEST_F(SvgExporterTest, HiddenSeriesAreLeftOutAndTheBoxHoldsItsLabel) {
    Figure figure(FigureConfig{1400, 800});
    Axes& axes = figure.subplot(1, 1, 1);
    const std::vector<float> x = {0, 1, 2}, y = {47, 48, 47.5f};
    auto& lat = axes.line(x, y);
    lat.label(lat_label);
    lat.color = Color{1, 0, 0, 1};
    auto& lon = axes.line(x, x);
    lon.label("vehicle_global_position.lon");
    lon.color = Color{0, 0, 1, 1};
    lon.visible = false;
    auto& setpoint = axes.scatter(x, x);
    setpoint.label("setpoint");
    setpoint.color = Color{0, 1, 0, 1};
    setpoint.visible = false;
    figure.compute_layout();

    const std::string document = SvgExporter::to_string(figure);
    EXPECT_EQ(xml_errors(document), "");
    EXPECT_EQ(count(document, "<polyline"), 1u);
    EXPECT_EQ(count(document, "rgb(0,0,255)"), 0u) << "the hidden line, drawn or in the legend";
    EXPECT_EQ(count(document, "<circle"), 0u) << "the hidden scatter, drawn or in the legend";
    EXPECT_EQ(count(document, ">vehicle_global_position.lat</text>"), 1u);
    EXPECT_EQ(count(document, "vehicle_global_position.lon"), 0u);
    EXPECT_EQ(count(document, "setpoint"), 0u);

    const LegendBox box = legend_box(document);
    ASSERT_TRUE(box.found);
    EXPECT_FLOAT_EQ(box.h, 18 + 16) << "one row";
    const float text_x = attribute(document, document.find("<text", document.find("<g font-family")), "x");
    EXPECT_NEAR(text_x, box.x + 34, 2 * written) << "after the padding and the swatch";
    EXPECT_NEAR(box.w, 34 + lat_label_width + 8, written) << "the label and its padding";
    const Rect vp = axes.viewport;
    EXPECT_NEAR(box.x + box.w, vp.x + vp.w - 10, 2 * written) << "top right of the plot";
    EXPECT_FLOAT_EQ(box.y, vp.y + 10);

    // With every labelled series hidden the legend goes; the plot stays.
    lat.visible = false;
    const std::string none_shown = SvgExporter::to_string(figure);
    EXPECT_FALSE(legend_box(none_shown).found);
    EXPECT_EQ(count(none_shown, "<polyline"), 0u);
    EXPECT_TRUE(has(none_shown, "<g class=\"axes\">"));
}

// The legend lies in the corner of the plot that the figure names, and stays on the page
// where the plot is narrower than the box; on a page narrower than the label the box takes
// the page's width and the label is cut to what it holds, ending in an ellipsis.
TEST_F(SvgExporterTest, LegendKeepsItsCornerAndStaysOnThePage) {
    struct Case {
        const char* name;
        std::uint32_t page_width;
        LegendPosition position;
    };
    const Case cases[] = {
        {"top right", 1400, LegendPosition::TopRight},
        {"top left", 1400, LegendPosition::TopLeft},
        {"bottom right", 1400, LegendPosition::BottomRight},
        {"bottom left", 1400, LegendPosition::BottomLeft},
        {"plot narrower than the box", 260, LegendPosition::TopRight},
        {"plot narrower than the box, at its left", 260, LegendPosition::TopLeft},
        {"page narrower than the label", 120, LegendPosition::TopRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure(FigureConfig{c.page_width, 400});
        figure.margin_right = 10;
        figure.legend_position = c.position;
        Axes& axes = figure.subplot(1, 1, 1);
        const std::vector<float> x = {0, 1};
        axes.line(x, x).label(lat_label);
        axes.line(x, x).label("lon");
        figure.compute_layout();
        const Rect vp = axes.viewport;
        const std::string document = SvgExporter::to_string(figure);
        EXPECT_EQ(xml_errors(document), "");
        const LegendBox box = legend_box(document);
        ASSERT_TRUE(box.found);
        EXPECT_FLOAT_EQ(box.h, 2 * 18 + 16);
        EXPECT_GE(box.x, 0.0f);
        EXPECT_LE(box.x + box.w, static_cast<float>(c.page_width));
        const float wanted = 34 + lat_label_width + 8;
        const bool fits_plot = wanted + 20 <= vp.w;
        const bool fits_page = wanted + 8 <= static_cast<float>(c.page_width);
        const bool left = c.position == LegendPosition::TopLeft || c.position == LegendPosition::BottomLeft;
        const bool bottom = c.position == LegendPosition::BottomLeft || c.position == LegendPosition::BottomRight;
        EXPECT_NEAR(bottom ? box.y + box.h : box.y, bottom ? vp.y + vp.h - 10 : vp.y + 10, written);
        if (fits_plot) {
            EXPECT_NEAR(left ? box.x : box.x + box.w, left ? vp.x + 10 : vp.x + vp.w - 10, 2 * written);
        }
        if (fits_page) {
            EXPECT_NEAR(box.w, wanted, written);
            EXPECT_EQ(count(document, std::string(">") + lat_label + "</text>"), 1u);
        } else {
            EXPECT_NEAR(box.w, static_cast<float>(c.page_width) - 8, written);
            // 120 - 8 px of box, less its padding and swatch (42) and the ellipsis (10):
            // 60 px, which "vehicle_glo" (55.87 px in DejaVu Sans) fills.
            EXPECT_EQ(count(document, ">vehicle_glo\xE2\x80\xA6</text>"), 1u) << document;
            EXPECT_EQ(count(document, ">lon</text>"), 1u) << "a label the box holds stays whole";
        }
    }
}

// A label cut to a narrow page is cut between its characters, never inside one: here each
// "é" is two bytes and taken at a whole em, so 60 px hold six of them.
TEST_F(SvgExporterTest, CutLabelEndsBetweenCharacters) {
    Figure figure(FigureConfig{120, 300});
    figure.margin_right = 10;
    Axes& axes = figure.subplot(1, 1, 1);
    const std::vector<float> x = {0, 1};
    std::string label;
    for (int i = 0; i < 30; ++i) label += "\xC3\xA9";
    axes.line(x, x).label(label);
    figure.compute_layout();
    const std::string document = SvgExporter::to_string(figure);
    EXPECT_EQ(xml_errors(document), "");
    std::string six;
    for (int i = 0; i < 6; ++i) six += "\xC3\xA9";
    EXPECT_EQ(count(document, ">" + six + "\xE2\x80\xA6</text>"), 1u) << document;
    EXPECT_EQ(count(document, "\xEF\xBF\xBD"), 0u) << "no broken character";
}

TEST_F(SvgExporterTest, FigureWithoutTwoDimensionalAxes) {
    Figure figure(FigureConfig{640, 480});
    figure.subplot3d(1, 1, 1);
    figure.compute_layout();
    EXPECT_EQ(SvgExporter::to_string(figure),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"480\" viewBox=\"0 0 640 480\">\n"
              "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
              "</svg>\n");
}

TEST_F(SvgExporterTest, NonFiniteSamplesSplitLinesAndNeverReachTheText) {
    Figure figure(FigureConfig{400, 300});
    Axes& axes = figure.subplot(1, 1, 1);
    axes.xlim(0, 10);
    axes.ylim(0, 10);
    const std::vector<float> x = {0, 1, 2, 3, 4, 5, 6, nan, 8, 9, 10};
    // 1e38 is finite but maps beyond the float range.
    const std::vector<float> y = {0, 1, nan, 3, 4, inf, 6, 7, 1e38f, -inf, 5};
    axes.line(x, y);
    axes.scatter(x, y);
    // Limits derived from data that are mostly not finite.
    Axes& derived = figure.subplot(1, 2, 2);
    const std::vector<float> wild = {1, inf, -inf, nan};
    derived.line(wild, wild);
    derived.scatter(wild, wild);
    figure.compute_layout();

    const std::string document = SvgExporter::to_string(figure);
    EXPECT_EQ(xml_errors(document), "");
    for (const char* word : {"nan", "inf", "NaN", "INF", "Inf"}) {
        EXPECT_EQ(document.find(word), std::string::npos) << word << " in\n" << document;
    }
    // Runs 0-1 and 3-4 are drawn; the lone samples at 6 and 10 are not.
    const Rect vp = axes.viewport;
    ASSERT_EQ(vp, (Rect{70, 40, 110, 200}));
    EXPECT_EQ(count(document, "<polyline"), 2u) << document;
    EXPECT_TRUE(has(document, "points=\"70,240 81,220\"")) << document;
    EXPECT_TRUE(has(document, "points=\"103,180 114,160\"")) << document;
    // Drawable scatter points: indices 0, 1, 3, 4, 6 and 10, and (1, 1) of the second axes.
    EXPECT_EQ(count(document, "<circle cx="), 7u) << document;
}

// Texts from data, whatever bytes they hold, are escaped or replaced so the document stays
// well-formed; valid UTF-8 passes unchanged.
TEST_F(SvgExporterTest, HostileTextsStayWellFormed) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        const char* name;
        std::string label;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"markup", "<script>alert('x')</script>",
         "&lt;script&gt;alert(&apos;x&apos;)&lt;/script&gt;"},
        {"entities and cdata end", "&amp; ]]> \"q\"", "&amp;amp; ]]&gt; &quot;q&quot;"},
        {"control characters", "a\x01" "b\x1b" "c\x7f", "a" + r + "b" + r + "c\x7f"},
        {"nul byte", std::string("a\0b", 3), "a" + r + "b"},
        {"whitespace kept", "a\tb\nc", "a\tb\nc"},
        {"valid utf-8", "\xC2\xB5 \xE2\x9C\x93 \xF0\x9F\x98\x80",
         "\xC2\xB5 \xE2\x9C\x93 \xF0\x9F\x98\x80"},
        {"lone continuation", "x\x80y", "x" + r + "y"},
        {"invalid leads", "\xFF\xFE", r + r},
        {"truncated sequence", "a\xE2\x82", "a" + r},
        {"truncated before ascii", "\xE2\x82z", r + "z"},
        {"overlong", "\xC0\xAF", r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"not a character", "\xEF\xBF\xBF", r},
        {"above the last code point", "\xF4\x90\x80\x80", r + r + r + r},
    };

    Figure figure(FigureConfig{800, 2000});
    Axes& axes = figure.subplot(1, 1, 1);
    axes.title("\x01<t>\xFF");
    axes.xlabel("]]>\x02");
    axes.ylabel("y\xC3");
    const std::vector<float> x = {0, 1};
    for (const auto& c : cases) axes.line(x, x).label(c.label);
    figure.compute_layout();

    const std::string document = SvgExporter::to_string(figure);
    EXPECT_EQ(xml_errors(document), "");
    for (const auto& c : cases) {
        EXPECT_TRUE(has(document, "\">" + c.expected + "</text>\n")) << c.name;
    }
    EXPECT_TRUE(has(document, "\">" + r + "&lt;t&gt;" + r + "</text>\n"));
    EXPECT_TRUE(has(document, "\">]]&gt;" + r + "</text>\n"));
    EXPECT_TRUE(has(document, "\">y" + r + "</text>\n"));
}

// The data tips of a plot, each group as the document writes it, in order.
std::vector<std::string> marker_groups(const std::string& document) {
    std::vector<std::string> groups;
    const std::string start = "<g class=\"data-marker\">";
    for (auto at = document.find(start); at != std::string::npos; at = document.find(start, at + 1)) {
        const auto end = document.find("\n    </g>\n", at);
        groups.push_back(document.substr(at, end - at));
    }
    return groups;
}

// Where a tip's callout box starts: the rect with the callout's border.
std::size_t callout_box(const std::string& group) {
    return group.rfind("<rect", group.find("stroke=\"#ccc\""));
}

// A data tip is drawn over its plot as the screen draws it: a dot on its point, a callout
// above (below where the plot's top would cut it) holding the series name, coordinates and
// slope it was given, kept inside the plot sideways. Tips of another plot, or whose point
// lies outside this one, are left out; without tips the document is unchanged.
TEST_F(SvgExporterTest, DataMarkersShowTheirDotAndCallout) {
    Figure figure(FigureConfig{400, 300});
    Axes& axes = figure.subplot(1, 1, 1);
    axes.xlim(0, 10);
    axes.ylim(0, 10);
    const std::vector<float> x = {0, 10};
    axes.line(x, x).label("speed");
    figure.compute_layout();  // the plot is 70, 40, 310 x 200: X(v) = 70 + 31 v, Y(v) = 240 - 20 v
    Axes other;

    const Color orange{1.0f, 0.5f, 0.0f, 1.0f};
    const std::vector<SvgMarker> markers = {
        {&axes, 5, 5, orange, "speed <m/s>", "X: 5   Y: 5", "dy/dx: 1"},
        {&axes, 9.9, 9.5, orange, "", "X: 9.9   Y: 9.5", ""},
        {&axes, 12, 5, orange, "beyond", "X: 12   Y: 5", ""},
        {&other, 5, 5, orange, "elsewhere", "X: 5   Y: 5", ""},
    };
    const std::string document = SvgExporter::to_string(figure, 300, markers);
    EXPECT_EQ(xml_errors(document), "");
    const std::vector<std::string> groups = marker_groups(document);
    ASSERT_EQ(groups.size(), 2u) << document;
    EXPECT_FALSE(has(document, "beyond"));
    EXPECT_FALSE(has(document, "elsewhere"));

    // Three lines of 12 px with 3 px between and 5 px padding: 52 px tall, its bottom 17 px
    // over the point; the name dark, the numbers lighter, the accent bar in the series colour.
    const std::string& full = groups[0];
    EXPECT_TRUE(has(full, "<circle cx=\"225\" cy=\"140\" r=\"6\" fill=\"white\"/>")) << full;
    EXPECT_TRUE(has(full, "<circle cx=\"225\" cy=\"140\" r=\"4.5\" fill=\"rgb(255,127,0)\"/>"));
    const auto full_box = callout_box(full);
    EXPECT_FLOAT_EQ(attribute(full, full_box, "y"), 71.0f);
    EXPECT_FLOAT_EQ(attribute(full, full_box, "height"), 52.0f);
    EXPECT_TRUE(has(full, "fill=\"#222\">speed &lt;m/s&gt;</text>"));
    EXPECT_TRUE(has(full, "fill=\"#555\">X: 5   Y: 5</text>"));
    EXPECT_TRUE(has(full, "fill=\"#555\">dy/dx: 1</text>"));
    EXPECT_TRUE(has(full, "<polyline points=\"218,123 225,130 232,123\""))
        << "the pointer, tip 10 px over the point";
    // The coordinates keep the blanks between them.
    EXPECT_TRUE(has(full, "font-size=\"12\" xml:space=\"preserve\">"));

    // Near the top the callout goes below the point, one line tall; near the right edge it
    // stays 2 px inside the plot.
    const std::string& low = groups[1];
    EXPECT_EQ(count(low, "<text"), 1u) << low;
    const auto box = callout_box(low);
    EXPECT_FLOAT_EQ(attribute(low, box, "y"), 50.0f + 17.0f);
    EXPECT_FLOAT_EQ(attribute(low, box, "height"), 22.0f);
    EXPECT_NEAR(attribute(low, box, "x") + attribute(low, box, "width"), 380.0f - 2.0f, written);

    EXPECT_EQ(SvgExporter::to_string(figure, 300, {}), SvgExporter::to_string(figure));
}

TEST_F(SvgExporterTest, WriteSvgWritesTheDocumentOrReportsFailure) {
    TempDir dir;
    Figure figure(FigureConfig{300, 200});
    const std::vector<float> x = {0, 1, 2};
    figure.subplot(1, 1, 1).line(x, x).label("a");
    figure.compute_layout();

    const std::string path = dir.file("out.svg");
    test::write_file(path, std::string(100000, 'x'));  // an older, longer file is truncated
    ASSERT_TRUE(SvgExporter::write_svg(path, figure));
    EXPECT_EQ(test::read_file(path), SvgExporter::to_string(figure));

    EXPECT_FALSE(SvgExporter::write_svg(dir.file("missing/out.svg"), figure));
    EXPECT_FALSE(SvgExporter::write_svg(dir.path().string(), figure));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));

    // A write that fails on the way, as on a full disk, leaves the previous document.
    set_atomic_file_write_hook([](std::uint64_t) { return false; });
    figure.width = 400;
    const bool written = SvgExporter::write_svg(path, figure);
    set_atomic_file_write_hook(nullptr);
    EXPECT_FALSE(written);
    figure.width = 300;
    EXPECT_EQ(test::read_file(path), SvgExporter::to_string(figure));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
}  // namespace quorvel
