#pragma once

#include <cstddef>
#include <cstdint>

#include "render/backend.hpp"

namespace quorvel {

// The embedded SPIR-V of one shader pair.
struct ShaderProgram {
    const std::uint8_t* vert = nullptr;
    std::size_t vert_size = 0;
    const std::uint8_t* frag = nullptr;
    std::size_t frag_size = 0;
};

// The program a pipeline type draws with; null for Reserved and values outside the enumeration.
const ShaderProgram* shader_program_for(PipelineType type);

}  // namespace quorvel
