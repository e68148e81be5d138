#pragma once

// The HTTP/1.1 side of the MCP server: reading one request from the bytes of a connection,
// refusing what must not be served, and writing answers. No socket here. Internal to
// automation/.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::mcp {

struct HttpHeader {
    std::string name;   // as sent
    std::string value;  // without surrounding spaces and tabs
};

struct HttpRequest {
    std::string method;
    std::string target;
    std::string version;
    std::vector<HttpHeader> headers;

    // The values of every header called `name`, matched by whole name in any case.
    std::vector<const std::string*> all(std::string_view name) const;
};

// The request line and header lines of a head, each ended by CRLF, without the empty line
// that ends it. False when it is not a well-formed head.
bool parse_http_head(std::string_view head, HttpRequest& out);

// A whole answer: status line, Content-Type application/json, Content-Length,
// Connection: close, MCP-Protocol-Version, then `extra_headers` (complete lines with their
// CRLF), the empty line and the body.
std::string http_response(int status, std::string_view body, std::string_view extra_headers = {});
// A refusal: `status` with a JSON-RPC error of null id as its body.
std::string http_error(int status, int code, std::string_view message);

// Who may reach the server. Bound to a loopback address, only local clients can connect, so
// what remains is a web page in the user's own browser: a request naming another host (DNS
// rebinding) or coming from another origin is refused.
struct AccessPolicy {
    std::string bind_address;
    std::uint16_t port = 0;
};
bool is_loopback_ipv4(std::string_view dotted);
// "http://localhost:3000", "https://127.0.0.1", "http://[::1]:8080": scheme, loopback host
// and an optional port, nothing else.
bool is_loopback_origin(std::string_view origin);
// The bound address or "localhost", with the port (alone also when the port is 80).
bool is_allowed_host(std::string_view host, const AccessPolicy& policy);

struct RequestLimits {
    std::size_t max_head_bytes = 0;
    std::size_t max_body_bytes = 0;
};

// Collects one request from the bytes of a connection, answering early what will not be
// served so that an unwanted body is never read.
class RequestReader {
public:
    enum class State { need_more, complete, refused };

    RequestReader(const AccessPolicy& policy, RequestLimits limits);

    // Takes the next bytes; bytes after a complete request are ignored.
    State feed(std::string_view bytes);
    State state() const { return state_; }

    // The request; its head once complete or refused after the head.
    const HttpRequest& request() const { return request_; }
    // The body of a complete POST.
    std::string_view body() const;
    // The whole HTTP answer of a refused request.
    const std::string& refusal() const { return refusal_; }

private:
    State refuse(int status, int code, std::string_view message, std::string_view extra = {});
    // Checks a complete head; sets the body length or refuses.
    State judge_head();

    AccessPolicy policy_;
    RequestLimits limits_;
    State state_ = State::need_more;
    std::string buffer_;
    std::size_t head_size_ = 0;  // up to and including the empty line; 0 while unknown
    std::size_t content_length_ = 0;
    HttpRequest request_;
    std::string refusal_;
};

}  // namespace quorvel::mcp
