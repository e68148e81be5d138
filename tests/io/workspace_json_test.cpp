/*
 * Checks how Workspace writes a WorkspaceData record as JSON text and reads it back. It covers
 * full round-trips with hostile labels, number precision to the bit, series edit lists and the
 * reasons that make an edit unreadable, version gating, defaults and clamping for values of the
 * wrong kind, refusal of text that is not a JSON object, checks on the split layout tree, and the
 * single-value readers. Most tests build a record, pass it through serialize_json and
 * deserialize_json, and compare the result with operator==. Others patch the written text by find
 * and replace first, so the reader sees a member missing, changed or added. One test also hands
 * the text to a strict Python JSON parser.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/json_depth.hpp"
#include "data/comma_locale.hpp"
#include "io/workspace.hpp"
#include "io_test_support.hpp"
#include "ui/commands/log_capture.hpp"

namespace quorvel {
namespace {

using Data = WorkspaceData;

// Labels that break hand-made JSON: quotes, backslashes, control characters, brackets and
// text spelled like the keys around it.
const std::string hostile[] = {
    "quote \" and back\\slash\\",
    "tab\tline\nreturn\r bell\x07 unit\x1f del\x7f",
    "}]{[\",:",
    "\"version\": 9, \"figures\": [{\"title\": \"x\"}]",
    "ünïcødé ✓ 🚁",
    "\"theme_name\": \"dark\"",
};

// Builds a record in which nearly every field differs from its default, so a round-trip proves
// each one is written and read. Several tests reuse it and rely on particular values: figure 0's
// legend is hidden and figure 1's is shown, figure 1's first axis is 3D, the timeline is playing,
// and a two-pane split layout is present.
Data filled_record() {
    Data d;
    d.theme_name = hostile[5];
    d.active_figure_index = 2;
    d.inspector_visible = false;
    d.inspector_width = 280.5f;
    d.nav_rail_expanded = true;
    d.crosshair_enabled = true;
    d.tooltip_enabled = false;
    // One marker carries a place and one has none, so both states of the optional are written and
    // read.
    d.markers.push_back({1.5f, -2.25f, hostile[2], 17, Data::MarkerPlace{1, 0, 1}});
    d.markers.push_back({0, 0, hostile[3], 0, std::nullopt});
    for (int f = 0; f < 2; ++f) {
        Data::FigureData fig;
        // Figure 0's title is the quote-and-backslash label, which the Python script compares
        // after parsing.
        fig.title = hostile[f];
        fig.width = 1920;
        fig.height = 1080;
        fig.grid_rows = 2;
        fig.grid_cols = 3;
        fig.is_modified = true;
        // Figure 0 gets the bracket-and-punctuation label, which the Python script also checks.
        fig.custom_tab_title = hostile[2 + f];
        // Only figure 0 has the legend hidden, so the first "legend_visible": false in the text
        // belongs to figure 0; the legend test depends on this.
        fig.legend_visible = f == 1;
        fig.window = static_cast<std::size_t>(f) * 2;
        Data::AxisData a;
        a.x_min = -1.5f;
        a.x_max = 1e6f;
        a.y_min = 0.125f;
        a.y_max = 3;
        a.auto_fit = false;
        a.grid_visible = false;
        a.x_label = hostile[3];
        a.y_label = hostile[4];
        a.title = hostile[1];
        // Only figure 1's first axis is 3D; VersionGate expects this flag to read from version 4
        // on.
        a.is_3d = f == 1;
        a.axes_index = 4;
        fig.axes.push_back(a);
        // A default axis follows the filled one, so the list mixes set and default records.
        fig.axes.push_back(Data::AxisData{});
        Data::Axes3DData extra;
        extra.axes_index = 4;
        extra.z_min = -3;
        extra.z_max = 9;
        extra.z_label = hostile[0];
        // The camera state is a string that looks like JSON and holds a "}" inside a quoted value,
        // so the writer must escape it as text rather than embed it.
        extra.camera_state = "{\"azimuth\": 45.000000, \"label\": \"}\"}";
        extra.grid_planes = 5;
        extra.show_bounding_box = false;
        extra.lighting_enabled = false;
        extra.light_dir_x = 0.5f;
        fig.axes_3d.push_back(extra);
        Data::SeriesData s;
        s.name = hostile[2];
        s.type = "surface";
        s.color_r = 0.25f;
        s.visible = false;
        s.point_count = 123456789;
        s.line_style = 3;
        s.marker_style = 17;
        s.dash_pattern = {4, 2.5f};
        s.colormap_type = 6;
        s.ambient = 0.125f;
        s.shininess = 32;
        // Only figure 0's first series gets edits. The other series leave edits unset, and the
        // Python script checks that an unset list writes no "edits" key.
        if (f == 0) {
            Data::EditData formula;
            formula.kind = "formula";
            formula.description = hostile[0];
            formula.formula = hostile[3];
            formula.to_x = true;
            // The first named series is found by its source with no place; the second has an empty
            // source and a place. The Python script reads this second entry back with all three
            // indices.
            formula.named = {{0, hostile[2], hostile[4], std::nullopt},
                             {3, "", hostile[1], Data::SeriesPlace{1, 0, 2}}};
            Data::EditData fft;
            fft.description = "FFT";
            fft.transform_type = 13;
            fft.transform_name = hostile[5];
            fft.params.fft_db = true;
            fft.params.sample_rate = 250.5;
            // Assigning a vector makes the optional hold a list, which tells the reader the series
            // has edits.
            s.edits = std::vector<Data::EditData>{formula, fft};
        }
        fig.series.push_back(s);
        fig.series.push_back(Data::SeriesData{});
        d.figures.push_back(fig);
    }
    d.undo_count = 12;
    d.redo_count = 3;
    d.axis_link_state = "{\"groups\": [{\"name\": \"]}\"}]}";
    // The second step's parameter is -1, which the Python script expects to find written as the
    // integer -1 with enabled true.
    d.transforms.push_back({1, 2, {{3, 0.5f, false}, {14, -1, true}}});
    d.transforms.push_back({0, 0, {}});
    d.shortcut_overrides.push_back({"view.reset", "Ctrl+R", false});
    d.shortcut_overrides.push_back({hostile[3], "", true});
    // The last member, playing, is true; VersionGate expects it to read only from version 3.
    d.timeline = {1.5f, 20, 60, 2, 0.5f, 10, true};
    d.plugin_state = hostile[1];
    d.data_palette_name = "okabe_ito";
    d.mode_transition_state = hostile[0];
    // Two panes stacked, the second figure above the first, the lower pane active.
    Data::PaneData top, bottom;
    top.figures = {1};
    top.shown = 1;
    bottom.figures = {0};
    // The root node has stacked true and ratio 0.25, with the top pane first and active pane 1.
    // The Python script sees this as direction "vertical", ratio 0.25, and first pane {"figures":
    // [1], "shown": 1}.
    d.split_layout = Data::SplitLayoutData{{{}, 0, true, 0.25f, {top, bottom}}, 1};
    return d;
}

// The record's equality covers every field, so any member that is dropped, mis-escaped or
// mis-typed on the way makes this fail.
TEST(WorkspaceJson, FilledRecordWithHostileLabelsRoundTrips) {
    const Data original = filled_record();
    const std::string text = Workspace::serialize_json(original);
    Data read;
    ASSERT_TRUE(Workspace::deserialize_json(text, read));
    EXPECT_EQ(read, original);
}

// A view of epoch microseconds and of a latitude's nanodegree drift, and a data tip on such a
// sample, come back to the last digit.
TEST(WorkspaceJson, ViewsAndMarkersFinerThanAFloatRoundTrip) {
    Data d;
    Data::FigureData fig;
    Data::AxisData a;
    // The limits hold sixteen significant digits, more than a float keeps, so the axis limits must
    // be written and read as doubles.
    a.x_min = 1710773367123456.0;
    a.x_max = 1710773367131457.0;
    // The two latitudes differ only in their last few digits; a float would make them equal.
    a.y_min = 47.397742135;
    a.y_max = 47.3977421391;
    fig.axes.push_back(a);
    d.figures.push_back(fig);
    Data::MarkerData marker;
    marker.data_x = 1710773367127457.0;
    marker.data_y = 47.3977421377;
    d.markers.push_back(marker);
    Data read;
    ASSERT_TRUE(Workspace::deserialize_json(Workspace::serialize_json(d), read));
    ASSERT_EQ(read.figures.size(), 1u);
    ASSERT_EQ(read.figures[0].axes.size(), 1u);
    const Data::AxisData& back = read.figures[0].axes[0];
    EXPECT_EQ(back.x_min, 1710773367123456.0);
    EXPECT_EQ(back.x_max, 1710773367131457.0);
    EXPECT_EQ(back.y_min, 47.397742135);
    EXPECT_EQ(back.y_max, 47.3977421391);
    ASSERT_EQ(read.markers.size(), 1u);
    EXPECT_EQ(read.markers[0].data_x, 1710773367127457.0);
    EXPECT_EQ(read.markers[0].data_y, 47.3977421377);
}

// A transform step's parameter is a double: a scale of 0.1 and an offset of an epoch time in
// microseconds come back to the last digit. Files written when it was a float (its shortest
// float text) read as the values written.
TEST(WorkspaceJson, TransformStepParametersKeepDoublePrecision) {
    // 0.1 is inexact in binary, the epoch value needs all its integer digits, and 1e-300 lies far
    // below the smallest float. A float parameter would lose all three.
    const double params[] = {0.1, -1700000000000123.0, 47.39774203994966, 1e-300};
    Data d;
    Data::TransformData transform;
    for (const double p : params) {
        Data::TransformStepData step;
        step.type = 10;
        step.param = p;
        transform.steps.push_back(step);
    }
    d.transforms.push_back(transform);
    Data read;
    ASSERT_TRUE(Workspace::deserialize_json(Workspace::serialize_json(d), read));
    ASSERT_EQ(read.transforms.size(), 1u);
    ASSERT_EQ(read.transforms[0].steps.size(), std::size(params));
    for (std::size_t i = 0; i < std::size(params); ++i) {
        EXPECT_EQ(read.transforms[0].steps[i].param, params[i]);
    }

    // A file written while the parameter was a float holds the float's shortest text, for example
    // 0.33333334 for one third. It reads as the double that text parses to, not as the wider value
    // of the float it came from. The third step has no "enabled" member.
    const std::string earlier = R"({"version": 4, "transforms": [{"figure_index": 0,
        "axes_index": 0, "steps": [{"type": 10, "param": 0.1, "enabled": true},
        {"type": 11, "param": -1.5e+09, "enabled": false}, {"type": 12, "param": 0.33333334}]}]})";
    Data old;
    ASSERT_TRUE(Workspace::deserialize_json(earlier, old));
    ASSERT_EQ(old.transforms.size(), 1u);
    const auto& steps = old.transforms[0].steps;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].param, 0.1);
    EXPECT_EQ(steps[1].type, 11);
    // -1.5e+09 arrives in exponent form and must still read as the exact double.
    EXPECT_EQ(steps[1].param, -1.5e9);
    EXPECT_FALSE(steps[1].enabled);
    EXPECT_EQ(steps[2].param, 0.33333334);
}

// A series' edits come back as the user chose them: a formula with the series it names (by
// source, by place, or one that was gone), transforms with their parameters, an offset of an
// epoch time and other doubles to the last digit, a negative zero with its sign. A file without the list says nothing about
// the series' edits; an empty list says it had none.
TEST(WorkspaceJson, SeriesEditsComeBackAsChosen) {
    Data::EditData formula;
    formula.kind = "formula";
    formula.description = "y - s0_y + s1_y * 0.1";
    formula.formula = formula.description;
    // The named series are found in three ways: by source with no place, by a place with an empty
    // source, and by neither, standing for a series that was gone.
    formula.named = {{0, "px4 log battery_status.voltage_v", "battery_status.voltage_v", std::nullopt},
                     {1, "", "amps", Data::SeriesPlace{2, 1, 3}},
                     {4, "", "gone", std::nullopt}};
    // Copying the formula and then clearing named gives a formula edit that writes x and names no
    // series.
    Data::EditData to_x = formula;
    to_x.description = to_x.formula = "x / 1e6";
    to_x.to_x = true;
    to_x.named.clear();
    Data::EditData fft;
    fft.description = "FFT";
    fft.transform_type = 13;
    fft.transform_name = "FFT";
    fft.params.fft_db = true;
    fft.params.sample_rate = 250.5;
    Data::EditData custom;
    // The custom transform sets only its description and name, leaving kind and the numbers at
    // their defaults.
    custom.description = custom.transform_name = "my smoothing";
    // Values typed into the data editor, exact, and a gap.
    Data::EditData typed;
    typed.kind = "value";
    typed.description = "Set y of point 7 to 47.397742135";
    typed.point_index = 7;
    typed.point_value = 47.397742135;
    Data::EditData typed_x = typed;
    // The point index is the largest 64-bit unsigned value. It must be written as integer text,
    // because a double would round it to 2^64.
    typed_x.description = "Set x of point 18446744073709551615 to 1710773367.1234567";
    typed_x.to_x = true;
    typed_x.point_index = 18446744073709551615u;
    typed_x.point_value = 1710773367.1234567;
    std::vector<Data::EditData> edits{formula, to_x, fft, custom};
    // The literal 9007199254740993.0 itself rounds to 9007199254740992 (2^53) in a double. 5e-324
    // is the smallest subnormal, 1e21 is large enough that printers switch to exponent form, and
    // -0.0 checks that the sign survives.
    const double exact[] = {-1710773367.1234567, 1710773367123456.75, 47.397742135, 0.1,
                            1e-300, 5e-324, 9007199254740993.0, 1e21, -0.0};
    for (const double value : exact) {
        Data::EditData offset;
        offset.description = "Offset";
        offset.transform_type = 11;
        offset.transform_name = "Offset";
        offset.params.offset = value;
        // clamp_min gets the negation, so -0.0 also tests +0.0 and 5e-324 also tests a negative
        // subnormal.
        offset.params.scale = value;
        offset.params.clamp_min = -value;
        edits.push_back(offset);
    }
    edits.push_back(typed);
    edits.push_back(typed_x);
    Data d;
    // This makes figure 0 with series 0 holding the full list; the next two series cover an empty
    // list and an unset one.
    d.figures.emplace_back().series.emplace_back().edits = edits;
    d.figures[0].series.emplace_back().edits.emplace();  // none
    d.figures[0].series.emplace_back();                   // not said

    const std::string text = Workspace::serialize_json(d);
    // The entry with a place must sit on its own line, with its three indices after the label and
    // a trailing comma because another entry follows it.
    EXPECT_NE(text.find("\n                {\"slot\": 1, \"source\": \"\", \"label\": \"amps\", "
                        "\"figure_index\": 2, \"axes_index\": 1, \"series_index\": 3},\n"),
              std::string::npos)
        << text;
    Data read;
    ASSERT_TRUE(Workspace::deserialize_json(text, read));
    EXPECT_EQ(read, d);
    {
        // A gap typed in: JSON has no NaN, and it comes back a gap.
        Data gap = d;
        // edits.size() - 2 is the `typed` edit; `typed_x` is the last one.
        gap.figures[0].series[0].edits->at(edits.size() - 2).point_value = std::numeric_limits<double>::quiet_NaN();
        Data back;
        ASSERT_TRUE(Workspace::deserialize_json(Workspace::serialize_json(gap), back));
        EXPECT_TRUE(std::isnan(back.figures[0].series[0].edits->at(edits.size() - 2).point_value));
    }
    ASSERT_EQ(read.figures[0].series.size(), 3u);
    const auto& back = *read.figures[0].series[0].edits;
    ASSERT_EQ(back.size(), edits.size());
    // Indices start at 4 because formula, to_x, fft and custom come first, and the offsets follow
    // in the order of `exact`. The hexfloat trace prints the exact bits when a case fails.
    for (std::size_t i = 4; i < 4 + std::size(exact); ++i) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << exact[i - 4]);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back[i].params.offset),
                  std::bit_cast<std::uint64_t>(exact[i - 4]));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back[i].params.clamp_min),
                  std::bit_cast<std::uint64_t>(-exact[i - 4]));
    }
    // An empty list read back stays an engaged optional, which is distinct from the unset third
    // series.
    EXPECT_EQ(read.figures[0].series[1].edits, std::vector<Data::EditData>{});
    EXPECT_EQ(read.figures[0].series[2].edits, std::nullopt);

    // Files written before edits were kept, and lists that are not lists.
    const std::string earlier = R"({"version": 4, "figures": [{"series": [{"name": "a"},
        {"name": "b", "edits": {"kind": "formula"}}, {"name": "c", "edits": [7, {"kind": "sum"}]}]}]})";
    Data old;
    ASSERT_TRUE(Workspace::deserialize_json(earlier, old));
    ASSERT_EQ(old.figures[0].series.size(), 3u);
    EXPECT_EQ(old.figures[0].series[0].edits, std::nullopt);
    EXPECT_EQ(old.figures[0].series[1].edits, std::nullopt);
    ASSERT_TRUE(old.figures[0].series[2].edits.has_value());
    ASSERT_EQ(old.figures[0].series[2].edits->size(), 1u);
    EXPECT_EQ(old.figures[0].series[2].edits->front().kind, "sum");  // the load says it cannot
}

// A value typed in reads back as typed, bit for bit: an infinity (which JSON lacks) as a text
// no earlier file has there, a gap as null, a negative zero with its sign, the largest and
// the subnormal doubles to the last bit.
TEST(WorkspaceJson, TypedValuesReadBackAsTyped) {
    // Each case pairs a value with the exact text the writer must put after "point_value".
    // Non-finite values become quoted text or null, and finite ones use their shortest round-trip
    // text, so 2.2250738585072009e-308 is written as 2.225073858507201e-308.
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* written;
    } cases[] = {
        {inf, "\"Infinity\""},
        {-inf, "\"-Infinity\""},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-std::numeric_limits<double>::denorm_min(), "-5e-324"},
        {2.2250738585072009e-308, "2.225073858507201e-308"},  // the largest subnormal
        {47.397742135, "47.397742135"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // The value is checked with to_x both false and true, so the flag has no effect on how the
        // number is written.
        for (const bool to_x : {false, true}) {
            Data::EditData typed;
            typed.kind = "value";
            typed.description = "Set a value";
            typed.to_x = to_x;
            typed.point_index = 4;
            typed.point_value = c.value;
            Data d;
            d.figures.emplace_back().series.emplace_back().edits = std::vector<Data::EditData>{typed};
            const std::string text = Workspace::serialize_json(d);
            // The newline after the value shows that point_value is the last member of the edit
            // object.
            EXPECT_NE(text.find("\"point_value\": " + std::string(c.written) + "\n"), std::string::npos) << text;
            Data read;
            ASSERT_TRUE(Workspace::deserialize_json(text, read));
            const Data::EditData& back = read.figures.at(0).series.at(0).edits->at(0);
            // An empty unreadable string means the edit was read in full.
            EXPECT_EQ(back.unreadable, "");
            EXPECT_EQ(back.to_x, to_x);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(back.point_value), std::bit_cast<std::uint64_t>(c.value));
        }
    }
}

// A field an edit needs that is missing or not as the writer puts it makes that edit
// unreadable, saying which and what stood there, never a default: a value's number (null is a
// gap), whether it or a formula writes x, and every index (a point, a slot, a named series'
// place), which must be written as a whole number: with a fraction or an exponent it is
// none, even where it reads whole (9007199254740993.0 reads as ...992). The other edit of
// the series reads.
TEST(WorkspaceJson, AnEditFieldNotAsWrittenMakesThatEditUnreadable) {
    // These are members of a value edit and a formula edit that both read; each case below changes
    // one of them.
    const std::string sound_value = R"("point_index": 3, "to_x": true, "point_value": 2.5)";
    const std::string sound_formula =
        R"("to_x": false, "named": [{"slot": 0, "source": "", "label": "a", "figure_index": 0, "axes_index": 0, "series_index": 1}])";
    // Builds a file with one series whose edits are a value edit followed by a formula edit, with
    // the given members spliced into each.
    const auto file = [](const std::string& value, const std::string& formula) {
        return R"({"version": 4, "figures": [{"series": [{"name": "lat", "edits": [
            {"kind": "value", "description": "typed", )" + value + R"(},
            {"kind": "formula", "description": "formula", "formula": "y + s0_y", )" + formula + "}]}]}]}";
    };
    // Every reason ends with one of these three suffixes, naming what the field has to be.
    const std::string whole = ", not a whole number from 0 to 18446744073709551615";
    const std::string number = R"(, not a number, null (a gap), "Infinity" or "-Infinity")";
    const std::string flag = ", not true or false";
    // Each expected reason is its "key", then what stood there, then the suffix. Numbers are shown
    // as the parsed double, not as the source text: 3e0, 3E+0, 30e-1 and 3.0000000000000001 all
    // show as 3.0. The first four cases read: a null value is a gap, "-Infinity" is allowed, and a
    // named series with no place is allowed.
    const struct {
        std::string value;    // the value edit's members
        std::string formula;  // the formula edit's members
        std::string why;      // of the one edit unreadable, empty when both read
    } cases[] = {
        {sound_value, sound_formula, ""},
        {R"("point_index": 3, "to_x": true, "point_value": null)", sound_formula, ""},
        {R"("point_index": 3, "to_x": true, "point_value": "-Infinity")", sound_formula, ""},
        {sound_value, R"("to_x": true, "named": [{"slot": 0, "source": "", "label": "a"}])", ""},
        {R"("point_index": 3, "to_x": true)", sound_formula, R"(its "point_value" is missing)" + number},
        {R"("point_index": 3, "to_x": true, "point_value": "2.5")", sound_formula, R"(its "point_value" is "2.5")" + number},
        {R"("point_index": 3, "to_x": true, "point_value": "inf")", sound_formula, R"(its "point_value" is "inf")" + number},
        {R"("point_index": 3, "to_x": true, "point_value": true)", sound_formula, R"(its "point_value" is true)" + number},
        {R"("point_index": 3, "to_x": true, "point_value": [2.5])", sound_formula, R"(its "point_value" is [2.5])" + number},
        {R"("point_index": 3, "point_value": 2.5)", sound_formula, R"(its "to_x" is missing)" + flag},
        {R"("point_index": 3, "to_x": 1, "point_value": 2.5)", sound_formula, R"(its "to_x" is 1)" + flag},
        {R"("point_index": 3, "to_x": "true", "point_value": 2.5)", sound_formula, R"(its "to_x" is "true")" + flag},
        {R"("point_index": 3, "to_x": null, "point_value": 2.5)", sound_formula, R"(its "to_x" is null)" + flag},
        {R"("to_x": true, "point_value": 2.5)", sound_formula, R"(its "point_index" is missing)" + whole},
        {R"("point_index": 3.0, "to_x": true, "point_value": 2.5)", sound_formula, R"(its "point_index" is 3.0)" + whole},
        {R"("point_index": 3e0, "to_x": true, "point_value": 2.5)", sound_formula, R"(its "point_index" is 3.0)" + whole},
        {R"("point_index": 3E+0, "to_x": true, "point_value": 2.5)", sound_formula, R"(its "point_index" is 3.0)" + whole},
        {R"("point_index": 30e-1, "to_x": true, "point_value": 2.5)", sound_formula, R"(its "point_index" is 3.0)" + whole},
        {R"("point_index": 3.0000000000000001, "to_x": true, "point_value": 2.5)", sound_formula,
         R"(its "point_index" is 3.0)" + whole},
        {R"("point_index": 9007199254740993.0, "to_x": true, "point_value": 2.5)", sound_formula,
         R"(its "point_index" is 9007199254740992.0)" + whole},
        {sound_value, R"("to_x": false, "named": [{"slot": 0.0, "source": "", "label": "a"}])",
         R"(its "slot" is 0.0)" + whole},
        {sound_value, R"("to_x": false, "named": [{"slot": 0e0, "source": "", "label": "a"}])",
         R"(its "slot" is 0.0)" + whole},
        {sound_value,
         R"("to_x": false, "named": [{"slot": 0, "source": "", "label": "a", "figure_index": 0, "axes_index": 1e0, "series_index": 1}])",
         R"(its "axes_index" is 1.0)" + whole},
        {sound_value,
         R"("to_x": false, "named": [{"slot": 0, "source": "", "label": "a", "figure_index": 0.0, "axes_index": 0, "series_index": 1}])",
         R"(its "figure_index" is 0.0)" + whole},
        {sound_value, R"("to_x": false, "named": [{"slot": 0, "source": "", "label": "a", "figure_index": 0, "axes_index": 0}])",
         R"(its "series_index" is missing)" + whole},
        {sound_value,
         R"("to_x": false, "named": [{"slot": 0, "source": "", "label": "a", "figure_index": "0", "axes_index": 0, "series_index": 1}])",
         R"(its "figure_index" is "0")" + whole},
        {sound_value, R"("named": [])", R"(its "to_x" is missing)" + flag},
        {sound_value, R"("to_x": 0, "named": [])", R"(its "to_x" is 0)" + flag},
    };
    // Every file still reads and keeps the series name; only the edit whose members changed is
    // marked unreadable.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value + " / " + c.formula);
        Data read;
        ASSERT_TRUE(Workspace::deserialize_json(file(c.value, c.formula), read));
        ASSERT_EQ(read.figures.size(), 1u);
        ASSERT_EQ(read.figures[0].series.size(), 1u);
        EXPECT_EQ(read.figures[0].series[0].name, "lat");
        ASSERT_TRUE(read.figures[0].series[0].edits.has_value());
        const std::vector<Data::EditData>& edits = *read.figures[0].series[0].edits;
        ASSERT_EQ(edits.size(), 2u);
        // The edit at fault is the one whose members the case changed.
        const bool formula_changed = c.formula != sound_formula;
        EXPECT_EQ(edits[0].unreadable, formula_changed ? "" : c.why);
        EXPECT_EQ(edits[1].unreadable, formula_changed ? c.why : "");
        // The value edit's fields are checked only when the value edit itself is sound.
        if (formula_changed || c.why.empty()) {
            EXPECT_EQ(edits[0].point_index, 3u);
            EXPECT_TRUE(edits[0].to_x);
        }
        // When the formula is sound, its named entry has the place built from figure_index 0,
        // axes_index 0 and series_index 1.
        if (!formula_changed) {
            ASSERT_EQ(edits[1].named.size(), 1u);
            EXPECT_EQ(edits[1].named[0].place, (Data::SeriesPlace{0, 0, 1}));
        }
    }
}

// The removed text includes its trailing comma, so the object stays valid JSON. A figure with no
// legend_visible key reads as showing its legend, not as the hidden value that was removed.
TEST(WorkspaceJson, AFileWithoutTheLegendFlagShowsTheLegend) {
    std::string text = Workspace::serialize_json(filled_record());
    const std::string member = "\"legend_visible\": false,";
    const std::size_t at = text.find(member);
    ASSERT_NE(at, std::string::npos);
    text.erase(at, member.size());
    Data read;
    ASSERT_TRUE(Workspace::deserialize_json(text, read));
    EXPECT_TRUE(read.figures[0].legend_visible);
}

// A marker names the series it is on by three positions, all or none; a figure its window.
// Files from before either was kept read as before: markers found by label, figures in the
// main window.
TEST(WorkspaceJson, MarkerPlacesAndFigureWindowsReadOnlyWhenWhole) {
    // Only the first case gives a place. Two indices, a negative one, a fraction or a quoted
    // number each leave the marker with no place, while its label and point index still read.
    const struct {
        const char* members;
        std::optional<Data::MarkerPlace> place;
    } cases[] = {
        {R"("figure_index": 2, "axes_index": 1, "series_index": 3)", Data::MarkerPlace{2, 1, 3}},
        {"", std::nullopt},
        {R"("figure_index": 2, "axes_index": 1)", std::nullopt},
        {R"("figure_index": -1, "axes_index": 1, "series_index": 3)", std::nullopt},
        {R"("figure_index": 2, "axes_index": 1.5, "series_index": 3)", std::nullopt},
        {R"("figure_index": "2", "axes_index": 1, "series_index": 3)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        // The first figure has no window key and reads as window 0; the second has window 3.
        const std::string text = std::string(R"({"version": 4, "figures": [{}, {"window": 3}],
            "interaction": {"markers": [{"series_label": "roll", "point_index": 4)") +
                                 (*c.members != '\0' ? ", " : "") + c.members + "}]}}";
        Data read;
        ASSERT_TRUE(Workspace::deserialize_json(text, read));
        ASSERT_EQ(read.markers.size(), 1u);
        EXPECT_EQ(read.markers[0].series_label, "roll");
        EXPECT_EQ(read.markers[0].point_index, 4u);
        EXPECT_EQ(read.markers[0].place, c.place);
        ASSERT_EQ(read.figures.size(), 2u);
        EXPECT_EQ(read.figures[0].window, 0u);
        EXPECT_EQ(read.figures[1].window, 3u);
    }
}

// The record is given values JSON cannot hold: infinite and NaN floats, a non-finite dash entry,
// invalid UTF-8 bytes and an infinite typed value. Python's strict parser must still accept the
// written file.
TEST(WorkspaceJson, TextIsValidJsonForPython) {
    Data d = filled_record();
    d.inspector_width = std::numeric_limits<float>::infinity();
    d.figures[0].axes[0].x_min = std::nanf("");
    d.figures[0].series[0].dash_pattern = {-std::numeric_limits<float>::infinity()};
    // The stray lead byte \xC3 and the two bytes \xFF\xFE must each become one U+FFFD, which the
    // script checks as three replacement characters.
    d.figures[1].title = "bad utf-8 \xC3 \xFF\xFE end";
    Data::EditData typed;
    typed.kind = "value";
    typed.point_value = -std::numeric_limits<double>::infinity();
    // Appended after the formula and FFT edits, this becomes edits[2], which the script expects as
    // the text "-Infinity".
    d.figures[0].series[0].edits->push_back(typed);
    test::TempDir dir;
    test::write_bytes(dir.file("w.json"), Workspace::serialize_json(d));
    // Python's parser, refusing NaN and Infinity, which JSON does not have.
    const std::string script =
        "import json, sys\n"
        "def refuse(name):\n"
        "    raise ValueError('not JSON: ' + name)\n"
        "doc = json.load(open(sys.argv[1], encoding='utf-8', errors='strict'), parse_constant=refuse)\n"
        "assert doc['version'] == 4\n"
        "assert doc['panels']['inspector_width'] is None\n"
        "assert doc['figures'][0]['title'] == 'quote \" and back\\\\slash\\\\'\n"
        "assert doc['figures'][0]['custom_tab_title'] == '}]{[\",:'\n"
        "assert doc['figures'][1]['title'] == 'bad utf-8 \\ufffd \\ufffd\\ufffd end'\n"
        "assert doc['transforms'][0]['steps'][1] == {'type': 14, 'param': -1, 'enabled': True}\n"
        "edits = doc['figures'][0]['series'][0]['edits']\n"
        "assert edits[0]['named'][1] == {'slot': 3, 'source': '', 'label': 'tab\\tline\\nreturn\\r "
        "bell\\x07 unit\\x1f del\\x7f', 'figure_index': 1, 'axes_index': 0, 'series_index': 2}\n"
        "assert edits[1]['params']['sample_rate'] == 250.5 and edits[1]['params']['fft_db']\n"
        "assert edits[2]['point_value'] == '-Infinity'\n"
        "assert 'edits' not in doc['figures'][0]['series'][1]\n"
        "layout = doc['split_layout']\n"
        "assert layout['active_pane'] == 1\n"
        "assert layout['root']['direction'] == 'vertical' and layout['root']['ratio'] == 0.25\n"
        "assert layout['root']['first'] == {'figures': [1], 'shown': 1}\n";
    const auto status = test::run_python(script, {dir.file("w.json")});
    // run_python gives no status when no interpreter can be started, so the test is skipped rather
    // than failed.
    if (!status) GTEST_SKIP() << "python3 is not available";
    // A failed assertion or a refused constant makes the script exit with a non-zero status.
    EXPECT_EQ(*status, 0);

    // Non-finite values come back as their defaults.
    Data read;
    ASSERT_TRUE(Workspace::deserialize_json(Workspace::serialize_json(d), read));
    // The non-finite inspector width reads back as its default 320 and the NaN limit as 0. The
    // non-finite dash entry is dropped, which leaves the pattern empty.
    EXPECT_EQ(read.inspector_width, 320.0f);
    EXPECT_EQ(read.figures[0].axes[0].x_min, 0.0f);
    EXPECT_TRUE(read.figures[0].series[0].dash_pattern.empty());
}

// The expected text fixes the exact layout: two-space indents, empty arrays as a bracket pair
// split over two lines, and no split_layout key while it is absent.
TEST(WorkspaceJson, DefaultRecordText) {
    const std::string expected = R"({
  "version": 4,
  "theme_name": "night",
  "active_figure_index": 0,
  "panels": {
    "inspector_visible": true,
    "inspector_width": 320,
    "nav_rail_expanded": false
  },
  "figures": [
  ],
  "interaction": {
    "crosshair_enabled": false,
    "tooltip_enabled": true,
    "markers": [
    ]
  },
  "undo_count": 0,
  "redo_count": 0,
  "axis_link_state": "",
  "transforms": [
  ],
  "shortcut_overrides": [
  ],
  "timeline": {
    "playhead": 0,
    "duration": 10,
    "fps": 30,
    "loop_mode": 0,
    "loop_start": 0,
    "loop_end": 0,
    "playing": false
  },
  "plugin_state": "",
  "data_palette_name": "",
  "mode_transition_state": ""
}
)";
    EXPECT_EQ(Workspace::serialize_json(Data{}), expected);
    Data read;
    // theme_name starts as "dark", so comparing with Data{} shows the read overwrites fields with
    // the file's values instead of keeping what was there.
    read.theme_name = "dark";
    ASSERT_TRUE(Workspace::deserialize_json(expected, read));
    EXPECT_EQ(read, Data{});
}

// Transform steps, shortcut overrides and dash patterns are each written on a single line; the
// indentation in the searched text shows how deep each one sits.
TEST(WorkspaceJson, NestedElementsAreOneLineEachWhereTheFormatSaysSo) {
    Data d;
    d.transforms.push_back({0, 1, {{2, 0.1, true}}});
    d.shortcut_overrides.push_back({"file.save", "Ctrl+S", false});
    Data::FigureData f;
    Data::SeriesData s;
    s.dash_pattern = {4, 2};
    f.series.push_back(s);
    d.figures.push_back(f);
    const std::string text = Workspace::serialize_json(d);
    EXPECT_NE(text.find("\n        {\"type\": 2, \"param\": 0.1, \"enabled\": true}\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n    {\"command\": \"file.save\", \"shortcut\": \"Ctrl+S\", "
                        "\"removed\": false}\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n          \"dash_pattern\": [4, 2]\n"), std::string::npos);
}

// Each earlier version reads only what it had; version 5 is refused.
TEST(WorkspaceJson, VersionGate) {
    Data full = filled_record();
    const std::string v4 = Workspace::serialize_json(full);
    // The 12 characters replaced are exactly "\"version\": 4", so only the number changes.
    const auto with_version = [&](const std::string& v) {
        std::string text = v4;
        text.replace(text.find("\"version\": 4"), 12, "\"version\": " + v);
        return text;
    };
    struct Case {
        std::string version;
        bool accepted;
        std::uint32_t stored;
    };
    // "4.9" truncates to 4, and "-3" is accepted but stored as 0, reading only what version 1 had.
    // "1e20" clamps to the largest 32-bit value and is refused. null and a quoted "4" read as a
    // missing version, which is 1.
    for (const Case& c : {Case{"1", true, 1}, Case{"2", true, 2}, Case{"3", true, 3},
                          Case{"4", true, 4}, Case{"5", false, 5}, Case{"4.9", true, 4},
                          Case{"-3", true, 0}, Case{"1e20", false, 0xFFFFFFFFu},
                          Case{"null", true, 1}, Case{"\"4\"", true, 1}}) {
        SCOPED_TRACE(c.version);
        Data read;
        read.theme_name = "untouched";
        EXPECT_EQ(Workspace::deserialize_json(with_version(c.version), read), c.accepted);
        // The version is stored even when the file is refused.
        EXPECT_EQ(read.version, c.stored);
        // A refused file leaves every other field as it was.
        if (!c.accepted) {
            EXPECT_EQ(read.theme_name, "untouched");
            continue;
        }
        const std::uint32_t v = c.stored;
        EXPECT_EQ(read.figures.size(), 2u);
        EXPECT_EQ(read.figures[0].is_modified, v >= 2);
        // filled_record turns tooltips off, but a version-1 reader skips that member, so the
        // default of on remains.
        EXPECT_EQ(read.tooltip_enabled, v < 2);
        EXPECT_EQ(read.markers.size(), v >= 2 ? 2u : 0u);
        EXPECT_EQ(read.undo_count, v >= 2 ? 12u : 0u);
        EXPECT_EQ(read.transforms.size(), v >= 3 ? 2u : 0u);
        EXPECT_EQ(read.timeline.playing, v >= 3);
        // Line style is 3 in the record and 1 by default.
        EXPECT_EQ(read.figures[0].series[0].line_style, v >= 3 ? 3 : 1);
        EXPECT_EQ(read.figures[0].series[0].colormap_type, v >= 4 ? 6 : 0);
        EXPECT_EQ(read.figures[1].axes[0].is_3d, v >= 4);
        EXPECT_EQ(read.figures[0].axes_3d.size(), v >= 4 ? 1u : 0u);
        EXPECT_EQ(read.mode_transition_state.empty(), v < 4);
    }
    Data read;
    // A text with no version member reads as version 1.
    ASSERT_TRUE(Workspace::deserialize_json("{\"theme_name\": \"dark\"}", read));
    EXPECT_EQ(read.version, 1u);
    EXPECT_EQ(read.theme_name, "dark");
}

TEST(WorkspaceJson, ValuesOfTheWrongKindOrRangeReadAsDefaultsOrAreClamped) {
    const std::string text = R"({
  "version": 4,
  "theme_name": 7,
  "active_figure_index": -4,
  "panels": {"inspector_visible": 1, "inspector_width": "wide", "nav_rail_expanded": true},
  "figures": [
    {"width": -5, "height": 1e30, "grid_rows": 1e12, "grid_cols": -1e12,
     "axes": [{"x_min": 1e300, "is_3d": "yes"}, 5, {"y_max": 2}],
     "series": [{"point_count": -1, "line_style": 3.9, "dash_pattern": [1, 2, "x", 3]}]},
    "not an object"
  ],
  "undo_count": 18446744073709551615,
  "redo_count": -7.5,
  "shortcut_overrides": [{"command": "", "shortcut": "Ctrl+Q"}, {"command": "app.quit"}],
  "timeline": {"fps": null, "loop_mode": 1e10}
})";
    Data read;
    ASSERT_TRUE(Workspace::deserialize_json(text, read));
    EXPECT_EQ(read.theme_name, "night");
    // The number -4 clamps to 0, while 1 given for a boolean reads as the default true rather than
    // as a flag.
    EXPECT_EQ(read.active_figure_index, 0u);
    EXPECT_TRUE(read.inspector_visible);
    EXPECT_EQ(read.inspector_width, 320.0f);
    EXPECT_TRUE(read.nav_rail_expanded);
    // The string element in the figures list is dropped rather than read as a default figure.
    ASSERT_EQ(read.figures.size(), 1u);
    const auto& f = read.figures[0];
    // Integers clamp to the range of their field: -5 becomes 0, and 1e30 or ±1e12 become the
    // unsigned or signed 32-bit limits.
    EXPECT_EQ(f.width, 0u);
    EXPECT_EQ(f.height, std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(f.grid_rows, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(f.grid_cols, std::numeric_limits<std::int32_t>::min());
    // The number 5 in the axes list is dropped, which leaves two axis records.
    ASSERT_EQ(f.axes.size(), 2u);
    EXPECT_EQ(f.axes[0].x_min, 1e300);  // limits are doubles: in range
    EXPECT_FALSE(f.axes[0].is_3d);
    EXPECT_EQ(f.axes[0].axes_index, 0u);
    EXPECT_EQ(f.axes[1].axes_index, 1u);  // without the key: its place among the records
    EXPECT_EQ(f.axes[1].y_max, 2.0f);
    // -1 clamps to 0, and 3.9 truncates toward zero to 3.
    EXPECT_EQ(f.series[0].point_count, 0u);
    EXPECT_EQ(f.series[0].line_style, 3);
    // The dash pattern stops at the first entry that is not a number, so the 3 after "x" is lost
    // too.
    EXPECT_EQ(f.series[0].dash_pattern, (std::vector<float>{1, 2}));
    EXPECT_EQ(read.undo_count, std::numeric_limits<std::size_t>::max());
    EXPECT_EQ(read.redo_count, 0u);
    // The override with an empty command is dropped; the one without a shortcut is kept.
    ASSERT_EQ(read.shortcut_overrides.size(), 1u);
    EXPECT_EQ(read.shortcut_overrides[0].command, "app.quit");
    // A null fps reads as the default 30, and 1e10 clamps to the largest 32-bit signed value.
    EXPECT_EQ(read.timeline.fps, 30.0f);
    EXPECT_EQ(read.timeline.loop_mode, std::numeric_limits<std::int32_t>::max());
}

TEST(WorkspaceJson, TextThatIsNotAJsonObjectIsRefusedUntouched) {
    // The cases are empty text, an unclosed brace, an array, a bare member, a trailing comma,
    // brackets nested 100000 deep, and a string with an embedded NUL. The NUL case keeps all 10
    // bytes by giving the length explicitly.
    for (const std::string& text : std::vector<std::string>{"", "{", "[1, 2]", "\"version\": 4", "{\"version\": 4,}",
                                   std::string(100000, '[') + std::string(100000, ']'),
                                   std::string("{\"a\": \"\0\"}", 10)}) {
        Data read;
        read.theme_name = "kept";
        EXPECT_FALSE(Workspace::deserialize_json(text, read)) << text.substr(0, 20);
        EXPECT_EQ(read.theme_name, "kept");
        // Unlike the version refusal in VersionGate, this refusal leaves the default version 4 in
        // place.
        EXPECT_EQ(read.version, 4u);
    }
}

// A workspace text of two figures with `layout` as its split layout.
std::string text_with_split_layout(const std::string& layout) {
    Data d;
    d.figures.resize(2);
    std::string text = Workspace::serialize_json(d);
    // rfind locates the outer object's closing brace. The new member is joined after the last
    // member with a comma.
    text.replace(text.rfind("\n}"), 2, ",\n  \"split_layout\": " + layout + "\n}");
    return text;
}

// Each unsound layout is dropped as a whole, with exactly one log line giving the reason, while
// the figures still read.
TEST(WorkspaceSplitLayout, AnUnsoundLayoutIsSkippedWithALogLineAndTheRestIsRead) {
    const std::string leaf0 = R"({"figures": [0], "shown": 0})";
    const std::string leaf1 = R"({"figures": [1], "shown": 1})";
    const auto split = [](const std::string& members, const std::string& first,
                          const std::string& second) {
        return "{" + members + R"(, "first": )" + first + R"(, "second": )" + second + "}";
    };
    const std::string h = R"("direction": "horizontal", "ratio": 0.5)";
    const auto layout = [](const std::string& root, const std::string& active = "0") {
        return R"({"active_pane": )" + active + R"(, "root": )" + root + "}";
    };
    std::string deep = leaf0;
    // Twenty splits nest each earlier tree as the first part. Their second parts list no figures,
    // yet the reason expected is the depth, so depth is reported before the empty panes.
    for (int i = 0; i < 20; ++i) deep = split(h, deep, R"({"figures": [], "shown": 0})");

    const struct {
        // The figure numbers in the reasons count from 1: position 2 appears as "figure 3" and
        // position 0 as "figure 1". The active pane counts from 0, so 2 is past two panes.
        const char* name;
        std::string layout;
        std::string why;
    } cases[] = {
        {"not an object", "[1, 2]", "it has no panes"},
        {"no root", R"({"active_pane": 0})", "it has no panes"},
        {"ratio above 1", layout(split(R"("direction": "vertical", "ratio": 1.5)", leaf0, leaf1)),
         "a divided pane has the ratio 1.5, not one between 0 and 1"},
        {"ratio 0", layout(split(R"("direction": "vertical", "ratio": 0)", leaf0, leaf1)),
         "a divided pane has the ratio 0, not one between 0 and 1"},
        {"ratio null", layout(split(R"("direction": "vertical", "ratio": null)", leaf0, leaf1)),
         "a divided pane has no ratio"},
        {"ratio text", layout(split(R"("direction": "vertical", "ratio": "0.5")", leaf0, leaf1)),
         "a divided pane has no ratio"},
        {"direction", layout(split(R"("direction": "diagonal", "ratio": 0.5)", leaf0, leaf1)),
         "a divided pane has no direction"},
        {"one part", layout("{" + h + R"(, "first": )" + leaf0 + "}"),
         "a divided pane lacks one of its parts"},
        {"figure the file lacks", layout(split(h, leaf0, R"({"figures": [2], "shown": 2})")),
         "a pane lists figure 3 and the file has 2"},
        {"figure twice", layout(split(h, leaf0, R"({"figures": [1, 0], "shown": 1})")),
         "figure 1 is in two places"},
        {"negative figure", layout(R"({"figures": [-1], "shown": 0})"),
         "a pane lists something other than a figure position"},
        {"fractional figure", layout(R"({"figures": [0.5], "shown": 0})"),
         "a pane lists something other than a figure position"},
        {"figures not a list", layout(R"({"figures": 0, "shown": 0})"),
         "a pane's figures are not a list"},
        {"empty pane", layout(split(h, leaf0, R"({"figures": [], "shown": 1})")),
         "a pane lists no figures"},
        {"shown not listed", layout(R"({"figures": [0], "shown": 1})"),
         "a pane shows a figure it does not list"},
        {"shown missing", layout(R"({"figures": [0]})"),
         "a pane does not say which figure it shows"},
        {"leaf and split", layout(R"({"figures": [0], "shown": 0, "first": {}})"),
         "a pane both lists figures and is divided"},
        {"neither", layout(R"({"shown": 0})"), "a pane neither lists figures nor is divided"},
        {"active past the panes", layout(split(h, leaf0, leaf1), "2"),
         "its active pane is not one of its 2 panes"},
        {"active missing", R"({"root": )" + leaf0 + "}", "it does not say which pane is active"},
        {"deep", layout(deep), "panes nest deeper than 16 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture collects log lines written while it is in scope.
        test::LogCapture log;
        Data read;
        ASSERT_TRUE(Workspace::deserialize_json(text_with_split_layout(c.layout), read));
        EXPECT_EQ(read.figures.size(), 2u);
        EXPECT_FALSE(read.split_layout.has_value());
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"workspace: Split layout skipped: " + c.why});
    }

    // The same text with a sound tree reads, silently.
    test::LogCapture log;
    Data read;
    // A vertical direction reads as stacked. The first part lists figure 1 and the active pane is
    // 1.
    const std::string stacked = R"("direction": "vertical", "ratio": 0.7)";
    ASSERT_TRUE(Workspace::deserialize_json(
        text_with_split_layout(layout(split(stacked, leaf1, leaf0), "1")), read));
    ASSERT_TRUE(read.split_layout.has_value());
    EXPECT_TRUE(read.split_layout->root.stacked);
    EXPECT_FLOAT_EQ(read.split_layout->root.ratio, 0.7f);
    EXPECT_EQ(read.split_layout->root.children[0].figures, std::vector<std::size_t>{1});
    EXPECT_EQ(read.split_layout->active_pane, 1u);
    EXPECT_TRUE(log.lines().empty());
}

// Every number of the text reads back as the value written, bit for bit: a split ratio just
// below 1 stays below it (the layout is kept, not skipped as unsound), and limits, marker
// positions and times keep all their digits, a negative zero its sign. The same in a
// decimal-comma locale.
TEST(WorkspaceJson, NumbersReadBackAsWritten) {
    // The values include the two floats just below 1, inexact fractions, the smallest normal and
    // subnormal floats, the largest float in both signs, and -0.0.
    const float values[] = {0.9999999f, 0.99999994f, 1e-7f, 0.1f, 1.0f / 3.0f, 0.25f,
                            1234.5678f, 100000.01f, 16777215.0f, -2.5e-5f, 1.17549435e-38f,
                            1e-45f, 3.4028235e38f, -3.4028235e38f, -0.0f};
    const auto check_all = [&values] {
        for (const float v : values) {
            SCOPED_TRACE(testing::Message() << std::hexfloat << v);
            Data d = filled_record();
            // Only values strictly between 0 and 1 become the split ratio; any other value would
            // make the layout unsound and skipped.
            if (v > 0.0f && v < 1.0f) d.split_layout->root.ratio = v;
            Data::AxisData& limits = d.figures[0].axes[0];
            limits.x_min = v;
            limits.x_max = -v;
            limits.y_max = v * 0.5f;
            d.markers[0].data_x = v;
            d.inspector_width = v;
            d.timeline.playhead = v;
            d.figures[1].series[0].dash_pattern = {v, 0.5f * v};
            test::LogCapture log;
            Data read;
            ASSERT_TRUE(Workspace::deserialize_json(Workspace::serialize_json(d), read));
            EXPECT_EQ(read, d);
            ASSERT_TRUE(read.split_layout.has_value());
            EXPECT_EQ(std::bit_cast<std::uint32_t>(read.split_layout->root.ratio),
                      std::bit_cast<std::uint32_t>(d.split_layout->root.ratio));
            // The axis limit is a double, so it must equal the float widened, bit for bit.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(read.figures[0].axes[0].x_min),
                      std::bit_cast<std::uint64_t>(static_cast<double>(v)));
            // front() is only evaluated when the check fails, and then the log has at least one
            // line.
            EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        }
    };
    check_all();
    // Short values stay short.
    Data d;
    d.inspector_width = 280.5f;
    d.timeline.fps = 29.97f;
    const std::string text = Workspace::serialize_json(d);
    // 280.5 and 29.97 are written as their shortest float text, not as the longer digits of the
    // float widened to a double.
    EXPECT_NE(text.find("\"inspector_width\": 280.5,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"fps\": 29.97,\n"), std::string::npos) << text;

    // A global decimal-comma locale must change neither reading nor writing. The writer's text
    // must be the same byte for byte.
    test::CommaLocale comma;
    if (!comma.ready()) GTEST_SKIP() << "cannot build a decimal-comma locale here";
    check_all();
    EXPECT_EQ(Workspace::serialize_json(d), text);
}

TEST(WorkspaceJson, SingleValueReadersFindTheFirstMemberAnywhere) {
    // The "speed" inside the note is string content and is ignored. The nested outer.speed comes
    // first in document order, so it wins over the top-level 3.
    const std::string text = R"({"note": "\"speed\": 99", "outer": {"speed": 12.5, "on": true},
        "speed": 3, "name": "a \"b\" \\ \u00e9", "flag": 1, "nothing": null})";
    EXPECT_EQ(Workspace::read_number_value(text, "speed", -1), 12.5);
    // A null value or a value of another kind gives back the fallback.
    EXPECT_EQ(Workspace::read_number_value(text, "nothing", -1), -1);
    EXPECT_EQ(Workspace::read_number_value(text, "name", -1), -1);
    EXPECT_EQ(Workspace::read_string_value(text, "name"), "a \"b\" \\ é");
    EXPECT_EQ(Workspace::read_string_value(text, "speed"), "");
    EXPECT_TRUE(Workspace::read_bool_value(text, "on", false));
    // 1 is not a boolean, so the fallback false is returned.
    EXPECT_FALSE(Workspace::read_bool_value(text, "flag", false));
    EXPECT_EQ(Workspace::read_number_value("not json", "speed", 7), 7);
    // Found at any depth up to the bound; a text nested deeper is not read at all.
    const auto nested = [](std::size_t depth) {
        // depth - 1 arrays around one object make a text exactly `depth` levels deep.
        return std::string(depth - 1, '[') + "{\"k\": 1}" + std::string(depth - 1, ']');
    };
    EXPECT_EQ(Workspace::read_number_value(nested(max_json_depth), "k", 0), 1);
    // A text past the bound is refused as a whole, so even the key it holds gives the fallback.
    EXPECT_EQ(Workspace::read_number_value(nested(50000), "k", 0), 0);
}

// A text nested past the bound is refused before it is built, by every reader: the ordered
// object copies its members as it grows, one call per level, which 100000 levels of arrays
// followed by another key took past the stack. A text at the bound is read.
TEST(WorkspaceJson, TextNestedDeeperThanTheBoundIsRefusedBeforeItIsBuilt) {
    // A workspace of one figure whose first member nests `depth` levels, the outer object
    // included.
    const auto nested = [](std::size_t depth) {
        // Replacing the first brace puts a "nested" member of depth - 1 arrays before the figures.
        // Together with the outer object the text reaches `depth` levels.
        Data d;
        d.figures.emplace_back().title = "deep";
        std::string text = Workspace::serialize_json(d);
        text.replace(text.find('{'), 1,
                     "{\"nested\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') +
                         ",");
        return text;
    };
    Data read;
    ASSERT_TRUE(Workspace::deserialize_json(nested(max_json_depth), read));
    ASSERT_EQ(read.figures.size(), 1u);
    EXPECT_EQ(read.figures[0].title, "deep");
    EXPECT_EQ(Workspace::read_string_value(nested(max_json_depth), "title"), "deep");
    // One level past the bound, and the 100000 levels named in the comment above, are both
    // refused.
    for (const std::size_t depth : {max_json_depth + 1, std::size_t{100001}}) {
        SCOPED_TRACE(depth);
        const std::string text = nested(depth);
        Data kept;
        kept.theme_name = "kept";
        // The refused read leaves the record as it was, and each single-value reader returns its
        // fallback.
        EXPECT_FALSE(Workspace::deserialize_json(text, kept));
        EXPECT_EQ(kept.theme_name, "kept");
        EXPECT_TRUE(kept.figures.empty());
        EXPECT_EQ(Workspace::read_string_value(text, "title"), "");
        EXPECT_EQ(Workspace::read_number_value(text, "version", -1), -1);
        EXPECT_FALSE(Workspace::read_bool_value(text, "inspector_visible", false));
    }
}

}  // namespace
}  // namespace quorvel
