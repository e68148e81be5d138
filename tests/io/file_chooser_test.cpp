/*
 * Tests that with no chooser installed, `file_chooser()` answers each request once with an empty
 * path. They also check that an installed chooser gets the request and its answer reaches the
 * callback until `set_file_chooser(nullptr)` removes it, and that `home_start_folder()` follows
 * HOME with a trailing slash, or gives "/" when HOME is unset.
 */
#include "io/file_chooser.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quorvel::ui {
namespace {

// Answers at once inside `request`, so the callback has run before `request` returns.
class AnsweringChooser final : public FileChooser {
public:
    void request(FileDialogRequest request, FileDialogDone done) override {
        last = request;
        done(answer);
    }
    std::string answer = "/tmp/chosen.ulg";
    std::optional<FileDialogRequest> last;
};

TEST(FileChooser, WithoutAnInstalledChooserEveryRequestIsCancelled) {
    // The installed chooser outlives a test, so each test sets it first.
    set_file_chooser(nullptr);
    int calls = 0;
    std::string path = "unchanged";
    FileDialogRequest open;
    open.title = "Open ULog";
    file_chooser().request(open, [&](const std::string& p) {
        ++calls;
        path = p;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(path, "");
}

TEST(FileChooser, AnInstalledChooserAnswersUntilRemoved) {
    AnsweringChooser fake;
    set_file_chooser(&fake);
    std::string path;
    FileDialogRequest save;
    save.kind = FileDialogRequest::Kind::Save;
    save.title = "Save Figure";
    save.patterns = {"*.quorvel"};
    file_chooser().request(save, [&](const std::string& p) { path = p; });
    EXPECT_EQ(path, "/tmp/chosen.ulg");
    ASSERT_TRUE(fake.last);
    EXPECT_EQ(fake.last->title, "Save Figure");
    EXPECT_EQ(fake.last->kind, FileDialogRequest::Kind::Save);

    // Even a default-built request is cancelled once the fake is removed.
    set_file_chooser(nullptr);
    file_chooser().request({}, [&](const std::string& p) { path = p; });
    EXPECT_EQ(path, "");
}

TEST(FileChooser, StartFolderFollowsHome) {
    const char* saved = std::getenv("HOME");
    const std::string saved_home = saved ? saved : "";
    ::setenv("HOME", "/home/pilot", 1);
    EXPECT_EQ(home_start_folder(), "/home/pilot/");
    ::unsetenv("HOME");
    EXPECT_EQ(home_start_folder(), "/");
    // HOME is put back only if it was set before.
    if (saved) ::setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace quorvel::ui
