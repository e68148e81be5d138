// What the run installs program-wide never outlives the run. Built with AddressSanitizer in
// CI: a dialog request that reaches a destroyed file chooser fails here.
#include <gtest/gtest.h>

#include <string>

#include "app/app.hpp"
#include "app/display_available.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "io/file_chooser.hpp"

namespace quorvel {
namespace {

AppHooks quiet_hooks() {
    AppHooks hooks;
    hooks.setup_logging = [] {};
    return hooks;
}

// Asks the program-wide chooser for a file; a chooser with no interface behind it answers
// at once as cancelled.
std::string ask() {
    std::string answer = "(no answer)";
    ui::file_chooser().request(ui::FileDialogRequest{}, [&](const std::string& path) { answer = path; });
    return answer;
}

TEST(RuntimeLifetime, TheFileChooserIsUninstalledBeforeItGoes) {
    if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
    {
        App app(AppConfig{}, quiet_hooks());
        app.figure(FigureConfig{640, 400}).subplot(1, 1, 1);
        app.init_runtime();
        if (app.window_manager() == nullptr) GTEST_SKIP() << "no window could be opened";
    }  // destroyed while running: no shutdown_runtime
    EXPECT_EQ(ask(), "") << "after the run, requests are answered as cancelled";
    {
        App app(AppConfig{}, quiet_hooks());
        app.figure(FigureConfig{640, 400}).subplot(1, 1, 1);
        app.init_runtime();
        ASSERT_NE(app.window_manager(), nullptr);
        // A second start replaces the run and its chooser (it may get no window this time).
        app.init_runtime();
        EXPECT_NE(app.ui_context(), nullptr);
        app.shutdown_runtime();
    }
    EXPECT_EQ(ask(), "");
}

}  // namespace
}  // namespace quorvel
