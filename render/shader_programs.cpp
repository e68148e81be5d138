/*
 * Pairs the embedded SPIR-V vertex and fragment code into one constant ShaderProgram per shader
 * name, and maps each PipelineType to one of them. Several pipeline types share a program: each
 * transparent, no-depth, fill, depth or wireframe variant returns the same pointer as its base
 * type. The programs are namespace-scope constants, so a returned pointer stays valid for the life
 * of the process. Callers must handle a null result, which comes back for Reserved.
 */
#include "render/shader_programs.hpp"

#include "render/shaders/embedded_shaders.hpp"

namespace quorvel {
namespace {

// The macro builds a program from four generated symbols: for a name such as grid, it reads
// shaders::grid_vert, grid_vert_size, grid_frag and grid_frag_size. Every name used with it
// therefore needs all four symbols in embedded_shaders.hpp.
#define QUORVEL_SHADER_PROGRAM(name)                                                  \
    ShaderProgram {                                                                   \
        shaders::name##_vert, shaders::name##_vert_size, shaders::name##_frag,        \
            shaders::name##_frag_size                                                 \
    }

// These constants sit in the unnamed namespace and have internal linkage, so only
// shader_program_for hands them out.
const ShaderProgram line = QUORVEL_SHADER_PROGRAM(line);
const ShaderProgram scatter = QUORVEL_SHADER_PROGRAM(scatter);
const ShaderProgram grid = QUORVEL_SHADER_PROGRAM(grid);
const ShaderProgram line3d = QUORVEL_SHADER_PROGRAM(line3d);
const ShaderProgram scatter3d = QUORVEL_SHADER_PROGRAM(scatter3d);
const ShaderProgram grid3d = QUORVEL_SHADER_PROGRAM(grid3d);
const ShaderProgram surface3d = QUORVEL_SHADER_PROGRAM(surface3d);
const ShaderProgram mesh3d = QUORVEL_SHADER_PROGRAM(mesh3d);
const ShaderProgram stat_fill = QUORVEL_SHADER_PROGRAM(stat_fill);
const ShaderProgram arrow3d = QUORVEL_SHADER_PROGRAM(arrow3d);
const ShaderProgram text = QUORVEL_SHADER_PROGRAM(text);
const ShaderProgram marker3d = QUORVEL_SHADER_PROGRAM(marker3d);
const ShaderProgram pointcloud = QUORVEL_SHADER_PROGRAM(pointcloud);
const ShaderProgram image3d = QUORVEL_SHADER_PROGRAM(image3d);
const ShaderProgram line_columns = QUORVEL_SHADER_PROGRAM(line_columns);
const ShaderProgram line_columns_narrow = QUORVEL_SHADER_PROGRAM(line_columns_narrow);
const ShaderProgram line_mask = QUORVEL_SHADER_PROGRAM(line_mask);
// Pairs of points drawn as the polyline's segments are: its fragment program.
const ShaderProgram line_pieces{shaders::line_pieces_vert, shaders::line_pieces_vert_size,
                                shaders::line_frag, shaders::line_frag_size};

#undef QUORVEL_SHADER_PROGRAM

}  // namespace

// Every enumerator has its own case and there is no default. A compiler that warns on unhandled
// enumerators will flag a new PipelineType added without a program here.
const ShaderProgram* shader_program_for(PipelineType type) {
    switch (type) {
        case PipelineType::Line:
            return &line;
        case PipelineType::Scatter:
            return &scatter;
        case PipelineType::Grid:
        case PipelineType::GridFill:
            return &grid;
        case PipelineType::Line3D:
        case PipelineType::Line3DTransparent:
            return &line3d;
        case PipelineType::Scatter3D:
        case PipelineType::Scatter3DTransparent:
            return &scatter3d;
        case PipelineType::Grid3D:
        case PipelineType::Grid3DNoDepth:
            return &grid3d;
        case PipelineType::Surface3D:
        case PipelineType::Surface3DTransparent:
        case PipelineType::SurfaceWireframe3D:
        case PipelineType::SurfaceWireframe3DTransparent:
            return &surface3d;
        case PipelineType::Mesh3D:
        case PipelineType::Mesh3DTransparent:
            return &mesh3d;
        case PipelineType::StatFill:
            return &stat_fill;
        case PipelineType::Arrow3D:
            return &arrow3d;
        case PipelineType::Text:
        case PipelineType::TextDepth:
            return &text;
        case PipelineType::Marker3D:
        case PipelineType::Marker3DTransparent:
            return &marker3d;
        case PipelineType::PointCloud:
        case PipelineType::PointCloudTransparent:
            return &pointcloud;
        case PipelineType::Image3D:
            return &image3d;
        case PipelineType::LineColumns:
            return &line_columns;
        case PipelineType::LineColumnsNarrow:
            return &line_columns_narrow;
        case PipelineType::LineMask:
            return &line_mask;
        case PipelineType::LinePieces:
            return &line_pieces;
        // Reserved is the one named type with no shader pair. Callers get null and must not build
        // a pipeline from it.
        case PipelineType::Reserved:
            return nullptr;
    }
    // This is reached only by a value outside the enumeration, such as an integer cast to
    // PipelineType.
    return nullptr;
}

}  // namespace quorvel
