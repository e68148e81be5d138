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
// The same in double, as strtod does.
std::size_t read_double_prefix(std::string_view text, double& value);

// Appends `value` as printf's "%.<precision>g" writes it in the "C" locale.
void append_general(std::string& out, double value, int precision = 6);
std::string format_general(double value, int precision = 6);

// The shortest text that reads back to `value`; a value a float holds exactly is written as
// the shortest text of that float (data logged as float read as logged). Zero is "0", and
// -0 is "-0".
void append_shortest(std::string& out, double value);
std::string format_shortest(double value);

// A value for a readout (hover card, data tip, measure, statistics): fixed notation with the
// places that tell apart two values `resolution` apart (the spacing of neighbouring samples,
// or what a pixel spans) and one more unless it reads zero, at least six significant digits
// but no zeros beyond those places;
// scientific notation for very large and very small magnitudes. Zero never reads "-0".
std::string format_readout(double value, double resolution);
// The places after the point down to the leading digit of a step of `resolution` between
// values near `value`; a step measured a hair under a power of ten (the rounding of the
// values) counts as that power.
int readout_decimals(double resolution, double value);

}  // namespace quorvel
