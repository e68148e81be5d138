#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/types.hpp"
#include "render/backend.hpp"
#include "render/grow_buffer.hpp"

namespace quorvel {

// The three pixel heights of the plot font; the value indexes the per-size tables.
enum class FontSize : std::uint8_t { Small = 0, Medium = 1, Large = 2 };

// Where the anchor x lies on the line. Values outside the enum behave as Left.
enum class TextAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };

// Where the anchor y lies on the line box. Values outside the enum behave as Top.
enum class TextVAlign : std::uint8_t { Top = 0, Middle = 1, Bottom = 2 };

// One glyph of the atlas. Offsets place the quad's top-left corner relative to the pen on
// the baseline, in pixels with y growing downwards.
struct GlyphInfo {
    float u_min = 0, v_min = 0, u_max = 0, v_max = 0;
    float x_offset = 0, y_offset = 0;
    float advance = 0;
    float width = 0, height = 0;
};

// The vertex of the text pipelines: window pixels (origin top-left), a depth, atlas
// coordinates and a packed RGBA8 colour (red in the low byte).
struct TextVertex {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0;
    std::uint32_t color = 0;
};
static_assert(sizeof(TextVertex) == 24);

// Width and height of a laid-out line in pixels.
struct TextExtent {
    float width = 0;
    float height = 0;
};

// Draws the text of plots (tick labels, axis labels, titles, shape texts, 3D arrow labels).
// One font is rasterised once into an RGBA atlas at three sizes; single lines are laid out
// into quads on the CPU, collected in a screen list and a depth-tested list, and each list
// is drawn with one draw call per flush. Text is UTF-8. The atlas holds printable ASCII and
// the printable Latin-1 supplement; any other character draws the font's replacement glyph,
// and control characters take no room.
class TextRenderer {
public:
    static constexpr std::uint32_t atlas_size = 1024;  // width; the height too unless the glyphs need more
    static constexpr std::uint32_t ring_size = 16;
    static constexpr float pixel_heights[3] = {11.5f, 13.5f, 21.0f};

    struct SizeTable {
        float pixel_height = 0;
        float ascent = 0;   // pixels, positive
        float descent = 0;  // pixels, negative
        float line_height = 0;
        std::unordered_map<std::uint32_t, GlyphInfo> glyphs;
    };

    // A vertex buffer of a flush ring; it only grows.
    using RingSlot = GrowBuffer;

    TextRenderer() = default;
    // Frees memory only; GPU objects go with shutdown(), while the backend lives.
    ~TextRenderer() = default;
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Builds atlas, metrics and GPU objects from a TrueType or CFF OpenType font in memory.
    // `data` need only live for the call. False on any failure; logs nothing.
    bool init(Backend& backend, const std::uint8_t* data, std::size_t size);
    bool init_from_file(Backend& backend, const std::string& path);
    // Releases the ring buffers, the atlas and the uniform buffer. Tables and pipelines stay.
    void shutdown(Backend& backend);

    // The glyph that draws `code_point`: its own, else the replacement glyph; null for a
    // control character or before init.
    const GlyphInfo* glyph_for(std::uint32_t code_point, FontSize size) const;
    // The code point whose glyph stands in for characters outside the atlas.
    std::uint32_t replacement_code_point() const { return replacement_; }

    // Width = sum of the advances of the characters' glyphs; height = the line height.
    TextExtent measure_text(std::string_view text, FontSize size) const;

    void draw_text(std::string_view text, float x, float y, FontSize size, std::uint32_t color,
                   TextAlign align = TextAlign::Left, TextVAlign valign = TextVAlign::Top);
    // Depth-tested text at normalised device depth `z`.
    void draw_text_depth(std::string_view text, float x, float y, float z, FontSize size,
                         std::uint32_t color, TextAlign align = TextAlign::Left,
                         TextVAlign valign = TextVAlign::Top);
    // Rotated by `angle` radians about (x, y); -pi/2 reads from bottom to top.
    void draw_text_rotated(std::string_view text, float x, float y, float angle, FontSize size,
                           std::uint32_t color, TextAlign align = TextAlign::Left,
                           TextVAlign valign = TextVAlign::Top);

    // Draw and empty one list; width and height are the render target's pixel size, and
    // nothing is drawn outside `clip` (the whole target by default).
    // Within a frame: flush_depth, then flush, so screen text lies on top.
    void flush(Backend& backend, float width, float height);
    void flush(Backend& backend, float width, float height, const Rect& clip);
    void flush_depth(Backend& backend, float width, float height);
    void flush_depth(Backend& backend, float width, float height, const Rect& clip);

    // --- Inspection ---
    bool initialized() const { return initialized_; }
    const SizeTable& size_table(FontSize size) const { return sizes_[index_of(size)]; }
    std::uint32_t atlas_width() const { return atlas_width_; }
    std::uint32_t atlas_height() const { return atlas_height_; }
    TextureHandle atlas_texture() const { return atlas_texture_; }
    PipelineHandle text_pipeline() const { return text_pipeline_; }
    PipelineHandle depth_text_pipeline() const { return depth_text_pipeline_; }
    BufferHandle uniform_buffer() const { return uniform_buffer_; }
    const std::vector<TextVertex>& screen_vertices() const { return screen_vertices_; }
    const std::vector<TextVertex>& depth_vertices() const { return depth_vertices_; }
    const std::array<RingSlot, ring_size>& screen_ring() const { return screen_ring_; }
    const std::array<RingSlot, ring_size>& depth_ring() const { return depth_ring_; }
    std::uint32_t screen_ring_index() const { return screen_ring_index_; }
    std::uint32_t depth_ring_index() const { return depth_ring_index_; }

private:
    static std::size_t index_of(FontSize size);

    // Lays one line out into `out`; (cos_a, sin_a) rotate about (x, y).
    void layout_line(std::vector<TextVertex>& out, std::string_view text, float x, float y,
                     float z, FontSize size, std::uint32_t color, TextAlign align,
                     TextVAlign valign, float cos_a, float sin_a) const;
    static void append_glyph(std::vector<TextVertex>& out, const GlyphInfo& glyph, float x,
                             float y, float z, std::uint32_t color, float cos_a, float sin_a,
                             float pivot_x, float pivot_y);
    void flush_batch(Backend& backend, std::vector<TextVertex>& vertices, RingSlot& slot,
                     PipelineHandle pipeline, float width, float height, const Rect& clip);

    std::array<SizeTable, 3> sizes_{};
    TextureHandle atlas_texture_;
    std::uint32_t atlas_width_ = 0;
    std::uint32_t atlas_height_ = 0;
    PipelineHandle text_pipeline_;
    PipelineHandle depth_text_pipeline_;
    std::vector<TextVertex> screen_vertices_;
    std::vector<TextVertex> depth_vertices_;
    std::array<RingSlot, ring_size> screen_ring_{};
    std::array<RingSlot, ring_size> depth_ring_{};
    std::uint32_t screen_ring_index_ = 0;
    std::uint32_t depth_ring_index_ = 0;
    BufferHandle uniform_buffer_;
    std::uint32_t replacement_ = '?';
    bool initialized_ = false;
};

// Packs a colour with channels in 0..1 as RGBA8, red in the low byte; each channel x 255
// truncated towards zero.
std::uint32_t pack_rgba8(float r, float g, float b, float a);

}  // namespace quorvel
