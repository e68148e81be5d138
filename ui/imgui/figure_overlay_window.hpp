#pragma once

struct ImDrawList;

namespace quorvel::ui {

// The window a figure's overlays are drawn in (link badges, data markers, crosshair, tooltip
// card, region, box zoom, select rectangle, measurement): over the plots, their legends and
// every other window that never comes forward, under whatever opens over them (menus,
// popups, dialogs, the palette). It covers the display and takes no input; its list clips to
// the whole display, so each overlay cuts itself to its pane. Begun for the object's
// lifetime; a frame may begin it any number of times, each time drawing after the last.
class FigureOverlayWindow {
public:
    FigureOverlayWindow();
    ~FigureOverlayWindow();
    FigureOverlayWindow(const FigureOverlayWindow&) = delete;
    FigureOverlayWindow& operator=(const FigureOverlayWindow&) = delete;

    ImDrawList* list() const { return list_; }

private:
    ImDrawList* list_;
};

}  // namespace quorvel::ui
