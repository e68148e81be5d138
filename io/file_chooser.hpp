#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorvel::ui {

// What an open or save dialog asks the user for.
struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::string title;                  // "Open ULog"
    std::string default_path;           // a start folder ending in "/", or a suggested file
                                        // path (request_file: empty, or a bare name)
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

    // Where this chooser's last dialog for files of `patterns` (one kind of file: its open
    // and save dialogs alike) was answered: the chosen file's folder, ending in "/"; empty
    // before any. request_file keeps it. Main thread only.
    std::string last_folder(const std::vector<std::string>& patterns) const;
    void remember_folder(const std::vector<std::string>& patterns, const std::string& chosen);

private:
    std::map<std::vector<std::string>, std::string> last_folders_;
};

// The chooser in use. Until the interface installs its own, every request is answered as
// cancelled, so a program without an interface never waits for a dialog nobody sees.
FileChooser& file_chooser();
// Installs `chooser` (not owned; it must outlive its use) or, with null, the cancelling one.
void set_file_chooser(FileChooser* chooser);

// Where dialogs start: the HOME folder followed by "/", or "/" when HOME is not set.
std::string home_start_folder();

// Asks the installed chooser. A request that names no folder (an empty default_path, or the
// bare file name a save suggests) starts where the last dialog for the same kind of file was
// answered, else in home_start_folder(); the folder of the file chosen now is kept for the
// next. Every dialog of the program goes through here.
void request_file(FileDialogRequest request, FileDialogDone done);

}  // namespace quorvel::ui
