#pragma once

// The MCP messages carried by one HTTP POST body: JSON-RPC 2.0, read and written with the
// JSON library. No socket here, so every answer can be checked from its text alone.
// Internal to automation/.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::mcp {

// The revision this server speaks, and announces in every HTTP answer.
inline constexpr const char* protocol_version = "2025-06-18";

// JSON-RPC error codes.
inline constexpr int parse_error = -32700;
inline constexpr int invalid_request = -32600;
inline constexpr int method_not_found = -32601;
inline constexpr int invalid_params = -32602;

// What an HTTP POST body is answered with: a status and a JSON body (empty with 202).
struct RpcAnswer {
    int status = 200;
    std::string body;
};

// Calls an automation method on behalf of "tools/call" and returns its whole reply
// ({"id":N,"ok":true,"result":...} or {"id":N,"ok":false,"error":"..."}); nothing when the
// automation server is not running.
using ToolInvoker =
    std::function<std::optional<std::string>(const std::string& method, const std::string& params)>;

// Answers one POST body. Requests (with an id) get 200 and a JSON-RPC response, errors
// included; notifications and responses (no id to answer) get 202; a body that is no JSON-RPC
// message at all (not JSON, a batch, neither method nor id) gets 400 and an error with a
// null id.
RpcAnswer handle_jsonrpc(std::string_view body, const ToolInvoker& invoke);

// The version answered to an "initialize" that asked for `requested`: the same when this
// server speaks it, else the server's own.
std::string negotiate_version(std::string_view requested);

// {"jsonrpc":"2.0","id":null,"error":{"code":CODE,"message":"MESSAGE"}}: the body of an HTTP
// answer that refuses a request before any JSON-RPC id is known.
std::string jsonrpc_error(int code, std::string_view message);

}  // namespace quorvel::mcp
