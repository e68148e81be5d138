#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Conversions between numbers and text that use "." as the decimal point whatever the
// process locale is, so a host program that sets a decimal-comma locale still reads and
// writes the same files and formulas.
namespace quorvel {

// Reads the longest number at the start of `text` as strtof does in the "C" locale: leading
// ASCII white space, an optional sign, decimal or "0x" hexadecimal forms, "inf", "infinity"
// and "nan" in any case. Out-of-range values give infinity or zero. Returns the number of
// bytes consumed, 0 when nothing converts (then `value` is 0).
std::size_t read_float_prefix(std::string_view text, float& value);

// Appends `value` as printf's "%.<precision>g" writes it in the "C" locale.
void append_general(std::string& out, double value, int precision = 6);
std::string format_general(double value, int precision = 6);

}  // namespace quorvel
