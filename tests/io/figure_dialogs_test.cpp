/*
 * Drives figure save and open through the file dialog, using a chooser that holds each request
 * until the test answers it. A test can first check the request the serializer built, with nothing
 * done yet, and then check the outcome once it answers. The fixture installs that chooser and
 * points HOME at a temporary folder, from which every default path checked here starts; teardown
 * uninstalls the chooser. The figure is reached only through a lookup into the registry at answer
 * time, which lets a test close it while its dialog is open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/figure_registry.hpp"
#include "core/line_series.hpp"
#include "io/figure_serializer.hpp"
#include "io/file_chooser.hpp"
#include "io_test_support.hpp"

namespace quorvel {
namespace {

// Keeps the request and answers only when the test says so, as the real chooser does a
// few frames later.
class LaterChooser final : public ui::FileChooser {
public:
    // Keeps only the latest request and its callback; a second request before an answer replaces
    // the first, which is then never answered.
    void request(ui::FileDialogRequest r, ui::FileDialogDone done) override {
        last = std::move(r);
        pending = std::move(done);
    }
    // Moves the callback out and clears `pending` before calling it, so a dialog requested from
    // inside the callback lands in `pending` and is not wiped afterwards.
    void answer(const std::string& path) {
        auto done = std::move(pending);
        pending = nullptr;
        done(path);
    }
    std::optional<ui::FileDialogRequest> last;
    ui::FileDialogDone pending;
};

class FigureDialogs : public ::testing::Test {
protected:
    FigureDialogs() : home_("HOME", dir_.path().c_str()) { ui::set_file_chooser(&chooser_); }
    ~FigureDialogs() override { ui::set_file_chooser(nullptr); }

    // Asks the registry each time it is called, so it gives the figure as the registry holds it
    // when the answer comes, or whatever `get` returns once the figure is unregistered.
    FigureLookup lookup(FigureId id) {
        return [this, id] { return registry_.get(id); };
    }
    FigureId add_figure() {
        auto fig = std::make_unique<Figure>(FigureConfig{640, 480});
        fig->subplot(1, 1, 1).line(std::vector<float>{0, 1}, std::vector<float>{2, 3});
        return registry_.register_figure(std::move(fig));
    }

    // Declared before `home_` so that it exists when `home_` reads its path in the constructor:
    // members are built in declaration order.
    test::TempDir dir_;
    test::ScopedEnv home_;
    LaterChooser chooser_;
    FigureRegistry registry_;
    std::vector<bool> results_;
    // Appends each reported result, so `results_` lists the outcomes in the order the answers
    // came.
    FigureFileDone record_ = [this](bool ok) { results_.push_back(ok); };
};

TEST_F(FigureDialogs, SaveAsksForAFigureFileAndWritesTheChosenPath) {
    const FigureId id = add_figure();
    FigureSerializer::save_with_dialog(lookup(id), record_);
    ASSERT_TRUE(chooser_.last);
    EXPECT_EQ(chooser_.last->kind, ui::FileDialogRequest::Kind::Save);
    EXPECT_EQ(chooser_.last->title, "Save Figure");
    EXPECT_EQ(chooser_.last->default_path, dir_.path() + "/figure.quorvel");
    EXPECT_EQ(chooser_.last->patterns, std::vector<std::string>{"*.quorvel"});
    EXPECT_EQ(chooser_.last->filter_description, "Quorvel Figure (*.quorvel)");
    EXPECT_TRUE(results_.empty());  // nothing happens before the answer

    // The file is written within `answer`, so the result and the file can be checked right after
    // it returns.
    chooser_.answer(dir_.file("mine.quorvel"));
    EXPECT_EQ(results_, std::vector<bool>{true});
    EXPECT_TRUE(std::filesystem::exists(dir_.file("mine.quorvel")));
}

TEST_F(FigureDialogs, OpenAsksForAFigureFileAndLoadsIt) {
    const FigureId source = add_figure();
    ASSERT_TRUE(FigureSerializer::save(dir_.file("in.quorvel"), *registry_.get(source)));
    const FigureId target = registry_.register_figure(std::make_unique<Figure>(FigureConfig{1, 1}));

    FigureSerializer::load_with_dialog(lookup(target), record_);
    ASSERT_TRUE(chooser_.last);
    EXPECT_EQ(chooser_.last->kind, ui::FileDialogRequest::Kind::Open);
    EXPECT_EQ(chooser_.last->title, "Open Figure");
    EXPECT_EQ(chooser_.last->default_path, dir_.path() + "/");
    EXPECT_EQ(chooser_.last->patterns, std::vector<std::string>{"*.quorvel"});
    chooser_.answer(dir_.file("in.quorvel"));
    EXPECT_EQ(results_, std::vector<bool>{true});
    // The target, registered at 1 x 1, takes the saved figure's width of 640 and its one axes from
    // the file.
    EXPECT_EQ(registry_.get(target)->width, 640u);
    EXPECT_EQ(registry_.get(target)->axes.size(), 1u);
}

TEST_F(FigureDialogs, CancelOrAClosedFigureReportsFalseAndTouchesNothing) {
    const FigureId id = add_figure();
    FigureSerializer::save_with_dialog(lookup(id), record_);
    chooser_.answer("");  // cancelled
    FigureSerializer::load_with_dialog(lookup(id), record_);
    chooser_.answer("");
    EXPECT_EQ(results_, (std::vector<bool>{false, false}));

    // The figure closes while the dialog is open: the answer finds nothing to work on.
    FigureSerializer::save_with_dialog(lookup(id), record_);
    // Unregistering between request and answer leaves the lookup with no figure, so the answer
    // must report false and write nothing.
    registry_.unregister_figure(id);
    chooser_.answer(dir_.file("late.quorvel"));
    EXPECT_EQ(results_, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("late.quorvel")));

    // Without a chooser installed every dialog is cancelled at once; no callback is fine.
    ui::set_file_chooser(nullptr);
    FigureSerializer::load_with_dialog(lookup(id), record_);
    FigureSerializer::save_with_dialog(lookup(id), nullptr);
    EXPECT_EQ(results_, (std::vector<bool>{false, false, false, false}));
}

// A dialog starts where the last one for its kind of file was answered: the figure file's
// save and open share that folder, another kind keeps its own, and a cancelled dialog
// changes nothing.
TEST_F(FigureDialogs, TheNextDialogStartsInTheFolderLastUsedForItsKind) {
    const FigureId id = add_figure();
    const std::string flights = dir_.file("flights/day 1");
    std::filesystem::create_directories(flights);
    FigureSerializer::save_with_dialog(lookup(id), record_);
    chooser_.answer(flights + "/mine.quorvel");
    ASSERT_EQ(results_, std::vector<bool>{true});

    FigureSerializer::save_with_dialog(lookup(id), record_);
    EXPECT_EQ(chooser_.last->default_path, flights + "/figure.quorvel");
    chooser_.answer("");
    FigureSerializer::load_with_dialog(lookup(id), record_);
    EXPECT_EQ(chooser_.last->default_path, flights + "/");
    chooser_.answer("");

    // A request with other patterns than the figure file's counts as another kind, so it starts at
    // the home folder rather than the flights folder.
    ui::FileDialogRequest logs;
    logs.patterns = {"*.ulg", "*.ulog"};
    std::string chosen;
    const auto keep = [&chosen](const std::string& path) { chosen = path; };
    ui::request_file(logs, keep);
    EXPECT_EQ(chooser_.last->default_path, dir_.path() + "/");
    chooser_.answer(dir_.file("logs/flight.ulg"));
    EXPECT_EQ(chosen, dir_.file("logs/flight.ulg"));
    ui::request_file(logs, keep);
    // The folder of the last answered path for this kind, here the logs folder.
    EXPECT_EQ(chooser_.last->default_path, dir_.file("logs") + "/");
    chooser_.answer("");
    EXPECT_EQ(chosen, "");

    FigureSerializer::save_with_dialog(lookup(id), record_);
    EXPECT_EQ(chooser_.last->default_path, flights + "/figure.quorvel");
    chooser_.answer("");
}

TEST(FigureDialogsWithoutHome, SaveSuggestsAPathAtTheRoot) {
    test::ScopedEnv no_home("HOME", nullptr);
    std::optional<ui::FileDialogRequest> seen;
    struct Spy final : ui::FileChooser {
        std::optional<ui::FileDialogRequest>* seen;
        // Answers at once with an empty path, as a cancel, so no figure or result is needed.
        void request(ui::FileDialogRequest r, ui::FileDialogDone done) override {
            *seen = std::move(r);
            done("");
        }
    } spy;
    spy.seen = &seen;
    ui::set_file_chooser(&spy);
    // A lookup that finds no figure and no callback: only the suggested path is checked.
    FigureSerializer::save_with_dialog([] { return nullptr; }, nullptr);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->default_path, "/figure.quorvel");
    FigureSerializer::load_with_dialog([] { return nullptr; }, nullptr);
    EXPECT_EQ(seen->default_path, "/");
    ui::set_file_chooser(nullptr);
}

}  // namespace
}  // namespace quorvel
