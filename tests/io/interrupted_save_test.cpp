// Files left part-written by a save killed in the middle of an in-place write: their readers
// put the previous content back before they read.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "files/atomic_file.hpp"
#include "io/figure_serializer.hpp"
#include "io/in_place_saves.hpp"
#include "io/io_test_support.hpp"
#include "io/workspace.hpp"

namespace quorvel {
namespace {

// Used as the atomic-file write hook: it ignores the byte count and kills the process on its first
// call, so the return below is never reached and the save cannot finish.
bool kill_self(std::uint64_t) {
    ::raise(SIGKILL);
    return false;
}

// The title of a 1x1 subplot carries the marker string, so a later load can tell which save the
// file holds.
bool save_figure(const std::string& path, const std::string& title) {
    Figure figure(FigureConfig{});
    figure.subplot(1, 1, 1).title(title);
    return FigureSerializer::save(path, figure);
}

// Gives an empty string when loading fails or the figure has no usable first axes, so any failure
// compares unequal to "previous".
std::string load_figure(const std::string& path) {
    Figure figure(FigureConfig{});
    if (!FigureSerializer::load(path, figure) || figure.axes.empty() || !figure.axes[0]) return {};
    return figure.axes[0]->title();
}

bool save_workspace(const std::string& path, const std::string& theme) {
    WorkspaceData data;
    data.theme_name = theme;
    return Workspace::save(path, data);
}

// An empty string on failure, so a failed load never passes for the previous theme.
std::string load_workspace(const std::string& path) {
    WorkspaceData data;
    return Workspace::load(path, data) ? data.theme_name : std::string();
}

TEST(InterruptedSave, TheNextReadFindsThePreviousFile) {
    const struct {
        const char* name;
        std::function<bool(const std::string&, const std::string&)> save;
        std::function<std::string(const std::string&)> load;
    } files[] = {{"figure file", save_figure, load_figure},
                 {"workspace file", save_workspace, load_workspace}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        test::TempDir scratch;
        const std::string first = scratch.file("first");
        // The previous content is saved to a separate file first. Its bytes seed the target and
        // are the reference the restored file must match.
        ASSERT_TRUE(f.save(first, "previous"));
        test::InPlaceTarget target("saved.quorvel", test::read_bytes(first));

        // Killed at its first write into the file: the file is cut to nothing.
        EXPECT_EQ(target.as_saver([&] {
                      // Set inside the saver, so the hook is in force for the save of "next",
                      // which never returns.
                      set_atomic_file_write_hook(&kill_self);
                      f.save(target.path(), "next");
                      return 0;
                  }),
                  -1);
        EXPECT_TRUE(test::read_bytes(target.path()).empty());

        EXPECT_EQ(target.as_saver([&] { return f.load(target.path()) == "previous" ? 0 : 1; }), 0);
        // The bytes must be equal: the read has to restore the exact previous file, not just
        // something that loads.
        EXPECT_EQ(test::read_bytes(target.path()), test::read_bytes(first));
    }
}

}  // namespace
}  // namespace quorvel
