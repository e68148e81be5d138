#pragma once

// Reading the parameters of an automation request. Internal to automation/: it brings in the
// JSON library, which the public headers keep out.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel::automation {

using Json = nlohmann::json;
// Replies keep their members in the order they are written.
using OrderedJson = nlohmann::ordered_json;

// Compact text of a reply value; invalid UTF-8 in strings becomes U+FFFD instead of throwing.
std::string dump(const OrderedJson& value);

// The parameter object of one request. Absent or unreadable parameters take the caller's
// default; present numbers are checked before use.
class Params {
public:
    // A text that is not a JSON object gives no parameters.
    explicit Params(const std::string& text);

    bool has(const char* key) const;
    // The decoded string; empty when absent or not a string.
    std::string string(const char* key) const;
    // A non-negative whole number (ids); 0 when absent or anything else.
    std::uint64_t uint64(const char* key) const;
    // The same in double, for data the 2D line and scatter kinds keep at full precision.
    std::vector<double> double_array(const char* key) const;

    // The following return an empty text on success, else the error reply's message.

    // A finite number: `fallback` when absent or unreadable (a string holding a number is
    // read); refused when NaN or infinite, or outside [lo, hi].
    std::string finite(const char* key, double fallback, double lo, double hi,
                       double& out) const;
    // A whole number (truncated toward zero) in [lo, hi]; refused outside.
    std::string whole(const char* key, double fallback, std::int64_t lo, std::int64_t hi,
                      std::int64_t& out) const;
    // A whole number clamped to [lo, hi]; refused only when NaN or infinite.
    std::string clamped(const char* key, double fallback, std::int64_t lo, std::int64_t hi,
                        std::int64_t& out) const;

private:
    // The number under `key`, or false when absent or unreadable.
    bool number(const char* key, double& out) const;

    Json object_;
};

}  // namespace quorvel::automation
