// The renderer's plot text: queued per figure, drawn over everything of the figure.
#include <algorithm>

#include "render/plot_text.hpp"
#include "render/renderer.hpp"

namespace quorvel {

void Renderer::render_plot_text(Figure& figure) { queue_plot_text(text_renderer_, figure); }

void Renderer::render_text(float width, float height) {
    if (!text_renderer_.initialized()) return;
    backend_.set_viewport(0.0f, 0.0f, width, height);
    backend_.set_scissor(0, 0, static_cast<std::uint32_t>(std::max(width, 0.0f)),
                         static_cast<std::uint32_t>(std::max(height, 0.0f)));
    text_renderer_.flush_depth(backend_, width, height);
    text_renderer_.flush(backend_, width, height);
}

}  // namespace quorvel
