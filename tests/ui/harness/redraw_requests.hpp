#pragma once

// The frames an interface asks for, heard as the program's window manager hears them: for
// animations that no input comes to draw.
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel::test {

class RedrawRequests {
public:
    explicit RedrawRequests(ImGuiIntegration& ui) : ui_(ui) {
        ui_.set_window_manager(&windows_);
        windows_.set_on_redraw_request([this](const char*) { ++asked_; });
    }
    ~RedrawRequests() { ui_.set_window_manager(nullptr); }
    RedrawRequests(const RedrawRequests&) = delete;
    RedrawRequests& operator=(const RedrawRequests&) = delete;

    // Whether `frame` asked for another frame.
    template <typename Frame>
    bool asked_by(Frame&& frame) {
        asked_ = 0;
        frame();
        return asked_ > 0;
    }
    // How many frames in a row ask for the next before one does not; -1 when none of the
    // first `most` is quiet.
    template <typename Frame>
    int frames_until_quiet(Frame&& frame, int most = 240) {
        for (int i = 0; i < most; ++i)
            if (!asked_by(frame)) return i;
        return -1;
    }

private:
    ImGuiIntegration& ui_;
    WindowManager windows_;
    int asked_ = 0;
};

}  // namespace quorvel::test
