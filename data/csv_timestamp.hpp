#pragma once

#include <optional>
#include <string_view>

namespace quorvel {

// Reads a date or date-time cell as seconds since 1970-01-01 00:00:00 UTC (proleptic
// Gregorian calendar). Accepted: "YYYY-MM-DD" with "-", "." or "/" as the separator, or
// "YYYYMMDD"; then optionally a time after "T", "_", "t" or white space (or directly after a
// basic date): "hh:mm[:ss]", "hh-mm[-ss]" or "hhmm[ss]", seconds with a fraction after ",",
// "." or "_"; then optionally a zone "Z" or "+hh[[:|_]mm]" / "-hh…", which is subtracted to
// give UTC (no zone means UTC as written). Leap seconds and impossible dates are refused.
std::optional<double> parse_csv_timestamp(std::string_view text);

// Whether a trimmed cell looks enough like a timestamp to be tried as one: at least five
// characters, four leading digits, and a date or time separator after them or a length of
// fourteen or more.
bool is_timestamp_candidate(std::string_view cell);

}  // namespace quorvel
