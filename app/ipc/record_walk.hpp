#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "app/ipc/payload.hpp"

namespace quorvel::ipc::detail {

// The walk every record decoder shares: start from the record's defaults, hand each
// complete item to `on_item`, and stop at the first item that does not fit. Decoding
// never fails, so the result is always engaged.
template <typename Record, typename OnItem>
std::optional<Record> walk_record(std::span<const std::uint8_t> bytes, OnItem on_item) {
    Record record;
    PayloadDecoder decoder(bytes);
    while (decoder.next()) {
        on_item(record, decoder);
    }
    return record;
}

}  // namespace quorvel::ipc::detail
