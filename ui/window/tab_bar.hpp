#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/types.hpp"

namespace quorvel {

// The strip of figure tabs over a window's canvas: a small model (titles, closable and
// modified flags, the active index) and an immediate-mode widget drawn with Dear ImGui into
// the current context every frame. It knows tabs by index only and reports every user action
// through callbacks; the window's FigureManager keeps it in step with its figures.
//
// Closing from the widget (close button, "Close") only asks through on_tab_close: the figure
// manager's queued close then removes the tab, so a tab is never removed twice.
//
// Tabs that leave no room for the add button after them scroll: the scroll buttons and the
// wheel over the strip move them, the active tab is brought into view whenever it changes,
// and the add button stays at the strip's right end.
class TabBar {
public:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    static constexpr float tab_height = 36.0f;
    static constexpr float min_tab_width = 80.0f;
    static constexpr float max_tab_width = 200.0f;

    struct TabInfo {
        std::string title;
        bool closable = true;
        bool modified = false;
    };

    struct TabLayout {
        Rect tab_rect;
        Rect close_rect;  // all zero for a tab that cannot be closed
        bool visible = false;
        bool clipped = false;
    };

    TabBar();

    // Model.
    std::size_t add_tab(const std::string& title, bool closable = true);
    void set_active_tab(std::size_t index);
    // Removes a valid, closable tab; on_tab_close runs first.
    void remove_tab(std::size_t index);
    void clear_tabs();
    // Asks to close a valid, closable tab through on_tab_close, removing nothing itself.
    void request_close(std::size_t index);
    void set_tab_title(std::size_t index, const std::string& title);
    std::string get_tab_title(std::size_t index) const;
    void set_tab_modified(std::size_t index, bool modified);
    bool is_tab_modified(std::size_t index) const;
    bool is_tab_hovered(std::size_t index) const { return index == hovered_tab_; }
    bool is_close_button_hovered(std::size_t index) const { return index == hovered_close_; }
    void scroll_to_tab(std::size_t index);

    std::size_t tab_count() const { return tabs_.size(); }
    const std::vector<TabInfo>& tabs() const { return tabs_; }
    std::size_t active_index() const { return active_index_; }
    bool is_dragging() const { return dragging_; }
    bool is_dragged_out() const { return dragged_out_; }
    std::size_t drag_tab() const { return drag_tab_; }
    // Zero or negative: how far the tabs are moved left.
    float scroll_offset() const { return scroll_offset_; }
    std::size_t context_tab() const { return context_tab_; }
    bool is_context_menu_open() const { return context_menu_open_; }
    std::size_t rename_tab() const { return rename_tab_; }

    // Widget: one frame into `strip` (window screen coordinates). With suppress_active no
    // tab gets the active look.
    void draw(const Rect& strip, bool suppress_active = false);
    // Where the window's top-left corner lies on the screen; the host sets it before drawing.
    // on_tab_detach gets screen coordinates: the pointer's window position plus this.
    void set_screen_origin(float x, float y) {
        screen_origin_x_ = x;
        screen_origin_y_ = y;
    }
    void handle_input(const Rect& strip);
    void draw_tabs(const Rect& strip, bool suppress_active);
    void draw_add_button(const Rect& strip);
    // The tabs leave no room for the add button after them: they scroll.
    bool needs_scroll_buttons(const Rect& strip) const;
    // Where tabs are seen and pressed: the whole strip while they fit, else the part between
    // the scroll buttons that leaves room for the add button.
    Rect tab_view(const Rect& strip) const;
    void draw_scroll_buttons(const Rect& strip);
    void draw_context_menu();
    std::vector<TabLayout> compute_tab_layouts(const Rect& strip) const;
    std::size_t get_tab_at_position(float x, float y, const std::vector<TabLayout>& layouts) const;
    std::size_t get_close_button_at_position(float x, float y,
                                             const std::vector<TabLayout>& layouts) const;
    void start_drag(std::size_t index, float x);
    void update_drag(float mouse_x);
    void end_drag();

    // Width of one tab by the layout rule (text + 24, + 16 when closable, 80..200).
    float tab_width(std::size_t index) const;

    std::function<void(std::size_t)> on_tab_activate;
    std::function<void(std::size_t)> on_tab_close;
    std::function<void()> on_tab_add;
    std::function<void(std::size_t, std::size_t)> on_tab_reorder;
    std::function<void(std::size_t)> on_tab_duplicate;
    std::function<void(std::size_t)> on_tab_close_others;
    std::function<void(std::size_t)> on_tab_close_to_right;
    std::function<void(std::size_t, const std::string&)> on_tab_rename;
    std::function<void(std::size_t)> on_tab_split_right;
    std::function<void(std::size_t)> on_tab_split_down;
    std::function<void(std::size_t, float, float)> on_tab_detach;
    std::function<void(std::size_t, float, float)> on_tab_drag_out;
    std::function<void(std::size_t, float, float)> on_tab_drag_update;
    std::function<void(std::size_t, float, float)> on_tab_drag_end;
    std::function<void(std::size_t)> on_tab_drag_cancel;

private:
    bool valid(std::size_t index) const { return index < tabs_.size(); }
    float total_tab_width() const;
    // The most negative scroll offset: the last tab's right end at the view's right end.
    float min_scroll(const Rect& strip) const;
    // Scrolls as little as it takes to show the tab whole.
    void reveal_tab(std::size_t index, const Rect& strip);
    void arm_drag(std::size_t index, float x, float y);
    void swap_with_neighbour(std::size_t from, std::size_t to);
    void draw_rename_popup();

    std::vector<TabInfo> tabs_;
    std::size_t active_index_ = 0;
    std::size_t hovered_tab_ = none;
    std::size_t hovered_close_ = none;
    bool dragging_ = false;
    std::size_t drag_tab_ = none;
    float drag_start_x_ = 0.0f;
    float drag_start_y_ = 0.0f;
    bool dragged_out_ = false;
    std::size_t context_tab_ = none;
    bool context_menu_open_ = false;
    bool rename_requested_ = false;
    std::size_t rename_tab_ = none;
    std::array<char, 256> rename_buffer_{};
    float scroll_offset_ = 0.0f;
    std::size_t revealed_tab_ = none;  // the active tab last brought into view
    float revealed_width_ = 0.0f;      // the strip's width then
    float screen_origin_x_ = 0.0f;
    float screen_origin_y_ = 0.0f;
};

}  // namespace quorvel
