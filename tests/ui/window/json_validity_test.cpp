// Every text these classes write must be JSON that a standard parser accepts.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "ui/window/axis_link_manager.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/split_pane.hpp"
#include "ui/window/split_view_manager.hpp"

// Declared here so posix_spawnp hands the test's own environment, including PATH, to the child.
extern char** environ;

namespace quorvel {
namespace {

// Collects serialized texts covering a lone leaf, nested splits with a long fractional ratio, a
// figureless leaf, a view with an invalid active figure, a dock after a drag, and link groups
// whose names hold quotes, backslashes, control characters, non-ASCII and JSON punctuation.
std::vector<std::string> written_texts() {
    std::vector<std::string> texts;

    SplitPane root(1);
    texts.push_back(root.serialize());
    root.split(SplitDirection::Horizontal, 2, 1.0f / 3.0f);
    root.first->split(SplitDirection::Vertical, 3, 0.123456789f);
    root.second->remove_figure(2);  // a leaf without figures
    texts.push_back(root.serialize());

    SplitViewManager view;
    texts.push_back(view.serialize());
    view.set_active_figure_index(INVALID_FIGURE_ID);
    texts.push_back(view.serialize());

    DockSystem dock;
    dock.split_view.root()->figure_ids = {1, 2};
    dock.update_layout({0, 0, 800, 600});
    dock.begin_drag(2, 0, 0);
    dock.end_drag(10, 300);
    texts.push_back(dock.serialize());

    // Static storage lets the captureless lambda use the array; index_of maps each pointer to its
    // slot, or -1 if it is none of the three.
    static Axes axes[3];
    auto index_of = [](const Axes* a) -> int {
        for (int i = 0; i < 3; ++i)
            if (&axes[i] == a) return i;
        return -1;
    };
    AxisLinkManager links;
    texts.push_back(links.serialize(index_of));
    links.link(&axes[0], &axes[1], LinkAxis::XY);
    for (const std::string name : {"quote \" and \\ backslash", "line\nbreak\r\t", "ctl \x01\x1f",
                                   "ünïcødé ✓", "}]{[\":,"}) {
        const auto id = links.create_group(name, LinkAxis::X);
        links.add_to_group(id, &axes[2]);
    }
    texts.push_back(links.serialize(index_of));
    return texts;
}

// Returns false only if spawning or waiting fails; otherwise status holds the raw wait status.
// args must outlive argv, whose entries point into its buffers.
bool run_python(const std::string& script, const std::string& path, int& status) {
    std::vector<std::string> args{"python3", "-c", script, path};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // No shell is involved: the script travels as one argv entry, so its quotes and newlines need
    // no escaping.
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return false;
    if (waitpid(pid, &status, 0) != pid) return false;
    return true;
}

TEST(LayoutJson, EveryWrittenTextParsesAsJson) {
    // The process id keeps concurrent runs from sharing a file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("quorvel-layout-json-" + std::to_string(getpid()) + ".txt");
    {
        // The inner scope closes the stream so the file is flushed before python3 reads it.
        std::ofstream out(path);
        // One text per line, since the script parses line by line; a text containing a raw newline
        // would split and fail.
        for (const std::string& text : written_texts()) out << text << '\n';
    }
    // Exit status 127 from the spawned child means python3 is not installed.
    const std::string script =
        "import json, sys\n"
        "def refuse(name):\n"
        "    raise ValueError('not a JSON number: ' + name)\n"
        "for line in open(sys.argv[1], encoding='utf-8'):\n"
        "    try:\n"
        "        json.loads(line, parse_constant=refuse)\n"
        "    except ValueError as error:\n"
        "        print('not JSON:', line.rstrip(), error)\n"
        "        sys.exit(1)\n";
    // parse_constant makes Python refuse NaN and Infinity, which json.loads accepts by default.
    int status = 0;
    const bool ran = run_python(script, path.string(), status);
    // Removed before any skip or assertion so the file never outlives the test.
    std::filesystem::remove(path);
    if (!ran || (WIFEXITED(status) && WEXITSTATUS(status) == 127)) GTEST_SKIP() << "no python3";
    ASSERT_TRUE(WIFEXITED(status));
    // A nonzero exit means some line failed to parse; the script prints it.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace quorvel
