// JSON-RPC handling of the MCP methods: initialize, ping, tools/list, tools/call.
#include "automation/mcp_protocol.hpp"

#include <array>

#include "automation/automation_json.hpp"
#include "automation/automation_params.hpp"
#include "automation/mcp_tools.hpp"
#include "core/json_depth.hpp"

namespace quorvel::mcp {
namespace {

using automation::dump;
using automation::OrderedJson;

constexpr const char* server_name = "quorvel-automation";
constexpr const char* server_version = "0.2.0";
constexpr const char* instructions =
    "Control a running Quorvel application. Use these tools to interact with Quorvel's UI: "
    "execute commands, simulate mouse and keyboard input, create figures, manage series data, "
    "and capture screenshots.";

// Revisions whose tool messages are those of this server, newest first.
constexpr std::array<std::string_view, 3> spoken_versions = {"2025-06-18", "2025-03-26",
                                                             "2024-11-05"};

// Builds a JSON-RPC error reply; the caller chooses the id, null when the request's own id is not
// known.
OrderedJson rpc_error(const OrderedJson& id, int code, std::string_view message) {
    OrderedJson error = OrderedJson::object();
    error["code"] = code;
    error["message"] = std::string(message);
    OrderedJson reply = OrderedJson::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    reply["error"] = std::move(error);
    return reply;
}

// Replies go out with status 200 unless a caller passes another, as handle_jsonrpc does with 400
// for unreadable messages.
RpcAnswer answer(const OrderedJson& reply, int status = 200) { return {status, dump(reply)}; }

RpcAnswer result_answer(const OrderedJson& id, OrderedJson result) {
    OrderedJson reply = OrderedJson::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    reply["result"] = std::move(result);
    return answer(reply);
}

// Tool results carry their text as a one-item content array of type text.
OrderedJson text_content(std::string text) {
    OrderedJson item = OrderedJson::object();
    item["type"] = "text";
    item["text"] = std::move(text);
    return OrderedJson::array({std::move(item)});
}

// The value always appears as dumped JSON text; only an object result is also attached as
// structuredContent, so an array result gets the text alone.
OrderedJson success_content(OrderedJson value) {
    OrderedJson result = OrderedJson::object();
    result["content"] = text_content(dump(value));
    // Structured content is an object by definition; other results travel as text only.
    if (value.is_object()) result["structuredContent"] = std::move(value);
    return result;
}

// A tool failure is a successful JSON-RPC result marked isError, not a JSON-RPC error.
OrderedJson error_content(std::string_view message) {
    OrderedJson result = OrderedJson::object();
    result["content"] = text_content(std::string(message));
    result["isError"] = true;
    return result;
}

// A missing or non-string protocolVersion leaves requested empty, which negotiate_version answers
// with protocol_version.
OrderedJson initialize_result(const OrderedJson& params) {
    std::string requested;
    if (params.is_object()) {
        const auto version = params.find("protocolVersion");
        if (version != params.end() && version->is_string()) requested = version->get<std::string>();
    }
    OrderedJson result = OrderedJson::object();
    result["protocolVersion"] = negotiate_version(requested);
    result["capabilities"] = {{"tools", {{"listChanged", false}}}};
    OrderedJson info = OrderedJson::object();
    info["name"] = server_name;
    info["version"] = server_version;
    result["serverInfo"] = std::move(info);
    result["instructions"] = instructions;
    return result;
}

// Each listing parses the stored schema text of every entry in kMcpTools, in table order.
OrderedJson tools_list_result() {
    OrderedJson tools = OrderedJson::array();
    for (const McpToolSpec& tool : kMcpTools) {
        OrderedJson entry = OrderedJson::object();
        entry["name"] = tool.name;
        entry["description"] = tool.description;
        entry["inputSchema"] = OrderedJson::parse(tool.input_schema);
        tools.push_back(std::move(entry));
    }
    OrderedJson result = OrderedJson::object();
    result["tools"] = std::move(tools);
    return result;
}

// The tool result of one call, a tool error for whatever goes wrong with the tool itself.
OrderedJson call_tool(const std::string& name, const OrderedJson* arguments,
                      const ToolInvoker& invoke) {
    // An unknown tool name is reported as a tool error inside a result, not as a JSON-RPC error.
    const McpToolSpec* tool = find_tool(name);
    if (tool == nullptr) return error_content("Unknown tool: " + name);
    // Missing or null arguments are checked and built as the empty object "{}".
    const std::string arguments_json =
        arguments != nullptr && !arguments->is_null() ? dump(*arguments) : "{}";
    if (std::string problem = check_tool_arguments(*tool, arguments_json); !problem.empty())
        return error_content(problem);

    // An empty invoker and an invoker that returns nullopt both produce the not-running message.
    const std::optional<std::string> reply =
        invoke ? invoke(tool->method, build_tool_arguments(tool->name, arguments_json))
               : std::nullopt;
    if (!reply) return error_content("Quorvel automation server is not running");
    // Parsed without exceptions; a discarded or non-object reply becomes the generic error.
    const OrderedJson parsed = OrderedJson::parse(*reply, nullptr, false);
    if (!parsed.is_object()) return error_content("Unknown Quorvel error");
    const auto ok = parsed.find("ok");
    // Success needs ok to be the boolean true; "ok": 1 or a missing ok falls to the error branch,
    // and a missing result becomes an empty object.
    if (ok != parsed.end() && ok->is_boolean() && ok->get<bool>()) {
        const auto result = parsed.find("result");
        return success_content(result != parsed.end() ? *result : OrderedJson::object());
    }
    std::string message;
    {
        const auto error = parsed.find("error");
        if (error != parsed.end() && error->is_string()) message = error->get<std::string>();
    }
    // An absent, non-string or empty error text is replaced by the generic message.
    return error_content(message.empty() ? "Unknown Quorvel error" : message);
}

RpcAnswer answer_request(const std::string& method, const OrderedJson& id,
                         const OrderedJson& params, const ToolInvoker& invoke) {
    if (method == "initialize") return result_answer(id, initialize_result(params));
    if (method == "ping") return result_answer(id, OrderedJson::object());
    if (method == "tools/list") return result_answer(id, tools_list_result());
    // Any other method name gets a method-not-found error carrying the request's id, with status
    // 200.
    if (method != "tools/call") return answer(rpc_error(id, method_not_found, "Method not found"));

    // tools/call needs params to be an object with a string name; arguments stay optional.
    const auto name = params.is_object() ? params.find("name") : params.end();
    if (!params.is_object() || name == params.end() || !name->is_string())
        return answer(rpc_error(id, invalid_params, "Invalid params: a tool name is required"));
    const auto arguments = params.find("arguments");
    return result_answer(id, call_tool(name->get<std::string>(),
                                       arguments != params.end() ? &*arguments : nullptr, invoke));
}

}  // namespace

// Only an exact match with one of the spoken revisions is echoed; any other string, the empty one
// included, gets protocol_version.
std::string negotiate_version(std::string_view requested) {
    for (const std::string_view version : spoken_versions)
        if (version == requested) return std::string(version);
    return protocol_version;
}

RpcAnswer handle_jsonrpc(std::string_view body, const ToolInvoker& invoke) {
    // The json_too_deep check runs on the raw text before parsing, and its reason text is appended
    // to the refusal.
    if (json_too_deep(body)) {
        const std::string why = "Request " + json_too_deep_reason();
        return answer(rpc_error(nullptr, invalid_request, why), 400);
    }
    const OrderedJson message = OrderedJson::parse(body, nullptr, false);
    if (message.is_discarded()) return answer(rpc_error(nullptr, parse_error, "Parse error"), 400);
    // A batch is recognised before the object check so it gets its own message.
    if (message.is_array())
        return answer(rpc_error(nullptr, invalid_request, "Batch requests are not supported"), 400);
    if (!message.is_object())
        return answer(rpc_error(nullptr, invalid_request, "Invalid Request"), 400);

    const auto id = message.find("id");
    const auto method = message.find("method");
    const bool has_method = method != message.end() && method->is_string() &&
                            !method->get<std::string>().empty();
    // Without an id the message is a notification or a response, and either gets 202 with an empty
    // body; anything else gets a 400 with a null id.
    if (id == message.end()) {
        // A notification (or the client's answer to a request this server never sends):
        // nothing to reply to.
        if (has_method || message.contains("result") || message.contains("error"))
            return {202, {}};
        return answer(rpc_error(nullptr, invalid_request, "Missing method"), 400);
    }
    // A message with an id but no usable method counts as a response if it carries result or
    // error; otherwise the error echoes that id with status 200.
    if (!has_method) {
        if (message.contains("result") || message.contains("error")) return {202, {}};
        return answer(rpc_error(*id, invalid_request, "Missing method"));
    }
    const auto params = message.find("params");
    return answer_request(method->get<std::string>(), *id,
                          params != message.end() ? *params : OrderedJson(nullptr), invoke);
}

// Uses a null id because a refusal is made before any request id is known.
std::string jsonrpc_error(int code, std::string_view message) {
    return dump(rpc_error(nullptr, code, message));
}

}  // namespace quorvel::mcp
