#pragma once

struct GLFWwindow;
struct ImGuiContext;

namespace quorvel {

// Points the text fields of `context` (the ImGui context of `window`) at the program's one
// clipboard: text copied or cut in a field goes where every other copy of the program goes
// (WindowManager::put_on_clipboard, served whole and kept past the run's end), and a paste
// reads the display's clipboard, whoever holds it.
void use_program_clipboard(ImGuiContext* context, GLFWwindow* window);

}  // namespace quorvel
