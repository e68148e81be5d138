/*
 * Hands theme colours to the GPU, linearising red, green and blue only when the current theme's
 * linearize_colors flag is set.
 */
#include "render/theme_colors.hpp"

#include "theme/theme_manager.hpp"

namespace quorvel {

Color gpu_theme_color(const ui::Color& c) {
    if (!ui::ThemeManager::instance().current().linearize_colors) return to_color(c);
    return {ui::srgb_to_linear(c.r), ui::srgb_to_linear(c.g), ui::srgb_to_linear(c.b), c.a};
}

}  // namespace quorvel
