#pragma once

#include <vector>

#include "theme/theme.hpp"

namespace quorvel::ui {

// The four themes every manager starts with, in registration order: "dark", "night",
// "light", "high_contrast". Each carries an empty palette.
std::vector<Theme> builtin_themes();

}  // namespace quorvel::ui
