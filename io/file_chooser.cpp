/*
 * Holds the program's one file-chooser slot as an atomic pointer. file_chooser() reads it and
 * falls back to a built-in chooser that answers every request at once as cancelled;
 * set_file_chooser() writes it, and a chooser's destructor empties it only while it is still the
 * installed one. request_file() puts a start folder in front of a request that names none, from
 * the installed chooser's remembered folder for the same patterns or else the home folder. It also
 * wraps the callback so the chosen file's folder is remembered before the caller's callback runs.
 */
#include "io/file_chooser.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace quorvel::ui {
namespace {

// Ignores the request and answers synchronously with an empty path, which callers read as a
// cancel.
class CancellingChooser final : public FileChooser {
public:
    void request(FileDialogRequest, FileDialogDone done) override {
        if (done) done({});
    }
};

CancellingChooser& cancelling_chooser() {
    static CancellingChooser chooser;
    return chooser;
}

std::atomic<FileChooser*> installed{nullptr};

}  // namespace

FileChooser& file_chooser() {
    // Acquire pairs with the release store in set_file_chooser, so a chooser installed on another
    // thread is seen fully built.
    FileChooser* chooser = installed.load(std::memory_order_acquire);
    return chooser ? *chooser : cancelling_chooser();
}

void set_file_chooser(FileChooser* chooser) { installed.store(chooser, std::memory_order_release); }

FileChooser::~FileChooser() {
    // A chooser still installed when it goes takes itself out, so the slot never points at
    // a destroyed one (its owner should have done so already).
    FileChooser* self = this;
    // Clears the slot only while it still holds this chooser; if another one was installed since,
    // the exchange fails and leaves it in place.
    installed.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

std::string home_start_folder() {
    const char* home = std::getenv("HOME");
    return home ? std::string(home) + "/" : std::string("/");
}

std::string FileChooser::last_folder(const std::vector<std::string>& patterns) const {
    const auto it = last_folders_.find(patterns);
    return it == last_folders_.end() ? std::string() : it->second;
}

void FileChooser::remember_folder(const std::vector<std::string>& patterns,
                                  const std::string& chosen) {
    namespace fs = std::filesystem;
    std::error_code error;
    // An error, or a path with no parent, keeps the previously remembered folder: the chosen
    // "/tmp/a.ulg" gives "/tmp".
    const fs::path folder = fs::absolute(fs::path(chosen), error).parent_path();
    if (error || folder.empty()) return;
    std::string text = folder.string();
    if (text.back() != '/') text += '/';
    last_folders_[patterns] = std::move(text);
}

void request_file(FileDialogRequest request, FileDialogDone done) {
    // Only a path with no slash (empty, or a bare name) gets a folder in front: the remembered
    // "/tmp/" and "plot.quorvel" give "/tmp/plot.quorvel".
    if (request.default_path.find('/') == std::string::npos) {
        std::string folder = file_chooser().last_folder(request.patterns);
        if (folder.empty()) folder = home_start_folder();
        request.default_path = folder + request.default_path;
    }
    // Copied before `request` is moved into the chooser, because the callback still needs the
    // patterns as the key of the remembered folder.
    std::vector<std::string> patterns = request.patterns;
    file_chooser().request(std::move(request), [patterns = std::move(patterns),
                                                done = std::move(done)](const std::string& path) {
        // Kept by the chooser installed when the answer comes (the asking one may be gone).
        if (!path.empty()) file_chooser().remember_folder(patterns, path);
        if (done) done(path);
    });
}

}  // namespace quorvel::ui
