/*
 * Turns a TrueType or OpenType font into one glyph atlas texture that holds three pixel sizes,
 * then lays out UTF-8 lines as textured quads and draws them through the backend. init packs
 * printable ASCII, the Latin-1 characters the font has and a replacement glyph at each size with
 * stb_truetype, builds a table of metrics and atlas coordinates per size, and creates the texture,
 * two pipelines and a uniform buffer. draw_text, draw_text_depth and draw_text_rotated append six
 * vertices per visible glyph to a screen or a depth batch. flush and flush_depth upload that batch
 * into the next slot of a ring of vertex buffers, draw it inside a scissor and empty it. Nothing
 * is laid out or drawn until init succeeds.
 */
#include "render/text_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/utf8.hpp"
#include "render/frame_ubo.hpp"
#include "render/scissor.hpp"

// stb_truetype is compiled into this file only, with internal linkage, so that its own row
// packer is used (no rectangle-packing library) and no symbol clashes with other copies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace quorvel {
namespace {

// Printable ASCII and the printable Latin-1 supplement (degree, superscripts, micro, plus-minus,
// middle dot, accented letters): every text the program writes itself stays inside them.
constexpr std::uint32_t ascii_first = 32, ascii_last = 126;
// 96 code points, each kept only when the font has a glyph for it.
constexpr std::uint32_t latin1_first = 0xA0, latin1_last = 0xFF;

// What stands for a character the font cannot draw: the Unicode replacement character, a
// white square, or a question mark, whichever the font has first.
constexpr std::uint32_t replacement_candidates[] = {0xFFFD, 0x25A1, '?'};

// TrueType outlines, a font collection, or CFF outlines in OpenType.
bool has_font_signature(const std::uint8_t* data) {
    static constexpr std::uint8_t truetype[4] = {0x00, 0x01, 0x00, 0x00};
    return std::memcmp(data, truetype, 4) == 0 || std::memcmp(data, "ttcf", 4) == 0 ||
           std::memcmp(data, "OTTO", 4) == 0;
}

// C0 and C1 control characters and DELETE lay nothing out and take no room.
bool is_control(std::uint32_t code_point) {
    // A newline (0x0A) counts as a control, while the no-break space (0xA0) does not: it comes
    // from the Latin-1 set and advances the pen.
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

// Glyph index 0 is the font's missing glyph, so any other index means the font really draws this
// code point.
bool font_has(const stbtt_fontinfo& font, std::uint32_t code_point) {
    return stbtt_FindGlyphIndex(&font, static_cast<int>(code_point)) != 0;
}

}  // namespace

// Red goes in the low byte. For example (1, 0.5, 0, 1) gives 255, 127 (127.5 truncated), 0 and
// 255, which is 0xFF007FFF.
std::uint32_t pack_rgba8(float r, float g, float b, float a) {
    auto byte = [](float c) {
        return static_cast<std::uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f);
    };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16) | (byte(a) << 24);
}

// A value outside the three sizes falls back to the first table rather than indexing past sizes_.
std::size_t TextRenderer::index_of(FontSize size) {
    const auto i = static_cast<std::size_t>(size);
    return i < 3 ? i : 0;
}

bool TextRenderer::init(Backend& backend, const std::uint8_t* data, std::size_t size) {
    // The 12-byte minimum covers the four-byte signature read. The signature check turns other
    // files away before stb_truetype parses them.
    if (data == nullptr || size < 12 || !has_font_signature(data)) return false;
    // Releases the objects of an earlier init, and those a failed one made before it failed.
    shutdown(backend);
    atlas_width_ = atlas_size;
    atlas_height_ = atlas_size;

    // For a collection, index 0 picks its first font.
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    stbtt_fontinfo font{};
    if (offset < 0 || !stbtt_InitFont(&font, data, offset)) return false;
    int ascent = 0, descent = 0, line_gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &line_gap);

    // The glyph set: all of printable ASCII, the Latin-1 characters the font has, and the
    // replacement glyph.
    std::vector<int> code_points;
    // ASCII is taken whether or not the font has each character. Because missing code points are
    // not skipped (see the PackSetSkipMissingCodepoints call), such a character is packed with the
    // font's missing-glyph outline.
    for (std::uint32_t c = ascii_first; c <= ascii_last; ++c) code_points.push_back(static_cast<int>(c));
    for (std::uint32_t c = latin1_first; c <= latin1_last; ++c)
        if (font_has(font, c)) code_points.push_back(static_cast<int>(c));
    // '?' stays the replacement when the font has none of the candidates.
    replacement_ = '?';
    for (const std::uint32_t c : replacement_candidates) {
        if (font_has(font, c)) {
            replacement_ = c;
            break;
        }
    }
    // A replacement inside ASCII is already in the list, so only 0xFFFD or 0x25A1 are added here.
    if (replacement_ > ascii_last) code_points.push_back(static_cast<int>(replacement_));
    const std::size_t glyph_count = code_points.size();

    // One range per size. A font whose glyphs do not fit the square atlas gets a taller one.
    std::array<std::vector<stbtt_packedchar>, 3> packed;
    std::vector<std::uint8_t> coverage;
    bool packed_ok = false;
    // The width stays atlas_size and only the height doubles. Coverage is zeroed on each try
    // because a failed pack has already written some glyphs into it.
    for (const std::uint32_t height : {atlas_size, 2 * atlas_size}) {
        atlas_height_ = height;
        coverage.assign(std::size_t{atlas_width_} * height, 0);
        std::array<stbtt_pack_range, 3> ranges{};
        for (std::size_t s = 0; s < 3; ++s) {
            packed[s].assign(glyph_count, stbtt_packedchar{});
            ranges[s].font_size = pixel_heights[s];
            ranges[s].array_of_unicode_codepoints = code_points.data();
            ranges[s].num_chars = static_cast<int>(glyph_count);
            ranges[s].chardata_for_range = packed[s].data();
        }
        stbtt_pack_context pack{};
        // Row stride equals the atlas width, with one pixel of padding between glyphs.
        if (!stbtt_PackBegin(&pack, coverage.data(), static_cast<int>(atlas_width_),
                             static_cast<int>(height), static_cast<int>(atlas_width_), 1, nullptr))
            return false;
        // 4×4 oversampling makes every glyph rectangle larger, which is why a font can overflow
        // the square atlas.
        stbtt_PackSetOversampling(&pack, 4, 4);
        stbtt_PackSetSkipMissingCodepoints(&pack, 0);
        // All three sizes are packed in one call into the same atlas, so if any glyph of any size
        // does not fit, this try fails.
        packed_ok = stbtt_PackFontRanges(&pack, data, 0, ranges.data(), 3) != 0;
        stbtt_PackEnd(&pack);
        if (packed_ok) break;
    }
    if (!packed_ok) return false;

    const float inv_w = 1.0f / static_cast<float>(atlas_width_);
    const float inv_h = 1.0f / static_cast<float>(atlas_height_);
    for (std::size_t s = 0; s < 3; ++s) {
        SizeTable& table = sizes_[s];
        const float height = pixel_heights[s];
        // ascent minus descent (descent is negative) is the font's full span, mapped onto the
        // pixel height. For example, ascent 1900 and descent −500 give 2400 units; at 16 px the
        // scale is 1/150, so ascent is 12.67 px and descent −3.33 px.
        const float scale = height / static_cast<float>(ascent - descent);
        table.pixel_height = height;
        table.ascent = static_cast<float>(ascent) * scale;
        table.descent = static_cast<float>(descent) * scale;
        table.line_height = static_cast<float>(ascent - descent + line_gap) * scale;
        table.glyphs.clear();
        for (std::size_t i = 0; i < glyph_count; ++i) {
            float pen_x = 0, pen_y = 0;
            stbtt_aligned_quad quad{};
            // With the pen at the origin, quad.x0 and quad.y0 come out as the glyph's offsets from
            // pen and baseline, and those are stored below.
            stbtt_GetPackedQuad(packed[s].data(), static_cast<int>(atlas_width_),
                                static_cast<int>(atlas_height_), static_cast<int>(i), &pen_x,
                                &pen_y, &quad, 0);
            const stbtt_packedchar& rect = packed[s][i];
            GlyphInfo glyph;
            glyph.u_min = rect.x0 * inv_w;
            glyph.v_min = rect.y0 * inv_h;
            glyph.u_max = rect.x1 * inv_w;
            glyph.v_max = rect.y1 * inv_h;
            glyph.x_offset = quad.x0;
            glyph.y_offset = quad.y0;
            glyph.advance = rect.xadvance;
            // A glyph without outline (the spaces) packs only the oversampling margin:
            // it gets no quad and just advances the pen.
            const int index = stbtt_FindGlyphIndex(&font, code_points[i]);
            // Empty glyphs keep zero width and height, which layout_line reads as "advance only,
            // emit no quad".
            if (!stbtt_IsGlyphEmpty(&font, index)) {
                glyph.width = quad.x1 - quad.x0;
                glyph.height = quad.y1 - quad.y0;
            }
            table.glyphs[static_cast<std::uint32_t>(code_points[i])] = glyph;
        }
    }

    // White everywhere, coverage in alpha: the vertex colour tints it.
    std::vector<std::uint8_t> rgba(coverage.size() * 4, 255);
    // Only the alpha channel carries the glyph coverage.
    for (std::size_t i = 0; i < coverage.size(); ++i) rgba[4 * i + 3] = coverage[i];
    // Frees the single-channel copy before the RGBA texture is created, so that both buffers need
    // not be held longer than necessary.
    coverage = {};
    atlas_texture_ = backend.create_texture(atlas_width_, atlas_height_, rgba.data());
    if (!atlas_texture_) return false;

    text_pipeline_ = backend.create_pipeline(PipelineType::Text);
    if (!text_pipeline_) return false;
    depth_text_pipeline_ = backend.create_pipeline(PipelineType::TextDepth);
    if (!depth_text_pipeline_) return false;
    uniform_buffer_ = backend.create_buffer(BufferUsage::Uniform, sizeof(FrameUBO));
    if (!uniform_buffer_) return false;

    // Set only once every object exists. layout_line and both flush overloads do nothing while it
    // is false, so a failed init draws nothing.
    initialized_ = true;
    return true;
}

bool TextRenderer::init_from_file(Backend& backend, const std::string& path) {
    // A folder opens as a stream too, with a meaningless size.
    std::error_code error;
    // The error_code overload makes a missing or unreadable path return false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) return false;
    // Opened at the end so that tellg yields the file size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return false;
    const std::streamoff size = file.tellg();
    // Rejects an empty file as well as a failed tellg (−1).
    if (size <= 0) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), size);
    // A short read leaves the stream failed, so a truncated file is rejected.
    if (!file) return false;
    // init keeps no pointer into the bytes (its fontinfo is local), so the buffer can be dropped
    // once init returns.
    return init(backend, bytes.data(), bytes.size());
}

void TextRenderer::shutdown(Backend& backend) {
    for (auto* ring : {&screen_ring_, &depth_ring_}) {
        for (RingSlot& slot : *ring) {
            if (slot.handle) backend.destroy_buffer(slot.handle);
            // Resetting the slot forgets its handle, so the next flush into it creates a fresh
            // buffer rather than using a destroyed one.
            slot = {};
        }
    }
    if (atlas_texture_) backend.destroy_texture(atlas_texture_);
    atlas_texture_ = {};
    if (uniform_buffer_) backend.destroy_buffer(uniform_buffer_);
    uniform_buffer_ = {};
    initialized_ = false;
}

const GlyphInfo* TextRenderer::glyph_for(std::uint32_t code_point, FontSize size) const {
    // Controls yield no glyph and advance nothing. An unknown code point falls back to the
    // replacement, and null comes back only when that is missing too, as with the empty tables
    // before the first init.
    if (is_control(code_point)) return nullptr;
    const auto& glyphs = sizes_[index_of(size)].glyphs;
    auto it = glyphs.find(code_point);
    if (it == glyphs.end()) it = glyphs.find(replacement_);
    return it == glyphs.end() ? nullptr : &it->second;
}

TextExtent TextRenderer::measure_text(std::string_view text, FontSize size) const {
    float width = 0;
    // decode_next moves `at` forward, so the loop needs no increment of its own.
    for (std::size_t at = 0; at < text.size();) {
        if (const GlyphInfo* glyph = glyph_for(utf8::decode_next(text, at), size))
            width += glyph->advance;
    }
    // The height is the size's line height whatever the text holds, even when the text is empty.
    return {width, sizes_[index_of(size)].line_height};
}

void TextRenderer::draw_text(std::string_view text, float x, float y, FontSize size,
                             std::uint32_t color, TextAlign align, TextVAlign valign) {
    // cos 1 and sin 0 make append_glyph skip rotation entirely.
    layout_line(screen_vertices_, text, x, y, 0.0f, size, color, align, valign, 1.0f, 0.0f);
}

void TextRenderer::draw_text_depth(std::string_view text, float x, float y, float z,
                                   FontSize size, std::uint32_t color, TextAlign align,
                                   TextVAlign valign) {
    layout_line(depth_vertices_, text, x, y, z, size, color, align, valign, 1.0f, 0.0f);
}

void TextRenderer::draw_text_rotated(std::string_view text, float x, float y, float angle,
                                     FontSize size, std::uint32_t color, TextAlign align,
                                     TextVAlign valign) {
    // The angle is in radians and turns the line about its anchor (x, y).
    layout_line(screen_vertices_, text, x, y, 0.0f, size, color, align, valign, std::cos(angle),
                std::sin(angle));
}

void TextRenderer::layout_line(std::vector<TextVertex>& out, std::string_view text, float x,
                               float y, float z, FontSize size, std::uint32_t color,
                               TextAlign align, TextVAlign valign, float cos_a,
                               float sin_a) const {
    if (!initialized_ || text.empty()) return;
    const SizeTable& table = sizes_[index_of(size)];

    float dx = 0;
    // With a measured width of 40, Center starts the pen at x − 20 and Right at x − 40.
    if (align == TextAlign::Center) dx = -measure_text(text, size).width / 2;
    else if (align == TextAlign::Right) dx = -measure_text(text, size).width;
    float dy = 0;
    // y is the top of the line box for Top, its middle for Middle and its bottom for Bottom. The
    // baseline then sits ascent pixels below the top.
    if (valign == TextVAlign::Middle) dy = -table.line_height / 2;
    else if (valign == TextVAlign::Bottom) dy = -table.line_height;

    // Checked after alignment so that empty tables, as before any init, add no vertices.
    if (table.glyphs.empty()) return;
    float pen = x + dx;
    const float baseline = y + dy + table.ascent;
    for (std::size_t at = 0; at < text.size();) {
        const GlyphInfo* glyph = glyph_for(utf8::decode_next(text, at), size);
        if (glyph == nullptr) continue;
        // Spaces have no quad and only move the pen.
        if (glyph->width > 0 && glyph->height > 0)
            append_glyph(out, *glyph, pen, baseline, z, color, cos_a, sin_a, x, y);
        pen += glyph->advance;
    }
}

void TextRenderer::append_glyph(std::vector<TextVertex>& out, const GlyphInfo& glyph, float x,
                                float y, float z, std::uint32_t color, float cos_a, float sin_a,
                                float pivot_x, float pivot_y) {
    const float x0 = x + glyph.x_offset;
    const float y0 = y + glyph.y_offset;
    const float x1 = x0 + glyph.width;
    const float y1 = y0 + glyph.height;
    // The exact comparison holds because unrotated callers pass the literals 1 and 0.
    const bool rotated = !(cos_a == 1.0f && sin_a == 0.0f);
    // Each corner turns about the line's anchor rather than its own glyph, so the whole line
    // rotates as one piece, for centred text about its centre.
    auto vertex = [&](float px, float py, float u, float v) {
        if (rotated) {
            const float rx = px - pivot_x;
            const float ry = py - pivot_y;
            px = pivot_x + rx * cos_a - ry * sin_a;
            py = pivot_y + rx * sin_a + ry * cos_a;
        }
        out.push_back({px, py, z, u, v, color});
    };
    // Two triangles, (x0,y0)-(x1,y0)-(x1,y1) and (x0,y0)-(x1,y1)-(x0,y1), are drawn without an
    // index buffer: six vertices per glyph.
    vertex(x0, y0, glyph.u_min, glyph.v_min);
    vertex(x1, y0, glyph.u_max, glyph.v_min);
    vertex(x1, y1, glyph.u_max, glyph.v_max);
    vertex(x0, y0, glyph.u_min, glyph.v_min);
    vertex(x1, y1, glyph.u_max, glyph.v_max);
    vertex(x0, y1, glyph.u_min, glyph.v_max);
}

void TextRenderer::flush(Backend& backend, float width, float height) {
    // Without a clip, the whole surface is the scissor.
    flush(backend, width, height, Rect{0.0f, 0.0f, width, height});
}

void TextRenderer::flush(Backend& backend, float width, float height, const Rect& clip) {
    if (!initialized_) return;
    const std::uint32_t slot = screen_ring_index_;
    // The ring advances on every call, so consecutive flushes write to different buffers and a
    // buffer is reused only ring_size flushes later.
    screen_ring_index_ = (slot + 1) % ring_size;
    flush_batch(backend, screen_vertices_, screen_ring_[slot], text_pipeline_, width, height,
                clip);
}

void TextRenderer::flush_depth(Backend& backend, float width, float height) {
    flush_depth(backend, width, height, Rect{0.0f, 0.0f, width, height});
}

void TextRenderer::flush_depth(Backend& backend, float width, float height, const Rect& clip) {
    if (!initialized_) return;
    const std::uint32_t slot = depth_ring_index_;
    depth_ring_index_ = (slot + 1) % ring_size;
    flush_batch(backend, depth_vertices_, depth_ring_[slot], depth_text_pipeline_, width,
                height, clip);
}

void TextRenderer::flush_batch(Backend& backend, std::vector<TextVertex>& vertices,
                               RingSlot& slot, PipelineHandle pipeline, float width,
                               float height, const Rect& clip) {
    if (vertices.empty()) return;
    // The clip is clamped to the surface. An empty result means nothing would be visible, and the
    // batch is still cleared so it cannot spill into the next flush.
    const Scissor scissor = clamped_scissor(clip, width, height);
    if (scissor.w == 0 || scissor.h == 0) {
        vertices.clear();  // all of it lies outside the pane
        return;
    }

    // Pixels onto clip space; the shader takes each vertex's own depth.
    FrameUBO block = frame_ubo_screen(width, height);
    // Index 10 is the z-to-z entry of the 4×4 matrix; setting it to 1 passes each vertex's z
    // through unscaled.
    block.projection[10] = 1.0f;
    backend.upload_buffer(uniform_buffer_, &block, sizeof block, 0);

    upload_grown(backend, slot, vertices.data(), vertices.size() * sizeof(TextVertex));

    backend.bind_pipeline(pipeline);
    backend.set_viewport(0, 0, width, height);
    backend.set_scissor(scissor.x, scissor.y, scissor.w, scissor.h);
    backend.bind_buffer(uniform_buffer_, 0);
    backend.bind_texture(atlas_texture_, 0);
    SeriesPushConstants pc;  // not read by the text shaders
    pc.color = {1.0f, 1.0f, 1.0f, 1.0f};
    backend.push_constants(pc);
    backend.bind_buffer(slot.handle, 0);
    backend.draw(static_cast<std::uint32_t>(vertices.size()), 0);
    // Emptied after the draw so the next frame's batch starts fresh.
    vertices.clear();
}

}  // namespace quorvel
