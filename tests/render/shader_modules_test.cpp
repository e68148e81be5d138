// The embedded SPIR-V modules against the CPU side: format, entry points and the byte
// layout of the two blocks every program shares with the renderer.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "render/frame_ubo.hpp"
#include "render/series_push_constants.hpp"
#include "render/shaders/embedded_shaders.hpp"

namespace quorvel {
namespace {

// What the tests need to know about one module, read from its instructions.
struct ModuleInfo {
    // Header word 1, the SPIR-V version. It stays 0 when the bytes do not start like a module.
    std::uint32_t version = 0;
    // The names of all OpEntryPoint instructions, in module order.
    std::vector<std::string> entry_points;
    // Set once any OpExecutionMode names OriginUpperLeft, whichever entry point it applies to.
    bool origin_upper_left = false;
    // Struct name -> member names and member byte offsets, in member order.
    std::map<std::string, std::vector<std::string>> member_names;
    // Same keys and order as member_names. ~0u marks a member that has no Offset decoration.
    std::map<std::string, std::vector<std::uint32_t>> member_offsets;
};

// Literal strings are nul-terminated bytes packed into the operand words. strnlen caps the scan at
// the given word count, so an unterminated string ends at the end of the instruction.
std::string literal_string(const std::uint32_t* words, std::size_t count) {
    const char* text = reinterpret_cast<const char*>(words);
    return std::string(text, strnlen(text, count * 4));
}

// Walks the instruction stream once, collecting names and member offsets by result id, then joins
// them by struct name. Bytes that are too short or lack the magic number yield a default
// ModuleInfo, which later fails the version check.
ModuleInfo read_module(std::span<const std::uint8_t> bytes) {
    constexpr std::uint32_t op_name = 5, op_member_name = 6, op_entry_point = 15,
                            op_execution_mode = 16, op_member_decorate = 72;
    constexpr std::uint32_t decoration_offset = 35, mode_origin_upper_left = 7;

    // The bytes are copied into words rather than cast, so the span need not be 4-byte aligned.
    // Trailing bytes beyond a multiple of 4 are dropped.
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    ModuleInfo info;
    // Five header words precede the first instruction: magic, version, generator, id bound and
    // schema.
    if (words.size() < 5 || words[0] != 0x07230203u) {
        return info;
    }
    info.version = words[1];
    std::map<std::uint32_t, std::string> names;
    std::map<std::uint32_t, std::map<std::uint32_t, std::string>> members;
    std::map<std::uint32_t, std::map<std::uint32_t, std::uint32_t>> offsets;
    for (std::size_t at = 5; at < words.size();) {
        // The first word of each instruction holds its word count in the high 16 bits and its
        // opcode in the low 16.
        const std::uint32_t count = words[at] >> 16;
        const std::uint32_t opcode = words[at] & 0xFFFFu;
        // A zero count would never advance, and an overlong one would read past the end. Either
        // way parsing stops and keeps what it has collected so far.
        if (count == 0 || at + count > words.size()) {
            break;
        }
        const std::uint32_t* op = &words[at];
        if (opcode == op_name) {
            // op[1] is the target id. OpMemberName adds the member index at op[2] before its
            // string.
            names[op[1]] = literal_string(op + 2, count - 2);
        } else if (opcode == op_member_name) {
            members[op[1]][op[2]] = literal_string(op + 3, count - 3);
        } else if (opcode == op_entry_point) {
            // The name follows the execution model and the function id. The interface ids after it
            // are cut off at the name's terminating nul.
            info.entry_points.push_back(literal_string(op + 3, count - 3));
        } else if (opcode == op_execution_mode && op[2] == mode_origin_upper_left) {
            info.origin_upper_left = true;
        } else if (opcode == op_member_decorate && op[3] == decoration_offset) {
            // Operands are the struct id, the member index and the decoration, then the byte
            // offset.
            offsets[op[1]][op[2]] = op[4];
        }
        at += count;
    }
    // std::map visits member indices in ascending order, so each list follows declaration order.
    // names[id] gives an empty name for a struct that has no OpName.
    for (const auto& [id, by_index] : members) {
        const std::string& name = names[id];
        for (const auto& [index, member] : by_index) {
            info.member_names[name].push_back(member);
            info.member_offsets[name].push_back(offsets[id].count(index) ? offsets[id][index]
                                                                          : ~0u);
        }
    }
    return info;
}

// The expected SeriesPC member names in order. Each module's OpMemberName list must equal this
// exactly, padding included.
const std::vector<std::string> series_pc_members = {
    "color",        "line_width", "point_size", "data_offset_x", "data_offset_y",
    "line_style",   "marker_type", "marker_size", "opacity",     "dash_pattern",
    "dash_total",   "dash_count", "_pad2"};

// The same members' offsets on the C++ side. Reordering or resizing a field of SeriesPushConstants
// shows up as a mismatch with the modules' Offset decorations.
const std::vector<std::uint32_t> series_pc_offsets = {
    offsetof(SeriesPushConstants, color),         offsetof(SeriesPushConstants, line_width),
    offsetof(SeriesPushConstants, point_size),    offsetof(SeriesPushConstants, data_offset_x),
    offsetof(SeriesPushConstants, data_offset_y), offsetof(SeriesPushConstants, line_style),
    offsetof(SeriesPushConstants, marker_type),   offsetof(SeriesPushConstants, marker_size),
    offsetof(SeriesPushConstants, opacity),       offsetof(SeriesPushConstants, dash_pattern),
    offsetof(SeriesPushConstants, dash_total),    offsetof(SeriesPushConstants, dash_count),
    offsetof(SeriesPushConstants, _pad2)};

// The expected FrameUBO member names, compared the same way as SeriesPC, padding included.
const std::vector<std::string> frame_ubo_members = {
    "projection", "view",       "model",     "viewport_size", "time",
    "_pad0",      "camera_pos", "near_plane", "light_dir",    "far_plane"};

const std::vector<std::uint32_t> frame_ubo_offsets = {
    offsetof(FrameUBO, projection), offsetof(FrameUBO, view),       offsetof(FrameUBO, model),
    offsetof(FrameUBO, viewport_size), offsetof(FrameUBO, time),    offsetof(FrameUBO, _pad0),
    offsetof(FrameUBO, camera_pos), offsetof(FrameUBO, near_plane), offsetof(FrameUBO, light_dir),
    offsetof(FrameUBO, far_plane)};

// Both stages of one program, as spans over the embedded byte arrays.
struct Program {
    std::string name;
    std::span<const std::uint8_t> vert;
    std::span<const std::uint8_t> frag;
    bool lit = false;  // the lighting programs read the frame block in the fragment stage
};

// Stringises the name and pastes it into the shaders:: array and size symbols for each stage, so
// adding a program takes one entry.
#define QUORVEL_PROGRAM(name, lit)                                                           \
    Program {                                                                                \
        #name, {shaders::name##_vert, shaders::name##_vert_size},                            \
            {shaders::name##_frag, shaders::name##_frag_size}, lit                           \
    }

// Four programs are lit: surface3d, mesh3d, arrow3d and marker3d.
const std::vector<Program> programs = {
    QUORVEL_PROGRAM(line, false),       QUORVEL_PROGRAM(scatter, false),
    QUORVEL_PROGRAM(grid, false),       QUORVEL_PROGRAM(line3d, false),
    QUORVEL_PROGRAM(scatter3d, false),  QUORVEL_PROGRAM(grid3d, false),
    QUORVEL_PROGRAM(surface3d, true),   QUORVEL_PROGRAM(mesh3d, true),
    QUORVEL_PROGRAM(stat_fill, false),  QUORVEL_PROGRAM(arrow3d, true),
    QUORVEL_PROGRAM(text, false),       QUORVEL_PROGRAM(marker3d, true),
    QUORVEL_PROGRAM(pointcloud, false), QUORVEL_PROGRAM(image3d, false),
};

#undef QUORVEL_PROGRAM

TEST(ShaderModules, EveryModuleIsSpirv15WithOneMainEntryPoint) {
    for (const Program& program : programs) {
        for (const auto& [stage, bytes] : {std::pair{"vert", program.vert}, {"frag", program.frag}}) {
            SCOPED_TRACE(program.name + "." + stage);
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(bytes.size() % 4, 0u);
            // SPIR-V is consumed as 32-bit words, so each module must be a whole number of words
            // starting on a 4-byte boundary.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.data()) % 4, 0u);
            const ModuleInfo info = read_module(bytes);
            // 0x00010500 is version 1.5, with the major number in bits 16-23 and the minor in bits
            // 8-15.
            EXPECT_EQ(info.version, 0x00010500u);
            EXPECT_EQ(info.entry_points, std::vector<std::string>{"main"});
            if (std::string(stage) == "frag") {
                // Vulkan requires fragment entry points to use the upper-left origin.
                EXPECT_TRUE(info.origin_upper_left);
            }
        }
    }
}

TEST(ShaderModules, BlockLayoutsMatchTheCppStructs) {
    // Names and offsets are paired by index, so each block's two tables must be the same length.
    ASSERT_EQ(series_pc_offsets.size(), series_pc_members.size());
    ASSERT_EQ(frame_ubo_offsets.size(), frame_ubo_members.size());
    for (const Program& program : programs) {
        for (const auto& [stage, bytes] : {std::pair{"vert", program.vert}, {"frag", program.frag}}) {
            SCOPED_TRACE(program.name + "." + stage);
            const ModuleInfo info = read_module(bytes);
            // Every module declares the push-constant block.
            ASSERT_TRUE(info.member_names.count("SeriesPC"));
            EXPECT_EQ(info.member_names.at("SeriesPC"), series_pc_members);
            EXPECT_EQ(info.member_offsets.at("SeriesPC"), series_pc_offsets);
            // Vertex stages transform positions with the frame block, and so do the
            // fragment stages that light.
            const bool needs_frame = std::string(stage) == "vert" || program.lit;
            // Exactly one FrameUBO struct where the stage needs it and none elsewhere. An unused
            // frame block in a non-lit fragment stage fails too.
            ASSERT_EQ(info.member_names.count("FrameUBO"), needs_frame ? 1u : 0u);
            if (needs_frame) {
                EXPECT_EQ(info.member_names.at("FrameUBO"), frame_ubo_members);
                EXPECT_EQ(info.member_offsets.at("FrameUBO"), frame_ubo_offsets);
            }
        }
    }
}

TEST(ShaderModules, LitProgramsShareOneVertexModule) {
    const std::span<const std::uint8_t> shared(shaders::surface3d_vert, shaders::surface3d_vert_size);
    for (const Program& program : programs) {
        if (!program.lit) continue;
        // Sizes are compared first so that memcmp never reads past the shorter span. surface3d is
        // compared with itself and passes.
        ASSERT_EQ(program.vert.size(), shared.size()) << program.name;
        EXPECT_EQ(std::memcmp(program.vert.data(), shared.data(), shared.size()), 0)
            << program.name;
    }
}

}  // namespace
}  // namespace quorvel
