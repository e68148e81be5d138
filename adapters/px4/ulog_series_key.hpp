#pragma once

#include <cstdint>
#include <string>

namespace quorvel::adapters::px4 {

// A reader's series key ("battery_status", "battery_status[1]") taken apart again into
// the format name and the multi-instance id it was made of.
struct ULogSeriesKey {
    std::string format_name;
    std::uint8_t multi_id = 0;
};

// "name[k]" with k a decimal 1 .. 255 without leading zeros (the form that
// ULogReader::make_data_key writes) gives {name, k}; any other text is a plain name of
// instance 0.
ULogSeriesKey split_series_key(const std::string& key);

}  // namespace quorvel::adapters::px4
