#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "io/workspace.hpp"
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
    EXPECT_EQ(read, data);

    // Missing, empty, not JSON, a later version: false; only the last one sets the version.
    WorkspaceData kept;
    kept.theme_name = "kept";
    EXPECT_FALSE(Workspace::load(dir.file("missing.quorvel"), kept));
    test::write_bytes(dir.file("empty.quorvel"), "");
    EXPECT_FALSE(Workspace::load(dir.file("empty.quorvel"), kept));
    test::write_bytes(dir.file("binary.quorvel"), std::string("FCVQ\x01\0\0\0", 8));
    EXPECT_FALSE(Workspace::load(dir.file("binary.quorvel"), kept));
    EXPECT_EQ(kept, [] {
        WorkspaceData d;
        d.theme_name = "kept";
        return d;
    }());
    test::write_bytes(dir.file("later.quorvel"), "{\"version\": 5, \"theme_name\": \"x\"}");
    EXPECT_FALSE(Workspace::load(dir.file("later.quorvel"), kept));
    EXPECT_EQ(kept.version, 5u);
    EXPECT_EQ(kept.theme_name, "kept");
    EXPECT_FALSE(Workspace::save(dir.file("no-such-folder/w.quorvel"), data));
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
        EXPECT_EQ(Workspace::default_path(), "");
    }
    // A read-only home folder; root may write anyway, so only the outcome for others counts.
    const std::string readonly = dir.file("readonly");
    fs::create_directory(readonly);
    ::chmod(readonly.c_str(), 0500);
    ScopedEnv h("HOME", readonly.c_str());
    if (::geteuid() != 0) {
        EXPECT_EQ(Workspace::default_path(), "");
        EXPECT_FALSE(fs::exists(readonly + "/.config"));
    } else {
        EXPECT_NO_THROW(Workspace::default_path());
    }
}

TEST(WorkspaceFiles, AutosaveLivesInAPrivateUserFolder) {
    TempDir dir;
    {
        ScopedEnv data_home("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/pilot");
        EXPECT_EQ(Workspace::autosave_path(),
                  "/home/pilot/.local/share/quorvel/quorvel_autosave.quorvel");
        ScopedEnv no_home("HOME", nullptr);
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
        EXPECT_EQ(Workspace::autosave_path(), "/run/user/1000/quorvel/quorvel_autosave.quorvel");
        ScopedEnv relative("XDG_RUNTIME_DIR", "relative/dir");
        EXPECT_EQ(Workspace::autosave_path(), "");
        EXPECT_FALSE(Workspace::has_autosave());
        EXPECT_FALSE(Workspace::maybe_autosave(WorkspaceData{}, 0));
    }

    ScopedEnv data_home("XDG_DATA_HOME", dir.path().c_str());
    const std::string path = dir.file("quorvel/quorvel_autosave.quorvel");
    EXPECT_EQ(Workspace::autosave_path(), path);
    EXPECT_FALSE(Workspace::has_autosave());

    WorkspaceData data;
    data.theme_name = "autosaved";
    EXPECT_FALSE(Workspace::maybe_autosave(data, 3600));  // an hour has not passed
    EXPECT_TRUE(Workspace::maybe_autosave(data, 0));
    EXPECT_TRUE(Workspace::has_autosave());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.file("quorvel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    WorkspaceData read;
    ASSERT_TRUE(Workspace::load(path, read));
    EXPECT_EQ(read.theme_name, "autosaved");

    // A link planted at the autosave path is never written through.
    Workspace::clear_autosave();
    EXPECT_FALSE(Workspace::has_autosave());
    test::write_bytes(dir.file("victim"), "precious");
    fs::create_symlink(dir.file("victim"), path);
    EXPECT_TRUE(Workspace::has_autosave());
    EXPECT_FALSE(Workspace::maybe_autosave(data, 0));
    EXPECT_EQ(test::read_bytes(dir.file("victim")), "precious");
    Workspace::clear_autosave();  // removes the link, not its target
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_TRUE(fs::exists(dir.file("victim")));
    Workspace::clear_autosave();  // nothing there: ignored
}

}  // namespace
}  // namespace quorvel
