/*
 * Runs a Dear ImGui context entirely on the CPU for tests. Construction either builds a private
 * font atlas or borrows one process-wide atlas, creates a context over it, and sets io for a fixed
 * display size and time step. Each frame call makes the context current and runs NewFrame, then
 * the caller's body, then Render. Input methods write into io ahead of the next frame. Readers
 * inspect the last frame's draw data: exact vertex colours, triangle bounds, text recovered by
 * matching glyph quads to atlas UVs, and a software rasteriser that blends every triangle over a
 * background for PNG output.
 */
#include "harness/imgui_harness.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include <imgui_internal.h>
#include <stb/stb_image_write.h>

#include "ui/fonts/icon_font.hpp"

namespace quorvel::test {

namespace {

// Asking for the RGBA32 texture builds the atlas, and glyph UVs exist only after that build. Doing
// it here means every context starts from a baked atlas. The pixel pointer itself is not needed.
ui::InterfaceFonts build_atlas(ImFontAtlas& atlas) {
    const ui::InterfaceFonts fonts = ui::load_interface_fonts(atlas);
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
    return fonts;
}

// The atlas is declared before the fonts, so it is constructed first and build_atlas receives a
// live atlas.
struct SharedAtlas {
    ImFontAtlas atlas;
    ui::InterfaceFonts fonts = build_atlas(atlas);
};

// A function-local static, built on the first call and then reused by every harness constructed
// with Atlas::Shared.
SharedAtlas& shared_atlas() {
    static SharedAtlas shared;
    return shared;
}

}  // namespace

// An owned atlas is heap-allocated and deleted in the destructor. A shared atlas is only passed to
// CreateContext, so that context does not own it.
ImGuiHarness::ImGuiHarness(float width, float height, float dt, Atlas atlas) : dt_(dt) {
    if (atlas == Atlas::Own) {
        own_atlas_ = new ImFontAtlas();
        fonts_ = build_atlas(*own_atlas_);
    } else {
        fonts_ = shared_atlas().fonts;
    }
    context_ = ImGui::CreateContext(own_atlas_ != nullptr ? own_atlas_ : &shared_atlas().atlas);
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Null file names stop ImGui from reading or writing its settings and log files, so runs do
    // not affect each other.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = dt;
    io.FontDefault = fonts_.body;
    // An identity key map makes KeysDown[key] the slot ImGui 1.86 reads for that key, which is
    // what key_down and key_up rely on.
    for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
    ui::IconFont::instance().initialize();
}

ImGuiHarness::~ImGuiHarness() {
    // Another harness's context stays current; ours leaves no context current (an earlier
    // one may be gone by now, so it is not brought back).
    ImGuiContext* current = ImGui::GetCurrentContext();
    ImGui::DestroyContext(context_);
    // The atlas is deleted only after the context that refers to it has been destroyed. For a
    // shared atlas the pointer is null and the delete does nothing.
    delete own_atlas_;
    ImGui::SetCurrentContext(current == context_ ? nullptr : current);
}

// Making the context current first means that, with several harnesses alive, this one's io is the
// one returned.
ImGuiIO& ImGuiHarness::io() const {
    make_current();
    return ImGui::GetIO();
}

void ImGuiHarness::make_current() const { ImGui::SetCurrentContext(context_); }

// The delta time is written every frame, so set_delta_time takes effect on the next frame. Input
// characters are cleared after Render, so typed text feeds exactly one frame. frame_count_ counts
// both frame and bare_frame.
void ImGuiHarness::bare_frame(const std::function<void()>& body) {
    make_current();
    ImGui::GetIO().DeltaTime = dt_;
    ImGui::NewFrame();
    if (body) body();
    ImGui::Render();
    ImGui::GetIO().ClearInputCharacters();
    ++frame_count_;
}

void ImGuiHarness::frame(const std::function<void()>& body) {
    bare_frame([&] {
        const ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        // The style variables are popped right after Begin, because they only shape the host
        // window; the body's own widgets use the normal style.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::Begin("##harness", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
        ImGui::PopStyleVar(2);
        if (body) body();
        ImGui::End();
    });
}

// A count of zero or less runs no frame.
void ImGuiHarness::frames(int count, const std::function<void()>& body) {
    for (int i = 0; i < count; ++i) frame(body);
}

void ImGuiHarness::mouse_move(float x, float y) { io().MousePos = ImVec2(x, y); }
void ImGuiHarness::mouse_down(int button) { io().MouseDown[button] = true; }
void ImGuiHarness::mouse_up(int button) { io().MouseDown[button] = false; }
// The += lets several calls before one frame add up their notches.
void ImGuiHarness::wheel(float notches_y, float notches_x) {
    io().MouseWheel += notches_y;
    io().MouseWheelH += notches_x;
}
void ImGuiHarness::key_down(ImGuiKey key) { io().KeysDown[key] = true; }
void ImGuiHarness::key_up(ImGuiKey key) { io().KeysDown[key] = false; }
void ImGuiHarness::set_ctrl(bool down) { io().KeyCtrl = down; }
void ImGuiHarness::type_text(const char* utf8) { io().AddInputCharactersUTF8(utf8); }

bool ImGuiHarness::popup_open() const {
    make_current();
    // GImGui is the current context, so make_current must come first.
    return !GImGui->OpenPopupStack.empty();
}

bool ImGuiHarness::hover_popup_item(const char* label, const std::function<void()>& body, ImVec2* at) {
    // The ID is the label hashed with the popup window's ID as seed, as for an item submitted
    // directly inside the popup. An offset of -1 selects the middle column.
    return hover_popup_item([label](ImGuiID popup) { return ImHashStr(label, 0, popup); }, body,
                            -1.0f, at);
}

bool ImGuiHarness::hover_popup_item(const std::function<ImGuiID(ImGuiID)>& id_of,
                                    const std::function<void()>& body, float x_offset, ImVec2* at) {
    make_current();
    ImGuiContext& g = *GImGui;
    // Fails when no popup is open, or when the top popup has no window yet.
    if (g.OpenPopupStack.empty() || g.OpenPopupStack.back().Window == nullptr) return false;
    const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
    const ImGuiID id = id_of(popup->ID);
    const ImVec2 pos = popup->Pos;
    const ImVec2 size = popup->Size;
    const float x = pos.x + (x_offset < 0.0f ? size.x / 2 : x_offset);
    // Steps 3 px down, from 2 px below the top to just above the bottom edge. For a popup at y 100
    // with height 50, it tries y = 102, 105, …, 147: sixteen positions.
    for (float y = pos.y + 2.0f; y < pos.y + size.y - 1.0f; y += 3.0f) {
        mouse_move(x, y);
        frame(body);
        // HoveredId is read after the frame has run, so it reflects the mouse position set for
        // that frame.
        if (GImGui->HoveredId == id) {
            if (at != nullptr) *at = ImVec2(x, y);
            return true;
        }
    }
    return false;
}

ImDrawData* ImGuiHarness::draw_data() const {
    make_current();
    return ImGui::GetDrawData();
}

std::size_t ImGuiHarness::vertex_count() const {
    const ImDrawData* data = draw_data();
    // Returns zero before any frame has been rendered.
    return data != nullptr ? static_cast<std::size_t>(data->TotalVtxCount) : 0;
}

// Compares the packed value including alpha, so faded or blended colours do not match.
bool ImGuiHarness::drew_color(ImU32 color) const {
    const ImDrawData* data = draw_data();
    if (data == nullptr) return false;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            if (v.col == color) return true;
        }
    }
    return false;
}

// A triangle counts only when all three vertices lie within the rectangle, edges included. A
// partly inside triangle does not count, and a trailing incomplete index triple is ignored.
bool ImGuiHarness::drew_inside(ImVec2 min, ImVec2 max) const {
    const ImDrawData* data = draw_data();
    if (data == nullptr) return false;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (int i = 0; i + 2 < list->IdxBuffer.Size; i += 3) {
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                const ImVec2 p = list->VtxBuffer[list->IdxBuffer[i + k]].pos;
                inside = inside && p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
            }
            if (inside) return true;
        }
    }
    return false;
}

std::string ImGuiHarness::drawn_text(ImVec2 min, ImVec2 max, const ImDrawList* only) const {
    const ImDrawData* data = draw_data();
    if (data == nullptr) return {};
    // A glyph quad is known by its texture corners; a glyph that ImGui cut on the CPU has
    // others and is not read.
    std::map<std::array<float, 4>, ImWchar> glyphs;
    // Keyed on the exact UV rectangle. emplace keeps the first codepoint seen when two glyphs
    // share the same UVs.
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
        for (const ImFontGlyph& g : font->Glyphs)
            if (g.Visible) glyphs.emplace(std::array<float, 4>{g.U0, g.V0, g.U1, g.V1}, g.Codepoint);
    struct Glyph {
        float x, mid_y;
        ImWchar c;
    };
    std::vector<Glyph> found;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        if (only != nullptr && list != only) continue;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
            // Each match needs six indices. A matched quad advances i by 6 (3 more at the end of
            // the body); otherwise i moves 3 to try the next triangle boundary.
            for (unsigned i = 0; i + 5 < cmd.ElemCount; i += 3) {
                // A quad as PrimRectUV writes it: a, a+1, a+2, a, a+2, a+3.
                const unsigned a = idx[i];
                if (idx[i + 1] != a + 1 || idx[i + 2] != a + 2 || idx[i + 3] != a ||
                    idx[i + 4] != a + 2 || idx[i + 5] != a + 3)
                    continue;
                const ImDrawVert& p0 = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + a)];
                const ImDrawVert& p1 = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + a + 2)];
                // Vertex a is the top-left corner and a+2 the opposite one, so their UVs are
                // U0,V0,U1,V1. Float comparison is exact, so a quad whose UVs were altered is not
                // found.
                const auto g = glyphs.find({p0.uv.x, p0.uv.y, p1.uv.x, p1.uv.y});
                if (g == glyphs.end()) continue;
                const ImVec4& clip = cmd.ClipRect;
                const bool whole = p0.pos.x >= clip.x && p1.pos.x <= clip.z && p0.pos.y >= clip.y &&
                                   p1.pos.y <= clip.w;
                const ImVec2 centre((p0.pos.x + p1.pos.x) / 2, (p0.pos.y + p1.pos.y) / 2);
                const bool in_rect = centre.x >= min.x && centre.x <= max.x && centre.y >= min.y &&
                                     centre.y <= max.y;
                // Records the left edge for ordering within a line and the centre y for grouping
                // into lines.
                if (whole && in_rect) found.push_back({p0.pos.x, centre.y, g->second});
                i += 3;
            }
        }
    }
    // Lines top to bottom (a glyph whose middle is within half a line of the line's first
    // is on it), each left to right.
    std::sort(found.begin(), found.end(), [](const Glyph& p, const Glyph& q) { return p.mid_y < q.mid_y; });
    // Uses the current font size; with a 16 px font the limit is 8 px. A glyph whose middle is 8
    // px below a line's first glyph joins that line, and one 9 px below starts a new line.
    const float half_line = ImGui::GetFontSize() / 2;
    std::vector<std::vector<Glyph>> lines;
    for (const Glyph& g : found) {
        // Comparing against the line's first glyph, not the previous one, stops a slowly drifting
        // run of glyphs from chaining into a single line.
        if (lines.empty() || g.mid_y - lines.back().front().mid_y > half_line) lines.emplace_back();
        lines.back().push_back(g);
    }
    std::string text;
    for (auto& line : lines) {
        std::sort(line.begin(), line.end(), [](const Glyph& p, const Glyph& q) { return p.x < q.x; });
        if (!text.empty()) text += '\n';
        for (const Glyph& g : line) {
            // A UTF-8 character takes at most four bytes, plus the terminator written by
            // ImTextCharToUtf8.
            char utf8[5] = {};
            ImTextCharToUtf8(utf8, g.c);
            text += utf8;
        }
    }
    return text;
}

namespace {

// A view of the atlas's RGBA32 pixels; it does not own them.
struct Texture {
    const unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// Twice the signed area of triangle a, b, (x, y); the sign tells which side of line ab the point
// is on. For a=(0,0), b=(1,0) and point (0,1), the result is 1.
float edge(ImVec2 a, ImVec2 b, float x, float y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// One triangle with per-vertex colour and UV, nearest texel, "over" blending.
void fill_triangle(std::vector<std::uint8_t>& img, int w, int h, const ImVec4& clip,
                   const ImDrawVert& v0, const ImDrawVert& v1, const ImDrawVert& v2,
                   const Texture& tex) {
    const float area = edge(v0.pos, v1.pos, v2.pos.x, v2.pos.y);
    // A zero-area triangle covers no pixel, and skipping it avoids dividing by zero below.
    if (std::fabs(area) < 1e-8f) return;
    // The bounding box is clamped to both the image and the clip rectangle. The clip's right and
    // bottom edges are exclusive: clip.z = 100 makes column 99 the last.
    const int x0 = std::max({0, static_cast<int>(std::floor(std::min({v0.pos.x, v1.pos.x, v2.pos.x}))), static_cast<int>(clip.x)});
    const int y0 = std::max({0, static_cast<int>(std::floor(std::min({v0.pos.y, v1.pos.y, v2.pos.y}))), static_cast<int>(clip.y)});
    const int x1 = std::min({w - 1, static_cast<int>(std::ceil(std::max({v0.pos.x, v1.pos.x, v2.pos.x}))), static_cast<int>(std::ceil(clip.z)) - 1});
    const int y1 = std::min({h - 1, static_cast<int>(std::ceil(std::max({v0.pos.y, v1.pos.y, v2.pos.y}))), static_cast<int>(std::ceil(clip.w)) - 1});
    auto channel = [](ImU32 c, int shift) { return static_cast<float>((c >> shift) & 0xFF) / 255.0f; };
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            // Each weight is an edge value divided by the total area, so the area's sign cancels
            // and either winding order fills. A negative weight means the pixel centre lies
            // outside the triangle.
            const float b0 = edge(v1.pos, v2.pos, px, py) / area;
            const float b1 = edge(v2.pos, v0.pos, px, py) / area;
            const float b2 = 1.0f - b0 - b1;
            if (b0 < 0 || b1 < 0 || b2 < 0) continue;
            const float u = b0 * v0.uv.x + b1 * v1.uv.x + b2 * v2.uv.x;
            const float v = b0 * v0.uv.y + b1 * v1.uv.y + b2 * v2.uv.y;
            // Nearest texel sampling. u = 1 would index tex.width, so the result is clamped to the
            // last texel.
            const int tx = std::clamp(static_cast<int>(u * tex.width), 0, tex.width - 1);
            const int ty = std::clamp(static_cast<int>(v * tex.height), 0, tex.height - 1);
            const unsigned char* texel = tex.pixels + 4 * (ty * tex.width + tx);
            float rgba[4];
            for (int c = 0; c < 4; ++c) {
                // Shifting by 8*c reads the bytes of IM_COL32 packing in R, G, B, A order, the
                // same order as the RGBA32 texels. The vertex colour is then multiplied by the
                // texel.
                const float vc = b0 * channel(v0.col, 8 * c) + b1 * channel(v1.col, 8 * c) +
                                 b2 * channel(v2.col, 8 * c);
                rgba[c] = vc * texel[c] / 255.0f;
            }
            std::uint8_t* dst = img.data() + 4 * (y * w + x);
            for (int c = 0; c < 3; ++c) {
                // Source-over blending. The destination alpha is forced to 255 because the picture
                // is opaque.
                const float out = rgba[c] * rgba[3] + dst[c] / 255.0f * (1.0f - rgba[3]);
                dst[c] = static_cast<std::uint8_t>(std::lround(std::clamp(out, 0.0f, 1.0f) * 255.0f));
            }
            dst[3] = 255;
        }
    }
}

}  // namespace

std::vector<std::uint8_t> ImGuiHarness::rasterize(ImU32 background) const {
    const ImGuiIO& io = this->io();
    const int w = static_cast<int>(io.DisplaySize.x);
    const int h = static_cast<int>(io.DisplaySize.y);
    std::vector<std::uint8_t> img(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < img.size(); i += 4) {
        // The background's low byte is red. Its alpha is ignored.
        img[i] = background & 0xFF;
        img[i + 1] = (background >> 8) & 0xFF;
        img[i + 2] = (background >> 16) & 0xFF;
        img[i + 3] = 255;
    }
    Texture tex;
    unsigned char* pixels = nullptr;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &tex.width, &tex.height);
    tex.pixels = pixels;
    const ImDrawData* data = draw_data();
    // Before any frame has been rendered, only the background is returned.
    if (data == nullptr || tex.pixels == nullptr) return img;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // Callback commands carry no triangles to fill, so they are skipped.
            if (cmd.UserCallback != nullptr) continue;
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset + i;
                const ImDrawVert* vtx = list->VtxBuffer.Data + cmd.VtxOffset;
                fill_triangle(img, w, h, cmd.ClipRect, vtx[idx[0]], vtx[idx[1]], vtx[idx[2]], tex);
            }
        }
    }
    return img;
}

bool ImGuiHarness::write_png(const std::string& path, ImU32 background) const {
    return write_png(path, rasterize(background));
}

bool ImGuiHarness::write_png(const std::string& path, const std::vector<std::uint8_t>& img) const {
    const ImGuiIO& io = this->io();
    const int w = static_cast<int>(io.DisplaySize.x);
    const int h = static_cast<int>(io.DisplaySize.y);
    // A buffer that is not display-sized RGBA would be misread, so it is refused. Rows are written
    // with a stride of w*4 bytes.
    if (img.size() != static_cast<std::size_t>(w) * h * 4) return false;
    return stbi_write_png(path.c_str(), w, h, 4, img.data(), w * 4) != 0;
}

}  // namespace quorvel::test
