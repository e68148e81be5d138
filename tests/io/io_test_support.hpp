/*
 * Helpers shared by the I/O tests: a scratch folder that is removed with its contents when its
 * object ends, whole-file reads and writes in binary mode, and running a python3 one-liner as a
 * child process for its exit status. TempDir hands out paths inside its folder through file(), and
 * read_bytes and write_bytes take those paths.
 */
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scoped_env.hpp"

extern char** environ;

namespace quorvel::test {

// A fresh folder under the temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorvel-io-XXXXXX").string();
        // mkdtemp fills in the X's in place in pattern's buffer; on failure path_ stays empty.
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        // Owner permissions are added first so that a folder a test made read-only can still be
        // emptied. Errors go to ec, so the destructor never throws.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;  // in blocks: byte by byte, files of megabytes take seconds
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs `python3 -c script args...`; nullopt when python3 cannot be started.
inline std::optional<int> run_python(const std::string& script,
                                     const std::vector<std::string>& args) {
    std::vector<std::string> all{"python3", "-c", script};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers stay valid while `all` lives, and the trailing nullptr ends argv as
    // posix_spawnp requires.
    for (auto& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
        return std::nullopt;
    }
    int status = 0;
    // A child ended by a signal gives nullopt, not an exit code.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return std::nullopt;
    if (WEXITSTATUS(status) == 127) return std::nullopt;  // python3 is not installed
    return WEXITSTATUS(status);
}

}  // namespace quorvel::test
