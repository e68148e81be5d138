#include "ui/dialogs/imgui_file_chooser.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "theme/theme_manager.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_keys.hpp"

namespace quorvel::ui {
namespace fs = std::filesystem;

namespace {

std::string with_slash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// An absolute, normal form; relative paths are taken from `base`, "~" is the home folder.
std::string resolve(const std::string& typed, const std::string& base) {
    std::string path = typed;
    if (path == "~" || path.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        if (home != nullptr) path = std::string(home) + path.substr(1);
    }
    fs::path p(path);
    if (p.is_relative()) p = fs::path(base) / p;
    return p.lexically_normal().string();
}

bool matches(const std::string& name, const std::vector<std::string>& patterns) {
    if (patterns.empty()) return true;
    for (const std::string& pattern : patterns)
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    return false;
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Puts `text` into a text field's own copy, as ImGui 1.86 copies the caller's string when a
// field becomes active (from then on it edits its copy and writes it back). The cursor stays
// where it was over the same text; over a new text it goes to the end.
void show_in_field(ImGuiInputTextState& field, const std::string& text) {
    const int size = static_cast<int>(text.size()) + 1;
    ImVector<ImWchar> wide;
    wide.resize(size);
    const char* end = nullptr;
    const int length = ImTextStrFromUtf8(wide.Data, size, text.c_str(), nullptr, &end);
    const bool same = length == field.CurLenW && std::equal(wide.Data, wide.Data + length, field.TextW.Data);
    field.TextW.swap(wide);
    field.CurLenW = length;
    field.CurLenA = static_cast<int>(end - text.c_str());
    field.TextA.resize(0);
    field.TextAIsValid = false;
    field.InitialTextA.resize(size);
    std::memcpy(field.InitialTextA.Data, text.c_str(), static_cast<std::size_t>(size));
    if (same) {
        field.CursorClamp();
    } else {
        field.Stb.cursor = field.Stb.select_start = field.Stb.select_end = length;
    }
    field.CursorFollow = true;
    field.CursorAnimReset();
}

}  // namespace

FolderListing list_folder(const std::string& folder, const std::vector<std::string>& patterns) {
    FolderListing out;
    out.folder = with_slash(resolve(folder, "/"));
    if (out.folder != "/") out.entries.push_back({"..", true});

    std::vector<FolderEntry> folders;
    std::vector<FolderEntry> files;
    std::error_code ec;
    fs::directory_iterator it(out.folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code entry_ec;
        if (it->is_directory(entry_ec)) {
            folders.push_back({name, true});
        } else if (it->is_regular_file(entry_ec) && matches(name, patterns)) {
            // Only regular files: opening a pipe or a device would block or read forever.
            files.push_back({name, false});
        }
    }
    if (ec) {
        out.error = "Cannot read " + displayable_name(out.folder) + ": " + ec.message();
        return out;
    }
    auto by_name = [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    out.entries.insert(out.entries.end(), folders.begin(), folders.end());
    out.entries.insert(out.entries.end(), files.begin(), files.end());
    return out;
}

std::string displayable_name(const std::string& name) {
    std::string shown = name;
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return shown;
}

ImGuiFileChooser::~ImGuiFileChooser() {
    if (open_) finish({});
}

void ImGuiFileChooser::request(FileDialogRequest request, FileDialogDone done) {
    // One dialog at a time; the answer may itself ask for another dialog.
    while (open_) finish({});
    request_ = std::move(request);
    done_ = std::move(done);
    open_ = true;
    message_.clear();
    confirm_replace_ = false;

    std::string folder = home_start_folder();
    std::string name;
    if (!request_.default_path.empty()) {
        const std::string start = resolve(request_.default_path, home_start_folder());
        if (request_.default_path.back() == '/' || is_folder(start)) {
            if (is_folder(start)) folder = start;
        } else {
            const fs::path p(start);
            if (is_folder(p.parent_path().string())) folder = p.parent_path().string();
            name = p.filename().string();
        }
    }
    navigate(folder);
    path_ = listing_.folder + name;
    focus_path_ = true;
    select_path_ = true;
    new_request_ = true;
}

void ImGuiFileChooser::navigate(const std::string& folder) {
    // A save keeps the name typed so far when the folder changes.
    const std::string base = listing_.folder.empty() ? std::string("/") : listing_.folder;
    std::string name;
    if (request_.kind == FileDialogRequest::Kind::Save && !path_.empty() && path_.back() != '/' &&
        !is_folder(resolve(path_, base)))
        name = fs::path(path_).filename().string();
    listing_ = list_folder(resolve(folder, base), request_.patterns);
    path_ = listing_.folder + name;
    message_ = listing_.error;
    selected_ = -1;
    confirm_replace_ = false;
    scroll_to_top_ = true;
}

void ImGuiFileChooser::set_path_field(const std::string& path) {
    path_ = path;
    confirm_replace_ = false;
    // What is typed wins over a folder selected before.
    selected_ = -1;
}

void ImGuiFileChooser::select_entry(std::size_t index) {
    if (index >= listing_.entries.size()) return;
    const FolderEntry& entry = listing_.entries[index];
    if (!entry.is_folder) set_path_field(listing_.folder + entry.name);
    selected_ = static_cast<int>(index);
}

void ImGuiFileChooser::activate_entry(std::size_t index) {
    if (index >= listing_.entries.size()) return;
    const FolderEntry entry = listing_.entries[index];
    if (entry.is_folder) {
        navigate(listing_.folder + entry.name);
        return;
    }
    set_path_field(listing_.folder + entry.name);
    confirm();
}

void ImGuiFileChooser::confirm() {
    if (!open_) return;
    // A selected folder is entered (a save keeps the name in the path field).
    if (selected_ >= 0 && static_cast<std::size_t>(selected_) < listing_.entries.size() &&
        listing_.entries[static_cast<std::size_t>(selected_)].is_folder) {
        activate_entry(static_cast<std::size_t>(selected_));
        return;
    }
    if (path_.empty()) {
        message_ = "Choose a file";
        return;
    }
    const std::string path = resolve(path_, listing_.folder);
    if (is_folder(path)) {
        navigate(path);
        return;
    }
    if (path_.back() == '/') {
        message_ = "No such folder: " + displayable_name(path);
        return;
    }
    std::error_code ec;
    if (request_.kind == FileDialogRequest::Kind::Open) {
        if (!fs::is_regular_file(path, ec)) {
            message_ = "No such file: " + displayable_name(path);
            return;
        }
        choose(path);
        return;
    }
    const std::string parent = fs::path(path).parent_path().string();
    if (!is_folder(parent)) {
        message_ = "No such folder: " + displayable_name(parent);
        return;
    }
    if (fs::exists(path, ec) && !confirm_replace_) {
        // Nothing is overwritten without a second yes.
        confirm_replace_ = true;
        message_ = displayable_name(fs::path(path).filename().string()) +
                   " already exists. Save again to replace it.";
        return;
    }
    choose(path);
}

void ImGuiFileChooser::cancel() {
    if (open_) finish({});
}

void ImGuiFileChooser::choose(const std::string& path) { finish(path); }

void ImGuiFileChooser::finish(const std::string& path) {
    FileDialogDone done = std::move(done_);
    done_ = nullptr;
    open_ = false;
    confirm_replace_ = false;
    if (done) done(path);
}

void ImGuiFileChooser::draw() {
    if (!open_) return;
    const ThemeColors& colors = ThemeManager::instance().colors();
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowSize(ImVec2(std::min(640.0f, io.DisplaySize.x - 40), std::min(440.0f, io.DisplaySize.y - 40)),
                             ImGuiCond_Appearing);
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x / 2, io.DisplaySize.y / 2), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    bool keep_open = true;
    const std::string title = request_.title.empty() ? std::string("Choose a file") : request_.title;
    // Opaque, whatever the theme's panel opacity: the listing must not show the plots through.
    ImGui::SetNextWindowBgAlpha(1.0f);
    ImGui::Begin((displayable_name(title) + "###quorvel_file_chooser").c_str(), &keep_open,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);

    // Actions are carried out after the window is drawn: they change the listing.
    enum class Action { None, Confirm, Cancel, Select, Activate };
    Action action = keep_open ? Action::None : Action::Cancel;
    std::size_t action_index = 0;

    const ImGuiID path_id = ImGui::GetID("##path");
    ImGuiWindow* const dialog = ImGui::GetCurrentWindow();
    // A request that came while the path field had the keyboard: the field shows the new
    // path, selected, as a new dialog does.
    if (new_request_) {
        new_request_ = false;
        ImGuiInputTextState* field = ImGui::GetInputTextState(path_id);
        if (field != nullptr && ImGui::GetActiveID() == path_id) {
            show_in_field(*field, path_);
            field->SelectAll();
            focus_path_ = false;
            select_path_ = false;
        }
    }
    if (focus_path_) {
        ImGui::SetKeyboardFocusHere();
        focus_path_ = false;
        path_handover_frames_ = 2;
    }
    const bool select_all_pressed = io.KeyCtrl && !io.KeyShift && !io.KeyAlt && !io.KeySuper &&
                                    ui::key_pressed(ImGuiKey_A, false);
    // A field takes no keys in this frame and the one it becomes active in. Their keys stay
    // the dialog's (not the program's shortcuts), and a Ctrl+A selects the path as the field
    // takes the keyboard.
    if (path_handover_frames_ > 0) {
        --path_handover_frames_;
        ImGui::CaptureKeyboardFromApp(true);
        if (select_all_pressed) select_path_ = true;
    }
    // A new dialog's path is selected as the field takes the keyboard (a frame after the
    // focus request), so that what is typed replaces it. ImGui selects it by itself only the
    // first time: later it takes up the field's old cursor.
    const ImGuiInputTextFlags path_flags =
        ImGuiInputTextFlags_EnterReturnsTrue | (select_path_ ? ImGuiInputTextFlags_AutoSelectAll : 0);
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::InputText("##path", &path_, path_flags)) action = Action::Confirm;
    if (ImGui::IsItemActive()) {
        select_path_ = false;
        path_handover_frames_ = 0;
    }
    if (ImGui::IsItemEdited()) {
        confirm_replace_ = false;
        selected_ = -1;
    }
    // Escape cancels, also while the path field has the keyboard.
    if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
        ui::key_pressed(ImGuiKey_Escape, false))
        action = Action::Cancel;

    // Below the listing: one line of text and the row of buttons.
    const float footer = ImGui::GetFrameHeightWithSpacing() + ImGui::GetTextLineHeightWithSpacing();
    // A new listing starts at its top, where ".." is.
    if (scroll_to_top_) ImGui::SetNextWindowScroll(ImVec2(0.0f, 0.0f));
    scroll_to_top_ = false;
    ImGui::BeginChild("##listing", ImVec2(0, -footer), true);
    const IconFont& icons = IconFont::instance();
    const std::string folder_icon = icons.get_icon_string(Icon::Folder);
    const std::string file_icon = icons.get_icon_string(Icon::File);
    for (std::size_t i = 0; i < listing_.entries.size(); ++i) {
        const FolderEntry& entry = listing_.entries[i];
        ImGui::PushID(static_cast<int>(i));
        const ImVec2 row = ImGui::GetCursorScreenPos();
        if (ImGui::Selectable("##row", selected_ == static_cast<int>(i),
                              ImGuiSelectableFlags_AllowDoubleClick)) {
            action = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) ? Action::Activate : Action::Select;
            action_index = i;
        }
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddText(row, ImGui::GetColorU32(entry.is_folder ? to_vec4(colors.accent) : to_vec4(colors.text_secondary)),
                      (entry.is_folder ? folder_icon : file_icon).c_str());
        // Names line up whatever the width of the icon.
        list->AddText(ImVec2(row.x + ImGui::GetFontSize() * 1.5f, row.y), ImGui::GetColorU32(ImGuiCol_Text),
                      displayable_name(entry.name).c_str());
        ImGui::PopID();
    }
    ImGui::EndChild();

    if (!message_.empty())
        ImGui::TextColored(to_vec4(colors.warning), "%s", message_.c_str());
    else if (!request_.filter_description.empty())
        ImGui::TextColored(to_vec4(colors.text_tertiary), "%s", request_.filter_description.c_str());
    else
        ImGui::TextUnformatted("");

    const bool save = request_.kind == FileDialogRequest::Kind::Save;
    const char* accept = save ? (confirm_replace_ ? "Replace" : "Save") : "Open";
    const ImGuiStyle& style = ImGui::GetStyle();
    const float button_width = 96.0f;
    ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - 2 * button_width - style.ItemSpacing.x);
    if (ImGui::Button(accept, ImVec2(button_width, 0))) action = Action::Confirm;
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(button_width, 0))) action = Action::Cancel;
    ImGui::End();

    switch (action) {
    case Action::Confirm: {
        confirm();
        if (!open_) break;
        // Enter (or the button) leaves the field; when the dialog stays (a question, a folder
        // entered, a problem shown) the field gets the keyboard back at once, showing the path
        // as it is now, so that the next Enter answers. A focus request would take two frames
        // whose keys reach no field (a Ctrl+A lost, a new path added to the old one) or the
        // program's shortcuts. A Ctrl+A of the Enter's own frame (a slow frame takes both
        // keys, and ImGui acts on one key a frame) selects the path.
        if (ImGuiInputTextState* field = ImGui::GetInputTextState(path_id)) {
            show_in_field(*field, path_);
            if (select_all_pressed) field->SelectAll();
            ImGui::SetActiveID(path_id, dialog);
            ImGui::SetFocusID(path_id, dialog);
        } else {
            focus_path_ = true;
            select_path_ = select_path_ || select_all_pressed;
            ImGui::CaptureKeyboardFromApp(true);
        }
        break;
    }
    case Action::Cancel: cancel(); break;
    case Action::Select: select_entry(action_index); break;
    case Action::Activate: activate_entry(action_index); break;
    case Action::None: break;
    }
}

}  // namespace quorvel::ui
