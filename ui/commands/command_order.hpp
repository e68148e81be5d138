#pragma once

#include "ui/commands/command_registry.hpp"

namespace quorvel::detail {

// Listing order: category, then label (byte-wise); the id only keeps ties stable.
inline bool command_before(const Command& a, const Command& b) {
    if (a.category != b.category) return a.category < b.category;
    if (a.label != b.label) return a.label < b.label;
    return a.id < b.id;
}

}  // namespace quorvel::detail
