#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::adapters::px4 {

// One decoded value of a telemetry message, in engineering units.
struct TelemetryField {
    std::string name;
    double value = 0.0;
};

// One decoded MAVLink message. An empty name stands for "no message".
struct TelemetryMessage {
    std::uint32_t msg_id = 0;
    std::string name;
    std::uint64_t timestamp = 0;  // receive time, microseconds of the steady clock
    std::vector<TelemetryField> fields;
};

}  // namespace quorvel::adapters::px4
