// ImGuiIntegration: the modifiers and chords of a window's key events, read from the events.
#include <algorithm>
#include <iterator>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "ui/imgui/imgui_integration.hpp"

namespace quorvel {
namespace {

struct ModifierKeys {
    int bit;
    int left;
    int right;
};

constexpr ModifierKeys modifier_keys[] = {
    {GLFW_MOD_SHIFT, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT},
    {GLFW_MOD_CONTROL, GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL},
    {GLFW_MOD_ALT, GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT},
    {GLFW_MOD_SUPER, GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER},
};

// Presses kept for one frame at most; a window that draws no frame keeps only the last ones.
constexpr std::size_t max_chords = 32;

bool is_modifier(int key) {
    return std::any_of(std::begin(modifier_keys), std::end(modifier_keys),
                       [key](const ModifierKeys& m) { return key == m.left || key == m.right; });
}

}  // namespace

// As the GLFW back end sets them on each key event.
void ImGuiIntegration::read_key_mods() {
    ImGuiIO& io = ImGui::GetIO();
    const auto down = [&io](int left, int right) { return io.KeysDown[left] || io.KeysDown[right]; };
    io.KeyCtrl = down(GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL);
    io.KeyShift = down(GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT);
    io.KeyAlt = down(GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT);
    io.KeySuper = down(GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER);
}

bool ImGuiIntegration::chord_waits_on(int modifier) const {
    for (const ModifierKeys& m : modifier_keys) {
        if (modifier != m.left && modifier != m.right) continue;
        return std::any_of(chords_since_frame_.begin(), chords_since_frame_.end(), [&](const Shortcut& chord) {
            return !is_modifier(chord.key) && (chord.mods & m.bit) != 0;
        });
    }
    return false;
}

bool ImGuiIntegration::release_held(int key) const {
    return std::find(held_key_releases_.begin(), held_key_releases_.end(), key) != held_key_releases_.end();
}

void ImGuiIntegration::take_event_modifiers(int mods, int event_key) {
    if (!initialized_) return;
    ImGuiIO& io = ImGui::GetIO();
    for (const ModifierKeys& m : modifier_keys) {
        if (event_key == m.left || event_key == m.right) continue;
        if ((mods & m.bit) != 0) {
            // Pressed while another window had the keyboard.
            if (!io.KeysDown[m.left] && !io.KeysDown[m.right]) io.KeysDown[m.left] = true;
            continue;
        }
        // Let go while another window had the keyboard.
        for (const int key : {m.left, m.right}) {
            if (!io.KeysDown[key] || release_held(key)) continue;
            if (!defer_key_release(key)) io.KeysDown[key] = false;
        }
    }
    read_key_mods();
}

void ImGuiIntegration::on_key_event(int key, int action, int mods) {
    if (!initialized_) return;
    take_event_modifiers(mods, key);
    // GLFW calls a modifier's press a repeat when it never heard of its last release.
    if (action == GLFW_REPEAT && is_modifier(key)) {
        ImGui::GetIO().KeysDown[key] = true;
        read_key_mods();
    }
    if (action != GLFW_PRESS) return;
    if (chords_since_frame_.size() >= max_chords) chords_since_frame_.erase(chords_since_frame_.begin());
    chords_since_frame_.push_back(Shortcut::of_event(key, mods));
}

// Before NewFrame: Y goes down for this frame and Shift reads as up in it (ImGui reads the
// modifiers once a frame, so they stay so until it ends).
bool ImGuiIntegration::begin_field_redo() {
    if (!field_redo_) return false;
    field_redo_ = false;
    ImGuiIO& io = ImGui::GetIO();
    if (io.KeysDown[GLFW_KEY_Y]) return false;  // Y held itself: it is no redo of ours
    io.KeysDown[GLFW_KEY_Y] = true;
    io.KeyShift = false;
    return true;
}

// After NewFrame: the frame saw Y pressed; the next one reads the keys as they are.
void ImGuiIntegration::end_field_redo() {
    ImGui::GetIO().KeysDown[GLFW_KEY_Y] = false;
    key_mods_stale_ = true;
}

void ImGuiIntegration::start_frame_chords() {
    frame_chords_ = std::move(chords_since_frame_);
    chords_since_frame_.clear();
}

bool ImGuiIntegration::chord_pressed(Shortcut chord) const {
    return std::find(frame_chords_.begin(), frame_chords_.end(), chord) != frame_chords_.end();
}

}  // namespace quorvel
