#include "app/export_writes.hpp"

#include <utility>

namespace quorvel {

void ExportWrites::record(std::string path, std::string error) {
    if (writes_.size() == kept) writes_.pop_front();
    writes_.push_back(ExportWrite{++finished_, std::move(path), std::move(error)});
}

std::optional<ExportWrite> ExportWrites::after(std::uint64_t serial, const std::string& path) const {
    for (const ExportWrite& write : writes_)
        if (write.serial > serial && write.path == path) return write;
    return std::nullopt;
}

}  // namespace quorvel
