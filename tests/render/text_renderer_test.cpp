/*
 * Checks the text renderer against a recording backend that logs GPU calls instead of drawing.
 * Init tests feed good, damaged and repackaged font bytes and look at what init leaves behind, in
 * the renderer's state and in the backend's log, on success and on each failure. Layout tests
 * share one renderer and read the glyph tables and the queued vertex lists to check measuring,
 * UTF-8 decoding, the replacement glyph, alignment and rotation. Flush tests follow the ring of
 * vertex buffers, the uniform block and the order of backend calls. The last tests check colour
 * packing and where the plot font may be looked for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "render/frame_ubo.hpp"
#include "render/plot_font.hpp"
#include "render/text_renderer.hpp"
#include "recording_backend.hpp"

namespace quorvel {
namespace {

using test::RecordingBackend;

// A recording backend that builds textures, as the text renderer needs its atlas.
struct TextBackend : RecordingBackend {
    // Texture creation is switched on here; other recording-backend tests may leave it off, but
    // init fails without an atlas texture.
    TextBackend() { textures_work = true; }
};

// Copies the embedded font into a vector so a test can overwrite bytes or cut the buffer without
// touching the embedded data.
std::vector<std::uint8_t> font_bytes() {
    const std::span<const std::uint8_t> font = embedded_plot_font();
    return {font.begin(), font.end()};
}

// The same font as a one-font collection: a "ttcf" header in front, and every table offset
// of the font moved by the header's 16 bytes (collection offsets count from the file start).
std::vector<std::uint8_t> as_collection(const std::vector<std::uint8_t>& font) {
    // The font begins right after these 16 header bytes, so every table offset inside the font
    // grows by 16.
    std::vector<std::uint8_t> out = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
    out.insert(out.end(), font.begin(), font.end());
    // OpenType keeps numTables big-endian at bytes 4 and 5 of the font, after the 4-byte
    // signature.
    const std::size_t tables = std::size_t{font[4]} << 8 | font[5];
    for (std::size_t i = 0; i < tables; ++i) {
        // Skips the 16-byte collection header and the font's 12-byte offset table, then 16 bytes
        // per table record; the offset field comes 8 bytes in, after the tag and the checksum.
        std::uint8_t* p = out.data() + 16 + 12 + 16 * i + 8;
        std::uint32_t offset = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                               std::uint32_t{p[2]} << 8 | p[3];
        offset += 16;
        // Writes the moved offset back big-endian, high byte first; for example, an offset of
        // 0x1F0 becomes 0x200.
        for (int b = 0; b < 4; ++b) p[b] = static_cast<std::uint8_t>(offset >> (24 - 8 * b));
    }
    return out;
}

// Each bad buffer must be refused before any GPU object is made: an empty backend log and an atlas
// width of 0 show that init stopped at the signature check.
TEST(TextRendererInit, RefusesBuffersWithoutAFontSignature) {
    std::vector<std::uint8_t> font = font_bytes();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"11 bytes", std::vector<std::uint8_t>(font.begin(), font.begin() + 11)},
        {"old Apple tag", font},
        {"Type 1 tag", font},
        {"zeros", std::vector<std::uint8_t>(64, 0)},
    };
    // The two tag cases differ from the real font only in their first four bytes.
    std::memcpy(cases[1].bytes.data(), "true", 4);
    std::memcpy(cases[2].bytes.data(), "typ1", 4);
    for (const Case& c : cases) {
        TextBackend backend;
        TextRenderer text;
        EXPECT_FALSE(text.init(backend, c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_FALSE(text.initialized()) << c.name;
        EXPECT_EQ(text.atlas_width(), 0u) << c.name;
        EXPECT_TRUE(backend.log.empty()) << c.name;
    }
    TextBackend backend;
    TextRenderer text;
    // A null pointer with a non-zero size must also be refused rather than read.
    EXPECT_FALSE(text.init(backend, nullptr, 1000));
}

// The embedded font carries CFF outlines; the same bytes must also load under the TrueType tag and
// inside a collection, and glyphs for both 'A' and 0xB2 must be found each time.
TEST(TextRendererInit, AcceptsTrueTypeCollectionAndCffSignatures) {
    const std::vector<std::uint8_t> otf = font_bytes();
    ASSERT_EQ(std::memcmp(otf.data(), "OTTO", 4), 0) << "the plot font is expected to be CFF";
    std::vector<std::uint8_t> truetype_tag = otf;
    const std::uint8_t tag[4] = {0, 1, 0, 0};
    std::memcpy(truetype_tag.data(), tag, 4);
    const std::vector<std::uint8_t> cases[] = {otf, truetype_tag, as_collection(otf)};
    for (const auto& bytes : cases) {
        TextBackend backend;
        TextRenderer text;
        EXPECT_TRUE(text.init(backend, bytes.data(), bytes.size()));
        EXPECT_TRUE(text.size_table(FontSize::Medium).glyphs.count('A'));
        EXPECT_TRUE(text.size_table(FontSize::Medium).glyphs.count(0xB2));
        text.shutdown(backend);
    }
}

// Step 0 makes the texture fail, step 1 the first pipeline, step 2 the uniform buffer after both
// pipelines, so the number of create_pipeline calls is 0, 1 and 2.
TEST(TextRendererInit, StopsAtTheFirstGpuObjectThatFails) {
    const std::vector<std::uint8_t> font = font_bytes();
    for (int step = 0; step < 3; ++step) {
        TextBackend backend;
        backend.textures_work = step != 0;
        backend.fail_pipelines = step == 1;
        backend.fail_buffers = step == 2;
        TextRenderer text;
        EXPECT_FALSE(text.init(backend, font.data(), font.size())) << step;
        EXPECT_FALSE(text.initialized()) << step;
        // The atlas size is set before any GPU object is made, so it reads 1024 even after a
        // failed init.
        EXPECT_EQ(text.atlas_width(), 1024u) << step;
        EXPECT_EQ(text.atlas_height(), 1024u) << step;
        EXPECT_EQ(backend.logged("create_pipeline"), step == 0 ? 0u : step == 1 ? 1u : 2u);
        // What was made before the failure is released by shutdown.
        text.shutdown(backend);
        // Only steps 1 and 2 got as far as a texture, so only they have one for shutdown to
        // destroy.
        EXPECT_EQ(backend.logged("destroy_texture"), step == 0 ? 0u : 1u) << step;
        // After a failed init, drawing must queue no vertices.
        text.draw_text("x", 0, 0, FontSize::Small, 0xffffffff);
        EXPECT_TRUE(text.screen_vertices().empty());
    }
}

// Init is called twice on one renderer: the second call must not leave the first attempt's atlas
// behind, so exactly one texture exists afterwards and none remain after shutdown.
TEST(TextRendererInit, AFailedAttemptLeavesNothingForTheNextToLeak) {
    // The plot font is tried from several sources in turn: what a failed attempt made
    // must not be lost when the next one builds its own.
    const std::vector<std::uint8_t> font = font_bytes();
    TextBackend backend;
    TextRenderer text;
    backend.fail_pipelines = true;
    EXPECT_FALSE(text.init(backend, font.data(), font.size()));
    backend.fail_pipelines = false;
    EXPECT_TRUE(text.init(backend, font.data(), font.size()));
    EXPECT_EQ(backend.textures.size(), 1u);
    text.shutdown(backend);
    EXPECT_TRUE(backend.textures.empty());
    EXPECT_TRUE(backend.buffers.empty());
}

// The folder name carries the process id so that test runs in parallel do not share files.
TEST(TextRendererInit, ReadsTheFontFromAFile) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("quorvel_text_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::vector<std::uint8_t> font = font_bytes();
    {
        std::ofstream(dir / "font.otf", std::ios::binary)
            .write(reinterpret_cast<const char*>(font.data()),
                   static_cast<std::streamsize>(font.size()));
        // Creates a zero-length file; a file that opens but holds no bytes must still be refused.
        std::ofstream(dir / "empty.otf", std::ios::binary);
    }
    TextBackend backend;
    TextRenderer text;
    EXPECT_FALSE(text.init_from_file(backend, (dir / "missing.otf").string()));
    EXPECT_FALSE(text.init_from_file(backend, (dir / "empty.otf").string()));
    EXPECT_FALSE(text.init_from_file(backend, dir.string()));  // a folder reads nothing
    EXPECT_TRUE(text.init_from_file(backend, (dir / "font.otf").string()));
    text.shutdown(backend);
    std::filesystem::remove_all(dir);
}

// One renderer with the embedded font, shared by the layout tests (building the atlas
// takes a moment); each test starts with empty vertex lists and an empty call record.
class TextLayout : public ::testing::Test {
protected:
    // Built once for the whole suite; a failed init here fails every test in it through the
    // initialized() check in SetUp.
    static void SetUpTestSuite() {
        backend_ = new TextBackend;
        text_ = new TextRenderer;
        const std::span<const std::uint8_t> font = embedded_plot_font();
        ASSERT_TRUE(text_->init(*backend_, font.data(), font.size()));
    }
    static void TearDownTestSuite() {
        text_->shutdown(*backend_);
        delete text_;
        delete backend_;
    }
    // Flushing both lists empties vertices left by an earlier test, and clearing the log
    // afterwards hides those flush calls, so each test sees only its own backend calls.
    void SetUp() override {
        ASSERT_TRUE(text_->initialized());
        text_->flush(*backend_, 800, 600);
        text_->flush_depth(*backend_, 800, 600);
        backend_->clear_log();
    }

    // Uses at(), so a character missing from the table throws instead of inserting an empty entry.
    static const GlyphInfo& glyph(char c, FontSize size = FontSize::Medium) {
        return text_->size_table(size).glyphs.at(static_cast<unsigned char>(c));
    }
    // Where the quad of the glyph starting at vertex `first` puts the pen and the baseline.
    static std::pair<float, float> pen_of(const TextVertex& v, char c, FontSize size) {
        // A glyph's first vertex is its top-left corner, placed at pen plus x_offset and baseline
        // plus y_offset; subtracting both offsets recovers the pen position and the baseline.
        return {v.x - glyph(c, size).x_offset, v.y - glyph(c, size).y_offset};
    }

    static TextBackend* backend_;
    static TextRenderer* text_;
};
TextBackend* TextLayout::backend_ = nullptr;
TextRenderer* TextLayout::text_ = nullptr;

TEST_F(TextLayout, BuildsThreeSizesOfAsciiAndLatin1) {
    EXPECT_EQ(text_->atlas_width(), 1024u);
    EXPECT_EQ(text_->atlas_height(), 1024u);
    // The pixel heights of Small, Medium and Large, in the order of the FontSize values 0, 1 and
    // 2.
    const float heights[] = {11.5f, 13.5f, 21.0f};
    for (int s = 0; s < 3; ++s) {
        const auto& table = text_->size_table(static_cast<FontSize>(s));
        EXPECT_EQ(table.pixel_height, heights[s]);
        // Printable ASCII, the printable Latin-1 supplement and the replacement glyph.
        EXPECT_EQ(table.glyphs.size(), 95u + 96u + 1u);
        for (std::uint32_t c = 32; c <= 126; ++c) EXPECT_TRUE(table.glyphs.count(c)) << c;
        for (std::uint32_t c = 0xA0; c <= 0xFF; ++c) EXPECT_TRUE(table.glyphs.count(c)) << c;
        EXPECT_TRUE(table.glyphs.count(text_->replacement_code_point()));
        EXPECT_GT(table.ascent, 0.0f);
        EXPECT_LT(table.descent, 0.0f);
        // Ascent minus the negative descent spans exactly the pixel height, so for Large an ascent
        // of, say, 16 pairs with a descent of -5.
        EXPECT_NEAR(table.ascent - table.descent, heights[s], 1e-3);
        EXPECT_GE(table.line_height, heights[s] - 1e-3f);
    }
    // Line heights scale with the pixel height, so Large over Small must be 21 / 11.5.
    EXPECT_NEAR(text_->size_table(FontSize::Large).line_height /
                    text_->size_table(FontSize::Small).line_height,
                21.0 / 11.5, 1e-4);

    // A glyph's quad and its atlas rectangle agree with four-fold oversampling.
    const GlyphInfo& a = glyph('A', FontSize::Large);
    EXPECT_GT(a.width, 5.0f);
    // The atlas is rendered at four times the quad size: a span of 0.1 in u covers 102.4 atlas
    // texels, which is 25.6 pixels of quad width.
    EXPECT_NEAR((a.u_max - a.u_min) * 1024 / 4, a.width, 0.01);
    EXPECT_NEAR((a.v_max - a.v_min) * 1024 / 4, a.height, 0.01);
    EXPECT_LT(a.y_offset, 0.0f);  // above the baseline
    // The space has no area to draw but still moves the pen.
    EXPECT_EQ(glyph(' ').width * glyph(' ').height, 0.0f);
    EXPECT_GT(glyph(' ').advance, 0.0f);
}

// Builds its own renderer, because the shared one has already lost its creation calls to
// clear_log.
TEST_F(TextLayout, AtlasIsWhiteWithCoverageInAlpha) {
    TextBackend backend;
    TextRenderer text;
    const std::span<const std::uint8_t> font = embedded_plot_font();
    ASSERT_TRUE(text.init(backend, font.data(), font.size()));
    ASSERT_EQ(backend.textures.size(), 1u);
    const RecordingBackend::Texture& atlas = backend.textures.begin()->second;
    EXPECT_EQ(atlas.width, 1024u);
    EXPECT_EQ(atlas.height, 1024u);
    const std::vector<std::uint8_t>& rgba = atlas.rgba;
    ASSERT_EQ(rgba.size(), 1024u * 1024u * 4u);
    std::size_t covered = 0;
    bool white = true;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // Every texel must have 255 in red, green and blue; only alpha varies with glyph coverage.
        white = white && rgba[i] == 255 && rgba[i + 1] == 255 && rgba[i + 2] == 255;
        covered += rgba[i + 3] != 0;
    }
    EXPECT_TRUE(white);
    EXPECT_GT(covered, 10000u);

    // The GPU objects, in order: atlas, screen pipeline, depth pipeline, 240-byte block.
    EXPECT_EQ(backend.log, (std::vector<std::string>{"create_texture", "create_pipeline",
                                                     "create_pipeline", "create_buffer"}));
    EXPECT_EQ(backend.pipelines.at(text.text_pipeline().id), PipelineType::Text);
    EXPECT_EQ(backend.pipelines.at(text.depth_text_pipeline().id), PipelineType::TextDepth);
    const RecordingBackend::Buffer& block = backend.buffers.at(text.uniform_buffer().id);
    EXPECT_EQ(block.usage, BufferUsage::Uniform);
    EXPECT_EQ(block.size, 240u);
    text.shutdown(backend);
}

// Widths are sums of advances of the decoded characters, so multi-byte and invalid sequences each
// count as one character.
TEST_F(TextLayout, MeasuresTheGlyphsOfTheDecodedCharacters) {
    const float space = glyph(' ').advance;
    const float degree = text_->glyph_for(0xB0, FontSize::Medium)->advance;
    const float box = text_->glyph_for(text_->replacement_code_point(), FontSize::Medium)->advance;
    const float line = text_->size_table(FontSize::Medium).line_height;
    struct Case {
        std::string text;
        float width;
    };
    const Case cases[] = {
        {"", 0.0f},
        {"  ", 2 * space},
        {"AB", glyph('A').advance + glyph('B').advance},
        {"A\xC2\xB0" "B", glyph('A').advance + degree + glyph('B').advance},
        {"A\xE4\xB8\xAD" "B", glyph('A').advance + box + glyph('B').advance},  // not in the atlas
        {"A\xFF" "B", glyph('A').advance + box + glyph('B').advance},           // not UTF-8
        {"\t\n\x7f\xC2\x85", 0.0f},  // control characters take no room
    };
    for (const Case& c : cases) {
        const TextExtent e = text_->measure_text(c.text, FontSize::Medium);
        EXPECT_FLOAT_EQ(e.width, c.width) << c.text;
        EXPECT_EQ(e.height, line) << c.text;
    }
    EXPECT_EQ(text_->measure_text("x", FontSize::Large).height,
              text_->size_table(FontSize::Large).line_height);
}

TEST_F(TextLayout, EmitsSixVerticesPerVisibleGlyph) {
    struct Case {
        std::string text;
        std::size_t vertices;
    };
    // Each glyph with area emits six vertices; spaces emit none, so "A B" gives 12 and "1.5e-3"
    // gives 6 × 6 = 36.
    const Case cases[] = {{"", 0},
                          {"  ", 0},
                          {"A B", 12},
                          {"A\xC2\xB0" "B", 18},
                          {"1.5e-3", 36},
                          {"m/s\xC2\xB2", 24},
                          {"\xF0\x9F\x9A\x80", 6},  // one replacement box for one character
                          {"A\xC2", 12}};            // a cut sequence still shows
    for (const Case& c : cases) {
        text_->draw_text(c.text, 10, 20, FontSize::Small, 0xff00ff00);
        EXPECT_EQ(text_->screen_vertices().size(), c.vertices) << c.text;
        // Flushing between cases empties the list so each count stands alone.
        text_->flush(*backend_, 800, 600);
    }

    // The two bytes of the degree sign are one character: B follows its single advance.
    text_->draw_text("A\xC2\xB0" "B", 10, 20, FontSize::Medium, 0x80402010);
    const auto& v = text_->screen_vertices();
    ASSERT_EQ(v.size(), 18u);
    const GlyphInfo& degree = *text_->glyph_for(0xB0, FontSize::Medium);
    // v[6] begins the degree sign's quad, whose pen must sit exactly one A advance after the A's
    // pen.
    EXPECT_FLOAT_EQ(v[6].x - degree.x_offset,
                    pen_of(v[0], 'A', FontSize::Medium).first + glyph('A').advance);
    EXPECT_FLOAT_EQ(pen_of(v[12], 'B', FontSize::Medium).first,
                    pen_of(v[0], 'A', FontSize::Medium).first + glyph('A').advance +
                        degree.advance);

    // The quad: two triangles over the glyph rectangle, one colour, z 0.
    const GlyphInfo& a = glyph('A');
    const float x0 = v[0].x, y0 = v[0].y, x1 = x0 + a.width, y1 = y0 + a.height;
    // Two triangles share the top-left and bottom-right corners: top-left, top-right,
    // bottom-right, then top-left, bottom-right, bottom-left.
    const float expected[6][4] = {{x0, y0, a.u_min, a.v_min}, {x1, y0, a.u_max, a.v_min},
                                  {x1, y1, a.u_max, a.v_max}, {x0, y0, a.u_min, a.v_min},
                                  {x1, y1, a.u_max, a.v_max}, {x0, y1, a.u_min, a.v_max}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].color, 0x80402010u);
    }
}

TEST_F(TextLayout, EveryCharacterFindsItsGlyphOrTheVisibleReplacement) {
    // The replacement glyph must have area, and must not be the space, so an unknown character is
    // visible.
    const GlyphInfo* replacement = text_->glyph_for(text_->replacement_code_point(), FontSize::Small);
    ASSERT_NE(replacement, nullptr);
    EXPECT_GT(replacement->width * replacement->height, 0.0f) << "the replacement must show";
    EXPECT_NE(text_->replacement_code_point(), std::uint32_t{' '});

    // The characters the program writes into titles and units have glyphs of their own.
    for (const std::uint32_t c : {std::uint32_t{'m'}, std::uint32_t{'/'}, std::uint32_t{'s'},
                                  0xB2u, 0xB3u, 0xB0u, 0xB5u, 0xB1u, 0xB7u, 0xD7u}) {
        for (int s = 0; s < 3; ++s) {
            const GlyphInfo* g = text_->glyph_for(c, static_cast<FontSize>(s));
            ASSERT_NE(g, nullptr) << c;
            // Each of these characters must resolve to its own glyph in every size, never to the
            // replacement.
            EXPECT_NE(g, text_->glyph_for(text_->replacement_code_point(), static_cast<FontSize>(s)))
                << std::hex << c;
            EXPECT_GT(g->width * g->height, 0.0f) << std::hex << c;
        }
    }
    // Outside the atlas: CJK, an emoji, the highest code point, a lone surrogate's value.
    for (const std::uint32_t c : {0x4E2Du, 0x1F680u, 0x10FFFFu, 0xD800u})
        EXPECT_EQ(text_->glyph_for(c, FontSize::Small), replacement) << std::hex << c;
    // Control characters lay nothing out.
    for (const std::uint32_t c : {0x0u, 0x9u, 0x7Fu, 0x85u})
        EXPECT_EQ(text_->glyph_for(c, FontSize::Small), nullptr) << std::hex << c;

    // Laid out, "m/s²" ends with the superscript's own quad, raised above the baseline.
    text_->draw_text("m/s\xC2\xB2", 0, 0, FontSize::Medium, 0xffffffff);
    const auto& v = text_->screen_vertices();
    ASSERT_EQ(v.size(), 24u);
    const GlyphInfo& two = *text_->glyph_for(0xB2, FontSize::Medium);
    // Vertices 18 to 23 are the fourth quad, the superscript, whose top-left corner takes u_min
    // and v_min.
    EXPECT_EQ(v[18].u, two.u_min);
    EXPECT_EQ(v[18].v, two.v_min);
    // Drawn at y 0 with Left and Top, the baseline lies at the ascent; the superscript's bottom
    // edge must stay more than 2 pixels above it.
    EXPECT_LT(v[18].y + two.height, text_->size_table(FontSize::Medium).ascent - 2.0f);
}

TEST_F(TextLayout, AlignsTheLineBoxOnTheAnchor) {
    const std::string label = "Hq";
    const auto& table = text_->size_table(FontSize::Medium);
    const float w = text_->measure_text(label, FontSize::Medium).width;
    const float h = table.line_height;
    struct Case {
        TextAlign align;
        TextVAlign valign;
        float pen_x;
        float baseline;
    };
    // The anchor is the line box: Top puts the box top at y, so the baseline is y + ascent; Middle
    // lifts it by h / 2 and Bottom by h. Values outside the enums fall back to Left and Top.
    const Case cases[] = {
        {TextAlign::Left, TextVAlign::Top, 100, 50 + table.ascent},
        {TextAlign::Center, TextVAlign::Middle, 100 - w / 2, 50 - h / 2 + table.ascent},
        {TextAlign::Right, TextVAlign::Bottom, 100 - w, 50 - h + table.ascent},
        {TextAlign::Right, TextVAlign::Top, 100 - w, 50 + table.ascent},
        {static_cast<TextAlign>(7), static_cast<TextVAlign>(9), 100, 50 + table.ascent},
    };
    for (const Case& c : cases) {
        text_->draw_text(label, 100, 50, FontSize::Medium, 0xffffffff, c.align, c.valign);
        ASSERT_EQ(text_->screen_vertices().size(), 12u);
        // Only the first quad is checked; it belongs to the H, the first glyph of the label.
        const auto [pen, baseline] = pen_of(text_->screen_vertices()[0], 'H', FontSize::Medium);
        EXPECT_FLOAT_EQ(pen, c.pen_x) << int(c.align) << "/" << int(c.valign);
        EXPECT_FLOAT_EQ(baseline, c.baseline) << int(c.align) << "/" << int(c.valign);
        text_->flush(*backend_, 800, 600);
    }
}

TEST_F(TextLayout, RotatedTextTurnsAboutTheAnchorAndReadsUpwards) {
    const float angle = -std::numbers::pi_v<float> / 2;
    // For -π/2, cos is about 0 and sin is -1, so a vertex at (x, y) turns to (40 + (y - 300), 300
    // - (x - 40)): letters further right in the flat line end up higher on the screen.
    const float c = std::cos(angle), s = std::sin(angle);
    text_->draw_text("Volts", 40, 300, FontSize::Medium, 0xffffffff, TextAlign::Center,
                     TextVAlign::Middle);
    // Copied, because the flush below empties the renderer's list.
    const std::vector<TextVertex> flat = text_->screen_vertices();
    text_->flush(*backend_, 800, 600);
    text_->draw_text_rotated("Volts", 40, 300, angle, FontSize::Medium, 0xffffffff,
                             TextAlign::Center, TextVAlign::Middle);
    const std::vector<TextVertex>& turned = text_->screen_vertices();
    ASSERT_EQ(turned.size(), flat.size());
    float min_y = 1e9f, max_y = -1e9f, min_x = 1e9f, max_x = -1e9f;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        // Each rotated vertex is the flat one turned about the anchor (40, 300) by the standard 2D
        // rotation; texture coordinates are unchanged.
        EXPECT_NEAR(turned[i].x, 40 + (flat[i].x - 40) * c - (flat[i].y - 300) * s, 1e-3);
        EXPECT_NEAR(turned[i].y, 300 + (flat[i].x - 40) * s + (flat[i].y - 300) * c, 1e-3);
        EXPECT_EQ(turned[i].u, flat[i].u);
        min_x = std::min(min_x, turned[i].x), max_x = std::max(max_x, turned[i].x);
        min_y = std::min(min_y, turned[i].y), max_y = std::max(max_y, turned[i].y);
    }
    // Still centred on the anchor, and the first letter is the lowest.
    const float w = text_->measure_text("Volts", FontSize::Medium).width;
    // The tolerance grows with the label width, while the narrow x extent, one line height across,
    // gets a fixed 3 pixels.
    EXPECT_NEAR((min_y + max_y) / 2, 300, w * 0.1);
    EXPECT_NEAR((min_x + max_x) / 2, 40, 3);
    // The first vertex belongs to the V, so it must lie below the last, the s: the label reads
    // upwards.
    EXPECT_GT(turned.front().y, turned.back().y);
}

TEST_F(TextLayout, DepthTextKeepsItsDepthInItsOwnList) {
    text_->draw_text_depth("7", 5, 5, 0.25f, FontSize::Small, 0xffffffff);
    EXPECT_TRUE(text_->screen_vertices().empty());
    ASSERT_EQ(text_->depth_vertices().size(), 6u);
    // Every depth vertex carries the depth passed to draw_text_depth, while the screen list stays
    // empty.
    for (const TextVertex& v : text_->depth_vertices()) EXPECT_EQ(v.z, 0.25f);
}

TEST_F(TextLayout, FlushDrawsTheListWithOneCall) {
    text_->draw_text("Title", 10, 10, FontSize::Large, 0xffffffff);
    const std::size_t n = text_->screen_vertices().size();
    // "Title" has five visible glyphs, so 5 × 6 = 30 vertices.
    ASSERT_EQ(n, 30u);
    // The slot is read before flushing, because flush uses the current slot and then moves the
    // index on.
    const std::uint32_t slot = text_->screen_ring_index();
    const std::uint64_t old_buffer = text_->screen_ring()[slot].handle.id;
    const std::size_t old_capacity = text_->screen_ring()[slot].capacity;
    text_->flush(*backend_, 640, 480);
    EXPECT_TRUE(text_->screen_vertices().empty());

    // A vertex takes 24 bytes; the slot's buffer is replaced only when it has none or is smaller
    // than the 720 bytes these 30 vertices need.
    const bool fresh = old_buffer == 0 || old_capacity < 24 * n;
    // The frame block is uploaded first, then the slot buffer is made if needed, then the vertices
    // are uploaded and drawn.
    std::vector<std::string> expected = {"upload_buffer"};
    if (old_buffer != 0 && fresh) expected.push_back("destroy_buffer");
    if (fresh) expected.push_back("create_buffer");
    for (const char* name : {"upload_buffer", "bind_pipeline", "set_viewport", "set_scissor",
                             "bind_buffer", "bind_texture", "push_constants", "bind_buffer",
                             "draw"})
        expected.push_back(name);
    EXPECT_EQ(backend_->log, expected);

    const std::vector<std::uint8_t>& uploaded = backend_->buffers.at(text_->uniform_buffer().id).bytes;
    ASSERT_EQ(uploaded.size(), sizeof(FrameUBO));
    FrameUBO block;
    std::memcpy(&block, uploaded.data(), sizeof block);
    // Maps pixels to clip space column by column: x 640 gives 2 / 640 × 640 - 1 = 1, and y 0 gives
    // -1, the top of the Vulkan viewport.
    const float projection[16] = {2.0f / 640, 0, 0, 0, 0, 2.0f / 480, 0, 0,
                                  0, 0, 1, 0, -1, -1, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block.projection[i], projection[i]) << i;
    EXPECT_EQ(block.view[0], 1.0f);
    EXPECT_EQ(block.model[15], 1.0f);
    EXPECT_EQ(block.viewport_size[0], 640.0f);
    EXPECT_EQ(block.viewport_size[1], 480.0f);
    EXPECT_EQ(block.near_plane, 0.01f);
    EXPECT_EQ(block.far_plane, 1000.0f);

    ASSERT_EQ(backend_->draws.size(), 1u);
    const RecordingBackend::Draw& draw = backend_->draws[0];
    EXPECT_EQ(draw.pipeline, PipelineType::Text);
    EXPECT_EQ(draw.texture, text_->atlas_texture().id);
    EXPECT_EQ(draw.buffer, text_->screen_ring()[slot].handle.id);
    // The uploaded vertex bytes are exactly 24 per vertex, even when the buffer holds more.
    EXPECT_EQ(backend_->buffers.at(draw.buffer).bytes.size(), 24 * n);
    EXPECT_EQ(draw.count, n);
    EXPECT_EQ(draw.first, 0u);
    EXPECT_EQ(draw.pc.color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(draw.pc.line_width, 2.0f);
    // The scissor covers the whole viewport from the origin.
    EXPECT_EQ(backend_->scissors.back(), (std::vector<std::int32_t>{0, 0, 640, 480}));
    ASSERT_EQ(backend_->viewports.size(), 1u);
    EXPECT_EQ(backend_->viewports[0].w, 640.0f);

    // The depth list draws with the depth-tested pipeline.
    backend_->clear_log();
    text_->draw_text_depth("z", 1, 1, 0.5f, FontSize::Small, 0xffffffff);
    text_->flush_depth(*backend_, 640, 480);
    ASSERT_EQ(backend_->draws.size(), 1u);
    EXPECT_EQ(backend_->draws[0].pipeline, PipelineType::TextDepth);
    EXPECT_TRUE(text_->depth_vertices().empty());
}

// Sixteen slots used in turn; a slot's buffer is made at twice the bytes needed and kept while
// later lists fit.
TEST(TextRendererFlush, RingOfSixteenBuffersThatOnlyGrow) {
    TextBackend backend;
    TextRenderer text;
    const std::span<const std::uint8_t> font = embedded_plot_font();
    ASSERT_TRUE(text.init(backend, font.data(), font.size()));
    backend.clear_log();

    // An empty list draws nothing but takes its slot.
    text.flush(backend, 100, 100);
    EXPECT_TRUE(backend.log.empty());
    // Even an empty flush moves to the next slot without any backend call.
    EXPECT_EQ(text.screen_ring_index(), 1u);

    text.draw_text("ab", 0, 0, FontSize::Small, 0xffffffff);  // n = 12 vertices
    text.flush(backend, 100, 100);
    ASSERT_EQ(backend.created.size(), 1u);
    const BufferHandle slot1 = text.screen_ring()[1].handle;
    EXPECT_EQ(backend.created[0], slot1.id);
    EXPECT_EQ(backend.buffers.at(slot1.id).usage, BufferUsage::Vertex);
    // 12 vertices need 288 bytes; the buffer is made twice that, 576 bytes.
    EXPECT_EQ(backend.buffers.at(slot1.id).size, 2u * 24u * 12u);
    EXPECT_EQ(text.screen_ring()[1].capacity, 2u * 24u * 12u);

    // Fifteen flushes from slot 2 wrap the index through 16 back to 1.
    for (int i = 0; i < 15; ++i) text.flush(backend, 100, 100);  // around to slot 1 again
    EXPECT_EQ(text.screen_ring_index(), 1u);
    backend.clear_log();
    // 24 vertices need exactly the 576 bytes the slot holds, so the buffer is reused.
    text.draw_text("abcd", 0, 0, FontSize::Small, 0xffffffff);  // 2n vertices still fit
    text.flush(backend, 100, 100);
    EXPECT_TRUE(backend.created.empty());
    ASSERT_EQ(backend.draws.size(), 1u);
    EXPECT_EQ(backend.draws[0].buffer, slot1.id);

    for (int i = 0; i < 15; ++i) text.flush(backend, 100, 100);
    backend.clear_log();
    // 30 vertices need 720 bytes, more than 576, so slot 1's buffer is destroyed and a new one of
    // 2 × 720 bytes is made.
    text.draw_text("abcde", 0, 0, FontSize::Small, 0xffffffff);  // too big: replaced
    text.flush(backend, 100, 100);
    EXPECT_EQ(backend.destroyed, (std::vector<std::uint64_t>{slot1.id}));
    ASSERT_EQ(backend.created.size(), 1u);
    EXPECT_EQ(backend.buffers.at(backend.created[0]).size, 2u * 24u * 30u);

    // Shutdown releases every ring buffer, the atlas and the block; the tables stay.
    const std::uint64_t replaced = backend.created[0];
    const std::uint64_t block = text.uniform_buffer().id;
    backend.clear_log();
    text.shutdown(backend);
    // Only one ring slot ever held a buffer, so shutdown destroys that one and then the uniform
    // block, in that order.
    EXPECT_EQ(backend.destroyed, (std::vector<std::uint64_t>{replaced, block}));
    EXPECT_FALSE(text.uniform_buffer());
    EXPECT_EQ(backend.logged("destroy_texture"), 1u);
    EXPECT_FALSE(text.initialized());
    EXPECT_EQ(text.screen_ring()[1].capacity, 0u);
    // Glyph tables outlive shutdown, so measuring still works, but drawing queues nothing and
    // flush makes no call.
    EXPECT_FALSE(text.size_table(FontSize::Small).glyphs.empty());
    EXPECT_GT(text.measure_text("a", FontSize::Small).width, 0.0f);
    backend.clear_log();
    text.draw_text("a", 0, 0, FontSize::Small, 0xffffffff);
    text.flush(backend, 100, 100);
    EXPECT_TRUE(text.screen_vertices().empty());
    EXPECT_TRUE(backend.log.empty());
}

// Without init there are no glyph tables: drawing queues nothing, measuring gives zero, and
// flushing neither calls the backend nor moves the ring index.
TEST(TextRendererFlush, UninitialisedRendererQueuesAndDrawsNothing) {
    TextBackend backend;
    TextRenderer text;
    text.draw_text("abc", 0, 0, FontSize::Small, 0xffffffff);
    text.draw_text_depth("abc", 0, 0, 0.5f, FontSize::Small, 0xffffffff);
    text.draw_text_rotated("abc", 0, 0, 1.0f, FontSize::Small, 0xffffffff);
    EXPECT_TRUE(text.screen_vertices().empty());
    EXPECT_TRUE(text.depth_vertices().empty());
    const TextExtent e = text.measure_text("abc", FontSize::Large);
    EXPECT_EQ(e.width, 0.0f);
    EXPECT_EQ(e.height, 0.0f);
    text.flush(backend, 10, 10);
    text.flush_depth(backend, 10, 10);
    EXPECT_TRUE(backend.log.empty());
    EXPECT_EQ(text.screen_ring_index(), 0u);
}

TEST(PackRgba8, RedInTheLowByteTruncatedAndClamped) {
    EXPECT_EQ(pack_rgba8(1, 0, 0, 0), 0x000000ffu);
    EXPECT_EQ(pack_rgba8(0, 0, 0, 1), 0xff000000u);
    // Each channel is multiplied by 255 and truncated: 0.5 gives 127 (0x7f), 0.999 gives 254
    // (0xfe), 0.25 gives 63 (0x3f), 0.75 gives 191 (0xbf), with red in the low byte.
    EXPECT_EQ(pack_rgba8(0.5f, 0.999f, 0.25f, 0.75f), 0xbf3ffe7fu);
    // Values below 0 clamp to 0 and above 1 clamp to 255, here in the green byte.
    EXPECT_EQ(pack_rgba8(-1, 2, 0, 0), 0x0000ff00u);
}

TEST(PlotFont, EmbeddedFontInitialisesAndFallbacksStayInTheProgramFolders) {
    TextBackend backend;
    TextRenderer text;
    EXPECT_TRUE(init_plot_text(text, backend));
    EXPECT_TRUE(text.initialized());
    text.shutdown(backend);

    // The executable's path through /proc/self/exe, which exists on Linux.
    const std::filesystem::path exe_dir =
        std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const auto paths = plot_font_fallback_paths();
    ASSERT_FALSE(paths.empty());
    for (const auto& path : paths) {
        EXPECT_TRUE(path.is_absolute()) << path;
        // Each fallback path must lie under the parent of the executable's folder: a relative path
        // starting with ".." would leave it.
        const auto relative = path.lexically_relative(exe_dir.parent_path());
        EXPECT_FALSE(relative.empty() || *relative.begin() == "..") << path;
    }
}

}  // namespace
}  // namespace quorvel
