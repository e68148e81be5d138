/*
 * Turns bridge states, ULog records and live telemetry values into the strings the PX4 panels
 * show. Labels that carry names of any length go through format_cut, which bounds both the bytes
 * read and the bytes written, while numbers go through format_shortest or to_chars. Lowering and
 * filtering touch ASCII letters only.
 */
#include "adapters/px4/panel_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "adapters/px4/printable_text.hpp"
#include "adapters/px4/px4_bridge.hpp"
#include "adapters/px4/ulog_clock.hpp"
#include "adapters/px4/ulog_records.hpp"
#include "data/number_text.hpp"

namespace quorvel::adapters::px4 {
namespace {

// snprintf into a buffer of `Capacity` bytes, as the labels always were: the text is cut,
// never overflows. Names go through "%.*s" so that any byte in them is shown as it is.
template <std::size_t Capacity, typename... Args>
std::string format_cut(const char* format, std::string_view name, Args... args) {
    char buffer[Capacity];
    // A string_view need not end in a zero byte, so the precision caps how much of `name` snprintf
    // reads. A 300-byte topic in a 256-byte buffer is read up to 256 bytes and cut to 255, so the
    // " (N)" count never appears.
    const int precision = static_cast<int>(std::min<std::size_t>(name.size(), Capacity));
    std::snprintf(buffer, sizeof buffer, format, precision, name.data(), args...);
    return buffer;
}

}  // namespace

std::string link_state_text(BridgeState state, std::optional<double> silence_seconds) {
    // The floor keeps "%.0f" from rounding up: 2.9 s of silence shows "No data for 2 s", not 3.
    if (state == BridgeState::Receiving && silence_seconds && *silence_seconds >= kLinkSilenceNotice) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "No data for %.0f s", std::floor(*silence_seconds));
        return buffer;
    }
    return bridge_state_name(state);
}

FieldNameParts split_field_name(std::string_view name) {
    const std::size_t open = name.find('[');
    if (open == std::string_view::npos) {
        return {std::string(name), -1};
    }
    FieldNameParts parts{std::string(name.substr(0, open)), -1};
    // Without a closing "]" the index stays -1 while the base is still cut at "[". For "xyz[1]"
    // the result is {"xyz", 1}; atoi turns a non-number such as "a[b]" into index 0.
    const std::size_t close = name.find(']', open + 1);
    if (close != std::string_view::npos) {
        parts.index = std::atoi(std::string(name.substr(open + 1, close - open - 1)).c_str());
    }
    return parts;
}

std::string lower_ascii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

bool topic_matches_filter(std::string_view topic, std::string_view lower_filter) {
    return lower_filter.empty() || lower_ascii(topic).find(lower_filter) != std::string::npos;
}

std::string topic_node_label(std::string_view topic, std::size_t samples) {
    return format_cut<256>("%.*s (%zu)", topic, samples);
}

std::string channel_node_label(std::string_view channel, std::size_t fields) {
    return format_cut<128>("%.*s (%zu fields)", channel, fields);
}

std::string channel_field_text(std::string_view field, double value) {
    return format_cut<256>("%.*s = %s", field, live_value_text(value).c_str());
}

std::string live_value_text(double value) {
    return format_shortest(value);
}

const char* parameter_type_text(const ULogParameter& parameter) {
    return parameter.is_float ? "float" : "int32";
}

std::string parameter_value_text(const ULogParameter& parameter) {
    if (parameter.is_float) {
        return format_shortest(parameter.float_value);
    }
    return std::to_string(parameter.int_value);
}

LogMessageRow log_message_row(const ULogLogMessage& message, std::uint64_t start_time) {
    return {log_time_text(seconds_since_log_start(message.timestamp, start_time)),
            message.level_name(), printable_text(message.message, LineBreaks::AsSpace)};
}

std::string log_time_text(double seconds) {
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 6);
    // Fixed notation with six decimals needs more than 64 characters for a value like 1e70, so
    // to_chars then fails and the time shows empty.
    return error == std::errc{} ? std::string(buffer, end) : std::string();
}

}  // namespace quorvel::adapters::px4
