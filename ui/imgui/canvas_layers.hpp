#pragma once

#include <imgui.h>

#include "core/types.hpp"

struct ImGuiContext;
struct ImGuiContextHook;

namespace quorvel::ui {

// The two translucent layers over the plot area: a tint card on the background draw list,
// under the interface windows, and a vignette of four black gradients on the foreground draw
// list, over them. Drawn one after the other, each covers the whole canvas, which on a CPU
// rasteriser costs about as much as a screen of the plot's own lines.
//
// Merged, the vignette is folded into the tint wherever nothing is drawn between the two
// layers, so most of the canvas is blended once. Where a window, or anything on the background
// list after the tint, touches the canvas, the tint stays plain and the vignette is drawn over
// it in its place on the foreground list, as before. The result is the layered look up to the
// rounding of an 8-bit colour. Which areas are which is only known when the frame is complete,
// so the geometry is written into slots reserved at `place_tint` and `place_vignette` when
// ImGui ends the frame.
class CanvasLayers {
public:
    CanvasLayers() = default;
    CanvasLayers(const CanvasLayers&) = delete;
    CanvasLayers& operator=(const CanvasLayers&) = delete;
    ~CanvasLayers();

    // False draws both layers in full, one after the other (the reference look).
    bool merged = true;

    // The tint card over `canvas` (grown by 8 px, rounding 14) in `tint`, at this point of
    // the current context's background list; then the vignette at this point of its
    // foreground list, or of `list`, the list of a window that lies over the canvas's own
    // windows but under the dialogs. One canvas a frame; a second one is drawn unmerged.
    void place_tint(const Rect& canvas, ImU32 tint);
    void place_vignette();
    void place_vignette(ImDrawList* list);

    // Each layer in full on its own list.
    static void draw_tint(ImDrawList* list, const Rect& canvas, ImU32 tint);
    static void draw_vignette(ImDrawList* list, const Rect& canvas);

private:
    static void on_end_frame(ImGuiContext* context, ImGuiContextHook* hook);
    static void on_shutdown(ImGuiContext* context, ImGuiContextHook* hook);
    void attach(ImGuiContext* context);
    void detach();
    void finish();
    void abandon();

    ImGuiContext* context_ = nullptr;
    ImGuiID end_frame_hook_ = 0;
    ImGuiID shutdown_hook_ = 0;

    // The frame whose slots are open, or -1; the foreground list once the vignette's slot is.
    int frame_ = -1;
    Rect canvas_;
    ImU32 tint_ = 0;
    ImDrawList* back_ = nullptr;
    ImDrawList* front_ = nullptr;
    ImDrawListSplitter back_split_;
    ImDrawListSplitter front_split_;
    // A tint drawn in full is followed by its vignette drawn in full.
    bool vignette_in_full_ = false;
    Rect vignette_canvas_;
};

}  // namespace quorvel::ui
