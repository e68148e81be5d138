/*
 * Covers how workspace files are saved and loaded: a round trip, the reason given for each refused
 * file, the nesting bound, the default and autosave paths taken from environment variables,
 * autosave permissions and links, and that a failed save leaves the previous file. TempDir gives
 * each test its own folder. ScopedEnv sets or unsets one variable for the rest of its scope. The
 * child-process helpers fill the disk or kill a save while it writes, so the test process keeps
 * its own limits.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/json_depth.hpp"
#include "core/logger.hpp"
#include "io/workspace.hpp"
#include "interrupted_writes.hpp"
#include "io_test_support.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

TEST(WorkspaceFiles, SaveAndLoad) {
    TempDir dir;
    WorkspaceData data;
    data.theme_name = "light";
    data.figures.emplace_back().title = "one";
    ASSERT_TRUE(Workspace::save(dir.file("w.quorvel"), data));
    WorkspaceData read;
    ASSERT_TRUE(Workspace::load(dir.file("w.quorvel"), read));
    // The whole record is compared, so any field that save or load drops fails here.
    EXPECT_EQ(read, data);

    // Missing, a folder, empty, not JSON, a later version: false, saying why; only the last
    // one sets the version.
    WorkspaceData kept;
    // Each refused load below must leave this record exactly as it is, which the check after the
    // loop confirms.
    kept.theme_name = "kept";
    fs::create_directory(dir.file("folder.quorvel"));
    test::write_bytes(dir.file("empty.quorvel"), "");
    // The length is passed because the literal holds NUL bytes; without it the string would stop
    // at the first one.
    test::write_bytes(dir.file("binary.quorvel"), std::string("FCVQ\x01\0\0\0", 8));
    const struct {
        const char* name;
        const char* why;
    } refused[] = {
        {"missing.quorvel", "No such file or directory"},
        {"folder.quorvel", "the path names something other than a file"},
        {"empty.quorvel", "the file is empty"},
        {"binary.quorvel", "not a workspace file (no JSON object)"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        std::string why;
        EXPECT_FALSE(Workspace::load(dir.file(r.name), kept, &why));
        EXPECT_EQ(why, r.why);
    }
    EXPECT_EQ(kept, [] {
        WorkspaceData d;
        d.theme_name = "kept";
        return d;
    }());
    // Version 5 is newer than the program's 4: the load is refused, but the version is stored so
    // the caller can tell the file is newer, while theme_name is left alone.
    test::write_bytes(dir.file("later.quorvel"), "{\"version\": 5, \"theme_name\": \"x\"}");
    std::string why;
    EXPECT_FALSE(Workspace::load(dir.file("later.quorvel"), kept, &why));
    EXPECT_EQ(why, "format version 5, newer than this program's 4");
    EXPECT_EQ(kept.version, 5u);
    EXPECT_EQ(kept.theme_name, "kept");
    // Saving into a folder that does not exist fails as the temporary file is created, and the
    // reason names that folder.
    EXPECT_FALSE(Workspace::save(dir.file("no-such-folder/w.quorvel"), data, &why));
    EXPECT_EQ(why, "cannot create a temporary file in " + dir.file("no-such-folder") +
                       ": No such file or directory");
}

// A file nested past the bound is refused with the reason before it is built (an ordered
// object copies its members as it grows, one call per level) and changes nothing; a file at
// the bound loads.
TEST(WorkspaceFiles, AFileNestedDeeperThanTheBoundIsRefusedWithTheReason) {
    TempDir dir;
    // The outer object, then `arrays` nested arrays followed by another key.
    const auto text = [](std::size_t arrays) {
        return "{\"nested\": " + std::string(arrays, '[') + std::string(arrays, ']') +
               ", \"theme_name\": \"deep\"}";
    };
    test::write_bytes(dir.file("at_bound.quorvel"), text(max_json_depth - 1));
    WorkspaceData read;
    std::string why;
    ASSERT_TRUE(Workspace::load(dir.file("at_bound.quorvel"), read, &why)) << why;
    EXPECT_EQ(read.theme_name, "deep");
    // A depth far past the bound must be refused in the same way and with the same reason.
    for (const std::size_t arrays : {max_json_depth, std::size_t{100000}}) {
        SCOPED_TRACE(arrays);
        test::write_bytes(dir.file("deep.quorvel"), text(arrays));
        WorkspaceData kept;
        kept.theme_name = "kept";
        EXPECT_FALSE(Workspace::load(dir.file("deep.quorvel"), kept, &why));
        EXPECT_EQ(why, "the file is nested deeper than 64 levels");
        EXPECT_EQ(kept.theme_name, "kept");
    }
}

TEST(WorkspaceFiles, DefaultPathFollowsHomeThenUserProfile) {
    TempDir dir;
    const std::string home = dir.file("home");
    const std::string profile = dir.file("profile");
    struct Case {
        const char* home;
        const char* profile;
        std::string expected;
    };
    // HOME wins when it is set and not empty; an unset or empty HOME falls back to USERPROFILE;
    // with neither, a bare file name in the current folder is returned.
    const Case cases[] = {
        {home.c_str(), profile.c_str(), home + "/.config/quorvel/workspace.quorvel"},
        {nullptr, profile.c_str(), profile + "/.config/quorvel/workspace.quorvel"},
        {"", profile.c_str(), profile + "/.config/quorvel/workspace.quorvel"},
        {nullptr, nullptr, "workspace.quorvel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnv h("HOME", c.home);
        ScopedEnv p("USERPROFILE", c.profile);
        EXPECT_EQ(Workspace::default_path(), c.expected);
        // When a full path is returned, its folder has been created.
        if (c.expected != "workspace.quorvel") {
            EXPECT_TRUE(fs::is_directory(fs::path(c.expected).parent_path()));
        }
    }
}

TEST(WorkspaceFiles, DefaultPathReportsAHomeItCannotWriteTo) {
    TempDir dir;
    // A home that is a file fails for every user, root included.
    test::write_bytes(dir.file("not-a-folder"), "x");
    {
        ScopedEnv h("HOME", dir.file("not-a-folder").c_str());
        std::string why;
        // An empty path means failure, and the reason names the folder that could not be made.
        EXPECT_EQ(Workspace::default_path(&why), "");
        EXPECT_EQ(why, "cannot create the workspace folder " + dir.file("not-a-folder") +
                           "/.config/quorvel: Not a directory");
    }
    // A read-only home folder; root may write anyway, so only the outcome for others counts.
    const std::string readonly = dir.file("readonly");
    // Mode 0500 lets the owner read the folder but not create anything in it; TempDir's destructor
    // gives back write permission so the folder can be removed.
    fs::create_directory(readonly);
    ::chmod(readonly.c_str(), 0500);
    ScopedEnv h("HOME", readonly.c_str());
    if (::geteuid() != 0) {
        EXPECT_EQ(Workspace::default_path(), "");
        // Nothing partly created may be left behind.
        EXPECT_FALSE(fs::exists(readonly + "/.config"));
    } else {
        EXPECT_NO_THROW(Workspace::default_path());
    }
}

TEST(WorkspaceFiles, AutosaveLivesInAPrivateUserFolder) {
    TempDir dir;
    {
        // A nullptr unsets the variable. The ScopedEnv objects below are declared later and
        // destroyed first, so each new setting stays in force until the block ends.
        ScopedEnv data_home("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/pilot");
        EXPECT_EQ(Workspace::autosave_path(),
                  "/home/pilot/.local/share/quorvel/quorvel_autosave.quorvel");
        ScopedEnv no_home("HOME", nullptr);
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
        // With HOME unset, an absolute XDG_RUNTIME_DIR is used; a relative one is refused with an
        // empty path, and has_autosave and maybe_autosave then report nothing.
        EXPECT_EQ(Workspace::autosave_path(), "/run/user/1000/quorvel/quorvel_autosave.quorvel");
        ScopedEnv relative("XDG_RUNTIME_DIR", "relative/dir");
        EXPECT_EQ(Workspace::autosave_path(), "");
        EXPECT_FALSE(Workspace::has_autosave());
        EXPECT_FALSE(Workspace::maybe_autosave(WorkspaceData{}, 0));
    }

    ScopedEnv data_home("XDG_DATA_HOME", dir.path().c_str());
    const std::string path = dir.file("quorvel/quorvel_autosave.quorvel");
    // XDG_DATA_HOME sets the folder, and the autosave goes in a quorvel folder inside it.
    EXPECT_EQ(Workspace::autosave_path(), path);
    EXPECT_FALSE(Workspace::has_autosave());

    WorkspaceData data;
    data.theme_name = "autosaved";
    EXPECT_FALSE(Workspace::maybe_autosave(data, 3600));  // an hour has not passed
    // An interval of 0 writes at once.
    EXPECT_TRUE(Workspace::maybe_autosave(data, 0));
    EXPECT_TRUE(Workspace::has_autosave());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The file is 0600 and its folder 0700: only the owner can read them.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.file("quorvel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    WorkspaceData read;
    ASSERT_TRUE(Workspace::load(path, read));
    EXPECT_EQ(read.theme_name, "autosaved");

    // A link planted at the autosave path is replaced, never written through.
    Workspace::clear_autosave();
    EXPECT_FALSE(Workspace::has_autosave());
    test::write_bytes(dir.file("victim"), "precious");
    fs::create_symlink(dir.file("victim"), path);
    // A link at the path counts as an existing autosave.
    EXPECT_TRUE(Workspace::has_autosave());
    EXPECT_TRUE(Workspace::maybe_autosave(data, 0));
    EXPECT_EQ(test::read_bytes(dir.file("victim")), "precious");
    // The target keeps its bytes and the path now holds a regular file of mode 0600: the save
    // replaced the link instead of opening it.
    EXPECT_FALSE(fs::is_symlink(path));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    fs::remove(path);
    fs::create_symlink(dir.file("victim"), path);
    Workspace::clear_autosave();  // removes the link, not its target
    // symlink_status looks at the link itself, so this checks that the link is gone even while its
    // target still exists.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_TRUE(fs::exists(dir.file("victim")));
    Workspace::clear_autosave();  // nothing there: ignored
}

// The workspace and its autosave are replaced as a whole: a disk that fills, or a kill, in
// the middle of a save leaves the previous file.
TEST(WorkspaceFiles, AFailedSaveLeavesThePreviousFile) {
    TempDir dir;
    ScopedEnv data_home("XDG_DATA_HOME", dir.path().c_str());
    WorkspaceData big;
    // Two thousand default figures make the text far larger than the file-size cap set below.
    big.figures.resize(2000);  // a text of several hundred kilobytes
    WorkspaceData small;
    small.theme_name = "previous";
    const std::string workspace = dir.file("workspace.quorvel");
    ASSERT_TRUE(Workspace::save(workspace, small));
    ASSERT_TRUE(Workspace::maybe_autosave(small, 0));
    const std::string autosave = Workspace::autosave_path();
    const std::string saved = test::read_bytes(workspace);
    const std::string autosaved = test::read_bytes(autosave);
    // The big text must exceed the cap by at least 64 KiB so the capped write cannot fit. For
    // example, a saved file of 300 bytes gives a cap of 1200, so the text must be over 66,736
    // bytes.
    ASSERT_GT(Workspace::serialize_json(big).size(), 4 * saved.size() + (64 << 10));

    // Beyond the two files' bytes, the folder listings show that no temporary file was left
    // behind.
    const auto unchanged = [&] {
        EXPECT_EQ(test::read_bytes(workspace), saved);
        EXPECT_EQ(test::read_bytes(autosave), autosaved);
        EXPECT_EQ(test::folder_entries(dir.path()),
                  (std::vector<std::string>{"quorvel", "workspace.quorvel"}));
        EXPECT_EQ(test::folder_entries(dir.file("quorvel")),
                  std::vector<std::string>{"quorvel_autosave.quorvel"});
    };
    // The cap applies to every file the child writes, and it leaves room for files about the size
    // of the old ones, but not for the big text.
    const std::uint64_t room = 4 * saved.size();
    EXPECT_FALSE(test::write_with_disk_full_at(room, [&] { return Workspace::save(workspace, big); }));
    EXPECT_FALSE(test::write_with_disk_full_at(room, [&] { return Workspace::maybe_autosave(big, 0); }));
    unchanged();
    // Killed once the temporary file exists, before its first byte is written.
    EXPECT_TRUE(test::kill_while_writing(0, [&] { return Workspace::save(workspace, big); }));
    unchanged();

    // A failure says why in the log.
    std::vector<std::string> lines;
    // The sink captures the local vector, so it is removed before the vector goes out of scope.
    Logger::instance().add_sink([&](const Logger::LogEntry& e) { lines.push_back(e.message); });
    // A folder that is not empty sits at the target path, so the file cannot take its place;
    // exactly one log line must explain why.
    fs::create_directories(dir.file("folder.quorvel/inside"));
    EXPECT_FALSE(Workspace::save(dir.file("folder.quorvel"), small));
    Logger::instance().clear_sinks();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot save workspace file"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace quorvel
