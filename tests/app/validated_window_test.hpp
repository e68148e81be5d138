#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "app/app.hpp"
#include "app/display_available.hpp"
#include "render/vk/instance.hpp"
#include "tests/app/validated_app.hpp"
#include "ui/commands/log_capture.hpp"

namespace quorvel::testing {

// A windowed App on the real Vulkan device under an X server (skipped without one), whose
// test fails on any message of the validation layer. The log is captured for the whole run.
class ValidatedWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
        validation_before_ = vk::validation_message_count();
        app_ = std::make_unique<App>(AppConfig{}, validated_gpu_hooks());
        ASSERT_TRUE(app_->can_start_runtime());
    }
    void TearDown() override {
        if (app_) {
            app_->shutdown_runtime();
            app_.reset();
        }
        EXPECT_EQ(vk::validation_message_count(), validation_before_);
    }

    test::LogCapture log_;
    std::uint64_t validation_before_ = 0;
    std::unique_ptr<App> app_;
};

}  // namespace quorvel::testing
