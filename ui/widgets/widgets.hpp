#pragma once

#include <span>
#include <string>

#include "core/types.hpp"
#include "ui/fonts/icons.hpp"

struct ImFont;
using ImGuiID = unsigned int;

// Dear ImGui controls in the look of the current theme. Each draws into the current window
// at the cursor, reads its colours from ThemeManager::colors() on every call, and leaves the
// style and ID stacks as it found them. Main thread, inside a frame.
namespace quorvel::ui::widgets {

// Per-section open animation: t from 0 (closed) to 1 (open).
struct SectionAnimState {
    float t = 1.0f;
    bool target_open = true;
    bool seen_open = true;
};

// Animation stores, shared by every window (keyed by section label and by ImGui ID).
SectionAnimState& get_section_anim(const char* id);
void update_section_animations(float dt);
float widget_hover_t(ImGuiID id);
void update_widget_hover(ImGuiID id, bool on);
void draw_focus_ring_if_needed();

// Sections, layout and text.
// `tail` (upper-cased like the label) is shown whole after the label, which is cut to leave
// it room.
bool section_header(const char* label, bool* open, ImFont* font = nullptr, const char* tail = nullptr);
bool begin_animated_section(const char* id);
void end_animated_section();
void separator();
void separator_label(const char* text, ImFont* font = nullptr);
void begin_group(const char* id);
void end_group();
void small_spacing();
void section_spacing();
void info_row(const char* label, const char* value);
void info_row_mono(const char* label, const char* value);
void stat_row(const char* label, const char* value, const char* unit = nullptr);
void stat_row_colored(const char* label, const char* value, const quorvel::Color& color,
                      const char* unit = nullptr);

// Value rows: true when the value changed this frame.
bool slider_field(const char* label, float& value, float min, float max, const char* format = "%.2f");
bool drag_field(const char* label, float& value, float speed, float min, float max,
                const char* format = "%.3f");
bool drag_field2(const char* label, float& first, float& second, float speed,
                 const char* format = "%.3f");
// The same on doubles, so values such as seconds since boot keep their precision.
bool drag_field2(const char* label, double& first, double& second, float speed,
                 const char* format = "%.3f");
bool int_drag_field(const char* label, int& value, int speed, int min, int max,
                    const char* format = "%d");
bool combo_field(const char* label, int& index, const char* const* items, int count);
bool text_field(const char* label, std::string& text);
bool checkbox_field(const char* label, bool& value);
bool toggle_field(const char* label, bool& value);
bool color_field(const char* label, quorvel::Color& color);

// Buttons and read-outs.
bool button_field(const char* label);
bool icon_button_small(const char* glyph_text, const char* tooltip, bool active);
bool icon_button(const char* id, Icon icon, const char* tooltip, bool active);
void color_swatch(const quorvel::Color& color, float size);
void progress_bar(const char* label, float fraction, const char* overlay = nullptr);
void badge(const char* text, const quorvel::Color& background, const quorvel::Color& foreground);
void sparkline(const char* id, std::span<const float> values, float width, float height,
               const quorvel::Color& color);

}  // namespace quorvel::ui::widgets
