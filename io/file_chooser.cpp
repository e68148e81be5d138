#include "io/file_chooser.hpp"

#include <atomic>
#include <cstdlib>

namespace quorvel::ui {
namespace {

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
    FileChooser* chooser = installed.load(std::memory_order_acquire);
    return chooser ? *chooser : cancelling_chooser();
}

void set_file_chooser(FileChooser* chooser) { installed.store(chooser, std::memory_order_release); }

FileChooser::~FileChooser() {
    // A chooser still installed when it goes takes itself out, so the slot never points at
    // a destroyed one (its owner should have done so already).
    FileChooser* self = this;
    installed.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

std::string home_start_folder() {
    const char* home = std::getenv("HOME");
    return home ? std::string(home) + "/" : std::string("/");
}

}  // namespace quorvel::ui
