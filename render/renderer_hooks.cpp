#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "render/renderer.hpp"

// Passes of the renderer that draw nothing yet: plot text, the 3D box, tick marks and axis
// arrows, and the highlight of selected series. The frame passes already call them in
// their places.
namespace quorvel {

void Renderer::render_plot_text(Figure&) {}
void Renderer::render_text(float, float) {}
void Renderer::render_bounding_box(Axes3D&, const Rect&) {}
void Renderer::render_tick_marks(Axes3D&, const Rect&) {}
void Renderer::render_arrows(Axes3D&, const Rect&) {}
void Renderer::render_selection_highlight(AxesBase&, const Rect&) {}

}  // namespace quorvel
