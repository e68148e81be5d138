/*
 * Turns a date or date-time cell into seconds since 1970 UTC, and offers a cheap shape test for
 * cells worth trying. parse_csv_timestamp trims the cell, reads an extended or basic date, then an
 * optional time and zone, moving one cursor p through the text with the digit helpers. Ranges are
 * checked only once everything is read; the date becomes a day count through days_from_civil, and
 * the time, fraction and zone offset are added to it.
 */
#include "data/csv_timestamp.hpp"

#include <cstdint>

namespace quorvel {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads two characters as a number without checking them; every caller first confirms with
// digits_at that both are digits.
int two_digits(std::string_view text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// False when the run would pass the end, so probing beyond a short cell refuses it instead of
// reading past it.
bool digits_at(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return false;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!is_digit(text[i])) return false;
    }
    return true;
}

void skip_spaces(std::string_view text, std::size_t& p) {
    while (p < text.size() && is_c_space(text[p])) ++p;
}

// ",123" / ".5" / "_25" as a fraction of a second; no separator means none. False when a
// separator has no digit after it.
bool parse_fraction(std::string_view text, std::size_t& p, double& fraction) {
    fraction = 0.0;
    // No separator leaves the fraction at zero and succeeds; a separator with no digit after it,
    // as in "12:30:15.", makes the whole timestamp fail.
    if (p >= text.size() || (text[p] != ',' && text[p] != '.' && text[p] != '_')) return true;
    if (p + 1 >= text.size() || !is_digit(text[p + 1])) return false;
    ++p;
    // Eighteen digits are far below what a double holds next to a date; later ones only move.
    std::uint64_t mantissa = 0;
    double scale = 1.0;
    int used = 0;
    for (; p < text.size() && is_digit(text[p]); ++p) {
        // Eighteen digits keep the mantissa below 10^18, under the 2^64 limit of the integer;
        // later digits are still consumed so that p ends after them. Example: ".25" gives 25 / 100
        // = 0.25.
        if (used < 18) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(text[p] - '0');
            scale *= 10.0;
            ++used;
        }
    }
    fraction = static_cast<double>(mantissa) / scale;
    return true;
}

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12 to index the table; the final check in parse_csv_timestamp tests the
    // month first, and || stops before this call.
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the date (Howard Hinnant's civil-from-days inverse).
std::int64_t days_from_civil(std::int64_t year, int month, int day) {
    // Years are counted from March, so January and February belong to the year before. Traced for
    // 1970-01-01: year 1969, era 4, year_of_era 369, day_of_year 306, day_of_era 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_c_space(text[begin])) ++begin;
    while (end > begin && is_c_space(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

bool is_timestamp_candidate(std::string_view cell) {
    // The cell is not trimmed here. "2024-" is a candidate and "12345" is not; a bare "20240301"
    // has no separator and is under fourteen characters, so it is not one either, while
    // "20240301123000" is one by length alone.
    if (cell.size() < 5 || !digits_at(cell, 0, 4)) return false;
    if (cell.size() >= 14) return true;
    for (std::size_t i = 4; i < cell.size(); ++i) {
        switch (cell[i]) {
            case ' ': case '+': case ',': case '-': case '.': case '/': case ':':
            case 'T': case 'Z': case '_': case 't': case 'z': return true;
            default: break;
        }
    }
    return false;
}

std::optional<double> parse_csv_timestamp(std::string_view raw) {
    const std::string_view t = trim(raw);
    const std::size_t n = t.size();
    if (n < 4 || !digits_at(t, 0, 4)) return std::nullopt;
    const int year = two_digits(t, 0) * 100 + two_digits(t, 2);

    int month = 0;
    int day = 0;
    std::size_t p = 0;
    bool extended = false;
    // The extended form needs the same separator at positions 4 and 7: "2024/03/01" is read, while
    // "2024-03/01" falls through to the basic test and is refused.
    if (n >= 10 && (t[4] == '-' || t[4] == '.' || t[4] == '/') && t[7] == t[4]) {
        if (!digits_at(t, 5, 2) || !digits_at(t, 8, 2)) return std::nullopt;
        month = two_digits(t, 5);
        day = two_digits(t, 8);
        p = 10;
        extended = true;
    } else if (n >= 8 && digits_at(t, 4, 4)) {
        month = two_digits(t, 4);
        day = two_digits(t, 6);
        p = 8;
    } else {
        return std::nullopt;
    }

    int hour = 0;
    int minute = 0;
    int second = 0;
    double fraction = 0.0;
    bool has_zone = false;
    int zone_sign = 1;
    int zone_hours = 0;
    int zone_minutes = 0;
    if (p < n) {
        const char separator = t[p];
        if (separator == 'T' || separator == '_' || separator == 't') {
            ++p;
        } else if (is_c_space(separator)) {
            skip_spaces(t, p);
        } else if (!is_digit(separator) || extended) {
            return std::nullopt;
        }
        // Hours, and at least one character after them.
        if (!digits_at(t, p, 2) || p + 2 >= n) return std::nullopt;
        const std::size_t h = p;
        hour = two_digits(t, h);
        const char c = t[h + 2];
        // Seconds are read only when the same separator follows the minutes; otherwise the text
        // after the minutes is left for the zone.
        if (c == ':' || c == '-') {
            if (!digits_at(t, h + 3, 2)) return std::nullopt;
            minute = two_digits(t, h + 3);
            p = h + 5;
            if (p < n && t[p] == c) {
                if (!digits_at(t, h + 6, 2)) return std::nullopt;
                second = two_digits(t, h + 6);
                p = h + 8;
                if (!parse_fraction(t, p, fraction)) return std::nullopt;
            }
        } else if (is_digit(c)) {
            if (!digits_at(t, h + 2, 2)) return std::nullopt;
            minute = two_digits(t, h + 2);
            p = h + 4;
            if (digits_at(t, h + 4, 2)) {
                second = two_digits(t, h + 4);
                p = h + 6;
                if (!parse_fraction(t, p, fraction)) return std::nullopt;
            }
        } else {
            return std::nullopt;
        }

        // Whatever is left after the time, past spaces, must be a zone and nothing else; a zone is
        // read only after a time, so a date alone cannot carry one.
        skip_spaces(t, p);
        if (p < n) {
            has_zone = true;
            if (t[p] == 'Z' || t[p] == 'z') {
                ++p;
            } else if (t[p] == '+' || t[p] == '-') {
                zone_sign = t[p] == '-' ? -1 : 1;
                if (!digits_at(t, p + 1, 2)) return std::nullopt;
                zone_hours = two_digits(t, p + 1);
                p += 3;
                if (p < n && (t[p] == ':' || t[p] == '_') && digits_at(t, p + 1, 2)) {
                    zone_minutes = two_digits(t, p + 1);
                    p += 3;
                } else if (digits_at(t, p, 2)) {
                    zone_minutes = two_digits(t, p);
                    p += 2;
                }
            } else {
                return std::nullopt;
            }
            skip_spaces(t, p);
            if (p != n) return std::nullopt;
        }
    }

    // Ranges are checked only here, after all parsing; a second of 60 is refused, which is how
    // leap seconds are excluded.
    if (hour > 23 || minute > 59 || second > 59 || zone_hours > 23 || zone_minutes > 59 ||
        month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) {
        return std::nullopt;
    }
    // The day count is 64-bit, so multiplying it by 86400 cannot overflow for a four-digit year.
    // Example: "2024-03-01T12:30:15.5+02:00" adds the fraction 0.5 after the integer sum, and the
    // zone then subtracts 7200, giving 10:30:15.5 UTC that day.
    const std::int64_t whole_seconds =
        days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    double seconds = static_cast<double>(whole_seconds) + fraction;
    if (has_zone) seconds -= zone_sign * (zone_hours * 3600.0 + zone_minutes * 60.0);
    return seconds;
}

}  // namespace quorvel
