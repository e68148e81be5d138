#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "adapters/px4/ulog_field_type.hpp"

namespace quorvel::adapters::px4 {

// What a ULog file says about itself; times are microseconds of the log's clock.
struct ULogMetadata {
    std::string path;
    std::uint8_t version = 0;
    std::uint64_t timestamp = 0;   // file header
    std::uint64_t start_time = 0;  // logger start: the header's, else the earliest sample's
    std::uint64_t end_time = 0;    // latest last sample over all series
    std::uint64_t duration = 0;
    std::uint64_t message_count = 0;
    std::uint64_t dropout_count = 0;
    std::uint32_t dropout_total_ms = 0;
};

// One field of a message format.
struct ULogField {
    std::string name;
    std::string type_name;  // as written, brackets included
    ULogFieldType type = ULogFieldType::Nested;
    std::int32_t array_size = 1;
    std::size_t offset = 0;   // inside a sample
    std::string nested_type;  // format name of a `Nested` field
};

// A message format; padding fields count in `size` and the offsets but are not listed.
struct ULogMessageFormat {
    std::string name;
    std::vector<ULogField> fields;
    std::size_t size = 0;
    // False when its fields end beyond the largest sample a data record can carry: no
    // sample can be what it says, so nothing of it is read.
    bool readable = true;
};

// One subscription ('A' record): a message id bound to a format and instance.
struct ULogSubscription {
    std::uint16_t msg_id = 0;
    std::uint8_t multi_id = 0;
    std::string message_name;
};

// One information record ('I' or 'M').
struct ULogInfoMessage {
    using Value = std::variant<std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float,
                               double, bool, std::string>;

    std::string key;
    std::string type;
    Value value;

    std::string as_string() const;
    std::int64_t as_int() const;
    double as_double() const;
};

// One parameter value ('P' record). Only the member matching `is_float` is meaningful.
struct ULogParameter {
    std::string name;
    float float_value = 0.0f;
    std::int32_t int_value = 0;
    bool is_float = true;
};

// One logged string ('L' or 'C' record).
struct ULogLogMessage {
    std::uint64_t timestamp = 0;
    char level = '6';
    std::string message;

    // "EMERG" .. "DEBUG" for '0' .. '7', else "UNKNOWN".
    const char* level_name() const;
};

}  // namespace quorvel::adapters::px4
