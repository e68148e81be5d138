// Fixed sequences of user actions on the real quorvel-px4 window, each one a sequence the
// random user-action run once crashed with. They run under an X server (xvfb-run) and skip
// without one; the sanitizer build turns a use after free into a failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "adapters/px4/px4_program.hpp"
#include "app/display_available.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "tests/adapters/px4/action_run/action_run.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "tests/adapters/px4/ulog_test_files.hpp"

namespace quorvel::adapters::px4::action_run {
namespace {

using testing::FloatLog;
using testing::two_preset_log;
using testing::TempFolder;

class UserActionCases : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
        const std::string command = std::string("\"") + QUORVEL_MAKE_SAMPLE_ULOG + "\" \"" + sample_ + "\" > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // A second, smaller log: battery and local position only, two preset groups.
        const FloatLog small = two_preset_log();
        const std::string small_log = folder_.write("small.ulg", small.writer().bytes());
        run_ = std::make_unique<ActionRun>(RunOptions{{sample_, small_log}});
        ASSERT_TRUE(run_->start());
        main_ = run_->main_window();
        ASSERT_NE(main_, 0u);
    }

    ActionRun& run() { return *run_; }
    Figure& figure() { return run_->program().figure; }
    std::uint64_t figure_id() { return run_->program().app.registry().find_id(&figure()); }

    // Opens the sample and lets the next poll auto-plot it.
    void open_sample() {
        run().open_log(0);
        run().frames(2);
        ASSERT_TRUE(run().program().shell.canvas.auto_plot_mode);
        ASSERT_GE(figure().axes.size(), 2u);
    }

    // The middle of axes `index`'s plot area.
    WindowPoint middle_of(std::size_t index) {
        const Rect& v = figure().axes.at(index)->viewport;
        return {main_, v.x + v.w / 2, v.y + v.h / 2};
    }

    // Just inside the top left corner of axes `index`'s plot area.
    WindowPoint corner_of(std::size_t index) {
        const Rect& v = figure().axes.at(index)->viewport;
        return {main_, v.x + 3, v.y + 3};
    }

    TempFolder folder_;
    std::string sample_ = folder_.file("sample.ulg");
    std::unique_ptr<ActionRun> run_;
    std::uint32_t main_ = 0;
};

// The pointer rests on a preset plot, away from its lines; Plots > Close All Plots removes
// it; "a" (no pointer event between) then must not auto-fit the axes the pointer picked.
TEST_F(UserActionCases, AutoFitKeyAfterCloseAllPlots) {
    open_sample();
    run().move(corner_of(0));
    run().frames(1);
    run().close_all_plots();
    run().frames(2);
    ASSERT_EQ(figure().axes.size(), 1u);
    run().key(main_, 'A');
    run().frames(3);
    ASSERT_TRUE(run().running());
    EXPECT_EQ(figure().axes.size(), 1u);
}

// A double click starts an animated auto-fit; a log opened before it ends rebuilds the
// axes under it. The next frames must not step the animation of a removed axes.
TEST_F(UserActionCases, OpenLogDuringAutoFitAnimation) {
    ASSERT_EQ(figure().axes.size(), 1u);  // the empty start-up view
    run().double_click(middle_of(0));
    run().frames(1);
    run().open_log(0);
    run().frames(6);
    ASSERT_TRUE(run().running());
    EXPECT_GE(figure().axes.size(), 2u);
}

// The pointer on a preset plot shows the tooltip of the nearest point; each menu action that
// rebuilds the figure's axes then frees that series. The frames after must not draw the
// tooltip from it.
enum class Rebuild { CloseAllPlots, AutoPlot, OpenOtherLog };

class HoverThenRebuild : public UserActionCases, public ::testing::WithParamInterface<Rebuild> {};

TEST_P(HoverThenRebuild, TooltipDoesNotOutliveItsSeries) {
    open_sample();
    run().move(middle_of(0));
    run().frames(1);
    switch (GetParam()) {
        case Rebuild::CloseAllPlots: run().close_all_plots(); break;
        case Rebuild::AutoPlot: run().auto_plot(); break;
        case Rebuild::OpenOtherLog: run().open_log(1); break;
    }
    run().frames(3);
    ASSERT_TRUE(run().running());
}

INSTANTIATE_TEST_SUITE_P(MenuActions, HoverThenRebuild,
                         ::testing::Values(Rebuild::CloseAllPlots, Rebuild::AutoPlot,
                                           Rebuild::OpenOtherLog));

}  // namespace
}  // namespace quorvel::adapters::px4::action_run
