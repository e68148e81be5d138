#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::adapters::px4 {

struct ULogParameter;
struct ULogLogMessage;
enum class BridgeState : std::int32_t;

// Seconds without a message after which a receiving link is said to have no data.
inline constexpr double kLinkSilenceNotice = 2.0;

// The live link as the panel and the status bar name it: the bridge's state, or, while it
// receives but nothing has arrived for kLinkSilenceNotice seconds or more, "No data for N s"
// (whole seconds).
std::string link_state_text(BridgeState state, std::optional<double> silence_seconds);

// A field name as the plot manager lists it ("xyz[1]", "timestamp") taken apart into the
// name the plot manager is asked for and the array element.
struct FieldNameParts {
    std::string base;  // text before the first "[", or the whole name
    int index = -1;    // the number between that "[" and the next "]"; -1 without both
};

FieldNameParts split_field_name(std::string_view name);

// ASCII letters lowered byte by byte; other bytes (UTF-8 included) are left alone.
std::string lower_ascii(std::string_view text);

// Whether the topic passes the filter box: an empty filter passes everything, otherwise the
// lowered topic must contain `lower_filter` (already lowered) anywhere.
bool topic_matches_filter(std::string_view topic, std::string_view lower_filter);

// Labels of the tree nodes and rows, cut to the buffers ImGui labels are made in (255 and
// 127 bytes of text) so that a crafted 60 kB topic name costs no more than a normal one.
std::string topic_node_label(std::string_view topic, std::size_t samples);           // "%s (%zu)"
std::string channel_node_label(std::string_view channel, std::size_t fields);        // "%s (%zu fields)"
// "name = value", the value in full: see live_value_text.
std::string channel_field_text(std::string_view field, double value);

// A live value as precise as it arrived, in the shortest text that reads back as it. Most
// fields arrive as floats: a value that a float holds exactly is written as that float
// (0.1f as "0.1", not the "0.10000000149011612" of its widened double); any other, a
// latitude from 1e-7 degree steps for one, as the double it is ("47.3977423").
std::string live_value_text(double value);

// "float" or "int32", and the value as logged: an int32 in full, a float in the shortest
// text that reads back as the same float ("2.5e-07", "6.5").
const char* parameter_type_text(const ULogParameter& parameter);
std::string parameter_value_text(const ULogParameter& parameter);

// One row of the Log tab. The time is on the plots' clock (seconds since the log's start
// `start_time`, see seconds_since_log_start) with six decimals, the log's microseconds;
// the text is the message as a terminal would show it, on one line (printable_text).
struct LogMessageRow {
    std::string time;
    const char* level = "";
    std::string text;
};

LogMessageRow log_message_row(const ULogLogMessage& message, std::uint64_t start_time);
std::string log_time_text(double seconds);

}  // namespace quorvel::adapters::px4
