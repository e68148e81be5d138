// Reading of the workspace text: Workspace::deserialize_json and the single-value readers.
// The text is parsed as JSON, so each value is read from the object it belongs to: no label,
// however it is spelled, can stand in for a key.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json_depth.hpp"
#include "core/logger.hpp"
#include "io/workspace.hpp"
#include "io/workspace_split_layout.hpp"

namespace quorvel {
namespace {

using Json = nlohmann::ordered_json;
using Data = WorkspaceData;

// Null when the text is not JSON (numbers beyond double range included) or nests deeper than
// max_json_depth. Never throws for bad input. Parsing and destruction are iterative, but an
// ordered object copies its members each time it grows and the copy recurses, so a deeper
// text is refused before it is built.
Json parse(const std::string& text) {
    if (json_too_deep(text)) return Json();
    Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return Json();
    return doc;
}

const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string text(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

bool flag(const Json& object, const char* key, bool fallback) {
    const Json* v = member(object, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

// Finite numbers only: null (how non-finite values are written) and anything else read as
// the fallback.
double real(const Json* v, double fallback) {
    if (!v || !v->is_number()) return fallback;
    const double d = v->get<double>();
    return std::isfinite(d) ? d : fallback;
}

float single(const Json& object, const char* key, float fallback) {
    const double d = real(member(object, key), fallback);
    return std::fabs(d) <= FLT_MAX ? static_cast<float>(d) : fallback;
}

// Clamped into the type's range before conversion, then truncated toward zero.
template <typename Int>
Int whole(const Json& object, const char* key, Int fallback) {
    using Limits = std::numeric_limits<Int>;
    const Json* v = member(object, key);
    if (!v || !v->is_number()) return fallback;
    if (v->is_number_unsigned()) {
        const std::uint64_t u = v->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(Limits::max()) ? Limits::max() : static_cast<Int>(u);
    }
    if (v->is_number_integer()) {
        const std::int64_t i = v->get<std::int64_t>();
        if (i < 0 && (!Limits::is_signed || i < static_cast<std::int64_t>(Limits::min()))) {
            return Limits::min();
        }
        if (i > 0 && static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(Limits::max())) {
            return Limits::max();
        }
        return static_cast<Int>(i);
    }
    const double d = v->get<double>();
    if (std::isnan(d)) return fallback;
    // The bounds as doubles: max() of a 64-bit type rounds up to 2^64, which `>=` catches.
    if (d <= static_cast<double>(Limits::min())) return Limits::min();
    if (d >= static_cast<double>(Limits::max())) return Limits::max();
    return static_cast<Int>(d);
}

// A value as the file gave it, for a reason: the JSON text of what was read, except that a
// number read as a double that is whole is shown in plain digits: 9007199254740993.0 as
// 9007199254740992.0 (the double it reads as), not 9.007199254740992e+15. Below 2^64 only a
// fraction or an exponent makes a whole number a double, so it keeps a ".0"; beyond, an
// integer too long for 64 bits is one as well and shows as written.
std::string shown(const Json& v) {
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::floor(d) == d && std::fabs(d) < 1e21) {
            char text[32];
            const auto written = std::to_chars(text, text + sizeof text, d, std::chars_format::fixed);
            return std::string(text, written.ptr) + (std::fabs(d) < 18446744073709551616.0 ? ".0" : "");
        }
    }
    return v.dump();
}

// Notes in `unreadable`, unless it already says why, that the member `key` holds what it
// does (or is missing) where `wanted` belongs.
void note_unreadable(const Json* v, const char* key, const char* wanted, std::string& unreadable) {
    if (!unreadable.empty()) return;
    const std::string stood = v != nullptr ? shown(*v) : std::string("missing");
    unreadable = "its \"" + std::string(key) + "\" is " + stood + ", not " + wanted;
}

// An index the file gives (a point, a formula's series): a whole number from 0 to 2^64 - 1
// written as one, else nothing; `unreadable` then says what stood there. An index is never
// taken in part, clamped or defaulted: it would pick another point or series. One written
// with a fraction or an exponent is none either: as a double, 9007199254740993.0 reads as
// ...992 and 3.0000000000000001 as 3.
std::optional<std::uint64_t> exact_index(const Json& object, const char* key, std::string& unreadable) {
    const Json* v = member(object, key);
    if (v != nullptr && v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v != nullptr && v->is_number_integer() && v->get<std::int64_t>() >= 0)  // only "-0"
        return static_cast<std::uint64_t>(v->get<std::int64_t>());
    note_unreadable(v, key, "a whole number from 0 to 18446744073709551615", unreadable);
    return std::nullopt;
}

// A flag an edit needs (whether it writes x): true or false, never a default.
std::optional<bool> exact_flag(const Json& object, const char* key, std::string& unreadable) {
    const Json* v = member(object, key);
    if (v != nullptr && v->is_boolean()) return v->get<bool>();
    note_unreadable(v, key, "true or false", unreadable);
    return std::nullopt;
}

// A value typed in, as the writer puts it: a number, null for a gap, or "Infinity" or
// "-Infinity" (JSON has neither NaN nor infinities). Nothing else is one.
std::optional<double> typed_value(const Json& object, const char* key, std::string& unreadable) {
    const Json* v = member(object, key);
    if (v != nullptr && v->is_number()) return v->get<double>();
    if (v != nullptr && v->is_null()) return std::numeric_limits<double>::quiet_NaN();
    if (v != nullptr && v->is_string()) {
        const auto& text = v->get_ref<const std::string&>();
        if (text == "Infinity") return std::numeric_limits<double>::infinity();
        if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
    }
    note_unreadable(v, key, "a number, null (a gap), \"Infinity\" or \"-Infinity\"", unreadable);
    return std::nullopt;
}

// Where a formula's named series was among the file's figures: absent when none of the
// three positions is given (the series was in no figure saved), else all three as indexes.
std::optional<Data::SeriesPlace> exact_place(const Json& object, std::string& unreadable) {
    const char* keys[] = {"figure_index", "axes_index", "series_index"};
    if (std::ranges::none_of(keys, [&](const char* key) { return member(object, key) != nullptr; }))
        return std::nullopt;
    std::optional<std::uint64_t> at[3];
    for (int i = 0; i < 3; ++i) at[i] = exact_index(object, keys[i], unreadable);
    if (!at[0] || !at[1] || !at[2]) return std::nullopt;
    return Data::SeriesPlace{*at[0], *at[1], *at[2]};
}

// The objects of array `key`; other elements are passed over.
std::vector<const Json*> objects(const Json& object, const char* key) {
    std::vector<const Json*> out;
    const Json* v = member(object, key);
    if (v && v->is_array()) {
        for (const Json& element : *v) {
            if (element.is_object()) out.push_back(&element);
        }
    }
    return out;
}

Data::AxisData read_axis(const Json& a, std::uint32_t version, std::size_t position) {
    Data::AxisData d;
    d.x_min = real(member(a, "x_min"), 0.0);
    d.x_max = real(member(a, "x_max"), 1.0);
    d.y_min = real(member(a, "y_min"), 0.0);
    d.y_max = real(member(a, "y_max"), 1.0);
    d.auto_fit = flag(a, "auto_fit", true);
    d.grid_visible = flag(a, "grid_visible", true);
    d.x_label = text(a, "x_label");
    d.y_label = text(a, "y_label");
    d.title = text(a, "title");
    if (version >= 4) d.is_3d = flag(a, "is_3d", false);
    // Files without the index paired records with axes by their order.
    d.axes_index = whole<std::size_t>(a, "axes_index", position);
    return d;
}

// Where a marker's series was, when all three positions are given.
std::optional<Data::SeriesPlace> read_place(const Json& object);

Data::EditData read_edit(const Json& e) {
    Data::EditData d;
    d.kind = text(e, "kind");
    d.description = text(e, "description");
    d.transform_type = whole<std::int32_t>(e, "transform_type", d.transform_type);
    d.transform_name = text(e, "transform_name");
    static const Json empty_object = Json::object();
    const Json* params = member(e, "params");
    const Json& p = params ? *params : empty_object;
    const TransformParams defaults;
    d.params.scale = real(member(p, "scale"), defaults.scale);
    d.params.offset = real(member(p, "offset"), defaults.offset);
    d.params.clamp_min = real(member(p, "clamp_min"), defaults.clamp_min);
    d.params.clamp_max = real(member(p, "clamp_max"), defaults.clamp_max);
    d.params.spare_value = real(member(p, "spare_value"), defaults.spare_value);
    d.params.spare_flag = flag(p, "spare_flag", defaults.spare_flag);
    d.params.fft_db = flag(p, "fft_db", defaults.fft_db);
    d.params.sample_rate = real(member(p, "sample_rate"), defaults.sample_rate);
    d.formula = text(e, "formula");
    // What a formula or a value writes, x or y, is read as written or the edit is not taken.
    if (d.kind == "formula" || d.kind == "value")
        d.to_x = exact_flag(e, "to_x", d.unreadable).value_or(false);
    if (d.kind == "value") {
        d.point_index = exact_index(e, "point_index", d.unreadable).value_or(0);
        d.point_value = typed_value(e, "point_value", d.unreadable).value_or(0.0);
    }
    for (const Json* n : objects(e, "named")) {
        Data::NamedSeriesData named;
        named.slot = exact_index(*n, "slot", d.unreadable).value_or(0);
        named.source = text(*n, "source");
        named.label = text(*n, "label");
        named.place = exact_place(*n, d.unreadable);
        d.named.push_back(std::move(named));
    }
    return d;
}

Data::SeriesData read_series(const Json& s, std::uint32_t version) {
    Data::SeriesData d;
    d.name = text(s, "name");
    d.type = text(s, "type");
    d.color_r = single(s, "color_r", 1.0f);
    d.color_g = single(s, "color_g", 1.0f);
    d.color_b = single(s, "color_b", 1.0f);
    d.color_a = single(s, "color_a", 1.0f);
    d.line_width = single(s, "line_width", 2.0f);
    d.marker_size = single(s, "marker_size", 6.0f);
    d.visible = flag(s, "visible", true);
    d.point_count = whole<std::size_t>(s, "point_count", 0);
    d.opacity = single(s, "opacity", 1.0f);
    if (version >= 3) {
        d.line_style = whole<std::int32_t>(s, "line_style", 1);
        d.marker_style = whole<std::int32_t>(s, "marker_style", 0);
        // The pattern ends at the first element that is not a finite number.
        if (const Json* dash = member(s, "dash_pattern"); dash && dash->is_array()) {
            for (const Json& value : *dash) {
                const double x = real(&value, NAN);
                if (!(std::fabs(x) <= FLT_MAX)) break;
                d.dash_pattern.push_back(static_cast<float>(x));
            }
        }
    }
    if (version >= 4) {
        d.colormap_type = whole<std::int32_t>(s, "colormap_type", 0);
        d.ambient = single(s, "ambient", 0.0f);
        d.specular = single(s, "specular", 0.0f);
        d.shininess = single(s, "shininess", 0.0f);
    }
    // Files written before edits were kept have no list; a list says the series had those.
    if (const Json* edits = member(s, "edits"); edits && edits->is_array()) {
        d.edits.emplace();
        for (const Json* e : objects(s, "edits")) d.edits->push_back(read_edit(*e));
    }
    return d;
}

Data::Axes3DData read_axes_3d(const Json& a) {
    Data::Axes3DData d;
    d.axes_index = whole<std::size_t>(a, "axes_index", 0);
    d.z_min = single(a, "z_min", 0.0f);
    d.z_max = single(a, "z_max", 1.0f);
    d.z_label = text(a, "z_label");
    d.camera_state = text(a, "camera_state");
    d.grid_planes = whole<std::int32_t>(a, "grid_planes", 1);
    d.show_bounding_box = flag(a, "show_bounding_box", true);
    d.lighting_enabled = flag(a, "lighting_enabled", true);
    d.light_dir_x = single(a, "light_dir_x", 1.0f);
    d.light_dir_y = single(a, "light_dir_y", 1.0f);
    d.light_dir_z = single(a, "light_dir_z", 1.0f);
    return d;
}

Data::FigureData read_figure(const Json& f, std::uint32_t version) {
    Data::FigureData d;
    d.title = text(f, "title");
    d.width = whole<std::uint32_t>(f, "width", 1280);
    d.height = whole<std::uint32_t>(f, "height", 720);
    d.grid_rows = whole<std::int32_t>(f, "grid_rows", 1);
    d.grid_cols = whole<std::int32_t>(f, "grid_cols", 1);
    if (version >= 2) {
        d.is_modified = flag(f, "is_modified", false);
        d.custom_tab_title = text(f, "custom_tab_title");
    }
    // Files written before the figure's legend was kept show it, as a new figure does.
    d.legend_visible = flag(f, "legend_visible", true);
    d.window = whole<std::size_t>(f, "window", 0);
    std::size_t position = 0;
    for (const Json* a : objects(f, "axes")) d.axes.push_back(read_axis(*a, version, position++));
    for (const Json* s : objects(f, "series")) d.series.push_back(read_series(*s, version));
    if (version >= 4) {
        for (const Json* a : objects(f, "axes_3d")) d.axes_3d.push_back(read_axes_3d(*a));
    }
    return d;
}

// A whole number that fits a size_t, or nullopt (negative, fractional or not a number).
std::optional<std::size_t> position(const Json& v) {
    if (!v.is_number_unsigned()) return std::nullopt;
    const std::uint64_t u = v.get<std::uint64_t>();
    if (u > std::numeric_limits<std::size_t>::max()) return std::nullopt;
    return static_cast<std::size_t>(u);
}

std::optional<Data::SeriesPlace> read_place(const Json& object) {
    const Json* figure = member(object, "figure_index");
    const Json* axes = member(object, "axes_index");
    const Json* series = member(object, "series_index");
    if (figure == nullptr || axes == nullptr || series == nullptr) return std::nullopt;
    const auto f = position(*figure), a = position(*axes), s = position(*series);
    if (!f || !a || !s) return std::nullopt;
    return Data::SeriesPlace{*f, *a, *s};
}

// Reads one pane of a split layout as written; whether the tree is sound is checked
// after. Empty, or why the text is not a pane.
std::string read_pane(const Json& node, int depth, Data::PaneData& out) {
    if (depth > max_split_layout_depth) return "panes nest deeper than 16 levels";
    if (!node.is_object()) return "a pane is not an object";
    const Json* figures = member(node, "figures");
    const Json* parts[] = {member(node, "first"), member(node, "second")};
    if (figures != nullptr) {
        if (parts[0] != nullptr || parts[1] != nullptr)
            return "a pane both lists figures and is divided";
        if (!figures->is_array()) return "a pane's figures are not a list";
        for (const Json& entry : *figures) {
            const auto at = position(entry);
            if (!at) return "a pane lists something other than a figure position";
            out.figures.push_back(*at);
        }
        const Json* shown = member(node, "shown");
        const auto at = shown != nullptr ? position(*shown) : std::nullopt;
        if (!at) return "a pane does not say which figure it shows";
        out.shown = *at;
        return {};
    }
    if (parts[0] == nullptr && parts[1] == nullptr)
        return "a pane neither lists figures nor is divided";
    const std::string direction = text(node, "direction");
    if (direction != "horizontal" && direction != "vertical")
        return "a divided pane has no direction";
    out.stacked = direction == "vertical";
    const double ratio = real(member(node, "ratio"), NAN);
    if (!(std::fabs(ratio) <= FLT_MAX)) return "a divided pane has no ratio";
    out.ratio = static_cast<float>(ratio);
    for (const Json* part : parts) {
        if (part == nullptr) return "a divided pane lacks one of its parts";
        out.children.emplace_back();
        if (std::string why = read_pane(*part, depth + 1, out.children.back()); !why.empty())
            return why;
    }
    return {};
}

// The saved split view, or nothing: a file without one, or one that is not a sound tree
// of the file's figures (said in the log: the load goes on without it).
std::optional<Data::SplitLayoutData> read_split_layout(const Json& doc, std::size_t figure_count) {
    const Json* layout = member(doc, "split_layout");
    if (layout == nullptr) return std::nullopt;
    Data::SplitLayoutData out;
    const std::string problem = [&]() -> std::string {
        const Json* root = member(*layout, "root");
        if (root == nullptr) return "it has no panes";
        if (std::string why = read_pane(*root, 1, out.root); !why.empty()) return why;
        const Json* active = member(*layout, "active_pane");
        const auto at = active != nullptr ? position(*active) : std::nullopt;
        if (!at) return "it does not say which pane is active";
        out.active_pane = *at;
        return split_layout_problem(out, figure_count, "the file");
    }();
    if (problem.empty()) return out;
    QUORVEL_LOG_WARN("workspace", "Split layout skipped: {}", problem);
    return std::nullopt;
}

void read_document(const Json& doc, std::uint32_t version, WorkspaceData& data) {
    data.theme_name = text(doc, "theme_name");
    if (data.theme_name.empty()) data.theme_name = "night";
    data.active_figure_index = whole<std::size_t>(doc, "active_figure_index", 0);
    static const Json empty_object = Json::object();
    const Json* panels = member(doc, "panels");
    const Json& p = panels ? *panels : empty_object;
    data.inspector_visible = flag(p, "inspector_visible", true);
    data.inspector_width = single(p, "inspector_width", 320.0f);
    data.nav_rail_expanded = flag(p, "nav_rail_expanded", false);

    for (const Json* f : objects(doc, "figures")) data.figures.push_back(read_figure(*f, version));

    if (version >= 2) {
        const Json* interaction = member(doc, "interaction");
        const Json& i = interaction ? *interaction : empty_object;
        data.crosshair_enabled = flag(i, "crosshair_enabled", false);
        data.tooltip_enabled = flag(i, "tooltip_enabled", true);
        for (const Json* m : objects(i, "markers")) {
            Data::MarkerData d;
            d.data_x = real(member(*m, "data_x"), 0.0);
            d.data_y = real(member(*m, "data_y"), 0.0);
            d.series_label = text(*m, "series_label");
            std::string unreadable;
            d.point_index = exact_index(*m, "point_index", unreadable).value_or(0);
            d.place = read_place(*m);
            d.on_point = flag(*m, "on_point", true);
            if (unreadable.empty()) {
                data.markers.push_back(std::move(d));
            } else {
                const std::string name = d.series_label.empty() ? "an unnamed series" : d.series_label;
                data.unreadable_markers.push_back(name + ": " + unreadable);
            }
        }
        data.undo_count = whole<std::size_t>(doc, "undo_count", 0);
        data.redo_count = whole<std::size_t>(doc, "redo_count", 0);
    }

    if (version >= 3) {
        data.axis_link_state = text(doc, "axis_link_state");
        data.data_palette_name = text(doc, "data_palette_name");
        data.plugin_state = text(doc, "plugin_state");
        for (const Json* t : objects(doc, "transforms")) {
            Data::TransformData d;
            d.figure_index = whole<std::size_t>(*t, "figure_index", 0);
            d.axes_index = whole<std::size_t>(*t, "axes_index", 0);
            for (const Json* s : objects(*t, "steps")) {
                Data::TransformStepData step;
                step.type = whole<std::int32_t>(*s, "type", 0);
                step.param = real(member(*s, "param"), 0.0);
                step.enabled = flag(*s, "enabled", true);
                d.steps.push_back(step);
            }
            data.transforms.push_back(std::move(d));
        }
        for (const Json* o : objects(doc, "shortcut_overrides")) {
            Data::ShortcutOverrideData d;
            d.command = text(*o, "command");
            if (d.command.empty()) continue;
            d.shortcut = text(*o, "shortcut");
            d.removed = flag(*o, "removed", false);
            data.shortcut_overrides.push_back(std::move(d));
        }
        if (const Json* t = member(doc, "timeline"); t && t->is_object()) {
            auto& tl = data.timeline;
            tl.playhead = single(*t, "playhead", 0.0f);
            tl.duration = single(*t, "duration", 10.0f);
            tl.fps = single(*t, "fps", 30.0f);
            tl.loop_mode = whole<std::int32_t>(*t, "loop_mode", 0);
            tl.loop_start = single(*t, "loop_start", 0.0f);
            tl.loop_end = single(*t, "loop_end", 0.0f);
            tl.playing = flag(*t, "playing", false);
        }
    }

    if (version >= 4) data.mode_transition_state = text(doc, "mode_transition_state");
    data.split_layout = read_split_layout(doc, data.figures.size());
}

// The first member named `key` in document order, at any depth; null when there is none.
// Walked with an explicit stack: a deeply nested text cannot exhaust the call stack.
const Json* find_anywhere(const Json& root, const std::string& key) {
    struct Frame {
        const Json* container;
        Json::const_iterator next;
    };
    std::vector<Frame> stack;
    if (root.is_structured()) stack.push_back({&root, root.cbegin()});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.container->cend()) {
            stack.pop_back();
            continue;
        }
        const auto current = top.next++;
        if (top.container->is_object() && current.key() == key) return &current.value();
        const Json& value = current.value();
        if (value.is_structured() && !value.empty()) stack.push_back({&value, value.cbegin()});
    }
    return nullptr;
}

const Json* find_in_text(const std::string& json, const std::string& key, Json& doc) {
    doc = parse(json);
    return find_anywhere(doc, key);
}

}  // namespace

bool Workspace::deserialize_json(const std::string& json, WorkspaceData& data) {
    try {
        const Json doc = parse(json);
        if (!doc.is_object()) return false;
        const std::uint32_t version = whole<std::uint32_t>(doc, "version", 1);
        data.version = version;
        if (version > format_version) return false;
        read_document(doc, version, data);
        return true;
    } catch (const std::exception&) {
        return false;  // out of memory on a huge text
    }
}

}  // namespace quorvel

namespace quorvel {

std::string Workspace::read_string_value(const std::string& json, const std::string& key) {
    try {
        Json doc;
        const Json* v = find_in_text(json, key, doc);
        return v && v->is_string() ? v->get<std::string>() : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

double Workspace::read_number_value(const std::string& json, const std::string& key,
                                    double fallback) {
    try {
        Json doc;
        return real(find_in_text(json, key, doc), fallback);
    } catch (const std::exception&) {
        return fallback;
    }
}

bool Workspace::read_bool_value(const std::string& json, const std::string& key, bool fallback) {
    try {
        Json doc;
        const Json* v = find_in_text(json, key, doc);
        return v && v->is_boolean() ? v->get<bool>() : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace quorvel
