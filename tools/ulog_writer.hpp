#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace quorvel::tools {

// Little-endian byte packing for record payloads and samples.
class ULogBytes {
public:
    template <typename T>
        requires std::is_arithmetic_v<T>
    ULogBytes& put(T value) {
        static_assert(std::endian::native == std::endian::little);
        std::uint8_t raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        for (const std::uint8_t byte : raw) bytes_.push_back(byte);
        return *this;
    }
    ULogBytes& put_text(std::string_view text);
    ULogBytes& put_bytes(std::span<const std::uint8_t> bytes);
    // `count` zero bytes, e.g. for padding.
    ULogBytes& put_zeros(std::size_t count);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    operator std::span<const std::uint8_t>() const { return bytes_; }

private:
    // What a sample of a format looks like: its size with every field (0 when a field's
    // type is not known) and the bytes of its trailing padding fields.
    struct SampleLayout {
        std::size_t size = 0;
        std::size_t trailing_padding = 0;
    };

    std::unordered_map<std::string, SampleLayout> layouts_;    // by format name
    std::unordered_map<std::uint16_t, std::string> subscribed_;  // message id -> format name
    std::vector<std::uint8_t> bytes_;
};

// Writes ULog files record by record: the fixtures of the reader's tests and the sample
// logs of the tools. It checks nothing, so it can also write the broken files that a
// reader must survive. Bytes accumulate in memory; `flush` hands them to a stream for
// files too large to hold.
//
// Samples are written as PX4's logger writes them: a sample of the full size of its
// subscribed format loses the format's trailing "_padding" fields, which other tools do
// not expect in the file. A sample of any other size is written as given.
class ULogWriter {
public:
    // Starts with the 16-byte file header.
    explicit ULogWriter(std::uint64_t timestamp = 0, std::uint8_t version = 1);

    // 'B': flag bits; `incompat0` is the first incompatible-flags byte (bit 0: data appended).
    ULogWriter& flag_bits(std::uint8_t incompat0 = 0, std::array<std::uint64_t, 3> appended = {});
    // Rewrites an appended-data offset of the flag-bits record (still in memory).
    void set_appended_offset(std::size_t index, std::uint64_t offset);

    ULogWriter& format(std::string_view text);                                             // 'F'
    ULogWriter& info(std::string_view key_text, std::span<const std::uint8_t> value);      // 'I'
    ULogWriter& info_string(std::string_view name, std::string_view value);               // 'I' char[n]
    ULogWriter& multi_info(bool continued, std::string_view key_text, std::string_view value);  // 'M'
    ULogWriter& parameter(std::string_view key_text, std::span<const std::uint8_t> value);  // 'P'
    ULogWriter& parameter_int(std::string_view name, std::int32_t value);
    ULogWriter& parameter_float(std::string_view name, float value);
    // 'Q': default value; `default_types` bit 0 system-wide default, bit 1 configuration default.
    ULogWriter& default_parameter(std::uint8_t default_types, std::string_view key_text,
                                  std::span<const std::uint8_t> value);
    ULogWriter& subscribe(std::uint16_t msg_id, std::uint8_t multi_id, std::string_view name);  // 'A'
    ULogWriter& unsubscribe(std::uint16_t msg_id);                                        // 'R'
    // 'D': `sample` laid out as the format says, trailing padding included or not.
    ULogWriter& data(std::uint16_t msg_id, std::span<const std::uint8_t> sample);
    ULogWriter& log(char level, std::uint64_t timestamp, std::string_view text);           // 'L'
    ULogWriter& tagged_log(char level, std::uint16_t tag, std::uint64_t timestamp,
                           std::string_view text);                                         // 'C'
    ULogWriter& dropout(std::uint16_t duration_ms);                                        // 'O'
    ULogWriter& sync();                                                                    // 'S'

    // Any record, its size taken from the payload (which must fit in 16 bits).
    ULogWriter& record(char type, std::span<const std::uint8_t> payload);
    // Bytes as they are: broken record headers, garbage, cut records.
    ULogWriter& raw(std::span<const std::uint8_t> bytes);

    // Bytes written so far, flushed ones included: the offset of the next record.
    std::uint64_t position() const { return flushed_ + bytes_.size(); }
    // The bytes not yet flushed.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // Writes the pending bytes to `out` and forgets them; false on a stream failure.
    bool flush(std::ostream& out);
    // Writes the pending bytes as a whole file; false on failure.
    bool save(const std::string& path) const;

private:
    // What a sample of a format looks like: its size with every field (0 when a field's
    // type is not known) and the bytes of its trailing padding fields.
    struct SampleLayout {
        std::size_t size = 0;
        std::size_t trailing_padding = 0;
    };

    std::unordered_map<std::string, SampleLayout> layouts_;    // by format name
    std::unordered_map<std::uint16_t, std::string> subscribed_;  // message id -> format name
    std::vector<std::uint8_t> bytes_;
    std::uint64_t flushed_ = 0;
    std::uint64_t appended_offsets_at_ = 0;  // position of the flag bits' offsets; 0 none
};

}  // namespace quorvel::tools
