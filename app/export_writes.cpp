/*
 * Keeps the latest export writes, each numbered by a running serial, and finds the first write of
 * a path that came after a serial the caller noted.
 */
#include "app/export_writes.hpp"

#include <utility>

namespace quorvel {

void ExportWrites::record(std::string path, std::string error, std::string reason) {
    // Only 64 writes are kept, so a write followed by 64 others drops out and after no longer
    // finds it.
    if (writes_.size() == kept) writes_.pop_front();
    if (reason.empty()) reason = error;
    writes_.push_back(ExportWrite{++finished_, std::move(path), std::move(error), std::move(reason)});
}

std::optional<ExportWrite> ExportWrites::after(std::uint64_t serial, const std::string& path) const {
    for (const ExportWrite& write : writes_)
        if (write.serial > serial && write.path == path) return write;
    return std::nullopt;
}

}  // namespace quorvel
