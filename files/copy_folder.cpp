/*
 * Finds and prepares the per-user folders where kept copies and recovered content live, recognises
 * copy names, and writes a copy's previous content out as a recovered file. The copies' folder
 * comes from the environment and is accepted only when it is a real folder owned by this user with
 * no group or other permission bits; recovered files go to its `recovered` subfolder.
 * write_out_previous fills a locked `.part` file, flushes it, links it under a time-stamped name
 * and then drops the partial name, so a recovered file appears only once it is complete.
 */
#include "files/copy_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "files/copy_format.hpp"
#include "files/leftover_files.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// An absolute folder from the environment, or empty.
fs::path absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return {};
    fs::path path(value);
    // A relative value counts as unset, so kept_copy_folder falls through to the next variable
    // rather than resolving it against the current folder.
    return path.is_absolute() ? path : fs::path();
}

std::string errno_text(int code) { return std::strerror(code); }

// The file's name cut (at a character boundary) so that it and what follows fit a name.
std::string recovered_stem(const std::string& target) {
    constexpr std::size_t room = NAME_MAX - 24;  // ".YYYYmmdd-HHMMSS-NN.part" and more
    std::string stem = leftovers::name_of(target);
    if (stem.size() > room) {
        // Where NAME_MAX is 255, room is 231 bytes. The loop backs off over continuation bytes
        // (10xxxxxx), so the cut lands on a character's first byte, which is dropped with the
        // rest. For example, a 240-byte name whose byte 231 continues a two-byte character keeps
        // 230 bytes.
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    // An empty stem still yields a usable name.
    return stem.empty() ? std::string("file") : stem;
}

std::string time_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    char text[32] = "unknown-time";
    // When localtime_r fails, the fallback text stays in place of the time.
    if (::localtime_r(&now, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

std::string kept_copy_folder() {
    if (fs::path state = absolute_env("XDG_STATE_HOME"); !state.empty())
        return (state / "quorvel").string();
    if (fs::path home = absolute_env("HOME"); !home.empty())
        return (home / ".local" / "state" / "quorvel").string();
    return {};
}

std::string recovered_folder() {
    const std::string folder = kept_copy_folder();
    return folder.empty() ? folder : folder + "/recovered";
}

bool folder_is_private(const std::string& folder, std::string* why) {
    struct stat st {};
    // lstat, not stat: a link at the folder's path is not a folder here, so a link leading to
    // another folder is refused.
    if (::lstat(folder.c_str(), &st) != 0) {
        if (why != nullptr) *why = folder + ": " + errno_text(errno);
        return false;
    }
    // Any group or other permission bit, or an owner other than the effective user, fails.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        if (why != nullptr) *why = folder + " is not a folder private to this user";
        return false;
    }
    return true;
}

bool prepare_private_folder(const std::string& folder, std::string& why) {
    if (folder.empty()) {
        why = "no folder for it (neither XDG_STATE_HOME nor HOME is set)";
        return false;
    }
    std::error_code ec;
    // Errors creating the parents are ignored here, because a missing parent makes the mkdir below
    // fail with its own errno.
    fs::create_directories(fs::path(folder).parent_path(), ec);
    // An existing folder passes only if folder_is_private then accepts it. Its mode is never
    // changed, so a folder open to others keeps failing.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "cannot create " + folder + ": " + errno_text(errno);
        return false;
    }
    return folder_is_private(folder, &why);
}

namespace copy_names {

std::string key_of(const std::string& path) {
    char resolved[PATH_MAX];
    // An existing path resolves fully, so every name and link that reaches the same file gives one
    // key. Otherwise the key is built from the path's folder and name.
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    return leftovers::absolute_key(leftovers::folder_of(path), leftovers::name_of(path));
}

bool is_complete(const std::string& name) {
    // Exact lengths stop other files in the folder from matching by suffix alone: 22 bytes for
    // complete copies, 39 for copies still being written.
    return name.size() == complete_bytes && name[0] == '.' &&
           leftovers::ends_with(name, complete_suffix);
}

bool is_incomplete(const std::string& name) {
    return name.size() == incomplete_bytes && name[0] == '.' &&
           leftovers::ends_with(name, incomplete_suffix);
}

}  // namespace copy_names

std::string find_other_copy_of(const std::string& key, std::uint64_t device,
                               std::uint64_t inode) {
    const std::string folder = kept_copy_folder();
    if (folder.empty()) return {};
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return {};
    // The name this key's own copy would have is skipped, so only a copy made under another name
    // is reported. The first match in directory order wins.
    const std::string own = leftovers::prefix(key) + copy_names::complete_suffix;
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (copy_names::is_complete(name) && name != own &&
            copy_is_of(::dirfd(dir), name, device, inode)) {
            found = folder + "/" + name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::string write_out_previous(const CopyRegions& copy, const std::string& target,
                               std::string& why) {
    const std::string folder = recovered_folder();
    if (!prepare_private_folder(folder, why)) return {};
    const std::string prefix = leftovers::prefix(target);
    // Halves left by a kill in the middle of an earlier write-out of this file.
    leftovers::remove_stale(folder, prefix, copy_names::incomplete_suffix);
    std::string partial;
    const int fd = leftovers::create_locked(folder, prefix, copy_names::incomplete_suffix, 0600,
                                            partial);
    if (fd < 0) {
        why = "cannot create a file in " + folder + ": " + errno_text(errno);
        return {};
    }
    // Only the content region is copied, never the header or the image of the new content.
    const bool written =
        leftovers::copy_range(copy.fd, copy.content_at, fd, 0, copy.content_bytes) &&
        ::fsync(fd) == 0;
    std::string path;
    if (written) {
        const std::string base = folder + "/" + recovered_stem(target) + "." + time_text();
        // link fails with EEXIST rather than replace a file, so names are tried as base, then
        // base-2 up to base-99. Any other error stops the search.
        for (int n = 1; n < 100 && path.empty(); ++n) {
            const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
            if (::link(partial.c_str(), candidate.c_str()) == 0) {
                path = candidate;
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    if (path.empty()) why = "cannot write " + folder + ": " + errno_text(errno);
    ::unlink(partial.c_str());
    ::close(fd);
    // Flushing the folder makes the new name and the removal durable.
    leftovers::flush_folder(folder);
    return path;
}

}  // namespace quorvel
