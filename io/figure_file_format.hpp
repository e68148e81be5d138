#pragma once

#include <cstdint>

// Constants of the figure file shared by its writer and reader.
namespace quorvel::figure_file {

// The multi-character constant 'QVCF' stored little-endian: the bytes "FCVQ".
inline constexpr std::uint32_t magic = 0x51564346u;
inline constexpr std::uint32_t version = 1;

enum Tag : std::uint16_t {
    tag_figure_size = 1,
    tag_layout = 2,
    tag_legend = 3,
    tag_grid = 4,
    tag_axes_2d = 16,
    tag_axes_3d = 17,
    tag_line = 32,
    tag_scatter = 33,
    tag_line_3d = 34,
    tag_scatter_3d = 35,
    tag_surface = 36,
    tag_mesh = 37,
    tag_box_plot = 38,
    tag_violin = 39,
    tag_histogram = 40,
    tag_bar = 41,
    tag_end = 0xFFFF,
};

// Bytes of the layout section up to and including the minimum row height.
inline constexpr std::uint32_t layout_full_length = 44;

}  // namespace quorvel::figure_file
