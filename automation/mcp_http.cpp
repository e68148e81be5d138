// Reading, checking and answering the HTTP requests of the MCP server.
#include "automation/mcp_http.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "automation/mcp_protocol.hpp"

namespace quorvel::mcp {
namespace {

constexpr std::string_view crlf = "\r\n";
constexpr std::string_view head_end = "\r\n\r\n";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A header name is a token: visible characters other than separators.
bool is_token(std::string_view text) {
    // Only characters 33 to 126 that are not separators qualify, and an empty name is not a token.
    constexpr std::string_view separators = "()<>@,;:\\\"/[]?={} \t";
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return c > 32 && c < 127 && separators.find(c) == std::string_view::npos;
    });
}

bool is_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Any status not listed here falls to the default and is written with the phrase OK.
const char* reason_phrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "OK";
    }
}

// The media type of a Content-Type value, without its parameters.
std::string_view media_type(std::string_view value) {
    // Without a ';' find returns npos and substr keeps the whole value; "application/json;
    // charset=utf-8" gives "application/json".
    return trim(value.substr(0, value.find(';')));
}

}  // namespace

// The pointers address strings inside headers, so they stay valid only while this request lives
// and its headers vector is unchanged.
std::vector<const std::string*> HttpRequest::all(std::string_view name) const {
    std::vector<const std::string*> values;
    for (const HttpHeader& header : headers)
        if (equals_ignoring_case(header.name, name)) values.push_back(&header.value);
    return values;
}

bool parse_http_head(std::string_view head, HttpRequest& out) {
    // Resets out first, so no header of an earlier request survives; on failure out may still hold
    // the fields parsed so far.
    out = HttpRequest{};
    std::size_t line_end = head.find(crlf);
    const std::string_view request_line = head.substr(0, line_end);
    // The request line needs exactly two spaces: "POST /mcp HTTP/1.1" splits into method, target
    // and version, while a third space or a missing one fails.
    const std::size_t first = request_line.find(' ');
    const std::size_t second =
        first == std::string_view::npos ? first : request_line.find(' ', first + 1);
    if (second == std::string_view::npos || request_line.find(' ', second + 1) != std::string_view::npos)
        return false;
    out.method = request_line.substr(0, first);
    out.target = request_line.substr(first + 1, second - first - 1);
    out.version = request_line.substr(second + 1);
    if (!is_token(out.method) || out.target.empty() || !out.version.starts_with("HTTP/"))
        return false;

    // When the head ends with CRLF, the last find yields npos, the slice from start is empty and
    // is skipped, and the loop ends.
    while (line_end != std::string_view::npos) {
        const std::size_t start = line_end + crlf.size();
        line_end = head.find(crlf, start);
        const std::string_view line = head.substr(start, line_end - start);
        if (line.empty()) continue;
        // "Name : value" and folded lines are not headers; neither reading of them is safe.
        const std::size_t colon = line.find(':');
        // A space before the colon, or the leading blank of a folded line, puts a non-token
        // character in the name, so the head is refused.
        if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) return false;
        out.headers.push_back({std::string(line.substr(0, colon)),
                               std::string(trim(line.substr(colon + 1)))});
    }
    return true;
}

// Content-Length is taken from body.size(), so the body must follow the empty line unchanged.
std::string http_response(int status, std::string_view body, std::string_view extra_headers) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n";
    text += "Content-Type: application/json\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "Connection: close\r\n";
    text += std::string("MCP-Protocol-Version: ") + protocol_version + "\r\n";
    text += extra_headers;
    text += "\r\n";
    text += body;
    return text;
}

std::string http_error(int status, int code, std::string_view message) {
    return http_response(status, jsonrpc_error(code, message));
}

bool is_loopback_ipv4(std::string_view dotted) {
    in_addr address{};
    const std::string text(dotted);
    return ::inet_pton(AF_INET, text.c_str(), &address) == 1 &&
           (ntohl(address.s_addr) >> 24) == 127;
}

bool is_loopback_origin(std::string_view origin) {
    std::size_t scheme = 0;
    if (starts_with_ignoring_case(origin, "http://")) {
        scheme = 7;
    } else if (starts_with_ignoring_case(origin, "https://")) {
        scheme = 8;
    } else {
        return false;  // "null" included: a sandboxed or file page
    }
    std::string_view rest = origin.substr(scheme);
    std::string_view host;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return false;
        host = rest.substr(0, close + 1);
        rest.remove_prefix(close + 1);
    } else {
        const std::size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        rest.remove_prefix(host.size());
    }
    if (!rest.empty() && !(rest.front() == ':' && is_digits(rest.substr(1)))) return false;
    return equals_ignoring_case(host, "localhost") || host == "[::1]" || is_loopback_ipv4(host);
}

bool is_allowed_host(std::string_view host, const AccessPolicy& policy) {
    const std::string port = std::to_string(policy.port);
    for (const std::string_view name : {std::string_view(policy.bind_address), std::string_view("localhost")}) {
        if (equals_ignoring_case(host, std::string(name) + ":" + port)) return true;
        if (policy.port == 80 && equals_ignoring_case(host, name)) return true;
    }
    return false;
}

RequestReader::RequestReader(const AccessPolicy& policy, RequestLimits limits)
    : policy_(policy), limits_(limits) {}

// A view into buffer_ cut at head_size_ plus content_length_, so bytes fed beyond the body are
// left out; it is valid while the reader is unchanged.
std::string_view RequestReader::body() const {
    if (state_ != State::complete) return {};
    return std::string_view(buffer_).substr(head_size_, content_length_);
}

// The whole answer is built here so refusal() can be sent as is; the refused state makes every
// later feed return at once.
RequestReader::State RequestReader::refuse(int status, int code, std::string_view message,
                                           std::string_view extra) {
    refusal_ = http_response(status, jsonrpc_error(code, message), extra);
    state_ = State::refused;
    return state_;
}

RequestReader::State RequestReader::feed(std::string_view bytes) {
    if (state_ != State::need_more) return state_;
    const std::size_t before = buffer_.size();
    buffer_.append(bytes);
    if (head_size_ == 0) {
        // Only the new bytes and the three before them can complete the empty line.
        const std::size_t from = before >= 3 ? before - 3 : 0;
        const std::size_t end = buffer_.find(head_end, from);
        if (end == std::string::npos) {
            // Until the empty line arrives the whole buffer counts as head, so an endless head is
            // cut off once it passes the limit.
            if (buffer_.size() > limits_.max_head_bytes)
                return refuse(431, invalid_request, "Request head too large");
            return state_;
        }
        // The buffer may already hold body bytes, so the limit is checked against the head's own
        // end, not the buffer size.
        if (end + head_end.size() > limits_.max_head_bytes)
            return refuse(431, invalid_request, "Request head too large");
        head_size_ = end + head_end.size();
        // Empty lines before the request line are allowed and skipped.
        std::string_view head = std::string_view(buffer_).substr(0, end + crlf.size());
        while (head.starts_with(crlf)) head.remove_prefix(crlf.size());
        if (!parse_http_head(head, request_)) return refuse(400, parse_error, "Invalid HTTP request");
        if (judge_head() == State::refused) return state_;
    }
    // A Content-Length of zero completes together with the head; otherwise further feeds are
    // needed until content_length_ bytes follow it.
    if (buffer_.size() - head_size_ >= content_length_) state_ = State::complete;
    return state_;
}

RequestReader::State RequestReader::judge_head() {
    const HttpRequest& r = request_;
    // The Host check runs only when bound to a loopback IPv4 address, and then exactly one Host
    // header must be present and allowed.
    if (is_loopback_ipv4(policy_.bind_address)) {
        const auto hosts = r.all("Host");
        if (hosts.size() != 1 || !is_allowed_host(*hosts.front(), policy_))
            return refuse(403, invalid_request, "Forbidden: Host not allowed");
    }
    // A request without Origin passes; every Origin header present must be a loopback origin.
    for (const std::string* origin : r.all("Origin"))
        if (!is_loopback_origin(*origin))
            return refuse(403, invalid_request, "Forbidden: Origin not allowed");

    // Replies come only as answers to POSTs; there is no event stream to GET.
    if (r.method != "POST")
        return refuse(405, invalid_request, "Unsupported HTTP method", "Allow: POST\r\n");
    if (r.target != "/" && r.target != "/mcp") return refuse(404, method_not_found, "Unknown endpoint");

    // A web page can send text/plain and form bodies across sites without asking first.
    const auto types = r.all("Content-Type");
    // Exactly one Content-Type is required, compared by media type alone, so a charset parameter
    // is ignored.
    if (types.size() != 1 || !equals_ignoring_case(media_type(*types.front()), "application/json"))
        return refuse(415, invalid_request, "Content-Type must be application/json");
    if (!r.all("Transfer-Encoding").empty())
        return refuse(501, invalid_request, "Transfer-Encoding is not supported");

    const auto lengths = r.all("Content-Length");
    if (lengths.empty()) return refuse(400, parse_error, "Missing Content-Length");
    // Several lengths must agree, or the body's end is ambiguous.
    for (const std::string* text : lengths) {
        std::uint64_t value = 0;
        const char* end = text->data() + text->size();
        // The first length sets content_length_ and each later one must equal it; is_digits
        // refuses signs and blanks and from_chars refuses overflow, so "12" passes while "+12" or
        // "1 2" does not.
        const auto [stop, error] = std::from_chars(text->data(), end, value);
        if (!is_digits(*text) || error != std::errc{} || stop != end ||
            (text != lengths.front() && value != content_length_))
            return refuse(400, parse_error, "Missing Content-Length");
        // Each value is checked against the limit before it is stored, so an oversize body is
        // refused without waiting for its bytes.
        if (value > limits_.max_body_bytes)
            return refuse(413, invalid_request, "Request body too large");
        content_length_ = static_cast<std::size_t>(value);
    }
    return state_;
}

}  // namespace quorvel::mcp
