// Writing of the workspace text: Workspace::serialize_json. The layout is fixed (two
// spaces per level, one member a line, steps and overrides on one line each) and the text
// is valid JSON whatever the record holds.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/workspace.hpp"

namespace quorvel {
namespace {

using Data = WorkspaceData;

// Length of the UTF-8 sequence starting at `i`, or 0 when the bytes there are not one
// (overlong forms, surrogates and values beyond U+10FFFF are refused).
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    // Returns how many bytes form one well-formed UTF-8 character at `i`, so `i` must be inside
    // `s`. Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF fall to the final branch and give 0.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    std::size_t n = 0;
    // `lo` and `hi` bound only the second byte. E0 needs A0..BF, which refuses overlong three-byte
    // forms. ED needs 80..9F, which refuses surrogates; for example, ED A0 80 (U+D800) has A0
    // above 9F and returns 0. F0 needs 90.. and F4 at most 8F, which keeps four-byte values in
    // U+10000..U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as not a sequence, so the checks below
    // never read past the view.
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    // Every byte after the second must be a plain continuation byte, 80..BF.
    for (std::size_t k = 2; k < n; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return n;
}

// Wraps `text` in double quotes and escapes it byte by byte, so any input, including invalid UTF-8
// and raw control bytes, yields a valid JSON string.
std::string quoted(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    // This is only a lower bound; escapes and replacement characters grow the string beyond it.
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\t': out += "\\t"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                default:
                    if (c < 0x20) {
                        out += "\\u00";
                        out += hex[c >> 4];
                        out += hex[c & 0xF];
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
        } else if (const std::size_t n = utf8_sequence(text, i); n > 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";  // U+FFFD: JSON text must be UTF-8
            ++i;
        }
    }
    out += '"';
    return out;
}

// A JSON reader takes "-0" for the integer 0, which has no sign: a negative zero is written
// with a fraction, so that it reads back negative.
std::string with_zero_sign(std::string text) {
    return text == "-0" ? std::string("-0.0") : text;
}

// The shortest text that reads back as the same float, whatever the locale: six digits
// turned a ratio of 0.9999999 into 1, which a load then refuses. The reader parses a double
// and narrows it (refusing one beyond the float range): a shortest text near the middle of
// two floats may narrow to the other one, and the largest float's lies beyond the range.
// Those are written as the exact double instead.
std::string number(float value) {
    // NaN and infinities become null, because JSON has no literal for them.
    if (!std::isfinite(value)) return "null";
    char text[32];
    // Without a format argument, `to_chars` gives the shortest text that reads back as the same
    // float. It uses "." whatever the locale.
    auto written = std::to_chars(text, text + sizeof text, value);
    double read = 0.0;
    // The text is parsed back as a double, the same way a load parses it, to check the narrowing
    // below.
    std::from_chars(text, written.ptr, read);
    // The double text is used when the parsed value lies outside the float range or narrows to a
    // different float. That text reads back as exactly the widened float, which narrows back to
    // `value`.
    if (!(std::fabs(read) <= FLT_MAX) || static_cast<float>(read) != value)
        written = std::to_chars(text, text + sizeof text, static_cast<double>(value));
    return with_zero_sign(std::string(text, written.ptr));
}
// The shortest text that reads back as the same double.
std::string number(double value) {
    // Uses the same null rule as the float overload. The shortest double text always parses back
    // to the same double, so no check follows.
    if (!std::isfinite(value)) return "null";
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return with_zero_sign(std::string(text, written.ptr));
}
// A value typed in, as typed: JSON has neither NaN nor infinities, so a gap is null and an
// infinity the text "Infinity" or "-Infinity" (a text no earlier file has there).
std::string typed_value(double value) {
    // NaN stands for a gap and is written as null. Only infinities get the quoted text, so a
    // reader can tell them apart from numbers.
    if (std::isnan(value)) return "null";
    if (std::isinf(value)) return value > 0.0 ? "\"Infinity\"" : "\"-Infinity\"";
    return number(value);
}
// Integers go through `std::to_string`, which adds no grouping separators.
template <typename Int>
std::string integer(Int value) {
    return std::to_string(value);
}
std::string boolean(bool value) { return value ? "true" : "false"; }

using Member = std::pair<const char*, std::string>;

// Builds the text line by line.
class Writer {
public:
    // Member lines at `indent` spaces, a comma after all but the last.
    void members(int indent, const std::vector<Member>& list, bool comma_after_last = false) {
        // Writes one `"key": value` line per member; the values are already JSON text.
        for (std::size_t i = 0; i < list.size(); ++i) {
            pad(indent);
            text_ += '"';
            text_ += list[i].first;
            text_ += "\": ";
            text_ += list[i].second;
            // Callers pass `comma_after_last` when more members of the same object follow from a
            // later call. A wrong flag gives a trailing comma or a missing one.
            if (i + 1 < list.size() || comma_after_last) text_ += ',';
            text_ += '\n';
        }
    }
    // Writes only the key and the opening bracket; the caller writes the matching close.
    void open(int indent, const char* key, char bracket) {
        pad(indent);
        text_ += '"';
        text_ += key;
        text_ += "\": ";
        text_ += bracket;
        text_ += '\n';
    }
    void line(int indent, std::string_view content) {
        pad(indent);
        text_ += content;
        text_ += '\n';
    }
    // An array of objects, each written by `element` at indent + 2 with its members at +4.
    template <typename T, typename Element>
    void object_array(int indent, const char* key, const std::vector<T>& items, bool comma,
                      Element element) {
        // An empty vector gives the key line followed straight away by the closing bracket, which
        // is valid JSON. `element` must write its own members at indent + 4.
        open(indent, key, '[');
        for (std::size_t i = 0; i < items.size(); ++i) {
            line(indent + 2, "{");
            element(items[i]);
            // Every closing brace except the last has a comma after it.
            line(indent + 2, i + 1 < items.size() ? "}," : "}");
        }
        // `comma` tells whether another member of the enclosing object comes after this array.
        line(indent, comma ? "]," : "]");
    }
    // An array whose elements are one-line objects.
    void inline_array(int indent, const char* key, const std::vector<std::string>& items,
                      bool comma) {
        open(indent, key, '[');
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Each item is already one-line JSON text; a comma is added to all but the last.
            line(indent + 2, i + 1 < items.size() ? items[i] + "," : items[i]);
        }
        line(indent, comma ? "]," : "]");
    }
    // Moves the text out, so a Writer is meant to be taken from once, after the closing brace.
    std::string take() { return std::move(text_); }

private:
    // Indentation is counted in spaces; callers pass multiples of two.
    void pad(int indent) { text_.append(static_cast<std::size_t>(indent), ' '); }
    std::string text_;
};

// Writes the members on one line, separated by ", ". An empty list gives "{}".
std::string inline_object(const std::vector<Member>& list) {
    std::string out = "{";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ", ";
        out += '"';
        out += list[i].first;
        out += "\": ";
        out += list[i].second;
    }
    out += '}';
    return out;
}

// "[a, b, c]", each value written by `write`.
template <typename T, typename Write>
std::string value_list(const std::vector<T>& values, Write write) {
    // An empty vector gives "[]".
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        out += write(values[i]);
    }
    out += ']';
    return out;
}

// A series' edits, as the last member of its record (members at indent 10).
// Where a series is among the file's figures, for a marker or a formula's series.
void append_place(std::vector<Member>& members, const std::optional<Data::SeriesPlace>& place) {
    // When there is no place, nothing is written; there are no null members.
    if (!place) return;
    members.emplace_back("figure_index", integer(place->figure));
    members.emplace_back("axes_index", integer(place->axes));
    members.emplace_back("series_index", integer(place->series));
}

void write_edits(Writer& w, const std::vector<Data::EditData>& edits) {
    // The edits array sits at indent 10 and each edit's braces at 12, so its members go at 14. The
    // "edits" member is always last in its series record, so the array has no comma after it.
    w.object_array(10, "edits", edits, false, [&](const Data::EditData& e) {
        std::vector<Member> members{{"kind", quoted(e.kind)},
                                    {"description", quoted(e.description)}};
        // The kind chooses one of three shapes: "formula", "value", or transform members for any
        // other kind, including an empty one.
        if (e.kind == "formula") {
            members.emplace_back("formula", quoted(e.formula));
            members.emplace_back("to_x", boolean(e.to_x));
            // A comma follows the last member here because the "named" array comes after it in the
            // same object.
            w.members(14, members, true);
            std::vector<std::string> named;
            for (const Data::NamedSeriesData& n : e.named) {
                std::vector<Member> of{{"slot", integer(n.slot)},
                                       {"source", quoted(n.source)},
                                       {"label", quoted(n.label)}};
                // The place members are added after slot, source and label in each one-line named
                // entry, and only when a place is set.
                append_place(of, n.place);
                named.push_back(inline_object(of));
            }
            w.inline_array(14, "named", named, false);
            return;
        }
        if (e.kind == "value") {
            members.emplace_back("point_index", integer(e.point_index));
            members.emplace_back("to_x", boolean(e.to_x));
            // `typed_value` is used so that a typed gap or infinity survives, where `number` would
            // turn it into null.
            members.emplace_back("point_value", typed_value(e.point_value));
            w.members(14, members, false);
            return;
        }
        const TransformParams& p = e.params;
        members.emplace_back("transform_type", integer(e.transform_type));
        members.emplace_back("transform_name", quoted(e.transform_name));
        // The transform parameters are written as one nested one-line object, which is the last
        // member of the edit.
        members.emplace_back("params", inline_object({{"scale", number(p.scale)},
                                                      {"offset", number(p.offset)},
                                                      {"clamp_min", number(p.clamp_min)},
                                                      {"clamp_max", number(p.clamp_max)},
                                                      {"spare_value", number(p.spare_value)},
                                                      {"spare_flag", boolean(p.spare_flag)},
                                                      {"fft_db", boolean(p.fft_db)},
                                                      {"sample_rate", number(p.sample_rate)}}));
        w.members(14, members);
    });
}

void write_figure(Writer& w, const Data::FigureData& f) {
    // A figure's members start at 6, inside the figure braces at 4. The comma after "window" is
    // there because the axes array follows.
    w.members(6, {{"title", quoted(f.title)},
                  {"width", integer(f.width)},
                  {"height", integer(f.height)},
                  {"grid_rows", integer(f.grid_rows)},
                  {"grid_cols", integer(f.grid_cols)},
                  {"is_modified", boolean(f.is_modified)},
                  {"custom_tab_title", quoted(f.custom_tab_title)},
                  {"legend_visible", boolean(f.legend_visible)},
                  {"window", integer(f.window)}},
              true);
    // Here `true` puts a comma after the axes array because "axes_3d" follows. The series array
    // below is the figure's last member and passes `false`.
    w.object_array(6, "axes", f.axes, true, [&](const Data::AxisData& a) {
        w.members(10, {{"x_min", number(a.x_min)},
                       {"x_max", number(a.x_max)},
                       {"y_min", number(a.y_min)},
                       {"y_max", number(a.y_max)},
                       {"auto_fit", boolean(a.auto_fit)},
                       {"grid_visible", boolean(a.grid_visible)},
                       {"x_label", quoted(a.x_label)},
                       {"y_label", quoted(a.y_label)},
                       {"title", quoted(a.title)},
                       {"is_3d", boolean(a.is_3d)},
                       {"axes_index", integer(a.axes_index)}});
    });
    w.object_array(6, "axes_3d", f.axes_3d, true, [&](const Data::Axes3DData& a) {
        w.members(10, {{"axes_index", integer(a.axes_index)},
                       {"z_min", number(a.z_min)},
                       {"z_max", number(a.z_max)},
                       {"z_label", quoted(a.z_label)},
                       {"camera_state", quoted(a.camera_state)},
                       {"grid_planes", integer(a.grid_planes)},
                       {"show_bounding_box", boolean(a.show_bounding_box)},
                       {"lighting_enabled", boolean(a.lighting_enabled)},
                       {"light_dir_x", number(a.light_dir_x)},
                       {"light_dir_y", number(a.light_dir_y)},
                       {"light_dir_z", number(a.light_dir_z)}});
    });
    w.object_array(6, "series", f.series, false, [&](const Data::SeriesData& s) {
        w.members(10, {{"name", quoted(s.name)},
                       {"type", quoted(s.type)},
                       {"color_r", number(s.color_r)},
                       {"color_g", number(s.color_g)},
                       {"color_b", number(s.color_b)},
                       {"color_a", number(s.color_a)},
                       {"line_width", number(s.line_width)},
                       {"marker_size", number(s.marker_size)},
                       {"visible", boolean(s.visible)},
                       {"point_count", integer(s.point_count)},
                       {"opacity", number(s.opacity)},
                       {"line_style", integer(s.line_style)},
                       {"marker_style", integer(s.marker_style)},
                       {"colormap_type", integer(s.colormap_type)},
                       {"ambient", number(s.ambient)},
                       {"specular", number(s.specular)},
                       {"shininess", number(s.shininess)},
                       {"dash_pattern",
                        value_list(s.dash_pattern, [](float v) { return number(v); })}},
                  s.edits.has_value());
        if (s.edits) write_edits(w, *s.edits);
    });
}

// The members of one pane at `indent`; an inner node nests its children as "first" and
// "second".
void write_pane(Writer& w, int indent, const Data::PaneData& pane) {
    // A leaf lists the figure indices it holds and which one is shown. An inner node writes its
    // split direction and ratio instead.
    if (pane.is_leaf()) {
        w.members(indent, {{"figures", value_list(pane.figures, integer<std::size_t>)},
                           {"shown", integer(pane.shown)}});
        return;
    }
    // `stacked` is written as "vertical" and otherwise as "horizontal".
    w.members(indent, {{"direction", quoted(pane.stacked ? "vertical" : "horizontal")},
                       {"ratio", number(pane.ratio)}},
              true);
    const char* keys[] = {"first", "second"};
    // At most two children are written, as "first" and "second". With one child, only "first"
    // appears, and its brace has no comma.
    const std::size_t count = std::min<std::size_t>(pane.children.size(), 2);
    for (std::size_t i = 0; i < count; ++i) {
        w.open(indent, keys[i], '{');
        // Each nesting level moves in two spaces. Under the root's members at 6, a child's "first"
        // key is at 6 and its members are at 8.
        write_pane(w, indent + 2, pane.children[i]);
        w.line(indent, i + 1 < count ? "}," : "}");
    }
}

}  // namespace

std::string Workspace::serialize_json(const WorkspaceData& data) {
    Writer w;
    // The top-level members are written in a fixed order. Each member that is not last passes a
    // trailing comma or writes its close with a comma, so the order of these blocks decides the
    // commas.
    w.line(0, "{");
    w.members(2, {{"version", integer(data.version)},
                  {"theme_name", quoted(data.theme_name)},
                  {"active_figure_index", integer(data.active_figure_index)}},
              true);
    w.open(2, "panels", '{');
    w.members(4, {{"inspector_visible", boolean(data.inspector_visible)},
                  {"inspector_width", number(data.inspector_width)},
                  {"nav_rail_expanded", boolean(data.nav_rail_expanded)}});
    // The panels object is closed by hand with a comma because "figures" follows it.
    w.line(2, "},");

    w.open(2, "figures", '[');
    // Figures are written by hand instead of with `object_array`, because `write_figure` writes
    // its members at 6, two deeper than this loop's braces at 4.
    for (std::size_t i = 0; i < data.figures.size(); ++i) {
        w.line(4, "{");
        write_figure(w, data.figures[i]);
        w.line(4, i + 1 < data.figures.size() ? "}," : "}");
    }
    w.line(2, "],");

    w.open(2, "interaction", '{');
    w.members(4, {{"crosshair_enabled", boolean(data.crosshair_enabled)},
                  {"tooltip_enabled", boolean(data.tooltip_enabled)}},
              true);
    // "markers" is the last member of "interaction", so it has no comma. The object is closed at
    // 379.
    w.object_array(4, "markers", data.markers, false, [&](const Data::MarkerData& m) {
        std::vector<Member> members{{"data_x", number(m.data_x)},
                                    {"data_y", number(m.data_y)},
                                    {"series_label", quoted(m.series_label)},
                                    {"point_index", integer(m.point_index)}};
        append_place(members, m.place);
        // "on_point" is written only when it is false, so when the member is absent the marker is
        // on its point.
        if (!m.on_point) members.emplace_back("on_point", boolean(false));
        w.members(8, members);
    });
    w.line(2, "},");

    w.members(2, {{"undo_count", integer(data.undo_count)},
                  {"redo_count", integer(data.redo_count)},
                  {"axis_link_state", quoted(data.axis_link_state)}},
              true);

    // Each transform writes its two indices and then a one-line "steps" array as its last member.
    // The comma after the whole array is there because "shortcut_overrides" follows.
    w.object_array(2, "transforms", data.transforms, true, [&](const Data::TransformData& t) {
        w.members(6, {{"figure_index", integer(t.figure_index)},
                      {"axes_index", integer(t.axes_index)}},
                  true);
        std::vector<std::string> steps;
        for (const auto& step : t.steps) {
            steps.push_back(inline_object({{"type", integer(step.type)},
                                           {"param", number(step.param)},
                                           {"enabled", boolean(step.enabled)}}));
        }
        w.inline_array(6, "steps", steps, false);
    });

    std::vector<std::string> overrides;
    for (const auto& o : data.shortcut_overrides) {
        overrides.push_back(inline_object({{"command", quoted(o.command)},
                                           {"shortcut", quoted(o.shortcut)},
                                           {"removed", boolean(o.removed)}}));
    }
    // The comma is there because "timeline" always follows.
    w.inline_array(2, "shortcut_overrides", overrides, true);

    const auto& t = data.timeline;
    w.open(2, "timeline", '{');
    w.members(4, {{"playhead", number(t.playhead)},
                  {"duration", number(t.duration)},
                  {"fps", number(t.fps)},
                  {"loop_mode", integer(t.loop_mode)},
                  {"loop_start", number(t.loop_start)},
                  {"loop_end", number(t.loop_end)},
                  {"playing", boolean(t.playing)}});
    w.line(2, "},");

    // "mode_transition_state" is the last top-level member unless a split layout follows, so its
    // comma depends on `has_value()`.
    w.members(2, {{"plugin_state", quoted(data.plugin_state)},
                  {"data_palette_name", quoted(data.data_palette_name)},
                  {"mode_transition_state", quoted(data.mode_transition_state)}},
              data.split_layout.has_value());
    if (const auto& layout = data.split_layout) {
        w.open(2, "split_layout", '{');
        // The comma is there because the nested "root" object follows.
        w.members(4, {{"active_pane", integer(layout->active_pane)}}, true);
        w.open(4, "root", '{');
        write_pane(w, 6, layout->root);
        // "root" is the last member of "split_layout", and "split_layout" is the last top-level
        // member, so neither brace has a comma.
        w.line(4, "}");
        w.line(2, "}");
    }
    w.line(0, "}");
    // The text ends with a newline after the closing brace.
    return w.take();
}

}  // namespace quorvel
