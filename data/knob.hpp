#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

enum class KnobType : std::uint32_t { Float = 0, Int = 1, Bool = 2, Choice = 3 };

// One tunable parameter. Integers and choice indices are whole floats, booleans 0 or 1.
struct Knob {
    std::string name;  // key and label; not required to be unique
    KnobType type = KnobType::Float;
    float value = 0.0f;
    float min_val = 0.0f;
    float max_val = 1.0f;
    float step = 0.0f;  // drag speed of a float knob; 0 or less means a slider
    std::vector<std::string> choices;
    std::function<void(float)> on_change;  // may be empty
};

}  // namespace quorvel
