// Theme files of the manager: writing the current theme, importing a file, and the one
// default theme file under the home folder.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/logger.hpp"
#include "files/atomic_file.hpp"
#include "files/put_back.hpp"
#include "theme/theme_file.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel::ui {
namespace {

// A theme file is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t max_theme_file_size = 1u << 20;

// The whole file, or nullopt (with the reason logged) when it cannot be read.
std::optional<std::string> read_theme_file(const std::string& path) {
    namespace fs = std::filesystem;
    // Runs before the status check, so the check and the read below see the path as
    // restore_interrupted_write leaves it.
    restore_interrupted_write(path);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A missing file is tested before the error code so that it gets its own message; any other
    // status error, or a folder or device at the path, is refused next.
    if (status.type() == fs::file_type::not_found) {
        QUORVEL_LOG_WARN("theme", "Theme file '{}' not found", path);
        return std::nullopt;
    }
    if (ec || !fs::is_regular_file(status)) {
        QUORVEL_LOG_WARN("theme", "Theme file '{}' is not a readable regular file", path);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        QUORVEL_LOG_WARN("theme", "Theme file '{}' cannot be opened", path);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    // Reads in 4096-byte chunks; the gcount test keeps the last, partial chunk, which is read even
    // though read() hits end of file and fails. The size is checked after each chunk, so at most 1
    // MiB plus one chunk is held: a file of exactly 1048576 bytes is read, and one of 1048577 is
    // refused.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > max_theme_file_size) {
            QUORVEL_LOG_WARN("theme", "Theme file '{}' is larger than {} bytes; not read", path,
                             max_theme_file_size);
            return std::nullopt;
        }
    }
    // End of file sets failbit and eofbit, which is the normal way out of the loop; only badbit
    // marks a real read error.
    if (in.bad()) {
        QUORVEL_LOG_WARN("theme", "Theme file '{}' could not be read", path);
        return std::nullopt;
    }
    return text;
}

}  // namespace

bool ThemeManager::export_theme(const std::string& path) const {
    // Exports the stored theme, not a blend shown during a transition.
    if (current_theme == nullptr) {
        QUORVEL_LOG_WARN("theme", "No current theme to export to '{}'", path);
        return false;
    }
    std::string why;
    if (!write_file_atomically(path, format_theme_file(*current_theme), &why)) {
        QUORVEL_LOG_WARN("theme", "Writing theme file '{}' failed: {}", path, why);
        return false;
    }
    return true;
}

bool ThemeManager::import_theme(const std::string& path) {
    return import_theme_file(path).has_value();
}

std::optional<std::string> ThemeManager::import_theme_file(const std::string& path) {
    // A file that cannot be read has already been logged by read_theme_file.
    const std::optional<std::string> text = read_theme_file(path);
    if (!text) return std::nullopt;
    ThemeFileReadResult read = parse_theme_file(*text);
    if (!read.theme) {
        QUORVEL_LOG_WARN("theme", "Theme file '{}' not imported: {}", path, read.error);
        return std::nullopt;
    }
    // Notes do not stop the import: the values they name keep the defaults of a new Theme.
    for (const std::string& note : read.notes) {
        QUORVEL_LOG_WARN("theme", "Theme file '{}': {}", path, note);
    }
    // The name is copied before the theme is moved into register_theme; a theme of the same name
    // is replaced in place.
    std::string name = read.theme->name;
    register_theme(name, std::move(*read.theme));
    return name;
}

const std::string& ThemeManager::resolve_default_theme_path() {
    // The path is worked out once and cached; while no home folder is known it stays empty and is
    // looked up again on each call.
    if (default_theme_path.empty()) {
        // An empty HOME is treated as unset: it would put the file under the root folder.
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') home = std::getenv("USERPROFILE");
        if (home != nullptr && *home != '\0') {
            // A forward slash is used with either variable, e.g. HOME=/home/u gives
            // /home/u/.quorvel/default_theme.json.
            default_theme_path = std::string(home) + "/.quorvel/default_theme.json";
        }
    }
    return default_theme_path;
}

bool ThemeManager::save_current_as_default() {
    const std::string& path = resolve_default_theme_path();
    if (path.empty()) {
        QUORVEL_LOG_WARN("theme", "Neither HOME nor USERPROFILE is set; default theme not saved");
        return false;
    }
    // Without an error_code argument, create_directories throws on failure; a folder that already
    // exists is not an error.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return export_theme(path);
}

void ThemeManager::load_default() {
    // A copy, not a reference to the cached member.
    const std::string path = resolve_default_theme_path();
    if (path.empty()) return;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Having no default file is the usual case and is not logged.
    if (status.type() == std::filesystem::file_type::not_found) return;
    if (ec) {
        QUORVEL_LOG_WARN("theme", "Default theme file '{}' cannot be examined: {}", path,
                         ec.message());
        return;
    }
    // import_theme_file logs its own failures; only a theme that was registered becomes current,
    // replacing the current one.
    if (const auto name = import_theme_file(path)) set_theme(*name);
}

}  // namespace quorvel::ui
