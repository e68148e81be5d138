// The in-program file chooser on a temporary folder: listing and filtering, the parent
// entry, folders that cannot be read, names that try to break things, and the request flow.
#include "ui/dialogs/imgui_file_chooser.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness/imgui_harness.hpp"
#include "harness/item_driver.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel::ui {
namespace {

namespace fs = std::filesystem;

class FileChooserFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("quorvel-chooser-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "b_logs");
        fs::create_directories(root / "a_logs" / "inner");
        touch(root / "x.ulg");
        touch(root / "Y.ULG");
        touch(root / "notes.txt");
        touch(root / ".hidden.ulg");
        touch(root / "a_logs" / "deep.ulg");
        ::mkfifo((root / "pipe.ulg").c_str(), 0600);  // would block a reader
        fs::create_directory_symlink(root / "a_logs", root / "c_link");
        fs::create_symlink(root / "gone.ulg", root / "dangling.ulg");
        folder = root.string() + "/";
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root / "locked", fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }
    static void touch(const fs::path& p) { std::ofstream(p) << "data"; }

    static std::vector<std::string> names(const FolderListing& listing) {
        std::vector<std::string> out;
        for (const FolderEntry& e : listing.entries) out.push_back(e.name + (e.is_folder ? "/" : ""));
        return out;
    }

    fs::path root;
    std::string folder;
};

TEST_F(FileChooserFolder, ListsFoldersThenMatchingFilesSorted) {
    const FolderListing ulg = list_folder(folder, {"*.ulg"});
    EXPECT_EQ(ulg.folder, folder);
    EXPECT_TRUE(ulg.error.empty());
    // No hidden entries, no pipe, no dangling link; the pattern ignores case.
    EXPECT_EQ(names(ulg), (std::vector<std::string>{"../", "a_logs/", "b_logs/", "c_link/", "Y.ULG", "x.ulg"}));

    const FolderListing every = list_folder(root.string(), {});
    EXPECT_EQ(every.folder, folder);  // the slash is added
    EXPECT_EQ(names(every), (std::vector<std::string>{"../", "a_logs/", "b_logs/", "c_link/", "Y.ULG", "notes.txt", "x.ulg"}));

    const FolderListing two = list_folder(folder, {"*.txt", "*.csv"});
    EXPECT_EQ(names(two), (std::vector<std::string>{"../", "a_logs/", "b_logs/", "c_link/", "notes.txt"}));

    EXPECT_EQ(names(list_folder("/", {"*.nothing-has-this"})).front(), "bin/") << "no parent entry at /";
}

TEST_F(FileChooserFolder, FoldersThatCannotBeReadSayWhy) {
    const FolderListing missing = list_folder(folder + "missing", {});
    EXPECT_EQ(names(missing), (std::vector<std::string>{"../"}));
    EXPECT_EQ(missing.error, "Cannot read " + folder + "missing/: No such file or directory");

    const FolderListing file = list_folder(folder + "notes.txt", {});
    EXPECT_EQ(names(file), (std::vector<std::string>{"../"}));
    EXPECT_NE(file.error.find("Not a directory"), std::string::npos) << file.error;
}

TEST_F(FileChooserFolder, AFolderWithoutReadRightsSaysSo) {
    fs::create_directory(root / "locked");
    touch(root / "locked" / "secret.ulg");
    fs::permissions(root / "locked", fs::perms::none);
    const FolderListing locked = list_folder(folder + "locked", {});
    if (locked.error.empty()) GTEST_SKIP() << "running with rights that read any folder";
    EXPECT_EQ(names(locked), (std::vector<std::string>{"../"}));
    EXPECT_NE(locked.error.find("Permission denied"), std::string::npos) << locked.error;
}

TEST_F(FileChooserFolder, HostileNamesAreListedAsTheyAreAndShownSafely) {
    const std::vector<std::string> hostile = {
        "line\nbreak.ulg", "%s%n%x.ulg", "a##b###c.ulg", "$(touch owned); 'q\".ulg", "\xFF\xFE bad utf8.ulg", "tab\there.ulg",
    };
    for (const std::string& name : hostile) touch(root / name);
    const FolderListing listing = list_folder(folder, {"*.ulg"});
    for (const std::string& name : hostile) {
        bool listed = false;
        for (const FolderEntry& e : listing.entries) listed = listed || e.name == name;
        EXPECT_TRUE(listed) << displayable_name(name);
    }
    EXPECT_EQ(displayable_name("line\nbreak.ulg"), "line?break.ulg");
    EXPECT_EQ(displayable_name("tab\there\x7F.ulg"), "tab?here?.ulg");
    EXPECT_EQ(displayable_name("%s%n%x.ulg"), "%s%n%x.ulg");

    // Choosing one hands back its exact path, and nothing is run.
    ImGuiFileChooser chooser;
    std::optional<std::string> chosen;
    chooser.request({FileDialogRequest::Kind::Open, "Open ULog", folder, {"*.ulg"}, "PX4 ULog (*.ulg)"},
                    [&](const std::string& p) { chosen = p; });
    for (std::size_t i = 0; i < chooser.listing().entries.size(); ++i)
        if (chooser.listing().entries[i].name == hostile[3]) chooser.activate_entry(i);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, folder + hostile[3]);
    EXPECT_FALSE(fs::exists(root / "owned"));

    // Drawn without tripping ImGui: names with "##" or format characters are plain text.
    chooser.request({FileDialogRequest::Kind::Open, "Open ULog", folder, {"*.ulg"}, ""}, nullptr);
    test::ImGuiHarness h(1000, 700);
    ThemeManager::instance().apply_to_imgui();
    h.frames(3, [&] {});
    for (int i = 0; i < 3; ++i) h.bare_frame([&] { chooser.draw(); });
    EXPECT_GT(h.vertex_count(), 0u);
    EXPECT_TRUE(chooser.is_open());
}

TEST_F(FileChooserFolder, ParentEntryAndFolderNavigation) {
    ImGuiFileChooser chooser;
    chooser.request({FileDialogRequest::Kind::Open, "Open ULog", folder + "a_logs/", {"*.ulg"}, ""}, nullptr);
    EXPECT_EQ(chooser.listing().folder, folder + "a_logs/");
    EXPECT_EQ(names(chooser.listing()), (std::vector<std::string>{"../", "inner/", "deep.ulg"}));
    chooser.activate_entry(0);  // ".."
    EXPECT_EQ(chooser.listing().folder, folder);
    chooser.activate_entry(3);  // "c_link/": a link to a folder is a folder
    EXPECT_EQ(chooser.listing().folder, folder + "c_link/");
    EXPECT_EQ(names(chooser.listing()), (std::vector<std::string>{"../", "inner/", "deep.ulg"}));

    // Typing a folder and confirming enters it; "~" is the home folder.
    chooser.set_path_field(folder + "b_logs");
    chooser.confirm();
    EXPECT_EQ(chooser.listing().folder, folder + "b_logs/");
    EXPECT_TRUE(chooser.is_open());
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home ? old_home : "";
    ::setenv("HOME", root.c_str(), 1);
    chooser.set_path_field("~/a_logs");
    chooser.confirm();
    EXPECT_EQ(chooser.listing().folder, folder + "a_logs/");
    if (old_home) ::setenv("HOME", saved_home.c_str(), 1); else ::unsetenv("HOME");
}

TEST_F(FileChooserFolder, StartsInHomeWithoutAUsableFolder) {
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home ? old_home : "";
    ::setenv("HOME", (root / "b_logs").c_str(), 1);
    ImGuiFileChooser chooser;
    chooser.request({FileDialogRequest::Kind::Open, "Open CSV", "", {"*.csv"}, ""}, nullptr);
    EXPECT_EQ(chooser.listing().folder, folder + "b_logs/");
    chooser.request({FileDialogRequest::Kind::Open, "Open CSV", folder + "missing/", {"*.csv"}, ""}, nullptr);
    EXPECT_EQ(chooser.listing().folder, folder + "b_logs/");
    if (old_home) ::setenv("HOME", saved_home.c_str(), 1); else ::unsetenv("HOME");
}

TEST_F(FileChooserFolder, EachRequestIsAnsweredExactlyOnce) {
    std::vector<std::string> answers;
    auto record = [&](const std::string& p) { answers.push_back("first:" + p); };
    {
        ImGuiFileChooser chooser;
        chooser.request({FileDialogRequest::Kind::Open, "Open", folder, {"*.ulg"}, ""}, record);
        // A new request cancels the open one first.
        chooser.request({FileDialogRequest::Kind::Open, "Open", folder, {"*.ulg"}, ""},
                        [&](const std::string& p) { answers.push_back("second:" + p); });
        ASSERT_EQ(answers, (std::vector<std::string>{"first:"}));

        // A missing file is refused with a message, the dialog stays.
        chooser.set_path_field(folder + "nope.ulg");
        chooser.confirm();
        EXPECT_TRUE(chooser.is_open());
        EXPECT_EQ(chooser.message(), "No such file: " + folder + "nope.ulg");
        chooser.select_entry(5);  // "x.ulg"
        EXPECT_EQ(chooser.path_field(), folder + "x.ulg");
        chooser.confirm();
        EXPECT_FALSE(chooser.is_open());
        chooser.confirm();  // nothing more
        chooser.cancel();

        // Left open when the chooser goes: answered as cancelled.
        chooser.request({FileDialogRequest::Kind::Open, "Open", folder, {}, ""},
                        [&](const std::string& p) { answers.push_back("third:" + p); });
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"first:", "second:" + folder + "x.ulg", "third:"}));
}

TEST_F(FileChooserFolder, SaveKeepsTheNameAndAsksBeforeReplacing) {
    ImGuiFileChooser chooser;
    std::optional<std::string> chosen;
    chooser.request({FileDialogRequest::Kind::Save, "Save Figure", folder + "figure.quorvel", {"*.quorvel"}, ""},
                    [&](const std::string& p) { chosen = p; });
    EXPECT_EQ(chooser.listing().folder, folder);
    EXPECT_EQ(chooser.path_field(), folder + "figure.quorvel");
    chooser.activate_entry(2);  // "b_logs/": the name goes along
    EXPECT_EQ(chooser.path_field(), folder + "b_logs/figure.quorvel");
    chooser.activate_entry(0);
    EXPECT_EQ(chooser.path_field(), folder + "figure.quorvel");

    chooser.set_path_field(folder + "no_folder/figure.quorvel");
    chooser.confirm();
    EXPECT_TRUE(chooser.is_open());
    EXPECT_EQ(chooser.message(), "No such folder: " + folder + "no_folder");

    // An existing file is replaced only on a second yes.
    chooser.set_path_field(folder + "notes.txt");
    chooser.confirm();
    EXPECT_TRUE(chooser.is_open());
    EXPECT_TRUE(chooser.confirming_replace());
    chooser.confirm();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, folder + "notes.txt");

    // A new name saves at once.
    chosen.reset();
    chooser.request({FileDialogRequest::Kind::Save, "Save Figure", folder, {}, ""},
                    [&](const std::string& p) { chosen = p; });
    chooser.set_path_field("fresh.quorvel");  // relative to the folder shown
    chooser.confirm();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, folder + "fresh.quorvel");
}

// Double-clicking a row in the drawn window chooses it; written as a picture to look at.
TEST_F(FileChooserFolder, DoubleClickOnARowChoosesIt) {
    ThemeManager::instance().set_theme("night");
    test::ImGuiHarness h(1600, 1000);
    ThemeManager::instance().apply_to_imgui();
    ImGuiFileChooser chooser;
    std::optional<std::string> chosen;
    chooser.request({FileDialogRequest::Kind::Open, "Open ULog", folder, {"*.ulg"}, "PX4 ULog (*.ulg, *.ulog)"},
                    [&](const std::string& p) { chosen = p; });
    auto body = [&] { chooser.draw(); };
    for (int i = 0; i < 3; ++i) h.bare_frame(body);

    std::filesystem::create_directories("ui-png");
    EXPECT_TRUE(h.write_png("ui-png/file-chooser.png"));

    // Row 5 is "x.ulg": find it by its ID inside the listing child window.
    const ImGuiWindow* listing = nullptr;
    for (ImGuiWindow* w : GImGui->Windows)
        if (std::string(w->Name).find("##listing") != std::string::npos) listing = w;
    ASSERT_NE(listing, nullptr);
    const int row = 5;
    const ImGuiID id = ImHashStr("##row", 0, ImHashData(&row, sizeof row, listing->ID));
    bool hovered = false;
    for (float y = listing->Pos.y + 2; y < listing->Pos.y + listing->Size.y && !hovered; y += 3) {
        h.mouse_move(listing->Pos.x + 60, y);
        h.bare_frame(body);
        hovered = GImGui->HoveredId == id;
    }
    ASSERT_TRUE(hovered);
    for (int click = 0; click < 2; ++click) {
        h.mouse_down();
        h.bare_frame(body);
        h.mouse_up();
        h.bare_frame(body);
    }
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, folder + "x.ulg");
    EXPECT_FALSE(chooser.is_open());
}

// The drawn dialog driven through the harness: the listing child window, its rows, keys.
class DrawnFileChooser : public FileChooserFolder {
protected:
    void SetUp() override {
        FileChooserFolder::SetUp();
        ThemeManager::instance().apply_to_imgui();
    }

    void open(FileDialogRequest::Kind kind, const std::string& start) {
        chooser.request({kind, "Open ULog", start, {"*.ulg"}, "PX4 ULog (*.ulg)"},
                        [this](const std::string& p) { answer = p; });
        for (int i = 0; i < 3; ++i) frame();
    }
    void frame() { h.bare_frame([this] { chooser.draw(); }); }

    ImGuiWindow* listing_window() {
        h.make_current();
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->Active && std::string(w->Name).find("##listing") != std::string::npos) return w;
        return nullptr;
    }
    // Whether the row can be pointed at inside the listing's visible area (the mouse stays
    // on it).
    bool row_shown(int row) {
        const ImGuiWindow* listing = listing_window();
        if (listing == nullptr) return false;
        const ImGuiID id = ImHashStr("##row", 0, ImHashData(&row, sizeof row, listing->ID));
        for (float y = listing->InnerClipRect.Min.y + 1; y < listing->InnerClipRect.Max.y; y += 3) {
            h.mouse_move(listing->Pos.x + 60, y);
            frame();
            if (GImGui->HoveredId == id) return true;
        }
        return false;
    }
    void click_row(int row) {
        ASSERT_TRUE(row_shown(row)) << "row " << row;
        h.mouse_down();
        frame();
        h.mouse_up();
        frame();
    }
    void press(ImGuiKey key) {
        h.key_down(key);
        frame();
        h.key_up(key);
        frame();
    }
    // Types `path` into the field and presses Enter (with Ctrl+A in the same frame when
    // `ctrl_a_with_enter`); the frame after Enter's is not run.
    void type_and_enter(const std::string& path) {
        h.type_text(path.c_str());
        frame();
        h.key_down(ImGuiKey_Enter);
        if (ctrl_a_with_enter) {
            h.set_ctrl(true);
            h.key_down(ImGuiKey_A);
        }
        frame();
        h.key_up(ImGuiKey_Enter);
        h.key_up(ImGuiKey_A);
        h.set_ctrl(false);
    }
    static ImGuiID path_field_id() { return test::item_id("###quorvel_file_chooser", "##path"); }
    void click_path_field() {
        h.make_current();
        const ImGuiWindow* dialog = ImGui::FindWindowByName("###quorvel_file_chooser");
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(test::hover_item_in_row(h, path_field_id(), dialog->DC.CursorStartPos.y + 6,
                                            dialog->Pos.x + 20, dialog->Pos.x + 200,
                                            [this] { chooser.draw(); }));
        test::click(h, [this] { chooser.draw(); });
    }
    void press_button(const char* label) {
        test::activate(h, test::item_id("###quorvel_file_chooser", label), [this] { chooser.draw(); });
    }

    test::ImGuiHarness h{1600, 1000};
    ImGuiFileChooser chooser;
    std::optional<std::string> answer;
    bool ctrl_a_with_enter = false;
};

// The dialog hides what lies under it, whatever the theme's panel opacity: a bright
// picture behind it does not show through its body.
TEST_F(DrawnFileChooser, ItsBodyIsOpaque) {
    open(FileDialogRequest::Kind::Open, folder);
    const ImU32 behind = IM_COL32(250, 250, 40, 255);
    h.bare_frame([this, behind] {
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(1600, 1000), behind);
        chooser.draw();
    });
    h.make_current();
    const ImGuiWindow* dialog = ImGui::FindWindowByName("###quorvel_file_chooser");
    ASSERT_NE(dialog, nullptr);
    const std::vector<std::uint8_t> rgba = h.rasterize();
    // Inside the lower left corner, below the listing and left of the buttons.
    const auto x = static_cast<std::size_t>(dialog->Pos.x + 20);
    const auto y = static_cast<std::size_t>(dialog->Pos.y + dialog->Size.y - 10);
    const std::size_t i = (y * 1600 + x) * 4;
    const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    EXPECT_NEAR(rgba[i], bg.x * 255, 2.0);
    EXPECT_NEAR(rgba[i + 1], bg.y * 255, 2.0);
    EXPECT_NEAR(rgba[i + 2], bg.z * 255, 2.0);
}

TEST_F(DrawnFileChooser, EscapeCancelsTheDialog) {
    // Right after opening the path field has the keyboard; after a click on a row it has not.
    for (const bool click_first : {false, true}) {
        answer.reset();
        open(FileDialogRequest::Kind::Open, folder);
        if (click_first) click_row(5);  // "x.ulg"
        ASSERT_TRUE(chooser.is_open());
        press(ImGuiKey_Escape);
        EXPECT_FALSE(chooser.is_open()) << (click_first ? "after a click" : "while typing");
        ASSERT_TRUE(answer) << (click_first ? "after a click" : "while typing");
        EXPECT_EQ(*answer, "") << "cancelled, nothing chosen";
    }
}

TEST_F(DrawnFileChooser, OpenWithAFolderSelectedEntersIt) {
    open(FileDialogRequest::Kind::Open, folder);
    click_row(1);  // "a_logs/"
    press_button("Open");
    EXPECT_TRUE(chooser.is_open());
    EXPECT_FALSE(answer);
    EXPECT_EQ(chooser.listing().folder, folder + "a_logs/");

    // A path typed after the selection is what Open takes.
    chooser.navigate(folder);
    chooser.select_entry(2);  // "b_logs/"
    chooser.set_path_field(folder + "a_logs/deep.ulg");
    chooser.confirm();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, folder + "a_logs/deep.ulg");

    // Saving: the folder is entered and the name typed so far goes along.
    answer.reset();
    open(FileDialogRequest::Kind::Save, folder + "figure.quorvel");
    click_row(2);  // "b_logs/"
    EXPECT_EQ(chooser.path_field(), folder + "figure.quorvel");
    press_button("Save");
    EXPECT_FALSE(answer);
    EXPECT_EQ(chooser.listing().folder, folder + "b_logs/");
    EXPECT_EQ(chooser.path_field(), folder + "b_logs/figure.quorvel");
}

// After the replace question the path field has the keyboard again, whether the question
// came from Enter or from the Save button: Enter then replaces, as a second click would.
TEST_F(DrawnFileChooser, EnterAfterTheReplaceQuestionReplaces) {
    for (const bool by_button : {false, true}) {
        SCOPED_TRACE(by_button ? "asked by the Save button" : "asked by Enter");
        answer.reset();
        open(FileDialogRequest::Kind::Save, folder + "x.ulg");
        if (by_button) {
            press_button("Save");
        } else {
            press(ImGuiKey_Enter);
        }
        ASSERT_TRUE(chooser.is_open());
        ASSERT_TRUE(chooser.confirming_replace());
        EXPECT_EQ(chooser.message(), "x.ulg already exists. Save again to replace it.");
        EXPECT_FALSE(answer);
        frame();
        h.make_current();
        EXPECT_EQ(GImGui->ActiveId, test::item_id("###quorvel_file_chooser", "##path"))
            << "the path field has the keyboard";

        press(ImGuiKey_Enter);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, folder + "x.ulg");
        EXPECT_FALSE(chooser.is_open());
    }
}

// Each dialog of a run opens with its path selected, so that a path typed at once replaces
// it: the second and third (after a chosen file, after a cancel) as the first did.
TEST_F(DrawnFileChooser, EveryNewDialogSelectsItsPathField) {
    const std::vector<std::string> typed = {folder + "x.ulg", folder + "Y.ULG",
                                            folder + "a_logs/deep.ulg"};
    for (std::size_t i = 0; i < typed.size(); ++i) {
        SCOPED_TRACE("dialog " + std::to_string(i + 1));
        answer.reset();
        open(FileDialogRequest::Kind::Open, i == 0 ? folder : folder + "a_logs/");
        h.type_text(typed[i].c_str());
        frame();
        EXPECT_EQ(chooser.path_field(), typed[i]);
        press(ImGuiKey_Enter);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, typed[i]);
        if (i == 1) {
            // A dialog cancelled after typing leaves the field's cursor where it was.
            open(FileDialogRequest::Kind::Open, folder);
            h.type_text("partial");
            frame();
            press(ImGuiKey_Escape);
            ASSERT_FALSE(chooser.is_open());
        }
    }
}

// Ctrl+A selects the whole path whenever the path field has the keyboard, so that a path
// typed next replaces it: also in the frames right after the dialog refused a path or
// entered a folder and gave the field the keyboard back, and in the frame of the Enter
// itself (a slow frame takes both keys, and ImGui acts on one key of a frame), not only
// after a click into the field. Meanwhile the keyboard stays the interface's: no key reaches
// the program's shortcuts.
TEST_F(DrawnFileChooser, CtrlASelectsTheWholePathWhileTheFieldHasTheKeyboard) {
    struct Case {
        const char* name;
        std::function<void()> before;  // ends as the field is given the keyboard
        std::string message;           // what the dialog says by then
        bool by_enter;
    };
    const Case cases[] = {
        {"a missing file, Enter", [&] { type_and_enter(folder + "none.ulg"); },
         "No such file: " + folder + "none.ulg", true},
        {"a missing folder, Enter", [&] { type_and_enter(folder + "none/"); },
         "No such folder: " + folder + "none/", true},
        {"a missing file, the Open button",
         [&] {
             h.type_text((folder + "none.ulg").c_str());
             frame();
             press_button("Open");
         },
         "No such file: " + folder + "none.ulg", false},
        {"a folder entered by Enter", [&] { type_and_enter(folder + "a_logs"); }, "", true},
        {"a new dialog", [] {}, "", false},
        {"a click into the field after a refusal",
         [&] {
             type_and_enter(folder + "none.ulg");
             frame();
             frame();
             click_path_field();
         },
         "No such file: " + folder + "none.ulg", false},
    };
    constexpr int with_the_enter = -1;
    for (const Case& c : cases) {
        for (const int idle_frames : {with_the_enter, 0, 1, 3}) {
            if (idle_frames == with_the_enter && !c.by_enter) continue;
            SCOPED_TRACE(std::string(c.name) + ", Ctrl+A " +
                         (idle_frames == with_the_enter ? std::string("in the Enter's frame")
                                                        : "after " + std::to_string(idle_frames) + " frames"));
            answer.reset();
            open(FileDialogRequest::Kind::Open, folder);
            ctrl_a_with_enter = idle_frames == with_the_enter;
            c.before();
            ctrl_a_with_enter = false;
            int frames_without_keyboard = 0;
            const auto step = [&] {
                frame();
                if (!h.io().WantCaptureKeyboard) ++frames_without_keyboard;
            };
            for (int i = 0; i < idle_frames; ++i) step();
            ASSERT_TRUE(chooser.is_open());
            EXPECT_EQ(chooser.message(), c.message);

            if (idle_frames != with_the_enter) {
                h.set_ctrl(true);
                h.key_down(ImGuiKey_A);
                step();
                h.key_up(ImGuiKey_A);
                h.set_ctrl(false);
            }
            step();
            h.type_text((folder + "x.ulg").c_str());
            step();
            EXPECT_EQ(frames_without_keyboard, 0);
            h.make_current();
            EXPECT_EQ(GImGui->ActiveId, path_field_id()) << "the path field has the keyboard";
            EXPECT_EQ(chooser.path_field(), folder + "x.ulg");
            press(ImGuiKey_Enter);
            EXPECT_EQ(answer.value_or("(no answer)"), folder + "x.ulg");
            if (chooser.is_open()) press(ImGuiKey_Escape);
        }
    }
}

// After Enter on a path the dialog refuses or asks about, the field keeps the keyboard
// without a break: what is typed in the very next frames goes on the end of the path.
TEST_F(DrawnFileChooser, KeysTypedRightAfterARefusalReachTheField) {
    struct Case {
        FileDialogRequest::Kind kind;
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {FileDialogRequest::Kind::Open, folder + "none.ulg", "No such file: " + folder + "none.ulg"},
        {FileDialogRequest::Kind::Open, folder + "none/", "No such folder: " + folder + "none/"},
        {FileDialogRequest::Kind::Save, folder + "x.ulg", "x.ulg already exists. Save again to replace it."},
    };
    for (const Case& c : cases) {
        for (const int idle_frames : {0, 1}) {
            SCOPED_TRACE(c.path + " after " + std::to_string(idle_frames) + " frames");
            open(c.kind, folder);
            type_and_enter(c.path);
            for (int i = 0; i < idle_frames; ++i) frame();
            EXPECT_EQ(chooser.message(), c.message);
            h.type_text("~1");
            frame();
            frame();
            EXPECT_EQ(chooser.path_field(), c.path + "~1");
            h.make_current();
            EXPECT_EQ(GImGui->ActiveId, path_field_id());
            press(ImGuiKey_Escape);
        }
    }
}

// A request that comes while the path field has the keyboard (a shortcut pressed while
// typing) shows its own path, selected, and what is typed next replaces it.
TEST_F(DrawnFileChooser, ANewRequestWhileTypingTakesOverTheField) {
    open(FileDialogRequest::Kind::Open, folder);
    h.type_text((folder + "half").c_str());
    frame();
    h.make_current();
    ASSERT_EQ(GImGui->ActiveId, path_field_id());

    open(FileDialogRequest::Kind::Open, folder + "a_logs/");
    EXPECT_EQ(chooser.path_field(), folder + "a_logs/");
    h.type_text((folder + "x.ulg").c_str());
    frame();
    EXPECT_EQ(chooser.path_field(), folder + "x.ulg");
    press(ImGuiKey_Enter);
    EXPECT_EQ(answer.value_or("(no answer)"), folder + "x.ulg");
}

TEST_F(DrawnFileChooser, ANewListingStartsAtTheTop) {
    for (int i = 0; i < 80; ++i) touch(root / "a_logs" / ("log" + std::to_string(100 + i) + ".ulg"));
    for (int i = 0; i < 80; ++i) touch(root / ("top" + std::to_string(100 + i) + ".ulg"));
    open(FileDialogRequest::Kind::Open, folder);
    const ImGuiWindow* listing = listing_window();
    ASSERT_NE(listing, nullptr);
    h.mouse_move(listing->Pos.x + 60, listing->Pos.y + 40);
    for (int i = 0; i < 20; ++i) {
        h.io().MouseWheel = -5.0f;
        frame();
    }
    ASSERT_GT(listing_window()->Scroll.y, 0.0f) << "the long listing scrolled down";

    // Into a folder and back out, then a new request: ".." is in sight each time, the very
    // first frame.
    const std::vector<std::function<void()>> moves = {
        [&] { chooser.navigate(folder + "a_logs"); },
        [&] { chooser.activate_entry(0); },
        [&] { chooser.request({FileDialogRequest::Kind::Open, "Open ULog", folder, {"*.ulg"}, ""}, nullptr); },
    };
    for (std::size_t m = 0; m < moves.size(); ++m) {
        for (int i = 0; i < 20; ++i) {
            h.io().MouseWheel = -5.0f;
            frame();
        }
        ASSERT_GT(listing_window()->Scroll.y, 0.0f) << "move " << m;
        moves[m]();
        frame();
        EXPECT_EQ(listing_window()->Scroll.y, 0.0f) << "move " << m;
        EXPECT_TRUE(row_shown(0)) << "move " << m << ": \"..\" out of sight";
    }
}

}  // namespace
}  // namespace quorvel::ui
