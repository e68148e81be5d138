// The MCP messages without a socket: JSON-RPC envelopes, initialize and version choice, the
// tool table and its schemas, argument checks, and how automation replies become tool
// results.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <vector>

#include "automation/mcp_protocol.hpp"
#include "automation/mcp_tools.hpp"
#include "core/json_depth.hpp"

namespace quorvel {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// One invocation as the automation side receives it: the method name and the params text it was
// given.
struct Call {
    std::string method;
    std::string params;
};

// Stands in for the automation server: records each call and answers with `reply`.
struct FakeAutomation {
    std::vector<Call> calls;
    // By default an ok reply with a result object; std::nullopt stands for no answer at all, which
    // a tool call reports as the server not running.
    std::optional<std::string> reply = std::string(R"({"id":3,"ok":true,"result":{"pong":true}})");

    // The closure captures this, so the fake must outlive each handle_jsonrpc call it is passed
    // to, and changing reply between calls changes what the next call receives.
    mcp::ToolInvoker invoker() {
        return [this](const std::string& method, const std::string& params) {
            calls.push_back({method, params});
            return reply;
        };
    }
};

// Each body maps to a status and an exact answer text; one table covers requests, notifications,
// parse failures and the nesting bound, since handle_jsonrpc settles all of these without the
// invoker.
TEST(McpJsonRpc, EnvelopesAndTheirAnswers) {
    struct Case {
        std::string body;
        int status;
        const char* answer;  // exact body; empty for none
    };
    // An object with neither id nor method, like "{}", is still a bad request with 400, unlike a
    // notification; in the depth cases the last body reaches the bound exactly (the envelope is
    // one level, params two, then max_json_depth - 2 arrays) and so gets its ordinary answer.
    const Case cases[] = {
        // Requests: errors travel with 200, the id as it came (number or string).
        {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", 200, R"({"jsonrpc":"2.0","id":7,"result":{}})"},
        {R"({"jsonrpc":"2.0","id":"a","method":"ping","params":{}})", 200,
         R"({"jsonrpc":"2.0","id":"a","result":{}})"},
        {R"({"jsonrpc":"2.0","id":2,"method":"resources/list"})", 200,
         R"({"jsonrpc":"2.0","id":2,"error":{"code":-32601,"message":"Method not found"}})"},
        {R"({"jsonrpc":"2.0","id":4})", 200,
         R"({"jsonrpc":"2.0","id":4,"error":{"code":-32600,"message":"Missing method"}})"},
        {R"({"jsonrpc":"2.0","id":5,"method":""})", 200,
         R"({"jsonrpc":"2.0","id":5,"error":{"code":-32600,"message":"Missing method"}})"},
        {R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"arguments":{}}})", 200,
         R"({"jsonrpc":"2.0","id":6,"error":{"code":-32602,"message":"Invalid params: a tool name is required"}})"},
        // An "id" inside params is not the envelope's.
        {R"({"params":{"id":99},"jsonrpc":"2.0","id":8,"method":"ping"})", 200,
         R"({"jsonrpc":"2.0","id":8,"result":{}})"},
        // No id: notifications of any name, and responses, are accepted without a body.
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", 202, ""},
        {R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})", 202, ""},
        {R"({"jsonrpc":"2.0","method":"ping"})", 202, ""},
        {R"({"jsonrpc":"2.0","id":9,"result":{}})", 202, ""},
        // Not a JSON-RPC message at all: 400 with a null id.
        {"{\"jsonrpc\":\"2.0\",\"id\":1,", 400,
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {"", 400, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {"plain text", 400,
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", 400,
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Batch requests are not supported"}})"},
        {"42", 400, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
        {"{}", 400, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Missing method"}})"},
        // Nested past the bound: refused with the reason before parsing. At the bound the
        // request reaches the ordinary checks.
        {std::string(max_json_depth + 1, '[') + std::string(max_json_depth + 1, ']'), 400,
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Request nested deeper than 64 levels"}})"},
        {R"({"jsonrpc":"2.0","id":3,"method":"ping","params":{"a":)" + std::string(100000, '[') +
             std::string(100000, ']') + R"(,"b":1}})",
         400,
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Request nested deeper than 64 levels"}})"},
        {std::string(max_json_depth, '[') + std::string(max_json_depth, ']'), 400,
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Batch requests are not supported"}})"},
        {R"({"jsonrpc":"2.0","id":3,"method":"ping","params":{"a":)" +
             std::string(max_json_depth - 2, '[') + std::string(max_json_depth - 2, ']') +
             R"(,"b":1}})",
         200, R"({"jsonrpc":"2.0","id":3,"result":{}})"},
    };
    // One fake serves every case, which lets the last check show that none of them reached the
    // automation side.
    FakeAutomation automation;
    for (const Case& c : cases) {
        const mcp::RpcAnswer answer = mcp::handle_jsonrpc(c.body, automation.invoker());
        EXPECT_EQ(answer.status, c.status) << c.body;
        EXPECT_EQ(answer.body, c.answer) << c.body;
    }
    // Ping, envelope errors and messages without an id are all answered by the protocol layer
    // itself.
    EXPECT_TRUE(automation.calls.empty());
}

TEST(McpJsonRpc, InitializeAnswersItsOwnRevisionForOnesItDoesNotSpeak) {
    // The params text is spliced into the envelope as it stands, so "null" makes params a JSON
    // null rather than an object.
    const auto initialize = [](const std::string& params) {
        FakeAutomation automation;
        const mcp::RpcAnswer answer = mcp::handle_jsonrpc(
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)" + params + "}",
            automation.invoker());
        EXPECT_EQ(answer.status, 200);
        return json::parse(answer.body);
    };
    const json full = initialize("{}");
    // With no revision asked for, it answers 2025-06-18, along with a fixed capability, server
    // identity and instruction text.
    EXPECT_EQ(full["result"]["protocolVersion"], "2025-06-18");
    EXPECT_EQ(full["result"]["capabilities"].dump(), R"({"tools":{"listChanged":false}})");
    EXPECT_EQ(full["result"]["serverInfo"].dump(), R"({"name":"quorvel-automation","version":"0.2.0"})");
    EXPECT_EQ(full["result"]["instructions"],
              "Control a running Quorvel application. Use these tools to interact with "
              "Quorvel's UI: execute commands, simulate mouse and keyboard input, create "
              "figures, manage series data, and capture screenshots.");

    struct Case {
        const char* params;
        const char* version;
    };
    // A revision it speaks is echoed back; an unknown string, a number or null params all fall
    // back to 2025-06-18.
    for (const Case& c : {Case{R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
                          Case{R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
                          Case{R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
                          Case{R"({"protocolVersion":"2025-11-25"})", "2025-06-18"},
                          Case{R"({"protocolVersion":"1999-01-01"})", "2025-06-18"},
                          Case{R"({"protocolVersion":20250618})", "2025-06-18"},
                          Case{"null", "2025-06-18"}})
        EXPECT_EQ(initialize(c.params)["result"]["protocolVersion"], c.version) << c.params;
}

TEST(McpTools, TableAndSchemas) {
    FakeAutomation automation;
    const mcp::RpcAnswer answer = mcp::handle_jsonrpc(
        R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"cursor":"x"}})", automation.invoker());
    ASSERT_EQ(answer.status, 200);
    const ordered_json tools = ordered_json::parse(answer.body)["result"]["tools"];
    ASSERT_EQ(tools.size(), 22u);
    EXPECT_EQ(tools.front()["name"], "ping");
    EXPECT_EQ(tools.back()["name"], "get_window_size");
    // The advertised entry keeps the member order name, description, inputSchema, and carries the
    // schema text exactly as stored.
    EXPECT_EQ(tools[3].dump(),
              R"({"name":"execute_command","description":"Execute a registered Quorvel UI command by its ID.",)"
              R"("inputSchema":{"type":"object","properties":{"command_id":{"type":"string",)"
              R"("description":"The command ID to execute."}},"required":["command_id"],)"
              R"("additionalProperties":false}})");

    std::set<std::string> names;
    // The listing follows kMcpTools in order, which is why tools[i] can be compared with the i-th
    // table entry.
    for (std::size_t i = 0; i < kMcpTools.size(); ++i) {
        const McpToolSpec& tool = kMcpTools[i];
        names.insert(tool.name);
        // Every tool name equals the automation method it calls.
        EXPECT_STREQ(tool.name, tool.method);
        // find_tool hands back the entry in the table itself, not a copy.
        EXPECT_EQ(find_tool(tool.name), &tool);
        // Each schema is compact JSON text, advertised as it is stored.
        const ordered_json schema = ordered_json::parse(tool.input_schema);
        // A round trip through ordered_json leaves the text unchanged, so each stored schema must
        // already be compact and keep its key order.
        EXPECT_EQ(schema.dump(), tool.input_schema) << tool.name;
        EXPECT_EQ(tools[i]["inputSchema"], schema) << tool.name;
        // Every schema starts with "type", forbids unknown arguments, gives each property a type,
        // and lists as required only properties it declares.
        EXPECT_EQ(schema.begin().key(), "type");
        EXPECT_EQ(schema["additionalProperties"], false);
        for (const auto& [key, property] : schema["properties"].items())
            EXPECT_TRUE(property.contains("type")) << tool.name << "." << key;
        if (schema.contains("required")) {
            for (const auto& name : schema["required"])
                EXPECT_TRUE(schema["properties"].contains(name)) << tool.name;
        }
    }
    // Twenty-two distinct names mean no tool is listed twice.
    EXPECT_EQ(names.size(), 22u);
    // Lookup is exact and case-sensitive; an unknown name gives nullptr.
    EXPECT_EQ(find_tool("PING"), nullptr);
    EXPECT_EQ(find_tool("nope"), nullptr);
    // Defaults keep their decimal point; shared texts are one.
    EXPECT_NE(std::string(find_tool("scroll")->input_schema).find(R"("dy":{"type":"number","default":1.0})"),
              std::string::npos);
    EXPECT_EQ(find_tool("mouse_click")->input_schema, find_tool("double_click")->input_schema);
}

// check_tool_arguments returns an empty string when the arguments fit the schema and otherwise a
// sentence naming the tool and the problem; an empty argument text counts as no arguments.
TEST(McpTools, ArgumentsAreCheckedAgainstTheSchema) {
    struct Case {
        const char* tool;
        const char* arguments;
        const char* problem;  // empty: accepted
    };
    const Case cases[] = {
        {"ping", "", ""},
        {"ping", "{}", ""},
        {"ping", R"({"x":1})", R"(Invalid arguments for ping: unknown argument "x")"},
        {"ping", "[1]", "Invalid arguments for ping: arguments must be an object"},
        {"mouse_move", R"({"x":1,"y":2.5})", ""},
        {"mouse_move", R"({"x":1})", R"(Invalid arguments for mouse_move: missing required argument "y")"},
        {"mouse_move", R"({"x":"1","y":2})", R"(Invalid arguments for mouse_move: "x" must be a number)"},
        {"mouse_move", R"({"x":null,"y":2})", R"(Invalid arguments for mouse_move: "x" must be a number)"},
        {"mouse_move", R"({"x":true,"y":2})", R"(Invalid arguments for mouse_move: "x" must be a number)"},
        // JSON Schema's integers are whole numbers, whatever their spelling.
        {"key_press", R"({"key":65})", ""},
        {"key_press", R"({"key":65.0})", ""},
        {"key_press", R"({"key":6.5e1})", ""},
        {"key_press", R"({"key":65.5})", R"(Invalid arguments for key_press: "key" must be an integer)"},
        {"key_press", R"({"key":"65"})", R"(Invalid arguments for key_press: "key" must be an integer)"},
        {"execute_command", R"({"command_id":"view.reset"})", ""},
        {"execute_command", R"({"command_id":3})",
         R"(Invalid arguments for execute_command: "command_id" must be a string)"},
        {"add_series", R"({"figure_id":1,"x":[1,2.5],"y":[],"type":"scatter","label":"a"})", ""},
        {"add_series", R"({"figure_id":1,"x":[1,"2"]})",
         R"(Invalid arguments for add_series: "x" must be an array of numbers)"},
        {"add_series", R"({"figure_id":1,"y":{"0":1}})",
         R"(Invalid arguments for add_series: "y" must be an array of numbers)"},
        {"add_series", R"({"x":[1]})", R"(Invalid arguments for add_series: missing required argument "figure_id")"},
        {"create_figure", "{}", ""},
        {"create_figure", R"({"width":-5})", ""},  // ranges are the method's to refuse
    };
    // The lookup result is dereferenced directly, so every tool named in the table must exist.
    for (const Case& c : cases)
        EXPECT_EQ(check_tool_arguments(*find_tool(c.tool), c.arguments), c.problem)
            << c.tool << " " << c.arguments;
}

// A tools/call reaches the invoker only after its name and arguments pass the checks; every
// outcome, success or failure, comes back as a 200 JSON-RPC result.
TEST(McpTools, CallsReachTheAutomationMethodWithCheckedArguments) {
    FakeAutomation automation;
    // Each call uses id 7 and returns the raw body, so exact texts can be compared.
    const auto call = [&](const std::string& params) {
        const mcp::RpcAnswer answer = mcp::handle_jsonrpc(
            R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":)" + params + "}",
            automation.invoker());
        EXPECT_EQ(answer.status, 200);
        return answer.body;
    };
    // The reply's result appears twice: serialized as a text content item, and as
    // structuredContent.
    EXPECT_EQ(call(R"({"name":"ping"})"),
              R"({"jsonrpc":"2.0","id":7,"result":{"content":[{"type":"text","text":"{\"pong\":true}"}],)"
              R"("structuredContent":{"pong":true}}})");
    ASSERT_EQ(automation.calls.size(), 1u);
    EXPECT_EQ(automation.calls[0].method, "ping");
    // A call without arguments passes "{}" to the method.
    EXPECT_EQ(automation.calls[0].params, "{}");

    // add_series gets the advertised defaults; other tools their arguments as they came.
    call(R"({"name":"add_series","arguments":{"figure_id":1,"y":[3,4]}})");
    // Defaults come first in a fixed order (figure_id, type, n_points, label); a given value takes
    // its default's place, and arguments without a default follow, which puts y last here.
    EXPECT_EQ(automation.calls.back().params,
              R"({"figure_id":1,"type":"line","n_points":100,"label":"","y":[3,4]})");
    // Here type, label and figure_id replace their defaults in place, and bins, which has no
    // default, is appended.
    call(R"({"name":"add_series","arguments":{"bins":5,"label":"h","type":"histogram","figure_id":2}})");
    EXPECT_EQ(automation.calls.back().params,
              R"({"figure_id":2,"type":"histogram","n_points":100,"label":"h","bins":5})");
    call(R"({"name":"mouse_click","arguments":{"y":2,"x":1,"button":1}})");
    EXPECT_EQ(automation.calls.back().method, "mouse_click");
    // A tool without defaults passes its arguments through in the order they arrived.
    EXPECT_EQ(automation.calls.back().params, R"({"y":2,"x":1,"button":1})");
    // Recorded before the refused calls, so the check below can show that they add no calls.
    const std::size_t reached = automation.calls.size();

    // Tool failures are results with isError, never JSON-RPC errors.
    EXPECT_EQ(call(R"({"name":"nope","arguments":{}})"),
              R"({"jsonrpc":"2.0","id":7,"result":{"content":[{"type":"text","text":"Unknown tool: nope"}],"isError":true}})");
    // An argument error carries the same sentence that check_tool_arguments produces.
    const json refused = json::parse(call(R"({"name":"mouse_move","arguments":{"x":"left","y":1}})"));
    EXPECT_EQ(refused["result"]["isError"], true);
    EXPECT_EQ(refused["result"]["content"][0]["text"],
              R"(Invalid arguments for mouse_move: "x" must be a number)");
    EXPECT_EQ(automation.calls.size(), reached) << "refused calls never reach the method";

    struct Case {
        std::optional<std::string> reply;
        const char* text;
    };
    // How each automation reply becomes error text: no reply means the server is not running, an
    // error member is passed on as it is, and a reply without one, or text that is not JSON, gets
    // a generic message.
    const Case failures[] = {
        {std::nullopt, "Quorvel automation server is not running"},
        {R"({"id":1,"ok":false,"error":"Timeout"})", "Timeout"},
        {R"({"id":1,"ok":false,"error":"Figure not found"})", "Figure not found"},
        {R"({"id":1,"ok":false})", "Unknown Quorvel error"},
        {"garbage", "Unknown Quorvel error"},
    };
    for (const Case& c : failures) {
        // The fake answers the next call with this reply.
        automation.reply = c.reply;
        const json result = json::parse(call(R"({"name":"get_state"})"))["result"];
        EXPECT_EQ(result["isError"], true) << c.text;
        EXPECT_EQ(result["content"][0]["text"], c.text);
    }
    // A reply without a result is an empty object; member order and text survive.
    automation.reply = R"({"id":1,"ok":true})";
    EXPECT_EQ(json::parse(call(R"({"name":"get_state"})"))["result"]["structuredContent"], json::object());
    automation.reply = R"({"id":1,"ok":true,"result":{"z":1,"a":"line\nbreak \"q\""}})";
    // Parsed as ordered_json so the check can see member order: z stays before a, and the escaped
    // line feed and quotes come through unaltered in both the text and structuredContent.
    const ordered_json result = ordered_json::parse(call(R"({"name":"get_state"})"))["result"];
    EXPECT_EQ(result["content"][0]["text"], R"({"z":1,"a":"line\nbreak \"q\""})");
    EXPECT_EQ(result["structuredContent"].dump(), R"({"z":1,"a":"line\nbreak \"q\""})");
}

}  // namespace
}  // namespace quorvel
