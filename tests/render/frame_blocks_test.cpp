/*
 * Checks that the CPU-side FrameUBO and SeriesPushConstants structures match the byte layout the
 * shaders declare. Their offsetof values are compared with a written table, and that table with
 * glslangValidator reflection dumps read from QUORVEL_SHADER_REFLECTION_DIR. Further tests pin the
 * push-constant defaults and the matrices built by the 2D, screen-space and camera projection
 * helpers. Those matrices are read column-major through at and checked element by element with
 * expect_only.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "render/frame_ubo.hpp"
#include "render/series_push_constants.hpp"

namespace quorvel {
namespace {

// Member offsets of one block as glslangValidator's reflection reports them.
std::map<std::string, int> reflected_offsets(const std::string& file, const std::string& block) {
    // Reflection dumps are looked up by file name under the directory given at build time.
    std::ifstream in(std::string(QUORVEL_SHADER_REFLECTION_DIR) + "/" + file);
    // A missing file fails this check, and because the loop then reads nothing, the function
    // returns an empty map.
    EXPECT_TRUE(in) << "no reflection file " << file;
    std::map<std::string, int> offsets;
    // Matches lines such as "FrameUBO.view: offset 64," and records member name to offset. The
    // block name goes into the pattern as written.
    const std::regex member("^" + block + R"(\.(\w+): offset (\d+),)");
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, member)) offsets[m[1]] = std::stoi(m[2]);
    }
    return offsets;
}

int reflected_block_size(const std::string& file, const std::string& block) {
    std::ifstream in(std::string(QUORVEL_SHADER_REFLECTION_DIR) + "/" + file);
    // The block's own line reports offset -1 and carries the block's total size.
    const std::regex size("^" + block + R"(: offset -1, type \w+, size (\d+),)");
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, size)) return std::stoi(m[1]);
    }
    // -1 means no size line for the block was found, which makes the equality check fail.
    return -1;
}

// Builds a map entry from a member's name and its offsetof in the C++ type.
#define MEMBER(type, name) {#name, static_cast<int>(offsetof(type, name))}

// The C++ structures, the shaders' declarations and the documented format must agree.
TEST(FrameBlocks, FrameUboMatchesShaderReflectionAndFormat) {
    const std::map<std::string, int> cpu = {
        MEMBER(FrameUBO, projection), MEMBER(FrameUBO, view),     MEMBER(FrameUBO, model),
        MEMBER(FrameUBO, viewport_size), MEMBER(FrameUBO, time),  MEMBER(FrameUBO, _pad0),
        MEMBER(FrameUBO, camera_pos), MEMBER(FrameUBO, near_plane), MEMBER(FrameUBO, light_dir),
        MEMBER(FrameUBO, far_plane)};
    // The three 4x4 float matrices take 64 bytes each. camera_pos is a vec3 at 208 that ends at
    // 220, so near_plane fills the last four bytes of that 16-byte slot, and far_plane does the
    // same after light_dir. The total is 240 bytes.
    const std::map<std::string, int> format = {
        {"projection", 0}, {"view", 64},        {"model", 128},     {"viewport_size", 192},
        {"time", 200},     {"_pad0", 204},      {"camera_pos", 208}, {"near_plane", 220},
        {"light_dir", 224}, {"far_plane", 236}};
    EXPECT_EQ(cpu, format);
    EXPECT_EQ(reflected_offsets("solid_vert.reflect.txt", "FrameUBO"), format);
    // The shader's block must also be 240 bytes, so neither side has padding the other lacks.
    EXPECT_EQ(reflected_block_size("solid_vert.reflect.txt", "FrameUBO"), 240);
    EXPECT_EQ(sizeof(FrameUBO), 240u);
}

TEST(FrameBlocks, SeriesPushConstantsMatchShaderReflectionAndFormat) {
    const std::map<std::string, int> cpu = {
        MEMBER(SeriesPushConstants, color),         MEMBER(SeriesPushConstants, line_width),
        MEMBER(SeriesPushConstants, point_size),    MEMBER(SeriesPushConstants, data_offset_x),
        MEMBER(SeriesPushConstants, data_offset_y), MEMBER(SeriesPushConstants, line_style),
        MEMBER(SeriesPushConstants, marker_type),   MEMBER(SeriesPushConstants, marker_size),
        MEMBER(SeriesPushConstants, opacity),       MEMBER(SeriesPushConstants, dash_pattern),
        MEMBER(SeriesPushConstants, dash_total),    MEMBER(SeriesPushConstants, dash_count),
        MEMBER(SeriesPushConstants, _pad2)};
    // color takes 16 bytes, dash_pattern takes 32 bytes from 48 to 80, and _pad2 holds two floats
    // from 88, bringing the block to 96 bytes.
    const std::map<std::string, int> format = {
        {"color", 0},        {"line_width", 16},  {"point_size", 20},   {"data_offset_x", 24},
        {"data_offset_y", 28}, {"line_style", 32}, {"marker_type", 36}, {"marker_size", 40},
        {"opacity", 44},     {"dash_pattern", 48}, {"dash_total", 80},  {"dash_count", 84},
        {"_pad2", 88}};
    EXPECT_EQ(cpu, format);
    // Both stages declare the block; both must see the same layout.
    EXPECT_EQ(reflected_offsets("solid_vert.reflect.txt", "SeriesPC"), format);
    EXPECT_EQ(reflected_offsets("solid_frag.reflect.txt", "SeriesPC"), format);
    EXPECT_EQ(reflected_block_size("solid_frag.reflect.txt", "SeriesPC"), 96);
}

TEST(FrameBlocks, PushConstantDefaultsAreTheRendererStartingValues) {
    const SeriesPushConstants pc;
    EXPECT_EQ(pc.line_width, 2.0f);
    EXPECT_EQ(pc.point_size, 4.0f);
    EXPECT_EQ(pc.data_offset_x, 0.0f);
    EXPECT_EQ(pc.data_offset_y, 0.0f);
    EXPECT_EQ(pc.line_style, 1u);
    EXPECT_EQ(pc.marker_type, 0u);
    EXPECT_EQ(pc.marker_size, 6.0f);
    EXPECT_EQ(pc.opacity, 1.0f);
    for (float d : pc.dash_pattern) EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(pc.dash_total, 0.0f);
    EXPECT_EQ(pc.dash_count, 0);
    EXPECT_EQ(pc._pad2[0], 0.0f);
    EXPECT_EQ(pc._pad2[1], 0.0f);
}

// Element [column][row] of a column-major matrix.
float at(const float (&m)[16], int column, int row) { return m[4 * column + row]; }

// Every element not listed must be zero.
void expect_only(const float (&m)[16], const std::map<std::pair<int, int>, float>& nonzero) {
    // Walks all 16 elements, so any stray nonzero element is reported by its column and row.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            const auto it = nonzero.find({c, r});
            EXPECT_EQ(at(m, c, r), it == nonzero.end() ? 0.0f : it->second)
                << "element [" << c << "][" << r << "]";
        }
    }
}

// The expected values match m00 = 2/(2·hx), with a zero denominator taken as 1, and m11 the same
// with its sign flipped. hx=5 gives 2/10 = 0.2, hx=0 gives 2/1 = 2, and hy=2 gives -2/4 = -0.5.
TEST(FrameBlocks, TwoDimensionalAxesBlock) {
    struct Case {
        float hx, hy;
        float m00, m11;
    };
    // A zero half range has its denominator replaced by 1, so the block stays finite.
    for (const Case& c : {Case{5.0f, 2.0f, 0.2f, -0.5f}, Case{0.0f, 4.0f, 2.0f, -0.25f},
                          Case{1.0f, 0.0f, 1.0f, -2.0f}}) {
        const FrameUBO ubo = frame_ubo_2d(c.hx, c.hy, 640.0f, 480.0f);
        expect_only(ubo.projection, {{{0, 0}, c.m00}, {{1, 1}, c.m11}, {{2, 2}, -1.0f},
                                     {{3, 3}, 1.0f}});
        expect_only(ubo.view, {{{0, 0}, 1.f}, {{1, 1}, 1.f}, {{2, 2}, 1.f}, {{3, 3}, 1.f}});
        expect_only(ubo.model, {{{0, 0}, 1.f}, {{1, 1}, 1.f}, {{2, 2}, 1.f}, {{3, 3}, 1.f}});
        EXPECT_EQ(ubo.viewport_size[0], 640.0f);
        EXPECT_EQ(ubo.viewport_size[1], 480.0f);
        EXPECT_EQ(ubo.time, 0.0f);
        EXPECT_EQ(ubo.camera_pos[2], 1.0f);
        EXPECT_EQ(ubo.light_dir[2], 1.0f);
        EXPECT_EQ(ubo.near_plane, 0.01f);
        EXPECT_EQ(ubo.far_plane, 1000.0f);
    }
}

TEST(FrameBlocks, ScreenSpaceBlockMapsPixelsToClipSpace) {
    // Pixel x maps to x·2/800 - 1, so pixel 0 lands on -1. The y scale 2/400 is positive, so y is
    // not flipped.
    const FrameUBO ubo = frame_ubo_screen(800.0f, 400.0f);
    expect_only(ubo.projection, {{{0, 0}, 2.0f / 800.0f}, {{1, 1}, 2.0f / 400.0f},
                                 {{2, 2}, -1.0f}, {{3, 0}, -1.0f}, {{3, 1}, -1.0f},
                                 {{3, 3}, 1.0f}});
    for (float v : ubo.camera_pos) EXPECT_EQ(v, 0.0f);
    for (float v : ubo.light_dir) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(ubo.viewport_size[0], 800.0f);
    EXPECT_EQ(ubo.viewport_size[1], 400.0f);
    // Pixel (800, 400) lands on clip (1, 1).
    EXPECT_FLOAT_EQ(at(ubo.projection, 0, 0) * 800.0f + at(ubo.projection, 3, 0), 1.0f);
}

TEST(FrameBlocks, CameraProjections) {
    float p[16];
    // A 90-degree field of view gives tan(45°) = 1, so with aspect 2, m00 is 0.5 and m11 is -1.
    projection_perspective(90.0f, 2.0f, 0.1f, 100.0f, p);
    const float t = std::tan(90.0f * 3.14159265358979f / 180.0f * 0.5f);
    EXPECT_FLOAT_EQ(at(p, 0, 0), (1.0f / t) / 2.0f);
    EXPECT_FLOAT_EQ(at(p, 1, 1), -(1.0f / t));
    // The -1 at [2][3] copies -z into w for the perspective divide, and [3][3] = 0 drops the
    // constant w.
    EXPECT_FLOAT_EQ(at(p, 2, 2), 100.0f / (0.1f - 100.0f));
    EXPECT_EQ(at(p, 2, 3), -1.0f);
    EXPECT_FLOAT_EQ(at(p, 3, 2), 100.0f * 0.1f / (0.1f - 100.0f));
    EXPECT_EQ(at(p, 3, 3), 0.0f);

    float o[16];
    // The expected values fit a width of 2·size·aspect = 20 (2/20 = 0.1), a height of 2·size = 10
    // (-2/10 = -0.2), and a depth of -1/(11-1) = -0.1 with translation -near/(far-near) = -0.1.
    projection_orthographic(5.0f, 2.0f, 1.0f, 11.0f, o);
    expect_only(o, {{{0, 0}, 0.1f}, {{1, 1}, -0.2f}, {{2, 2}, -0.1f}, {{3, 2}, -0.1f},
                    {{3, 3}, 1.0f}});
    // Degenerate sizes and equal clip planes still give finite numbers.
    projection_orthographic(0.0f, 1.0f, 2.0f, 2.0f, o);
    // With zero width and zero depth range, those denominators count as 1. That gives 2/1, -2/1,
    // -1/1 and a translation of -near = -2.
    expect_only(o, {{{0, 0}, 2.0f}, {{1, 1}, -2.0f}, {{2, 2}, -1.0f}, {{3, 2}, -2.0f},
                    {{3, 3}, 1.0f}});
}

}  // namespace
}  // namespace quorvel
