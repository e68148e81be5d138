#pragma once

#include <string>

#include "render/vulkan_backend.hpp"
#include "standard_window.hpp"
#include "ui/imgui/imgui_integration.hpp"

namespace quorvel::test {

// A window's bundle with an interface layer, initialised without a GPU: its status bar shows
// what a command says. Figures are added before `open`.
struct InterfaceWindow : StandardWindow {
    InterfaceWindow() {
        ui.imgui = make_imgui_integration();
        initialised = ui.imgui->init_headless(backend, 1280, 720);
    }
    ~InterfaceWindow() { ui.imgui->shutdown(); }

    const std::string& note() const { return ui.imgui->status_note; }
    bool note_is_error() const { return ui.imgui->status_note_error; }

    VulkanBackend backend;  // never started
    bool initialised = false;
};

}  // namespace quorvel::test
