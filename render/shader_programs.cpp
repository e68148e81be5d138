#include "render/shader_programs.hpp"

#include "render/shaders/embedded_shaders.hpp"

namespace quorvel {
namespace {

#define QUORVEL_SHADER_PROGRAM(name)                                                  \
    ShaderProgram {                                                                   \
        shaders::name##_vert, shaders::name##_vert_size, shaders::name##_frag,        \
            shaders::name##_frag_size                                                 \
    }

const ShaderProgram grid = QUORVEL_SHADER_PROGRAM(grid);

}  // namespace

const ShaderProgram* shader_program_for(PipelineType type) {
    switch (type) {
        case PipelineType::Grid:
        case PipelineType::GridFill:
            return &grid;
        default:
            return nullptr;
    }
}

}  // namespace quorvel
