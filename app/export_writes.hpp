#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace quorvel {

// What became of a file that a windowed run wrote for an export request.
struct ExportWrite {
    std::uint64_t serial = 0;  // 1 for the run's first of its kind
    std::string path;
    std::string error;   // what failed, as a capture's reply says it; empty when written
    std::string reason;  // why, in the words the status bar and a command's reply give
};

// The latest finished writes of one kind of export, for those who wait for one: a waiter
// notes `finished()` before it asks, then looks for its path among the later writes.
class ExportWrites {
public:
    // `reason` is `error` when not given.
    void record(std::string path, std::string error, std::string reason = {});
    std::uint64_t finished() const { return finished_; }
    // The first write of `path` after the `serial`-th; nothing while none has come.
    std::optional<ExportWrite> after(std::uint64_t serial, const std::string& path) const;

private:
    static constexpr std::size_t kept = 64;
    std::deque<ExportWrite> writes_;
    std::uint64_t finished_ = 0;
};

}  // namespace quorvel
