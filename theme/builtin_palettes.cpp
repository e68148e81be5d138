/*
 * Builds the built-in data palettes anew on each call, as a vector in the order the header lists.
 * Each entry gives a name, a description, its colours as 24-bit hex values passed through rgb8, a
 * flag, and a list of colour-vision types.
 */
#include "theme/builtin_palettes.hpp"

namespace quorvel::ui {

std::vector<DataPalette> builtin_data_palettes() {
    // These one-letter aliases keep the CVDType lists below short. P and D appear in every list
    // but the first, T in four, and A only in the last.
    constexpr auto P = CVDType::Protanopia;
    constexpr auto D = CVDType::Deuteranopia;
    constexpr auto T = CVDType::Tritanopia;
    constexpr auto A = CVDType::Achromatopsia;
    // The palettes hold between five and ten colours, e.g. ten for "default" and five for "ibm",
    // so code that reads them must not assume a fixed count. Only the first entry has the flag
    // false and an empty CVDType list.
    return {
        {"default", "Quorvel vivid \u2014 separated from muted UI chrome for scientific plots",
         {rgb8(0x22D3EE), rgb8(0xFB923C), rgb8(0xE879F9), rgb8(0xA3E635), rgb8(0x60A5FA),
          rgb8(0xFB7185), rgb8(0xFACC15), rgb8(0x34D399), rgb8(0xC084FC), rgb8(0xE5E7EB)},
         false, {}},
        {"colorblind", "Okabe-Ito \u2014 universally safe for all CVD types",
         {rgb8(0xE69F00), rgb8(0x56B4E9), rgb8(0x009E73), rgb8(0xF0E442), rgb8(0x0072B2),
          rgb8(0xD55E00), rgb8(0xCC79A7), rgb8(0x000000)},
         true, {P, D, T}},
        {"tol_bright", "Paul Tol bright \u2014 vivid, CVD-safe qualitative palette",
         {rgb8(0x4477AA), rgb8(0xEE6677), rgb8(0x228833), rgb8(0xCCBB44), rgb8(0x66CCEE),
          rgb8(0xAA3377), rgb8(0xBBBBBB)},
         true, {P, D}},
        {"tol_muted", "Paul Tol muted \u2014 softer tones, CVD-safe",
         {rgb8(0x332288), rgb8(0x88CCEE), rgb8(0x44AA99), rgb8(0x117733), rgb8(0x999933),
          rgb8(0xDDCC77), rgb8(0xCC6677), rgb8(0x882255), rgb8(0xAA4499)},
         true, {P, D}},
        {"ibm", "IBM Design Language \u2014 enterprise-grade accessible palette",
         {rgb8(0x648FFF), rgb8(0x785EF0), rgb8(0xDC267F), rgb8(0xFE6100), rgb8(0xFFB000)},
         true, {P, D}},
        {"wong", "Wong, Nature Methods \u2014 optimized for scientific figures",
         {rgb8(0x000000), rgb8(0xE69F00), rgb8(0x56B4E9), rgb8(0x009E73), rgb8(0xF0E442),
          rgb8(0x0072B2), rgb8(0xD55E00), rgb8(0xCC79A7)},
         true, {P, D, T}},
        {"viridis", "Viridis-inspired discrete \u2014 perceptually uniform, print-safe",
         {rgb8(0x440154), rgb8(0x482878), rgb8(0x3E4989), rgb8(0x31688E), rgb8(0x26828E),
          rgb8(0x1F9E89), rgb8(0x35B779), rgb8(0x6DCD59), rgb8(0xB4DE2C), rgb8(0xFDE725)},
         true, {P, D, T}},
        {"monochrome", "Monochrome \u2014 grayscale-safe, works for total color blindness",
         {rgb8(0x000000), rgb8(0x404040), rgb8(0x808080), rgb8(0xB0B0B0), rgb8(0xD0D0D0)},
         true, {P, D, T, A}},
    };
}

}  // namespace quorvel::ui
