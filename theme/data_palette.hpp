#pragma once

#include <string>
#include <vector>

#include "theme/color.hpp"
#include "theme/color_vision.hpp"

namespace quorvel::ui {

// A named, ordered list of colours for data series.
struct DataPalette {
    std::string name;         // the key under which the manager keeps it
    std::string description;  // one line for the interface
    std::vector<Color> colors;
    bool colorblind_safe = false;
    std::vector<CVDType> safe_for;  // declared, never evaluated
};

}  // namespace quorvel::ui
