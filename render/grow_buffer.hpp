#pragma once

#include <cstddef>

#include "render/backend.hpp"

namespace quorvel {

// A vertex buffer rewritten with data of changing size: kept while large enough, otherwise
// replaced by one of twice the size needed, so that growing data rarely reallocates.
struct GrowBuffer {
    BufferHandle handle;
    std::size_t capacity = 0;  // bytes
};

// Makes the buffer hold at least `bytes`, replacing it (contents lost) when it is smaller.
inline void reserve_grown(Backend& backend, GrowBuffer& buffer, std::size_t bytes,
                          BufferUsage usage = BufferUsage::Vertex) {
    if (buffer.handle && buffer.capacity >= bytes) return;
    if (buffer.handle) backend.destroy_buffer(buffer.handle);
    buffer.handle = backend.create_buffer(usage, 2 * bytes);
    buffer.capacity = 2 * bytes;
}

inline void upload_grown(Backend& backend, GrowBuffer& buffer, const void* data,
                         std::size_t bytes, BufferUsage usage = BufferUsage::Vertex) {
    reserve_grown(backend, buffer, bytes, usage);
    backend.upload_buffer(buffer.handle, data, bytes, 0);
}

}  // namespace quorvel
