/*
 * Parses the bracketed instance suffix back out of a series key, returning the whole key as a name
 * of instance 0 whenever the suffix is not exactly a valid one.
 */
#include "adapters/px4/ulog_series_key.hpp"

namespace quorvel::adapters::px4 {

ULogSeriesKey split_series_key(const std::string& key) {
    const std::size_t open = key.rfind('[');
    // At least one name character, "[", one digit and "]".
    if (open == std::string::npos || open == 0 || key.size() < open + 3 || key.back() != ']') {
        return {key, 0};
    }
    const std::size_t first_digit = open + 1;
    const std::size_t digit_count = key.size() - 1 - first_digit;
    // Over three digits cannot be at most 255, and a leading zero is never written, so "x[0]" and
    // "x[07]" stay plain names.
    if (digit_count > 3 || key[first_digit] == '0') {
        return {key, 0};
    }
    unsigned instance = 0;
    for (std::size_t i = first_digit; i < key.size() - 1; ++i) {
        if (key[i] < '0' || key[i] > '9') {
            return {key, 0};
        }
        instance = instance * 10 + static_cast<unsigned>(key[i] - '0');
    }
    if (instance > 255) {
        return {key, 0};
    }
    // For "battery_status[12]", open is 14 and this gives {"battery_status", 12}.
    return {key.substr(0, open), static_cast<std::uint8_t>(instance)};
}

}  // namespace quorvel::adapters::px4
