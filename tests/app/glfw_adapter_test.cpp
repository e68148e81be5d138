// The main-window adapter: neutral answers without a window, a failed start, and a real
// window under Xvfb with the program's X11 class and instance names.
#include "app/display_available.hpp"
#include "app/glfw_adapter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// GLFW's X11 accessors, declared here: its native header also wants the XRandR headers.
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace quorvel {
namespace {

void expect_neutral(const GlfwAdapter& adapter) {
    EXPECT_EQ(adapter.native_window(), nullptr);
    EXPECT_TRUE(adapter.should_close());
    std::uint32_t fw = 7, fh = 7;
    adapter.framebuffer_size(fw, fh);
    EXPECT_EQ(fw, 0u);
    EXPECT_EQ(fh, 0u);
    double mx = 7, my = 7;
    adapter.mouse_position(mx, my);
    EXPECT_EQ(mx, 0.0);
    EXPECT_EQ(my, 0.0);
    int x = 7, y = 7, w = 7, h = 7;
    adapter.window_pos(x, y);
    adapter.window_size(w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(adapter.is_mouse_button_pressed(GLFW_MOUSE_BUTTON_LEFT));
}

TEST(GlfwAdapter, WithoutAWindowEveryQueryIsNeutral) {
    GlfwAdapter adapter;  // init never runs; the destructor still terminates GLFW
    expect_neutral(adapter);
    adapter.hide_window();
    adapter.show_window();
    adapter.destroy_window();
    EXPECT_EQ(adapter.release_window(), nullptr);
    expect_neutral(adapter);
}

TEST(GlfwAdapter, FailedStartReportsAndLeavesNoWindow) {
    // An X display that does not exist makes glfwInit fail.
    const char* display = std::getenv("DISPLAY");
    const std::optional<std::string> saved = display ? std::optional<std::string>(display) : std::nullopt;
    setenv("DISPLAY", ":4093", 1);
    testing::internal::CaptureStderr();
    bool ok = true;
    {
        GlfwAdapter adapter;
        ok = adapter.init(320, 200, "Quorvel");
        expect_neutral(adapter);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    if (saved) setenv("DISPLAY", saved->c_str(), 1);
    else unsetenv("DISPLAY");
    EXPECT_FALSE(ok);
    EXPECT_NE(err.find("[quorvel] Failed to initialize GLFW\n"), std::string::npos) << err;
}

TEST(GlfwAdapter, OpensTheMainWindowWithTheProgramClass) {
    if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
    GlfwAdapter adapter;
    ASSERT_TRUE(adapter.init(320, 200, "Quorvel"));
    auto* window = static_cast<GLFWwindow*>(adapter.native_window());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(adapter.should_close());
    std::uint32_t fw = 0, fh = 0;
    adapter.framebuffer_size(fw, fh);
    EXPECT_EQ(fw, 320u);
    EXPECT_EQ(fh, 200u);
    int w = 0, h = 0;
    adapter.window_size(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_CLIENT_API), GLFW_NO_API);
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_RESIZABLE), GLFW_TRUE);

    // Desktops group windows and find the launcher by these names.
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(glfwGetX11Display(), glfwGetX11Window(window), &hint), 0);
    EXPECT_STREQ(hint.res_name, "quorvel");
    EXPECT_STREQ(hint.res_class, "quorvel");
    XFree(hint.res_name);
    XFree(hint.res_class);

    adapter.hide_window();
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_VISIBLE), GLFW_FALSE);
    adapter.show_window();
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_VISIBLE), GLFW_TRUE);
    glfwSetWindowShouldClose(window, GLFW_TRUE);
    EXPECT_TRUE(adapter.should_close());

    adapter.destroy_window();
    expect_neutral(adapter);
    adapter.shutdown();
    adapter.shutdown();  // and the destructor: nothing is destroyed twice
}

}  // namespace
}  // namespace quorvel
