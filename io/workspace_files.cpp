// Workspace files: save, load, the default path and the autosave file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>

#include "core/json_depth.hpp"
#include "core/logger.hpp"
#include "files/atomic_file.hpp"
#include "files/put_back.hpp"
#include "io/workspace.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Joined to `autosave_folder()` by both `autosave_path` and `maybe_autosave`, so the check, the
// removal and the write all name the same entry.
constexpr const char* autosave_name = "quorvel_autosave.quorvel";

// An environment variable, treating an empty value as unset.
const char* env(const char* name) {
    const char* value = std::getenv(name);
    // An empty value reads as unset, so HOME="" falls through to the next variable instead of
    // giving a root-relative path.
    return value && *value ? value : nullptr;
}

// An absolute folder from the environment, or empty.
fs::path absolute_env(const char* name) {
    const char* value = env(name);
    if (!value) return {};
    fs::path path(value);
    // A relative value, such as XDG_DATA_HOME=data, counts as unset, so callers go on to their
    // next choice.
    return path.is_absolute() ? path : fs::path();
}

// The first absolute choice wins: $XDG_DATA_HOME/quorvel, else $HOME/.local/share/quorvel, else
// $XDG_RUNTIME_DIR/quorvel. With only HOME=/home/u set, this gives /home/u/.local/share/quorvel;
// with none set, it gives an empty path.
fs::path autosave_folder() {
    if (fs::path data = absolute_env("XDG_DATA_HOME"); !data.empty()) return data / "quorvel";
    if (fs::path home = absolute_env("HOME"); !home.empty()) {
        return home / ".local" / "share" / "quorvel";
    }
    if (fs::path runtime = absolute_env("XDG_RUNTIME_DIR"); !runtime.empty()) {
        return runtime / "quorvel";
    }
    return {};
}

// Creates the autosave folder private to this user and checks that it is a real folder of
// ours, not a link someone else planted.
bool prepare_private_folder(const fs::path& folder) {
    std::error_code ec;
    // Errors here are ignored on purpose: a missing parent makes the mkdir below fail, and that
    // failure is what the caller sees.
    fs::create_directories(folder.parent_path(), ec);
    // Mode 0700 applies only to a folder made now; an existing entry (EEXIST) is accepted here and
    // judged by the lstat below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat does not follow links, so a link to a folder fails S_ISDIR. The owner must also be the
    // effective user.
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// The whole of a regular file, opened without waiting (a pipe there would block the read).
// False, with why, when there is no such file or it cannot be read.
bool read_regular_file(const std::string& path, std::string& text, std::string& why) {
    // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer before the type check
    // below could run.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::string("cannot look at the file: ") + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = "the path names something other than a file";
    } else {
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = std::string("cannot read the file: ") + std::strerror(errno);
                break;
            }
            if (n == 0) break;
            text.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // Any failure leaves a reason in `why`, so an empty reason means the whole file was appended
    // to `text`.
    return why.empty();
}

// `out` may be null when the caller does not want the reason.
void say(std::string* out, std::string text) {
    if (out != nullptr) *out = std::move(text);
}

}  // namespace

bool Workspace::save(const std::string& path, const WorkspaceData& data, std::string* why) {
    std::string error;
    if (write_file_atomically(path, serialize_json(data), &error)) return true;
    QUORVEL_LOG_WARN("workspace", "cannot save workspace file {}: {}", path, error);
    say(why, std::move(error));
    return false;
}

bool Workspace::load(const std::string& path, WorkspaceData& data, std::string* why) {
    restore_interrupted_write(path);
    std::string text;
    std::string error;
    if (!read_regular_file(path, text, error)) {
        say(why, std::move(error));
        return false;
    }
    // An empty file gets its own reason instead of the parser's generic refusal.
    if (text.empty()) {
        say(why, "the file is empty");
        return false;
    }
    // Checked here so the reason can name the depth limit; `deserialize_json` also refuses such
    // text, but only returns false.
    if (json_too_deep(text)) {
        say(why, "the file is " + json_too_deep_reason());
        return false;
    }
    if (deserialize_json(text, data)) return true;
    // A later version is the one refusal that leaves its number in the record.
    if (data.version > format_version) {
        say(why, "format version " + std::to_string(data.version) + ", newer than this program's " +
                     std::to_string(format_version));
    } else {
        say(why, "not a workspace file (no JSON object)");
    }
    return false;
}

std::string Workspace::default_path(std::string* why) {
    const char* home = env("HOME");
    if (!home) home = env("USERPROFILE");
    // With no home, a relative name resolved against the current folder is returned, and `why` is
    // left untouched.
    if (!home) return "workspace.quorvel";
    const fs::path folder = fs::path(home) / ".config" / "quorvel";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A path that already exists as a file is reported as not_a_directory, not returned as a
    // usable folder.
    if (!ec && !fs::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) {
        const std::string error =
            "cannot create the workspace folder " + folder.string() + ": " + ec.message();
        QUORVEL_LOG_WARN("workspace", "{}", error);
        say(why, error);
        // An empty path means failure, unlike the relative fallback above, which is a usable name.
        return {};
    }
    return (folder / "workspace.quorvel").string();
}

std::string Workspace::autosave_path() {
    const fs::path folder = autosave_folder();
    // Empty when no absolute folder is found; `has_autosave` and `clear_autosave` then do nothing.
    return folder.empty() ? std::string() : (folder / autosave_name).string();
}

bool Workspace::maybe_autosave(const WorkspaceData& data, float interval_seconds) {
    using Clock = std::chrono::steady_clock;
    // One timer shared by every call, started on the first call, so the first autosave comes a
    // full interval after that. For example, with 45.2 s elapsed and an interval of 60, the call
    // returns false.
    static Clock::time_point last_autosave_time = Clock::now();
    const Clock::time_point now = Clock::now();
    const float elapsed =
        static_cast<float>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_autosave_time).count()) /
        1e9f;
    if (interval_seconds > elapsed) return false;
    // Reset before the write, so a failed write still waits a full interval before trying again.
    last_autosave_time = now;
    const fs::path folder = autosave_folder();
    if (folder.empty() || !prepare_private_folder(folder)) {
        QUORVEL_LOG_WARN("workspace", "no private folder for the autosave file");
        return false;
    }
    // The entry itself is replaced: a link planted there is never followed.
    const std::string path = (folder / autosave_name).string();
    std::string why;
    // Mode 0600 keeps the new file readable by its owner only.
    if (write_file_atomically(path, serialize_json(data), &why, 0600, AtomicFile::Over::own_entry))
        return true;
    QUORVEL_LOG_WARN("workspace", "cannot write the autosave file {}: {}", path, why);
    return false;
}

bool Workspace::has_autosave() {
    const std::string path = autosave_path();
    if (path.empty()) return false;
    std::error_code ec;
    // symlink_status counts a dangling link as present; a lookup error reads as no autosave.
    return fs::exists(fs::symlink_status(path, ec));
}

void Workspace::clear_autosave() {
    const std::string path = autosave_path();
    if (path.empty()) return;
    std::error_code ec;
    fs::remove(path, ec);  // removes a link itself, never its target
}

}  // namespace quorvel
