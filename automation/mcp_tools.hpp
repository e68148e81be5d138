#pragma once

// The MCP tool table: one tool per automation method, with the input schema that is
// advertised by "tools/list" and checked before a call reaches the method. Internal to
// automation/.

#include <array>
#include <string>
#include <string_view>

namespace quorvel {

// One row of the tool table. The schema is one JSON text without white space.
struct McpToolSpec {
    const char* name;
    const char* description;
    const char* input_schema;
    const char* method;  // the automation method it calls; equals the name
};

// The 22 tools in the order of "tools/list".
extern const std::array<McpToolSpec, 22> kMcpTools;

// The row named exactly `name`, or null.
const McpToolSpec* find_tool(std::string_view name);

// The arguments checked against the tool's input schema: an object whose members are all
// declared (no others allowed), of their declared JSON type, with every required member
// present. Empty when they pass, else the message for the caller.
std::string check_tool_arguments(const McpToolSpec& tool, const std::string& arguments_json);

// The automation parameters of a call whose arguments passed the check: the arguments
// unchanged ("{}" when empty), except for add_series, whose type, n_points and label take
// their advertised defaults when absent.
std::string build_tool_arguments(std::string_view name, const std::string& arguments_json);

}  // namespace quorvel
