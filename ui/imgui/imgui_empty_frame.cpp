// ImGuiIntegration::build_empty_ui and the welcome screen of a window without figures.
#include <algorithm>
#include <string>

#include <imgui.h>

#include "theme/theme_manager.hpp"
#include "ui/commands/shortcut_manager.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/fonts/icons.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/interface_animations.hpp"

namespace quorvel {
namespace {

// The command whose bound shortcut the hint names; with no shortcut manager, or no key bound to
// it, the hint keeps Ctrl+T.
constexpr const char* new_figure_command = "figure.new";

// `text` at `size` px in `font`, centred on cx with its top at y.
void centered(ImDrawList* draw, ImFont* font, float size, const char* text, float cx, float y,
              ImU32 color) {
    // Measured at `size` with a huge wrap width so the text stays on one line; its left edge is
    // then cx minus half that width.
    const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, text);
    draw->AddText(font, size, ImVec2(cx - extent.x / 2, y), color, text);
}

}  // namespace

void ImGuiIntegration::build_empty_ui() {
    if (!initialized_) return;
    // No figure is shown in this window, so nothing may keep pointing at one from an earlier
    // frame.
    current_figure = nullptr;
    const ImGuiIO& io = ImGui::GetIO();
    ui::advance_shared_animations(this, io.DeltaTime, false);
    if (show_command_bar) draw_command_bar();
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    // The fill goes on the background list before the welcome screen adds to that same list, so
    // the logo and text lie over it.
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, ui::pack(c.bg_primary));
    draw_welcome_screen(io.DisplaySize.x, io.DisplaySize.y);
    if (show_csv_dialog) draw_csv_dialog();
    draw_file_dialog();
}

void ImGuiIntegration::draw_welcome_screen(float width, float height) {
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const float top = ImGui::GetFrameHeight() + 2.0f;
    const float avail = height - top;
    // The content starts one frame height plus 2 px down, and the centre sits at 45% of the height
    // left: a 900 px display with a 20 px frame height gives top 22 and centre y 22 + 0.45 × 878 ≈
    // 417.
    const ImVec2 centre(width / 2, top + 0.45f * avail);

    if (welcome_logo_.texture_id != nullptr) {
        // The logo takes 28% of the free height, held between 180 and 220 px: 500 px free gives
        // 140, raised to 180; 878 px gives about 246, cut to 220.
        const float s = std::clamp(avail * 0.28f, 180.0f, 220.0f);
        draw->AddCircleFilled(centre, 0.62f * s, ui::pack(c.accent, 16), 96);
        draw->AddImage(welcome_logo_.texture_id, ImVec2(centre.x - s / 2, centre.y - s / 2),
                       ImVec2(centre.x + s / 2, centre.y + s / 2));
    } else {
        draw->AddCircleFilled(centre, 42.0f, ui::pack(c.accent, 25), 64);
        draw->AddCircleFilled(centre, 52.0f, ui::pack(c.accent, 17), 64);
        draw->AddCircleFilled(centre, 62.0f, ui::pack(c.accent, 10), 64);
        // The glyph is drawn only when the icon font has a 32 px face; otherwise the three rings
        // stand alone.
        if (ImFont* icons = ui::IconFont::instance().get_font(32.0f)) {
            const char* glyph = ui::IconFont::instance().get_icon_string(ui::Icon::ChartLine);
            const ImVec2 extent = icons->CalcTextSizeA(32.0f, 1e9f, 0.0f, glyph);
            draw->AddText(icons, 32.0f, ImVec2(centre.x - extent.x / 2, centre.y - extent.y / 2),
                          ui::pack(c.accent), glyph);
        }
    }

    ImFont* current = ImGui::GetFont();
    ImFont* title = font_title != nullptr ? font_title : current;
    // Without a title font the title falls back to the current font at 26 px.
    const float title_size = font_title != nullptr ? font_title->FontSize : 26.0f;
    centered(draw, title, title_size, "Quorvel", centre.x, centre.y + 155, ui::pack(c.text_primary));
    centered(draw, current, 12.0f, "GPU-Accelerated Scientific Visualization", centre.x,
             centre.y + 187, ui::pack(c.text_secondary, 220));

    std::string chord = "Ctrl+T";
    if (shortcut_manager != nullptr) {
        const Shortcut bound = shortcut_manager->shortcut_for_command(new_figure_command);
        if (bound.key != 0) chord = bound.to_string();
    }
    const std::string hint = "Press " + chord + " to create a new figure";
    // The hint and the version are placed from the display's bottom edge, not from the centre.
    centered(draw, current, 12.0f, hint.c_str(), centre.x, height - 52, ui::pack(c.text_tertiary, 220));
    centered(draw, current, 11.0f, "v0.2.0", centre.x, height - 30, ui::pack(c.text_tertiary, 220));
}

}  // namespace quorvel
