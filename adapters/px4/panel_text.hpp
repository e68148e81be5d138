#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::adapters::px4 {

struct ULogParameter;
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
std::string channel_field_text(std::string_view field, double value);                // "%s = %.4f"

// "float" or "int32", and the value as "%.6f" or "%d".
const char* parameter_type_text(const ULogParameter& parameter);
std::string parameter_value_text(const ULogParameter& parameter);

}  // namespace quorvel::adapters::px4
