/*
 * Installs clipboard callbacks on an ImGui context so that copies go through the window's
 * WindowManager and pastes read GLFW's clipboard.
 */
#include "ui/window/imgui_clipboard.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <string>

#include "core/logger.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {
namespace {

void set_text(void* user_data, const char* text) {
    auto* window = static_cast<GLFWwindow*>(user_data);
    // The GLFW window's user pointer is treated as its WindowManager; without one, the text goes
    // straight to GLFW.
    auto* manager = static_cast<WindowManager*>(glfwGetWindowUserPointer(window));
    if (manager == nullptr) {
        glfwSetClipboardString(window, text);
        return;
    }
    // A null text is sent as an empty string, and a non-empty return value explains the refusal.
    const std::string why = manager->put_on_clipboard(text != nullptr ? text : "");
    if (!why.empty()) QUORVEL_LOG_WARN("input", "Text not copied: {}", why);
}

const char* get_text(void* user_data) {
    return glfwGetClipboardString(static_cast<GLFWwindow*>(user_data));
}

}  // namespace

void use_program_clipboard(ImGuiContext* context, GLFWwindow* window) {
    if (context == nullptr || window == nullptr) return;
    // The caller's current ImGui context is restored afterwards, so setting up another context
    // leaves it unchanged.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.SetClipboardTextFn = set_text;
    io.GetClipboardTextFn = get_text;
    io.ClipboardUserData = window;
    ImGui::SetCurrentContext(previous);
}

}  // namespace quorvel
