#pragma once

#include <vector>

#include "theme/data_palette.hpp"

namespace quorvel::ui {

// The eight data palettes every manager starts with, in registration order: "default",
// "colorblind", "tol_bright", "tol_muted", "ibm", "wong", "viridis", "monochrome".
std::vector<DataPalette> builtin_data_palettes();

}  // namespace quorvel::ui
