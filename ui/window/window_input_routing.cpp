// The input callbacks of every window: each event goes to the window's ImGui context first,
// raises a redraw, and then reaches the shortcut manager and the input handler by the
// routing rules. Dear ImGui 1.86's GLFW backend has no cursor-position forward: it reads the
// cursor itself while the window is focused or entered, so focus and cursor-enter events
// must reach it.
#include <algorithm>
#include <cstdint>
#include <iterator>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>

#include "core/figure_registry.hpp"
#include "core/logger.hpp"
#include "ui/commands/key_codes.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

constexpr int glfw_press = 1;
constexpr int glfw_release = 0;
constexpr int mod_ctrl = 0x2;
constexpr int key_escape = 256;
constexpr int key_delete = 261;
constexpr int key_q = 81;
constexpr int key_tab = 258;

struct Target {
    WindowManager* manager = nullptr;
    WindowContext* window = nullptr;
    WindowUIContext* ui = nullptr;
};

Target find_target(GLFWwindow* handle) {
    Target t;
    if (handle == nullptr) return t;
    t.manager = static_cast<WindowManager*>(glfwGetWindowUserPointer(handle));
    if (t.manager == nullptr) return t;
    t.window = t.manager->find_by_glfw_window(handle);
    if (t.window != nullptr) t.ui = t.window->ui_ctx.get();
    return t;
}

// Makes the window's ImGui context current for the scope; the previous one comes back when
// there was one.
class ContextSwitch {
public:
    explicit ContextSwitch(const WindowContext& window) : previous_(ImGui::GetCurrentContext()) {
        if (window.imgui_context != nullptr) ImGui::SetCurrentContext(window.imgui_context);
        active_ = window.imgui_context != nullptr && ImGui::GetCurrentContext() != nullptr;
    }
    ~ContextSwitch() {
        if (previous_ != nullptr) ImGui::SetCurrentContext(previous_);
    }
    ContextSwitch(const ContextSwitch&) = delete;
    ContextSwitch& operator=(const ContextSwitch&) = delete;
    // ImGui's backend is fed only when the window has its own context.
    bool imgui() const { return active_; }

private:
    ImGuiContext* previous_;
    bool active_ = false;
};

// The pane splitters belong to the interface: a press on one, or anything while one is
// dragged, moves panes and never pans, zooms or restores a plot.
bool on_splitter(WindowUIContext& ui, double x, double y) {
    DockSystem& dock = ui.dock_system;
    return dock.split_view.is_dragging_splitter() ||
           dock.is_over_splitter(static_cast<float>(x), static_cast<float>(y));
}

// Judged at the event's position: the event may come before the frame that would see the
// mouse there, and the last frame's hover state belongs to where the mouse was then.
bool imgui_has_mouse(WindowUIContext& ui, double x, double y) {
    const ImGuiIntegration* imgui = ui.imgui.get();
    if (imgui == nullptr) return false;
    return imgui->pane_tab_drag.active || on_splitter(ui, x, y) ||
           imgui->wants_capture_mouse_at(static_cast<float>(x), static_cast<float>(y));
}

bool handler_owns_mouse(const InputHandler& input, bool motion) {
    return input.drag_state() == 1 || input.measure_dragging() || input.middle_panning() ||
           (motion && input.measure_state() > 0);
}

// In a split window the pane under the cursor decides which figure the handler acts on.
void target_pane_under_cursor(const Target& t, double x, double y) {
    SplitViewManager& view = t.ui->dock_system.split_view;
    if (!view.is_split() || view.root() == nullptr) return;
    SplitPane* pane = view.root()->find_at_point(static_cast<float>(x), static_cast<float>(y));
    if (pane == nullptr || !pane->is_leaf() || t.manager->registry() == nullptr) return;
    if (Figure* figure = t.manager->registry()->get(pane->active_figure))
        t.ui->input_handler.set_figure(figure);
}

// Where a click or scroll of this window lands: the position of its last cursor event, or,
// before the first one, where the pointer is now.
void event_position(const Target& t, GLFWwindow* handle, double& x, double& y) {
    if (t.window->cursor_known) {
        x = t.window->cursor_position[0];
        y = t.window->cursor_position[1];
        return;
    }
    glfwGetCursorPos(handle, &x, &y);
}

// The chords a text field edits its text with, several of them bound to act on series or
// the plots too (select all, copy, cut, paste, undo, redo): typed into a field they are the
// field's alone. Escape and the window's other chords still reach the shortcuts.
constexpr Shortcut field_chords[] = {
    {'A', mod::ctrl}, {'C', mod::ctrl}, {'X', mod::ctrl},
    {'V', mod::ctrl}, {'Z', mod::ctrl}, {'Z', mod::ctrl | mod::shift},
    {'Y', mod::ctrl},
};
// Dear ImGui 1.86 redoes a field's text on Ctrl+Y only; Ctrl+Shift+Z reaches it as that.
constexpr Shortcut field_redo_chord{'Z', mod::ctrl | mod::shift};

// Delete and Backspace with any modifiers (a word, a cut) are the field's too.
bool text_editing_key(Shortcut chord) {
    if (chord.key == key::del || chord.key == key::backspace) return true;
    return std::find(std::begin(field_chords), std::end(field_chords), chord) != std::end(field_chords);
}

const char* action_name(int action) {
    return action == glfw_press ? "press" : action == glfw_release ? "release" : "repeat";
}

// The mouse input mark of an event that comes now (see HeldKeyEvents).
std::uint64_t mark_now(const Target& t) {
    const ImGuiIntegration* imgui = t.ui != nullptr ? t.ui->imgui.get() : nullptr;
    return imgui != nullptr ? imgui->mouse_input_mark() : 0;
}

// A key event as the routing rules have it: ImGui first, then the shortcut manager and the
// input handler, unless ImGui has the keyboard. `mark` is the mouse input mark when it came.
void route_key(GLFWwindow* handle, int key, int scancode, int action, int mods, std::uint64_t mark) {
    const Target t = find_target(handle);
    if (t.ui == nullptr) return;
    const ContextSwitch scope(*t.window);
    WindowUIContext& ui = *t.ui;
    ImGuiIntegration* imgui = ui.imgui.get();
    const Shortcut chord = Shortcut::of_event(key, mods);
    // A text field being typed into (the palette's search included, open before its field
    // takes the keys) keeps the keys it edits with: Delete in the topic filter deletes a
    // character, not the selected series, Ctrl+V pastes text, not series into the plot, and
    // Ctrl+Z takes back the field's typing, not the plots' last step.
    const bool typing = (imgui != nullptr && imgui->text_field_has_keyboard()) || ui.cmd_palette.is_open();
    if (scope.imgui()) {
        if (imgui != nullptr) {
            imgui->key_input(mark);
            imgui->on_key_event(key, action, mods);
        }
        const bool held = action == glfw_release && imgui != nullptr && imgui->defer_key_release(key);
        if (action == glfw_press && imgui != nullptr) imgui->cancel_held_release(key);
        // Ctrl+Tab is the window's (the figure tabs): ImGui, which would switch the focus
        // between its own windows on it, never sees Tab go down with Ctrl held.
        const bool figure_tab_chord = key == key_tab && (mods & mod_ctrl) != 0 && action != glfw_release;
        const bool field_redo = typing && imgui != nullptr && chord == field_redo_chord && action != glfw_release;
        if (field_redo) imgui->redo_in_text_field();
        if (!held && !figure_tab_chord && !field_redo)
            ImGui_ImplGlfw_KeyCallback(handle, key, scancode, action, mods);
    }
    t.manager->request_redraw("key");
    QUORVEL_LOG_TRACE("input", "Key {} {} (mods={})", key, action_name(action), mods);
    const bool imgui_keyboard = imgui != nullptr && imgui->wants_capture_keyboard();
    if (typing && text_editing_key(chord)) return;
    if (action == glfw_press && !imgui_keyboard) ui.input_handler.take_key_aim();
    // Escape cancels a box zoom being dragged on the plot, unless the interface (the palette,
    // a text field, a popup) has the keyboard and takes it first.
    if (action == glfw_press && key == key_escape && ui.input_handler.box_zoom_held() &&
        !ui.cmd_palette.is_open() && !imgui_keyboard) {
        ui.input_handler.on_key(key, action, mods);
        return;
    }
    // Undo, redo, the window's chords, Escape and Delete work while the interface has the
    // keyboard (a text field's own editing keys aside, above).
    const bool bypass = action == glfw_press &&
                        ((mods & mod_ctrl) != 0 || key == key_delete || key == key_escape);
    if (bypass && ui.shortcut_mgr.on_key(key, glfw_press, mods)) return;
    if (imgui_keyboard) return;
    if (ui.shortcut_mgr.on_key(key, action, mods)) return;
    if (action == glfw_press && chord == Shortcut{key_q, 0} && ui.fig_manager != nullptr) {
        ui.fig_manager->queue_close(ui.fig_manager->active_id);
        return;
    }
    ui.input_handler.on_key(key, action, mods);
}

void route_char(GLFWwindow* handle, unsigned int codepoint, std::uint64_t mark) {
    const Target t = find_target(handle);
    if (t.ui == nullptr) return;
    const ContextSwitch scope(*t.window);
    ImGuiIntegration* imgui = t.ui->imgui.get();
    if (scope.imgui() && imgui != nullptr) imgui->key_input(mark);
    if (scope.imgui() && !(imgui != nullptr && imgui->defer_char(codepoint, mark)))
        ImGui_ImplGlfw_CharCallback(handle, codepoint);
    t.manager->request_redraw("char");
}

void route_held(GLFWwindow* handle, const HeldKeyEvents::Event& event) {
    if (event.character) {
        route_char(handle, event.codepoint, event.after);
    } else {
        route_key(handle, event.key, event.scancode, event.action, event.mods, event.after);
    }
}

// The clicks that came after the keys still held wait for them (see MouseButtonQueue).
void hold_clicks_behind(ImGuiIntegration& imgui, const HeldKeyEvents& held) {
    imgui.keys_waiting(held.oldest_mark());
}

// Keys and characters typed while a click waits for a frame to show it wait behind it (see
// HeldKeyEvents); once one waits, those after it wait behind it. With no click waiting,
// nothing is delayed. True when `event` waits.
bool hold_behind_click(const Target& t, HeldKeyEvents::Event event) {
    if (t.ui == nullptr) return false;
    const ImGuiIntegration* imgui = t.ui->imgui.get();
    if (imgui == nullptr || !imgui->is_initialized()) return false;
    HeldKeyEvents& held = t.ui->held_keys;
    if (held.empty() && !imgui->has_pending_input()) return false;
    event.after = imgui->mouse_input_mark();
    GLFWwindow* handle = t.window->glfw_window;
    for (const HeldKeyEvents::Event& due : held.hold(event)) route_held(handle, due);
    hold_clicks_behind(*t.ui->imgui, held);
    t.manager->request_redraw(event.character ? "char" : "key");
    return true;
}

}  // namespace

void WindowManager::glfw_cursor_pos_callback(GLFWwindow* handle, double x, double y) {
    const Target t = find_target(handle);
    if (t.window != nullptr) {
        t.window->cursor_known = true;
        t.window->cursor_position[0] = x;
        t.window->cursor_position[1] = y;
    }
    if (t.ui == nullptr) return;
    const ContextSwitch scope(*t.window);
    t.manager->request_redraw("mouse_move");
    if (handler_owns_mouse(t.ui->input_handler, true) || !t.ui->imgui || !imgui_has_mouse(*t.ui, x, y)) {
        target_pane_under_cursor(t, x, y);
        t.ui->input_handler.on_mouse_move(x, y);
    } else {
        // The pointer is on the interface (a menu, panel, dialog or the palette): the plot
        // below sees none of this motion and is no longer hovered.
        t.ui->input_handler.on_cursor_leave();
    }
}

void WindowManager::glfw_mouse_button_callback(GLFWwindow* handle, int button, int action, int mods) {
    QUORVEL_LOG_TRACE("input", "Mouse button {} {} (mods={})", button,
                      action == glfw_press ? "press" : "release", mods);
    const Target t = find_target(handle);
    // A tab drag ends with the release wherever it arrives, the ghost window included.
    if (t.manager != nullptr && action == glfw_press) t.manager->note_mouse_press(button);
    if (t.manager != nullptr && action == glfw_release) t.manager->note_mouse_release(button);
    if (t.ui == nullptr) return;
    const ContextSwitch scope(*t.window);
    double x = 0.0, y = 0.0;
    event_position(t, handle, x, y);
    if (scope.imgui() && t.ui->imgui) {
        t.ui->imgui->take_event_modifiers(mods);
        t.ui->imgui->on_mouse_button(button, action, static_cast<float>(x), static_cast<float>(y));
    }
    t.manager->request_redraw("mouse_button");
    InputHandler& input = t.ui->input_handler;
    if (handler_owns_mouse(input, false) || !t.ui->imgui || !imgui_has_mouse(*t.ui, x, y)) {
        target_pane_under_cursor(t, x, y);
        input.on_mouse_button(button, action, mods, x, y);
    } else if (action == glfw_release && input.press_held()) {
        // A drag that began on the plot ends there even when it is released over a panel.
        // Any other release there (a menu row chosen, a panel's button) aims at no plot.
        input.on_mouse_button(button, glfw_release, mods, x, y);
    }
}

void WindowManager::glfw_scroll_callback(GLFWwindow* handle, double x_offset, double y_offset) {
    const Target t = find_target(handle);
    if (t.ui == nullptr) return;
    QUORVEL_LOG_TRACE("input", "Scroll x={} y={}", x_offset, y_offset);
    const ContextSwitch scope(*t.window);
    if (scope.imgui()) ImGui_ImplGlfw_ScrollCallback(handle, x_offset, y_offset);
    t.manager->request_redraw("scroll");
    if (t.ui->cmd_palette.is_open()) return;
    double x = 0.0, y = 0.0;
    event_position(t, handle, x, y);
    // A wheel over the interface (a panel, a tab strip, a splitter) zooms no plot.
    if (imgui_has_mouse(*t.ui, x, y)) return;
    target_pane_under_cursor(t, x, y);
    t.ui->input_handler.on_scroll(x_offset, y_offset, x, y);
}

void WindowManager::glfw_key_callback(GLFWwindow* handle, int key, int scancode, int action, int mods) {
    HeldKeyEvents::Event event;
    event.key = key;
    event.scancode = scancode;
    event.action = action;
    event.mods = mods;
    const Target t = find_target(handle);
    if (!hold_behind_click(t, event)) route_key(handle, key, scancode, action, mods, mark_now(t));
}

void WindowManager::glfw_char_callback(GLFWwindow* handle, unsigned int codepoint) {
    HeldKeyEvents::Event event;
    event.character = true;
    event.codepoint = codepoint;
    const Target t = find_target(handle);
    if (!hold_behind_click(t, event)) route_char(handle, codepoint, mark_now(t));
}

void WindowManager::route_held_keys(WindowContext& window) {
    // Called every frame: most frames hold no keys, and look no further.
    WindowUIContext* ui = window.ui_ctx.get();
    if (ui == nullptr || ui->held_keys.empty()) return;
    ImGuiIntegration* imgui = ui->imgui.get();
    const std::vector<HeldKeyEvents::Event> ready =
        ui->held_keys.take_shown([imgui](std::uint64_t mark) {
            return imgui == nullptr || !imgui->is_initialized() || imgui->mouse_input_shown(mark);
        });
    for (const HeldKeyEvents::Event& event : ready) route_held(window.glfw_window, event);
    if (imgui != nullptr) hold_clicks_behind(*imgui, ui->held_keys);
}

void WindowManager::glfw_cursor_enter_callback(GLFWwindow* handle, int entered) {
    const Target t = find_target(handle);
    if (t.ui == nullptr) return;
    QUORVEL_LOG_TRACE("input", "Cursor {} window {}", entered != 0 ? "entered" : "left", t.window->id);
    const ContextSwitch scope(*t.window);
    if (scope.imgui()) ImGui_ImplGlfw_CursorEnterCallback(handle, entered);
    // No motion event follows the pointer out: the hover readout, and with it the crosshair
    // and the data tooltip, would stay where it was last seen.
    if (entered == 0) t.ui->input_handler.on_cursor_leave();
    t.manager->request_redraw("cursor_enter");
}

}  // namespace quorvel
