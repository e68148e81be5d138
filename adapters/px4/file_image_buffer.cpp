#include "adapters/px4/file_image_buffer.hpp"

#include <sys/mman.h>

#include <new>

namespace quorvel::adapters::px4 {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this, the few page faults of an ordinary allocation are cheaper than a mapping.
constexpr std::size_t kMappedFrom = 4 * kHugePage;

std::size_t round_up(std::size_t value, std::size_t step) {
    return (value + step - 1) / step * step;
}

// An anonymous mapping whose start is aligned to a huge page, so that the kernel can back
// all of it with huge pages; the slack before and after the aligned part is unmapped.
std::uint8_t* map_aligned(std::size_t length) {
    const std::size_t reserved = length + kHugePage;
    void* mapped = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto* start = static_cast<std::uint8_t*>(mapped);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t lead = round_up(address, kHugePage) - address;
    if (lead != 0) ::munmap(start, lead);
    const std::size_t tail = reserved - lead - length;
    if (tail != 0) ::munmap(start + lead + length, tail);
    return start + lead;
}

}  // namespace

std::shared_ptr<std::uint8_t[]> allocate_file_image(std::size_t size) {
    if (size < kMappedFrom) {
        return std::shared_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]);
    }
    const std::size_t length = round_up(size, kHugePage);
    std::uint8_t* image = map_aligned(length);
    if (image == nullptr) return nullptr;
    // Only a hint: without transparent huge pages the mapping works with small pages.
    ::madvise(image, length, MADV_HUGEPAGE);
    return std::shared_ptr<std::uint8_t[]>(
        image, [length](std::uint8_t* bytes) { ::munmap(bytes, length); });
}

}  // namespace quorvel::adapters::px4
