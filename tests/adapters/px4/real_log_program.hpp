#pragma once

// The real viewer (window, shell, command registry, undo) started on a real log, for tests
// that drive what a user does to it. Skips without the log, a display or a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "adapters/px4/px4_program.hpp"
#include "tests/adapters/px4/ulog_test_files.hpp"
#include "tests/app/display_available.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::adapters::px4::testing {

class RealLogProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string log = real_log("sample_log_small.ulg");
        if (!std::filesystem::exists(log)) GTEST_SKIP() << "no real log at " << log;
        if (!display_available()) GTEST_SKIP() << "no display (run under Xvfb)";
        Px4AppConfig config;
        config.ulog_path = log;
        config.figure = window_size;
        program.emplace(config);
        if (!program->start()) GTEST_SKIP() << "no window could be opened";
        steps(3);
        ctx = program->app.ui_context();
        ASSERT_NE(ctx, nullptr);
        ASSERT_NE(ctx->imgui, nullptr);
    }
    void TearDown() override {
        if (program) program->stop();
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) program->step();
    }

    // The window's size; it opens at the display's corner.
    FigureConfig window_size{1400, 800};
    std::optional<Px4Program> program;
    WindowUIContext* ctx = nullptr;
};

}  // namespace quorvel::adapters::px4::testing
