// quorvel-px4 starting after a save was cut short in the middle of an in-place write: the
// file gets its previous content back, and the window says so.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/px4/px4_program.hpp"
#include "app/display_available.hpp"
#include "app/session_runtime.hpp"
#include "io/in_place_saves.hpp"
#include "io/interrupted_writes.hpp"
#include "io/io_test_support.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "tests/scoped_env.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

TEST(Px4Start, AFileLeftPartWrittenIsPutBackAndNamedInTheStatusBar) {
    if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
    quorvel::test::TempDir dir;
    // Pointing XDG_STATE_HOME into the temporary folder keeps whatever the program records at
    // start, such as the recovered folder read in the second test, inside this test's folder.
    quorvel::test::ScopedEnv state("XDG_STATE_HOME", dir.file("state"));
    const std::string figure_file = dir.file("figure.quorvel");
    // At 100000 bytes the previous content is far longer than the 4096 bytes the cut save leaves,
    // so a file that was not put back fails the size checks plainly.
    const std::string previous(100000, 'p');
    ASSERT_TRUE(quorvel::test::leave_interrupted_save(figure_file, previous, 4096));
    // The setup must really leave the file cut short; otherwise the check after start would pass
    // without any restore.
    ASSERT_EQ(quorvel::test::read_bytes(figure_file).size(), 4096u);

    Px4Program program{Px4AppConfig{}};
    ASSERT_TRUE(program.start());
    // The file must already be whole once start returns, before any frame is drawn.
    EXPECT_TRUE(quorvel::test::read_bytes(figure_file) == previous) << "not put back at start";
    // Asking for a redraw makes the next step draw a frame, so the status bar's lasting note is in
    // place before it is read.
    program.app.session()->redraw_tracker.request_redraw("test");
    // A step that reported done would mean the run ended at start instead of showing the window.
    ASSERT_FALSE(program.step().done);
    WindowManager* windows = program.app.window_manager();
    WindowContext* main = windows->find_window(windows->main_window_id());
    ASSERT_NE(main, nullptr);
    const ImGuiIntegration& imgui = *main->ui_ctx->imgui;
    // Exactly one note: a second one would mean the same restore was reported twice or another
    // note also appeared.
    ASSERT_EQ(imgui.lasting_notes.size(), 1u);
    const ImGuiIntegration::LastingNote& note = imgui.lasting_notes.front();
    EXPECT_NE(note.text.find(figure_file), std::string::npos) << note.text;
    EXPECT_NE(note.text.find("put back"), std::string::npos) << note.text;
    // Putting the previous content back is reported as news, not as an error.
    EXPECT_FALSE(note.is_error);
    program.stop();
}

// Changed after the cut save (rewritten in place): the file keeps its newer content, and the
// window says where the previous content went.
TEST(Px4Start, AFileChangedSinceItsSaveWasCutStaysAndTheStatusBarSaysWhereThePreviousIs) {
    if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
    quorvel::test::TempDir dir;
    quorvel::test::ScopedEnv state("XDG_STATE_HOME", dir.file("state"));
    const std::string figure_file = dir.file("figure.quorvel");
    const std::string previous(100000, 'p');
    ASSERT_TRUE(quorvel::test::leave_interrupted_save(figure_file, previous, 4096));
    const std::string newer(5000, 'n');
    // The 5000 bytes differ from both the cut 4096 bytes and the previous content, so the program
    // sees a file changed after the cut save.
    quorvel::test::write_bytes(figure_file, newer);

    Px4Program program{Px4AppConfig{}};
    ASSERT_TRUE(program.start());
    EXPECT_TRUE(quorvel::test::read_bytes(figure_file) == newer) << "the newer content is lost";
    const std::string recovered = dir.file("state") + "/quorvel/recovered";
    const std::vector<std::string> out = quorvel::test::folder_entries(recovered);
    // One entry only: the previous content is kept once, beside the newer file, not in several
    // copies.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(quorvel::test::read_bytes(recovered + "/" + out.front()) == previous);
    program.app.session()->redraw_tracker.request_redraw("test");
    ASSERT_FALSE(program.step().done);
    WindowManager* windows = program.app.window_manager();
    WindowContext* main = windows->find_window(windows->main_window_id());
    ASSERT_NE(main, nullptr);
    const ImGuiIntegration& imgui = *main->ui_ctx->imgui;
    ASSERT_EQ(imgui.lasting_notes.size(), 1u);
    const ImGuiIntegration::LastingNote& note = imgui.lasting_notes.front();
    EXPECT_NE(note.text.find(figure_file), std::string::npos) << note.text;
    // The recovered file's name leads, so that a narrow window still shows it.
    EXPECT_EQ(note.text.rfind(recovered + "/" + out.front(), 0), 0u) << note.text;
    // Unlike the first test, this note is flagged as an error, since the file shown is not the one
    // the cut save was writing.
    EXPECT_TRUE(note.is_error);
    program.stop();
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
