// The renderer's plot text: queued per figure, drawn over everything of the figure.
#include "render/plot_text.hpp"
#include "render/renderer.hpp"

namespace quorvel {

void Renderer::render_plot_text(Figure& figure) { queue_plot_text(text_renderer_, figure); }

void Renderer::render_text(float width, float height) {
    render_text(width, height, Rect{0.0f, 0.0f, width, height});
}

void Renderer::render_text(float width, float height, const Rect& clip) {
    if (!text_renderer_.initialized()) return;
    backend_.set_viewport(0.0f, 0.0f, width, height);
    text_renderer_.flush_depth(backend_, width, height, clip);
    text_renderer_.flush(backend_, width, height, clip);
}

}  // namespace quorvel
