/*
 * Checks parse_csv_timestamp, which turns a timestamp cell into seconds since 1970 UTC as a
 * double, and is_timestamp_candidate, which picks the cells worth trying. A seeded generator
 * builds thousands of dates, times, fractions and zone offsets in mixed spellings and compares
 * each parse with timegm on the same fields. Fixed tables then pin down accepted forms with their
 * exact seconds, a list of refusals, and the candidate rule.
 */
#include "data/csv_timestamp.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace quorvel {
namespace {

// A small deterministic generator, so a failure names a reproducible case.
class Lcg {
public:
    // Returns a value in [0, bound); bound must be nonzero. Each call advances the 64-bit state,
    // so the same call order always yields the same sequence.
    std::uint32_t next(std::uint32_t bound) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // Shifting by 33 keeps only the upper 31 bits of the state before the modulo.
        return static_cast<std::uint32_t>(state_ >> 33) % bound;
    }

private:
    // A fixed seed makes every run generate the same 4000 cases.
    std::uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

// Pads to two digits, so 5 gives "05". The three-byte buffer holds two digits and the terminator,
// and callers here pass only 0 to 59.
std::string two(int value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Generated dates, times, fractions and zones in every accepted spelling, against timegm.
TEST(CsvTimestampTest, MatchesTimegmOverGeneratedDatesAndZones) {
    // Month lengths for a common year; February gains its leap day on the next lines.
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    Lcg random;
    for (int round = 0; round < 4000; ++round) {
        // Years 1600 to 2399 include dates before 1970, which give negative seconds. They also
        // include the century rule, where 1700, 1800 and 1900 are not leap years but 2000 is.
        const int year = 1600 + static_cast<int>(random.next(800));
        const int month = 1 + static_cast<int>(random.next(12));
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const int days = kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0);
        const int day = 1 + static_cast<int>(random.next(static_cast<std::uint32_t>(days)));
        const int hour = static_cast<int>(random.next(24));
        const int minute = static_cast<int>(random.next(60));
        const int second = static_cast<int>(random.next(60));
        // Zone offsets run from 0 to 14 hours in quarter-hour steps and take either sign.
        const int zone_hours = static_cast<int>(random.next(15));
        const int zone_minutes = static_cast<int>(random.next(4)) * 15;
        const int zone_sign = random.next(2) ? 1 : -1;

        std::tm fields{};
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = second;
        // timegm reads the fields as UTC, so this is the expected value before any fraction or
        // zone is applied.
        const double utc_as_written = static_cast<double>(::timegm(&fields));

        const std::string yyyy = std::to_string(year);
        std::string text;
        const bool basic = random.next(4) == 0;
        if (basic) {
            text = yyyy + two(month) + two(day);
        } else {
            // One separator from "-", "." or "/" is used for both gaps, because a mixed spelling
            // such as "2024-01/15" is refused.
            const char separator = "-./"[random.next(3)];
            text = yyyy + separator + two(month) + separator + two(day);
        }
        double expected = utc_as_written;
        // The basic form gets a fifth choice with no separator before the hours. A separated date
        // always gets one, since "2024-01-1510:30" is refused.
        switch (random.next(basic ? 5 : 4)) {
            case 0: text += 'T'; break;
            case 1: text += ' '; break;
            case 2: text += '_'; break;
            case 3: text += 't'; break;
            default: break;  // basic form: the hours follow the date directly
        }
        switch (random.next(3)) {
            case 0: text += two(hour) + ":" + two(minute) + ":" + two(second); break;
            case 1: text += two(hour) + "-" + two(minute) + "-" + two(second); break;
            default: text += two(hour) + two(minute) + two(second); break;
        }
        if (random.next(2)) {
            const int millis = static_cast<int>(random.next(1000));
            char fraction[8];
            // A separator from ".,_" followed by exactly three digits, so 7 ms is written ".007"
            // and adds 0.007 s.
            std::snprintf(fraction, sizeof fraction, "%c%03d", ".,_"[random.next(3)], millis);
            text += fraction;
            expected += millis / 1000.0;
        }
        const std::string sign = zone_sign > 0 ? "+" : "-";
        // Subtracting the offset turns local time into UTC. For example, 10:30 at +01:00 is 09:30
        // UTC, which is 3600 s less.
        const double full_offset = zone_sign * (zone_hours * 3600.0 + zone_minutes * 60.0);
        switch (random.next(5)) {
            case 0: break;  // no zone: UTC as written
            case 1: text += 'Z'; break;
            case 2:
                text += sign + two(zone_hours) + ":" + two(zone_minutes);
                expected -= full_offset;
                break;
            case 3:
                text += " " + sign + two(zone_hours) + two(zone_minutes);
                expected -= full_offset;
                break;
            // An hours-only zone, such as "+05", drops the generated minutes, so only whole hours
            // are subtracted.
            default:
                text += sign + two(zone_hours);
                expected -= zone_sign * zone_hours * 3600.0;
                break;
        }

        const std::optional<double> parsed = parse_csv_timestamp(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_NEAR(*parsed, expected, 1e-5) << text;
    }
}

// Each expected value below is derived from midnight. For example, 10:30 is 37800 s, so "+01:00"
// gives 34200, "-0130" gives 37800 + 5400 = 43200, and "+01_30" gives 32400. The 21-digit fraction
// is only compared to 1e-6.
TEST(CsvTimestampTest, FormsAndRefusals) {
    const double jan15 = 1705276800.0;  // 2024-01-15T00:00:00Z
    const std::pair<const char*, double> accepted[] = {
        {"2024-01-15", jan15},
        {"  2024/01/15  ", jan15},
        {"20240115", jan15},
        {"2024-01-15T10:30", jan15 + 37800},
        {"2024-01-15T10:30:00Z", jan15 + 37800},
        {"2024-01-15 10:30 +01:00", jan15 + 34200},
        {"2024-01-15 10:30 -0130", jan15 + 43200},
        {"2024-01-15T10:30:00+01_30", jan15 + 32400},
        {"2024-01-15\t10-30-05", jan15 + 37805},
        {"20240115T103000", jan15 + 37800},
        {"202401151030", jan15 + 37800},
        {"2024-01-15T10:30:01.5Z", jan15 + 37801.5},
        {"2024-01-15T10:30:01,25", jan15 + 37801.25},
        {"2024-01-15T10:30:01.123456789012345678901z", jan15 + 37801.123456789},
        {"2000-02-29", 951782400.0},
        {"1969-12-31T23:59:59", -1.0},
    };
    for (const auto& [text, seconds] : accepted) {
        const std::optional<double> parsed = parse_csv_timestamp(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_NEAR(*parsed, seconds, 1e-6) << text;
    }
    // Refused cases include impossible dates, hour 24, minute or second 60, a time with hours
    // only, single-digit fields, trailing text after the zone, mixed date separators, bare year or
    // year-month, a one-digit zone and a dot between hour and minute.
    for (const char* text :
         {"2024-02-30", "2023-02-29", "1900-02-29", "2024-13-01", "2024-00-10", "2024-01-00",
          "2024-01-15T24:00", "2024-01-15T23:60", "2024-01-15T23:59:60", "2024-01-15T10",
          "2024-01-15T1", "2024-01-15T10:3", "2024-01-15T10:30:0", "2024-01-15 10:30 +24:00",
          "2024-01-15 10:30 +01:60", "2024-01-15T10:30:00.", "2024-01-15T10:30:00Zjunk",
          "2024-01-1510:30", "2024-01/15", "2024", "202401", "2024-1-15", "abcd-01-15",
          "2024-01-15X10:30", "2024-01-15T10:30 +1", "2024-01-15T10.30"}) {
        EXPECT_FALSE(parse_csv_timestamp(text)) << text;
    }
}

TEST(CsvTimestampTest, CandidateCells) {
    // Among these cases, four leading digits followed by more text count. A sign, a letter among
    // the first four characters, a bare four-digit number, and all-digit runs of 8 or 13 digits do
    // not count, while 14 digits do. So "20240115" parses but is not offered as a candidate.
    for (const char* text : {"1234.5", "2024-01-15", "20240115T1030", "12345678901234", "1234z"}) {
        EXPECT_TRUE(is_timestamp_candidate(text)) << text;
    }
    for (const char* text : {"1234", "20240115", "123a.5", "-1234.5", "1234567890123", "x2024-01"}) {
        EXPECT_FALSE(is_timestamp_candidate(text)) << text;
    }
}

}  // namespace
}  // namespace quorvel
