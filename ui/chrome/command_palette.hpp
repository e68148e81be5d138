#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/commands/command_registry.hpp"

struct ImFont;

namespace quorvel {

// The keyboard-driven command launcher of one window: an overlay near the top with a search
// field and a scrolling list of matching commands grouped by category, each row with its
// shortcut in a badge. Typing filters through the registry's fuzzy search; an empty query
// lists the five most recently run commands first. Arrows move the selection, Enter or a click
// runs the command, Escape or a click outside closes.
//
// Owned by value by the window's UI context; holds a non-owning pointer to that window's
// registry. `draw` is called last in the window's ImGui frame so the palette lies above
// every panel. Main thread only.
class CommandPalette {
public:
    static constexpr std::size_t query_capacity = 256;  // 255 characters and the zero
    static constexpr std::size_t max_found = 50;
    static constexpr std::size_t max_recent = 5;
    static constexpr std::int32_t recent_score = 1000;
    static constexpr float row_height = 36.0f;
    static constexpr float heading_height = 34.0f;
    static constexpr float max_height = 420.0f;
    static constexpr float width = 560.0f;

    void set_registry(CommandRegistry* registry) { registry_ = registry; }
    CommandRegistry* registry() const { return registry_; }
    // Fonts of the rows and of the category headings; null uses the current font.
    void set_fonts(ImFont* row_font, ImFont* header_font) {
        row_font_ = row_font;
        header_font_ = header_font;
    }

    void open();
    void close();
    void toggle();
    bool is_open() const { return is_open_; }

    // Recomputes the results when the query text differs from the one they were made for.
    void update_search();
    // Escape, arrows and Enter of the current ImGui frame; true when a command ran.
    bool handle_keyboard();
    // Animation, input and drawing of one frame; true when a command ran in it.
    bool draw(float display_width, float display_height);

    // Read access for the owner and for tests.
    const char* query() const { return query_.data(); }
    // Replaces the query text as typing would (cut at 255 characters); results follow on
    // the next update_search.
    void set_query(const std::string& text);
    const std::vector<CommandSearchResult>& results() const { return results_; }
    // Why a paste into the search did not go in whole (cut to the room the search has left),
    // once: the owner shows it in the status bar. Empty when there is nothing to tell.
    std::string take_note() { return std::exchange(note_, {}); }
    std::int32_t selected() const { return selected_; }
    float open_t() const { return open_t_; }
    float width_t() const { return width_t_; }
    float scroll_offset() const { return scroll_offset_; }
    float scroll_target() const { return scroll_target_; }
    float content_height() const { return content_height_; }
    float list_height() const { return list_height_; }
    float scrollbar_alpha() const { return scrollbar_alpha_; }
    // The palette window's rectangle as laid out in the last open frame (x, y, w, h).
    std::array<float, 4> window_rect() const { return window_rect_; }

private:
    struct Geometry;

    void reset_scroll();
    // What closing does, without the log line's caller having to repeat it.
    void close_quietly();
    Geometry layout(float display_width, float display_height);
    void handle_scrollbar_input(const Geometry& g, float dt);
    void handle_wheel(float m, float dt);
    void draw_backdrop(const Geometry& g) const;
    bool draw_window(const Geometry& g);
    bool draw_results(const Geometry& g);
    void scroll_selection_into_view(float m);
    void draw_scrollbar(const Geometry& g) const;
    bool run_selected(std::size_t index);

    CommandRegistry* registry_ = nullptr;
    bool is_open_ = false;
    bool focus_pending_ = false;
    std::array<char, query_capacity> query_{};
    std::string last_query_;
    std::vector<CommandSearchResult> results_;
    std::string note_;
    std::int32_t selected_ = 0;
    bool scroll_to_selected_ = false;

    float open_t_ = 0.0f;
    float width_t_ = 0.98f;
    float scroll_offset_ = 0.0f;
    float scroll_target_ = 0.0f;
    float scroll_velocity_ = 0.0f;
    float content_height_ = 0.0f;
    float list_height_ = 0.0f;
    float chrome_height_ = 0.0f;
    float measured_content_height_ = 0.0f;
    float scrollbar_alpha_ = 0.0f;
    float scrollbar_hover_ = 0.0f;
    bool dragging_scrollbar_ = false;
    float drag_grab_offset_ = 0.0f;
    bool wheel_used_ = false;
    std::array<float, 4> window_rect_{};

    ImFont* row_font_ = nullptr;
    ImFont* header_font_ = nullptr;
};

}  // namespace quorvel
