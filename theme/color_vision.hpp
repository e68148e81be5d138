#pragma once

#include <cstdint>

#include "theme/color.hpp"

namespace quorvel::ui {

// Colour-vision deficiencies, as data palettes declare them and simulate_cvd models them.
enum class CVDType : std::int32_t {
    None = 0,
    Protanopia = 1,
    Deuteranopia = 2,
    Tritanopia = 3,
    Achromatopsia = 4,  // total colour blindness
};

// The colour as a viewer with the given deficiency sees it. The mix happens in linear
// light; the result is limited to 0..1 and encoded as sRGB again. Alpha is kept, and
// None (or any value outside the enumeration) returns the colour unchanged.
Color simulate_cvd(const Color& color, CVDType type);

}  // namespace quorvel::ui
