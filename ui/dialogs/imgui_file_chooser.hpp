#pragma once

#include <string>
#include <vector>

#include "io/file_chooser.hpp"

namespace quorvel::ui {

// One row of a folder listing.
struct FolderEntry {
    std::string name;  // as stored on disk; ".." for the parent folder
    bool is_folder = false;
};

// A folder's rows: ".." first (except at "/"), then sub-folders, then the files matching one
// of `patterns` ("*.ulg"; any case; empty: every file), each group sorted by name. Hidden
// entries (names starting with ".") are left out. A folder that cannot be read gives only
// ".." and the reason in `error`.
struct FolderListing {
    std::string folder;  // absolute, ending in "/"
    std::vector<FolderEntry> entries;
    std::string error;
};
FolderListing list_folder(const std::string& folder, const std::vector<std::string>& patterns);

// A name made safe to show: control characters become "?" (the real name is kept for use).
std::string displayable_name(const std::string& name);

// The program's file dialog, drawn with Dear ImGui: a path field, the listing of the current
// folder filtered by the request's patterns, and Open (or Save) and Cancel (or Escape). No
// shell and no outside program is involved. Install it with set_file_chooser and call draw()
// once per frame inside the ImGui frame of the window that shows it. Main thread only.
class ImGuiFileChooser final : public FileChooser {
public:
    ImGuiFileChooser() = default;
    // An open dialog is answered as cancelled.
    ~ImGuiFileChooser() override;
    ImGuiFileChooser(const ImGuiFileChooser&) = delete;
    ImGuiFileChooser& operator=(const ImGuiFileChooser&) = delete;

    // Starts in the request's folder (the folder of a suggested file, whose name fills the
    // path field), or in the home folder when that is empty or missing.
    void request(FileDialogRequest request, FileDialogDone done) override;
    void draw();

    bool is_open() const { return open_; }
    const FileDialogRequest& current_request() const { return request_; }
    const FolderListing& listing() const { return listing_; }
    const std::string& path_field() const { return path_; }
    // The last problem shown under the listing ("No such file: ..."), empty when none.
    const std::string& message() const { return message_; }
    // A save over an existing file waits for "Replace" (confirm again) or another choice.
    bool confirming_replace() const { return confirm_replace_; }

    // What the controls do; tests call them directly.
    void navigate(const std::string& folder);
    void set_path_field(const std::string& path);
    // One click on a row: a file's path goes into the path field.
    void select_entry(std::size_t index);
    // A double click: enters a folder, or chooses a file.
    void activate_entry(std::size_t index);
    // The Open/Save button or Enter in the path field: the selected folder, else the path
    // field's folder, is entered, or the path field's file chosen.
    void confirm();
    void cancel();

private:
    void finish(const std::string& path);
    void choose(const std::string& path);

    bool open_ = false;
    FileDialogRequest request_;
    FileDialogDone done_;
    FolderListing listing_;
    std::string path_;
    std::string message_;
    bool confirm_replace_ = false;
    int selected_ = -1;
    bool focus_path_ = false;
    int path_handover_frames_ = 0;  // frames until the path field, asked to, takes the keyboard
    bool select_path_ = false;  // the next focus selects the whole path (a new request)
    bool new_request_ = false;  // not drawn since request(): an active field takes the new path
    bool scroll_to_top_ = false;
};

}  // namespace quorvel::ui
