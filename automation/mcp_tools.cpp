// The MCP tool table, the argument check against its schemas and the automation parameters.
#include "automation/mcp_tools.hpp"

#include <cmath>

#include "automation/automation_params.hpp"

namespace quorvel {
namespace {

using automation::OrderedJson;

// Shared by every tool that takes nothing: with empty "properties", check_tool_arguments rejects
// any key as an unknown argument, so only {} or an empty arguments text passes.
constexpr const char* no_arguments =
    R"({"type":"object","properties":{},"additionalProperties":false})";
// Shared by mouse_click and double_click, so both accept the same arguments, with x and y
// required.
constexpr const char* click_arguments =
    R"({"type":"object","properties":{"x":{"type":"number"},"y":{"type":"number"},)"
    R"("button":{"type":"integer","default":0},"modifiers":{"type":"integer","default":0}},)"
    R"("required":["x","y"],"additionalProperties":false})";

}  // namespace

// Each entry gives the tool name, the description shown to clients, the JSON Schema of its
// arguments and, last, a string that is the same as the tool name in every entry. The schemas are
// parsed on each check_tool_arguments call, so each must be valid JSON with an object "properties"
// and a "type" on every property. Otherwise that call throws.
const std::array<McpToolSpec, 22> kMcpTools = {{
    {"ping", "Ping the Quorvel application to verify the connection is alive.", no_arguments,
     "ping"},
    {"get_state", "Get the current state of the Quorvel application.", no_arguments,
     "get_state"},
    {"list_commands", "List all registered UI commands in the Quorvel application.",
     no_arguments, "list_commands"},
    {"execute_command", "Execute a registered Quorvel UI command by its ID.",
     R"({"type":"object","properties":{"command_id":{"type":"string",)"
     R"("description":"The command ID to execute."}},"required":["command_id"],)"
     R"("additionalProperties":false})",
     "execute_command"},
    {"mouse_move", "Move the mouse cursor to the specified position.",
     R"({"type":"object","properties":{"x":{"type":"number"},"y":{"type":"number"}},)"
     R"("required":["x","y"],"additionalProperties":false})",
     "mouse_move"},
    {"mouse_click", "Click at the specified position.", click_arguments, "mouse_click"},
    {"mouse_drag", "Drag the mouse from one position to another.",
     R"({"type":"object","properties":{"x1":{"type":"number"},"y1":{"type":"number"},)"
     R"("x2":{"type":"number"},"y2":{"type":"number"},"button":{"type":"integer","default":0},)"
     R"("modifiers":{"type":"integer","default":0},"steps":{"type":"integer","default":10}},)"
     R"("required":["x1","y1","x2","y2"],"additionalProperties":false})",
     "mouse_drag"},
    {"scroll", "Scroll at the specified position.",
     R"({"type":"object","properties":{"x":{"type":"number"},"y":{"type":"number"},)"
     R"("dx":{"type":"number","default":0.0},"dy":{"type":"number","default":1.0}},)"
     R"("required":["x","y"],"additionalProperties":false})",
     "scroll"},
    {"key_press", "Press and release a keyboard key.",
     R"({"type":"object","properties":{"key":{"type":"integer"},)"
     R"("modifiers":{"type":"integer","default":0}},"required":["key"],)"
     R"("additionalProperties":false})",
     "key_press"},
    {"create_figure", "Create a new figure in Quorvel.",
     R"({"type":"object","properties":{"width":{"type":"integer","default":1280},)"
     R"("height":{"type":"integer","default":720}},"additionalProperties":false})",
     "create_figure"},
    {"switch_figure", "Switch to a specific figure by its ID.",
     R"({"type":"object","properties":{"figure_id":{"type":"integer"}},)"
     R"("required":["figure_id"],"additionalProperties":false})",
     "switch_figure"},
    {"add_series",
     "Add a data series to a figure. Provide x/y arrays for custom data, or n_points for "
     "auto-generated sine data.",
     R"({"type":"object","properties":{"figure_id":{"type":"integer"},)"
     R"("type":{"type":"string","default":"line",)"
     R"("description":"Series type: line, scatter, bar, histogram"},)"
     R"("x":{"type":"array","items":{"type":"number"},"description":"X data values"},)"
     R"("y":{"type":"array","items":{"type":"number"},"description":"Y data values"},)"
     R"~("bins":{"type":"integer","default":30,"description":"Number of bins (histogram only)"},)~"
     R"("n_points":{"type":"integer","default":100,)"
     R"("description":"Points to auto-generate if x/y not provided"},)"
     R"("label":{"type":"string","default":""}},"required":["figure_id"],)"
     R"("additionalProperties":false})",
     "add_series"},
    {"pump_frames", "Advance the application by rendering the specified number of frames.",
     R"({"type":"object","properties":{"count":{"type":"integer","default":1}},)"
     R"("additionalProperties":false})",
     "pump_frames"},
    {"capture_screenshot", "Capture a screenshot of the current active figure.",
     R"({"type":"object","properties":{"path":{"type":"string",)"
     R"("default":"/tmp/quorvel_auto_screenshot.png"}},"additionalProperties":false})",
     "capture_screenshot"},
    {"capture_window", "Capture a full-window screenshot including UI chrome.",
     R"({"type":"object","properties":{"path":{"type":"string",)"
     R"("default":"/tmp/quorvel_auto_window.png"}},"additionalProperties":false})",
     "capture_window"},
    {"resize_window", "Resize the active Quorvel window.",
     R"({"type":"object","properties":{"width":{"type":"integer"},"height":{"type":"integer"}},)"
     R"("required":["width","height"],"additionalProperties":false})",
     "resize_window"},
    {"get_screenshot_base64",
     "Capture a full-window screenshot and return it as base64-encoded PNG data inline.",
     no_arguments, "get_screenshot_base64"},
    {"wait_frames",
     "Wait for N frames to be rendered before responding. Blocks the MCP call until the "
     "frames have actually elapsed.",
     R"({"type":"object","properties":{"count":{"type":"integer","default":1,)"
     R"("description":"Number of frames to wait (1-600)."}},"additionalProperties":false})",
     "wait_frames"},
    {"text_input",
     "Type text characters into the currently focused UI widget (e.g. text field, rename "
     "dialog).",
     R"({"type":"object","properties":{"text":{"type":"string",)"
     R"("description":"The text string to type."}},"required":["text"],)"
     R"("additionalProperties":false})",
     "text_input"},
    {"double_click", "Double-click at the specified position.", click_arguments,
     "double_click"},
    {"get_figure_info",
     "Get detailed information about a specific figure including axes, series, and limits.",
     R"({"type":"object","properties":{"figure_id":{"type":"integer",)"
     R"("description":"The figure ID to query."}},"required":["figure_id"],)"
     R"("additionalProperties":false})",
     "get_figure_info"},
    {"get_window_size", "Get the current window dimensions in pixels.", no_arguments,
     "get_window_size"},
}};

// Looks the tool up by exact, case-sensitive name. The pointer refers into the static table, so it
// stays valid for the whole run.
const McpToolSpec* find_tool(std::string_view name) {
    // A linear scan is enough for 22 entries, and the first match wins.
    for (const McpToolSpec& tool : kMcpTools)
        if (name == tool.name) return &tool;
    // An unknown name gives null, which the caller must check before using the result.
    return nullptr;
}

namespace {

// A JSON number whose value is whole, as JSON Schema's "integer" means (so 3.0 passes).
bool is_whole(const OrderedJson& value) {
    // An integer stored as an integer passes without converting to double.
    if (value.is_number_integer()) return true;
    if (!value.is_number_float()) return false;
    const double number = value.get<double>();
    // A float passes only when finite and without a fraction: 3.0 passes, 3.5 and infinity do not.
    return std::isfinite(number) && std::trunc(number) == number;
}

// Both integer and float JSON numbers qualify, checked through their value as a double.
bool is_finite_number(const OrderedJson& value) {
    return value.is_number() && std::isfinite(value.get<double>());
}

// Whether `value` has the schema type `type`; `items` is the schema of an array's elements.
bool has_type(const OrderedJson& value, const std::string& type, const OrderedJson* items) {
    // A type name not handled here, such as "null", falls through to the array test below and so
    // is never matched.
    if (type == "string") return value.is_string();
    if (type == "number") return is_finite_number(value);
    if (type == "integer") return is_whole(value);
    if (type == "boolean") return value.is_boolean();
    if (type == "object") return value.is_object();
    if (type != "array" || !value.is_array()) return false;
    // With no "items" schema, any array passes whatever its elements.
    if (items == nullptr || !items->contains("type")) return true;
    const std::string element_type = items->at("type").get<std::string>();
    // Elements are checked with null items, so the elements of nested arrays are not checked. For
    // "x":[1,2.5] with items number, both pass.
    for (const OrderedJson& element : value)
        if (!has_type(element, element_type, nullptr)) return false;
    return true;
}

// Builds the wording for a type error, for example "integer" gives "an integer", "number" gives "a
// number", and an array of numbers gives "an array of numbers".
std::string type_phrase(const std::string& type, const OrderedJson* items) {
    if (type == "integer") return "an integer";
    if (type == "array") {
        if (items != nullptr && items->contains("type"))
            return "an array of " + items->at("type").get<std::string>() + "s";
        return "an array";
    }
    if (type == "object") return "an object";
    return "a " + type;
}

}  // namespace

// Returns an empty string when the arguments fit the tool's schema, otherwise the first problem
// found, prefixed with the tool name.
std::string check_tool_arguments(const McpToolSpec& tool, const std::string& arguments_json) {
    const std::string prefix = std::string("Invalid arguments for ") + tool.name + ": ";
    // An empty arguments text counts as an empty object, so it fails only on required arguments.
    OrderedJson arguments = OrderedJson::object();
    if (!arguments_json.empty()) {
        // Parsing without exceptions turns unreadable JSON into a value that is not an object,
        // which is then refused here.
        arguments = OrderedJson::parse(arguments_json, nullptr, false);
        if (!arguments.is_object()) return prefix + "arguments must be an object";
    }
    // Parsed with exceptions, since the schema comes from the fixed table.
    const OrderedJson schema = OrderedJson::parse(tool.input_schema);
    const OrderedJson& properties = schema.at("properties");
    // Keys are checked in the order the parsed object yields them, and the first unknown or
    // mistyped one is reported. "default" and "description" take no part in the check, and
    // "additionalProperties" is not read: unknown keys are refused by the lookup in "properties".
    for (const auto& [key, value] : arguments.items()) {
        const auto property = properties.find(key);
        if (property == properties.end()) return prefix + "unknown argument \"" + key + "\"";
        const std::string type = property->at("type").get<std::string>();
        const auto items = property->find("items");
        const OrderedJson* item_schema = items != property->end() ? &*items : nullptr;
        if (!has_type(value, type, item_schema))
            return prefix + "\"" + key + "\" must be " + type_phrase(type, item_schema);
    }
    // Required names are checked only after every given argument has passed its type check. For
    // mouse_move with {"x":1}, the answer is: missing required argument "y".
    if (const auto required = schema.find("required"); required != schema.end())
        for (const OrderedJson& name : *required)
            if (!arguments.contains(name.get<std::string>()))
                return prefix + "missing required argument \"" + name.get<std::string>() + "\"";
    // The empty string signals success to the caller.
    return {};
}

// Only add_series is rewritten. Every other tool's arguments pass through unchanged, with an empty
// text sent as {}.
std::string build_tool_arguments(std::string_view name, const std::string& arguments_json) {
    if (name != "add_series") return arguments_json.empty() ? "{}" : arguments_json;
    OrderedJson given = OrderedJson::parse(arguments_json.empty() ? "{}" : arguments_json,
                                           nullptr, false);
    if (!given.is_object()) given = OrderedJson::object();
    // The advertised defaults are written out, so the method sees what the client was told.
    OrderedJson params = OrderedJson::object();
    // figure_id is copied only when given, so a call without it reaches the method without one.
    if (given.contains("figure_id")) params["figure_id"] = given["figure_id"];
    // type, n_points and label always appear in the output. For {"figure_id":1}, the result is
    // {"figure_id":1,"type":"line","n_points":100,"label":""}.
    params["type"] = given.contains("type") ? given["type"] : OrderedJson("line");
    params["n_points"] = given.contains("n_points") ? given["n_points"] : OrderedJson(100);
    params["label"] = given.contains("label") ? given["label"] : OrderedJson("");
    // x, y and bins are copied only when present, so bins keeps no written default here.
    for (const char* key : {"x", "y", "bins"})
        if (given.contains(key)) params[key] = given[key];
    // The rebuilt object is serialized back to text for the automation method.
    return automation::dump(params);
}

}  // namespace quorvel
