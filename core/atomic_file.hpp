#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Replaces one file as a whole. The bytes go to a temporary file in the target's folder,
// which is flushed to disk and then renamed over the target, so the target is always either
// the previous file, byte for byte, or the complete new one: a full disk, a write error or
// a process killed at any moment leaves the previous file. The temporary file has no name
// while it is written where the file system allows it (a killed writer leaves nothing
// behind); otherwise it is a hidden file next to the target, removed on failure.
//
// An existing target keeps its permission bits; a new one gets `new_file_mode` less the
// umask. Only a file or a symbolic link is replaced: a link is replaced itself, the file it
// points to is never written; a folder, device or pipe at the path fails the write.
class AtomicFile {
public:
    explicit AtomicFile(std::string path, unsigned new_file_mode = 0666);
    // Discards the temporary file unless `commit` succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends; false (and every later call false) once anything failed.
    bool write(const void* data, std::size_t size);
    // Overwrites bytes already written, for lengths known only after their content.
    bool write_at(std::uint64_t offset, const void* data, std::size_t size);
    // Bytes appended so far.
    std::uint64_t size() const { return size_; }
    bool ok() const { return error_.empty(); }
    // Flushes to disk and puts the file in place. False leaves the previous file.
    bool commit();
    // Why the file could not be written; empty while all is well.
    const std::string& error() const { return error_; }

private:
    bool flush_buffer();
    bool write_fd(const void* data, std::size_t size, std::uint64_t offset);
    bool fail(std::string what);
    bool fail_errno(const char* what);
    void discard();

    std::string path_;
    std::string temp_path_;  // empty while the temporary file has no name
    std::string folder_;
    int fd_ = -1;
    bool committed_ = false;
    std::uint64_t size_ = 0;
    std::uint64_t flushed_ = 0;  // bytes of `size_` already in the file
    std::vector<unsigned char> buffer_;
    std::string error_;
};

// The whole of `bytes` through an AtomicFile. `error` (may be null) receives why it failed.
bool write_file_atomically(const std::string& path, std::string_view bytes,
                           std::string* error = nullptr, unsigned new_file_mode = 0666);

// For tests: called before every write to a temporary file with the number of bytes already
// in it; returning false makes that write fail as a full disk would. Null (the default)
// calls nothing. Not synchronised: set it before writing starts.
using AtomicFileWriteHook = bool (*)(std::uint64_t bytes_in_file);
void set_atomic_file_write_hook(AtomicFileWriteHook hook);

}  // namespace quorvel
