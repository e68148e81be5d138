#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorvel::ui {

// What an open or save dialog asks the user for.
struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::string title;                  // "Open ULog"
    std::string default_path;           // a start folder ending in "/", or a suggested file path
    std::vector<std::string> patterns;  // "*.ulg", "*.ulog"; empty shows every file
    std::string filter_description;     // "PX4 ULog (*.ulg)"
};

// Receives the chosen path, or an empty string when the user cancelled.
using FileDialogDone = std::function<void(const std::string& path)>;

// The one file dialog of the program. Every open and save dialog goes through it: the
// interface draws it as a window of its own (no outside program, no shell), and tests
// install a fake that answers at once.
class FileChooser {
public:
    virtual ~FileChooser();

    // Shows the dialog; `done` runs later on the main thread, exactly once. A chooser shows
    // one dialog at a time: a new request answers the open one as cancelled first.
    virtual void request(FileDialogRequest request, FileDialogDone done) = 0;
};

// The chooser in use. Until the interface installs its own, every request is answered as
// cancelled, so a program without an interface never waits for a dialog nobody sees.
FileChooser& file_chooser();
// Installs `chooser` (not owned; it must outlive its use) or, with null, the cancelling one.
void set_file_chooser(FileChooser* chooser);

// Where dialogs start: the HOME folder followed by "/", or "/" when HOME is not set.
std::string home_start_folder();

}  // namespace quorvel::ui
