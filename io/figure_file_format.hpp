#pragma once

#include <cstddef>
#include <cstdint>

// Constants of the figure file shared by its writer and reader.
namespace quorvel::figure_file {

// The multi-character constant 'QVCF' stored little-endian: the bytes "FCVQ".
inline constexpr std::uint32_t magic = 0x51564346u;
// Version 2 keeps the 2D line and scatter points and the 2D axes limits in 64-bit floats
// (version 1 held them in 32 bits); everything else is laid out as in version 1, which
// still reads.
inline constexpr std::uint32_t version = 2;
inline constexpr std::uint32_t first_version = 1;
inline constexpr std::uint32_t first_double_version = 2;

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
    // Last in the file, with a length of 0: nothing follows it.
    tag_end = 0xFFFF,
};

// Bytes of the layout section up to and including the minimum row height.
inline constexpr std::uint32_t layout_full_length = 44;

// Each axes section ends with the axes' cell: its 0-based position in the figure's list of
// its kind (2D or 3D). Files from before it place axes in the order of their sections.
inline constexpr std::size_t cell_field_bytes = 4;

// Grids beyond this many cells are refused: the layout makes one rectangle per cell.
inline constexpr std::int64_t max_grid_cells = 65536;

// Histogram bins and violin sample points are geometry that a file asks for without holding
// it; their total per file is bounded so that a few bytes cannot demand gigabytes.
inline constexpr std::uint64_t max_derived_points = std::uint64_t{1} << 20;

// A violin's density is evaluated at each of its sample points for each of its values, so
// that work is bounded by the file's size: a fixed allowance plus a share per byte, enough
// for every violin of a file at a resolution of 64 per stored value (the default is 50).
inline constexpr std::uint64_t density_work_floor = std::uint64_t{1} << 24;
inline constexpr std::uint64_t density_work_per_byte = 16;
inline constexpr std::uint64_t density_work_budget(std::uint64_t file_bytes) {
    return density_work_floor + density_work_per_byte * file_bytes;
}

}  // namespace quorvel::figure_file
