#include "ui/imgui/canvas_layers.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include <imgui_internal.h>

namespace quorvel::ui {
namespace {

constexpr float tint_grow = 8.0f;
constexpr float tint_rounding = 14.0f;
// Coverage of what lies between the two layers is kept in tiles of this many pixels; a
// tile touched anywhere keeps the layers apart over its whole area.
constexpr int tile = 8;

// The vignette's four bands inside the canvas shrunk by 1: where each starts and ends and its
// black alpha at either end.
struct Band {
    float from, to;
    float alpha_from, alpha_to;
};
struct Vignette {
    float left, top, right, bottom;  // the shaded rectangle
    Band top_band, bottom_band, left_band, right_band;
};

Vignette vignette_of(const Rect& c) {
    Vignette v;
    v.left = c.x + 1;
    v.top = c.y + 1;
    v.right = c.x + c.w - 1;
    v.bottom = c.y + c.h - 1;
    v.top_band = {v.top, c.y + 0.42f * c.h, 22 / 255.0f, 0.0f};
    v.bottom_band = {c.y + 0.58f * c.h, v.bottom, 0.0f, 28 / 255.0f};
    v.left_band = {v.left, c.x + 0.16f * c.w, 18 / 255.0f, 0.0f};
    v.right_band = {c.x + 0.84f * c.w, v.right, 0.0f, 18 / 255.0f};
    return v;
}

float band_alpha(const Band& b, float p) {
    if (!(b.to > b.from) || p < b.from || p > b.to) return 0.0f;
    return b.alpha_from + (b.alpha_to - b.alpha_from) * (p - b.from) / (b.to - b.from);
}

// The pixels whose centres lie in the shaded rectangle, as whole-pixel edges.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};
PixelRect pixels_of(const Vignette& v) {
    return {static_cast<int>(std::ceil(v.left - 0.5f)), static_cast<int>(std::ceil(v.top - 0.5f)),
            static_cast<int>(std::ceil(v.right - 0.5f)), static_cast<int>(std::ceil(v.bottom - 0.5f))};
}

float keep_at(const Vignette& v, float x, float y) {
    // Mesh corners up to half a pixel outside take the value at the edge.
    x = std::clamp(x, v.left, v.right);
    y = std::clamp(y, v.top, v.bottom);
    return (1 - band_alpha(v.top_band, y)) * (1 - band_alpha(v.bottom_band, y)) *
           (1 - band_alpha(v.left_band, x)) * (1 - band_alpha(v.right_band, x));
}

ImU32 to_byte_colour(float r, float g, float b, float a) {
    auto byte = [](float c) { return static_cast<ImU32>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(byte(r), byte(g), byte(b), byte(a));
}

// The tint blended over a colour and the vignette's share `keep` taken of the result, as one
// colour with one alpha: dst * (1 - a) * keep + tint * a * keep.
ImU32 tint_then_vignette(ImU32 tint, float keep) {
    const ImVec4 t = ImGui::ColorConvertU32ToFloat4(tint);
    const float alpha = 1 - (1 - t.w) * keep;
    if (alpha <= 0.0f) return 0;
    const float s = t.w * keep / alpha;
    return to_byte_colour(t.x * s, t.y * s, t.z * s, alpha);
}

ImU32 vignette_colour(float keep) { return to_byte_colour(0, 0, 0, 1 - keep); }

// Which tiles of the shaded pixels something between the two layers touches.
class Coverage {
public:
    explicit Coverage(const PixelRect& area)
        : area_(area),
          cols_((area.x1 - area.x0 + tile - 1) / tile),
          rows_((area.y1 - area.y0 + tile - 1) / tile),
          tiles_(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_), 0) {}

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    bool at(int col, int row) const { return tiles_[static_cast<std::size_t>(row) * cols_ + col] != 0; }

    // Every triangle of `list` from command `first_cmd` on, each as its bounding box within
    // its command's clip rectangle.
    void add_triangles(const ImDrawList& list, int first_cmd = 0) {
        for (int c = first_cmd; c < list.CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list.CmdBuffer[c];
            if (cmd.UserCallback != nullptr) continue;
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                ImVec2 lo(FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX);
                for (unsigned k = 0; k < 3; ++k) {
                    const ImDrawIdx idx = list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)];
                    const ImVec2 p = list.VtxBuffer[static_cast<int>(cmd.VtxOffset + idx)].pos;
                    lo = ImMin(lo, p);
                    hi = ImMax(hi, p);
                }
                mark(std::max(lo.x, cmd.ClipRect.x), std::max(lo.y, cmd.ClipRect.y),
                     std::min(hi.x, cmd.ClipRect.z), std::min(hi.y, cmd.ClipRect.w));
            }
        }
    }

private:
    void mark(float x0, float y0, float x1, float y1) {
        if (!(x1 > x0 && y1 > y0)) return;
        const int c0 = std::max(tile_of(x0, area_.x0), 0), c1 = std::min(tile_of(x1, area_.x0), cols_ - 1);
        const int r0 = std::max(tile_of(y0, area_.y0), 0), r1 = std::min(tile_of(y1, area_.y0), rows_ - 1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) tiles_[static_cast<std::size_t>(r) * cols_ + c] = 1;
    }
    static int tile_of(float p, int origin) {
        // Far-off coordinates are clamped before the conversion.
        const float t = std::clamp((p - static_cast<float>(origin)) / tile, -1.0f, 1e7f);
        return static_cast<int>(std::floor(t));
    }

    PixelRect area_;
    int cols_, rows_;
    std::vector<unsigned char> tiles_;
};

// Cuts [from, to] at the given edges that lie strictly inside it.
void cut(float from, float to, const float (&edges)[2], std::vector<float>& out) {
    out.clear();
    out.push_back(from);
    for (const float e : edges)
        if (e > from && e < to) out.push_back(e);
    std::sort(out.begin() + 1, out.end());
    out.push_back(to);
}

}  // namespace

CanvasLayers::~CanvasLayers() { detach(); }

void CanvasLayers::draw_tint(ImDrawList* list, const Rect& c, ImU32 tint) {
    list->AddRectFilled(ImVec2(c.x - tint_grow, c.y - tint_grow),
                        ImVec2(c.x + c.w + tint_grow, c.y + c.h + tint_grow), tint, tint_rounding);
}

void CanvasLayers::draw_vignette(ImDrawList* list, const Rect& c) {
    const Vignette v = vignette_of(c);
    const ImU32 clear = IM_COL32(0, 0, 0, 0);
    const ImU32 top = IM_COL32(0, 0, 0, 22), bottom = IM_COL32(0, 0, 0, 28), side = IM_COL32(0, 0, 0, 18);
    list->AddRectFilledMultiColor(ImVec2(v.left, v.top), ImVec2(v.right, v.top_band.to), top, top, clear, clear);
    list->AddRectFilledMultiColor(ImVec2(v.left, v.bottom_band.from), ImVec2(v.right, v.bottom), clear, clear,
                                  bottom, bottom);
    list->AddRectFilledMultiColor(ImVec2(v.left, v.top), ImVec2(v.left_band.to, v.bottom), side, clear, clear,
                                  side);
    list->AddRectFilledMultiColor(ImVec2(v.right_band.from, v.top), ImVec2(v.right, v.bottom), clear, side,
                                  side, clear);
}

void CanvasLayers::place_tint(const Rect& canvas, ImU32 tint) {
    const int frame = ImGui::GetFrameCount();
    if (frame_ != -1 && frame_ != frame) abandon();  // only after a context change
    ImDrawList* back = ImGui::GetBackgroundDrawList();
    if (!merged || frame_ != -1 || pixels_of(vignette_of(canvas)).empty()) {
        draw_tint(back, canvas, tint);
        vignette_canvas_ = canvas;
        vignette_in_full_ = true;
        return;
    }
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (context_ != context) attach(context);
    frame_ = frame;
    canvas_ = canvas;
    tint_ = tint;
    back_ = back;
    front_ = nullptr;
    vignette_in_full_ = false;
    back_split_.Split(back_, 2);
    back_split_.SetCurrentChannel(back_, 1);
}

void CanvasLayers::place_vignette() { place_vignette(ImGui::GetForegroundDrawList()); }

void CanvasLayers::place_vignette(ImDrawList* list) {
    if (vignette_in_full_) {
        draw_vignette(list, vignette_canvas_);
        vignette_in_full_ = false;
        return;
    }
    if (frame_ != ImGui::GetFrameCount() || front_ != nullptr) return;
    front_ = list;
    front_split_.Split(front_, 2);
    front_split_.SetCurrentChannel(front_, 1);
}

void CanvasLayers::on_end_frame(ImGuiContext*, ImGuiContextHook* hook) {
    static_cast<CanvasLayers*>(hook->UserData)->finish();
}

void CanvasLayers::on_shutdown(ImGuiContext*, ImGuiContextHook* hook) {
    auto* self = static_cast<CanvasLayers*>(hook->UserData);
    self->context_ = nullptr;
    self->end_frame_hook_ = self->shutdown_hook_ = 0;
    self->frame_ = -1;
    self->back_ = self->front_ = nullptr;
    self->back_split_.Clear();
    self->front_split_.Clear();
}

void CanvasLayers::attach(ImGuiContext* context) {
    detach();
    context_ = context;
    ImGuiContextHook hook;
    hook.UserData = this;
    hook.Type = ImGuiContextHookType_EndFramePost;
    hook.Callback = &CanvasLayers::on_end_frame;
    end_frame_hook_ = ImGui::AddContextHook(context, &hook);
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = &CanvasLayers::on_shutdown;
    shutdown_hook_ = ImGui::AddContextHook(context, &hook);
}

void CanvasLayers::detach() {
    if (context_ == nullptr) return;
    abandon();
    ImGui::RemoveContextHook(context_, end_frame_hook_);
    ImGui::RemoveContextHook(context_, shutdown_hook_);
    context_ = nullptr;
    end_frame_hook_ = shutdown_hook_ = 0;
}

void CanvasLayers::abandon() {
    if (frame_ != -1 && context_ != nullptr && ImGui::GetCurrentContext() == context_ &&
        frame_ == ImGui::GetFrameCount()) {
        // Mid-frame: the lists are whole again, each layer's slot left empty.
        if (back_ != nullptr) back_split_.Merge(back_);
        if (front_ != nullptr) front_split_.Merge(front_);
    }
    back_split_.Clear();
    front_split_.Clear();
    frame_ = -1;
    back_ = front_ = nullptr;
}

void CanvasLayers::finish() {
    if (frame_ == -1) return;
    if (frame_ != ImGui::GetFrameCount() || back_ == nullptr) {
        abandon();
        return;
    }
    if (front_ == nullptr) {
        // The caller never marked the vignette's place: it goes last, drawn in full.
        back_split_.Merge(back_);
        draw_tint(back_, canvas_, tint_);
        draw_vignette(ImGui::GetForegroundDrawList(), canvas_);
        frame_ = -1;
        back_ = nullptr;
        return;
    }

    const Vignette v = vignette_of(canvas_);
    const PixelRect area = pixels_of(v);

    // Everything drawn between the two layers: on the background list after the tint, in
    // any window (those over the vignette's own window too: the vignette then goes under
    // them), and on the vignette's list before it.
    Coverage between(area);
    between.add_triangles(*back_);  // its current channel holds what came after the tint
    const ImGuiContext& g = *GImGui;
    for (const ImGuiWindow* window : g.Windows)
        if (window->Active && !window->Hidden && window->DrawList != nullptr)
            between.add_triangles(*window->DrawList);
    front_split_.SetCurrentChannel(front_, 0);
    between.add_triangles(*front_);

    // The tint outside the shaded pixels: the card drawn whole, clipped to the frame of four
    // strips around them.
    back_split_.SetCurrentChannel(back_, 0);
    const float ox0 = canvas_.x - tint_grow - 2, oy0 = canvas_.y - tint_grow - 2;
    const float ox1 = canvas_.x + canvas_.w + tint_grow + 2, oy1 = canvas_.y + canvas_.h + tint_grow + 2;
    const auto ax0 = static_cast<float>(area.x0), ay0 = static_cast<float>(area.y0);
    const auto ax1 = static_cast<float>(area.x1), ay1 = static_cast<float>(area.y1);
    const ImVec4 strips[4] = {{ox0, oy0, ox1, ay0}, {ox0, ay1, ox1, oy1}, {ox0, ay0, ax0, ay1}, {ax1, ay0, ox1, ay1}};
    for (const ImVec4& s : strips) {
        if (!(s.z > s.x && s.w > s.y)) continue;
        back_->PushClipRect(ImVec2(s.x, s.y), ImVec2(s.z, s.w), true);
        draw_tint(back_, canvas_, tint_);
        back_->PopClipRect();
    }

    // Inside them, tiles with the same coverage in runs, cut where a band starts or ends so
    // that each quad's colours vary linearly across it.
    const float x_edges[2] = {v.left_band.to, v.right_band.from};
    const float y_edges[2] = {v.top_band.to, v.bottom_band.from};
    const ImU32 tint_only = tint_;
    std::vector<float> ys, xs;
    auto emit = [&](float x0, float y0, float x1, float y1, bool covered) {
        cut(x0, x1, x_edges, xs);
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            const float a = xs[i], b = xs[i + 1];
            const float k00 = keep_at(v, a, y0), k10 = keep_at(v, b, y0);
            const float k11 = keep_at(v, b, y1), k01 = keep_at(v, a, y1);
            const ImVec2 p0(a, y0), p1(b, y1);
            if (covered) {
                back_->AddRectFilledMultiColor(p0, p1, tint_only, tint_only, tint_only, tint_only);
                front_->AddRectFilledMultiColor(p0, p1, vignette_colour(k00), vignette_colour(k10),
                                                vignette_colour(k11), vignette_colour(k01));
            } else {
                back_->AddRectFilledMultiColor(p0, p1, tint_then_vignette(tint_, k00),
                                               tint_then_vignette(tint_, k10), tint_then_vignette(tint_, k11),
                                               tint_then_vignette(tint_, k01));
            }
        }
    };
    auto same_row = [&](int a, int b) {
        for (int c = 0; c < between.cols(); ++c)
            if (between.at(c, a) != between.at(c, b)) return false;
        return true;
    };
    for (int row = 0; row < between.rows();) {
        int end = row + 1;
        while (end < between.rows() && same_row(row, end)) ++end;
        const float top = ay0 + static_cast<float>(row * tile);
        const float bottom = std::min(ay0 + static_cast<float>(end * tile), ay1);
        cut(top, bottom, y_edges, ys);
        for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
            for (int col = 0; col < between.cols();) {
                int stop = col + 1;
                while (stop < between.cols() && between.at(stop, row) == between.at(col, row)) ++stop;
                emit(ax0 + static_cast<float>(col * tile), ys[j],
                     std::min(ax0 + static_cast<float>(stop * tile), ax1), ys[j + 1], between.at(col, row));
                col = stop;
            }
        }
        row = end;
    }

    back_split_.Merge(back_);
    front_split_.Merge(front_);
    frame_ = -1;
    back_ = front_ = nullptr;
}

}  // namespace quorvel::ui
