/*
 * Builds ULog byte streams in memory. ULogBytes packs little-endian values into payloads, and
 * ULogWriter frames each payload as a record with a 16-bit size and a type byte, appending it to a
 * buffer that flush hands to a stream or save writes as a file. format learns each format's sample
 * size and trailing padding, subscribe maps message ids to format names, and data uses both to cut
 * that padding from full-size samples. flag_bits notes where its offsets sit so
 * set_appended_offset can patch them while they are still unflushed.
 */
#include "tools/ulog_writer.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ostream>

namespace quorvel::tools {

ULogBytes& ULogBytes::put_text(std::string_view text) {
    return put_bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

ULogBytes& ULogBytes::put_bytes(std::span<const std::uint8_t> bytes) {
    // An empty span may carry a null data pointer, which memcpy must not be given, so it is
    // skipped.
    if (!bytes.empty()) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + bytes.size());
        std::memcpy(bytes_.data() + at, bytes.data(), bytes.size());
    }
    return *this;
}

ULogBytes& ULogBytes::put_zeros(std::size_t count) {
    bytes_.resize(bytes_.size() + count, 0);
    return *this;
}

namespace {

// Key and value of 'I', 'P' and 'Q' records: key length, key text, value bytes.
ULogBytes key_value(std::string_view key_text, std::span<const std::uint8_t> value) {
    ULogBytes payload;
    // The key length goes in one byte, so a key must be at most 255 characters: "int32_t X" gives
    // the byte 9, its nine characters, then the value.
    payload.put(static_cast<std::uint8_t>(key_text.size())).put_text(key_text).put_bytes(value);
    return payload;
}

std::span<const std::uint8_t> text_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Bytes of one element of a basic field type; 0 for any other type.
std::size_t basic_type_size(std::string_view type) {
    if (type == "int8_t" || type == "uint8_t" || type == "char" || type == "bool") return 1;
    if (type == "int16_t" || type == "uint16_t") return 2;
    if (type == "int32_t" || type == "uint32_t" || type == "float") return 4;
    if (type == "int64_t" || type == "uint64_t" || type == "double") return 8;
    return 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

ULogWriter::ULogWriter(std::uint64_t timestamp, std::uint8_t version) {
    ULogBytes header;
    // The text "ULog", three fixed bytes, the version byte and the 8-byte timestamp make the
    // 16-byte header.
    header.put_text("ULog").put<std::uint8_t>(0x01).put<std::uint8_t>(0x12).put<std::uint8_t>(0x35);
    header.put(version).put(timestamp);
    raw(header);
}

ULogWriter& ULogWriter::flag_bits(std::uint8_t incompat0, std::array<std::uint64_t, 3> appended) {
    ULogBytes payload;
    // Eight zero bytes, then eight incompatible-flag bytes of which only the first is given, then
    // three 8-byte offsets: 40 bytes in all.
    payload.put_zeros(8).put(incompat0).put_zeros(7);
    for (const std::uint64_t offset : appended) payload.put(offset);
    // Taken before record() appends anything: the offsets follow the 3-byte record header and the
    // 16 flag bytes. Right after the file header this is 16 + 3 + 16 = 35.
    appended_offsets_at_ = position() + 3 + 16;
    return record('B', payload);
}

void ULogWriter::set_appended_offset(std::size_t index, std::uint64_t offset) {
    // Turns the absolute file position into an index into the unflushed buffer; index 1 in the
    // case above lands at 43. The offset is copied in native byte order, which ULogBytes requires
    // to be little-endian.
    const std::uint64_t at = appended_offsets_at_ + 8 * index - flushed_;
    std::memcpy(bytes_.data() + at, &offset, sizeof offset);
}

ULogWriter& ULogWriter::format(std::string_view text) {
    // Learns the format's sample layout: fields "type name" or "type[n] name", separated
    // by ';'; nested types are formats written before.
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        SampleLayout layout;
        bool known = true;
        std::string_view rest = text.substr(colon + 1);
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find(';'), rest.size());
            const std::string_view field = trimmed(rest.substr(0, end));
            rest.remove_prefix(std::min(end + 1, rest.size()));
            const std::size_t space = field.find(' ');
            if (space == std::string_view::npos) continue;
            std::string_view type = field.substr(0, space);
            std::size_t count = 1;
            if (const std::size_t bracket = type.find('['); bracket != std::string_view::npos) {
                count = std::strtoull(std::string(type.substr(bracket + 1)).c_str(), nullptr, 10);
                type = type.substr(0, bracket);
            }
            std::size_t element = basic_type_size(type);
            if (element == 0) {
                const auto nested = layouts_.find(std::string(type));
                // A nested format counts with its whole size, padding included; an unknown name
                // leaves element at 0.
                if (nested != layouts_.end()) element = nested->second.size;
            }
            known = known && element != 0;
            const std::size_t bytes = element * count;
            layout.size += bytes;
            // A non-padding field resets the count, so only padding at the very end counts:
            // "uint64_t t;float x;uint8_t[4] _padding0" gives size 16 and padding 4, while putting
            // float x last gives no padding.
            if (field.substr(space + 1).starts_with("_padding")) {
                layout.trailing_padding += bytes;
            } else {
                layout.trailing_padding = 0;
            }
        }
        // One unknown type zeroes the whole layout, and a size of 0 keeps data() from trimming
        // samples of this format.
        if (!known) layout = {};
        // Redefining a name replaces its layout; text without ':' learns nothing but is still
        // written.
        layouts_[std::string(text.substr(0, colon))] = layout;
    }
    return record('F', text_bytes(text));
}

ULogWriter& ULogWriter::info(std::string_view key_text, std::span<const std::uint8_t> value) {
    return record('I', key_value(key_text, value));
}

ULogWriter& ULogWriter::info_string(std::string_view name, std::string_view value) {
    // The value's length goes into the key: value "hello" under name "sys" gives key "char[5]
    // sys".
    const std::string key = "char[" + std::to_string(value.size()) + "] " + std::string(name);
    return info(key, text_bytes(value));
}

ULogWriter& ULogWriter::multi_info(bool continued, std::string_view key_text,
                                   std::string_view value) {
    ULogBytes payload;
    payload.put<std::uint8_t>(continued ? 1 : 0).put_bytes(key_value(key_text, text_bytes(value)));
    return record('M', payload);
}

ULogWriter& ULogWriter::parameter(std::string_view key_text, std::span<const std::uint8_t> value) {
    return record('P', key_value(key_text, value));
}

ULogWriter& ULogWriter::parameter_int(std::string_view name, std::int32_t value) {
    return parameter("int32_t " + std::string(name), ULogBytes().put(value));
}

ULogWriter& ULogWriter::parameter_float(std::string_view name, float value) {
    return parameter("float " + std::string(name), ULogBytes().put(value));
}

ULogWriter& ULogWriter::default_parameter(std::uint8_t default_types, std::string_view key_text,
                                          std::span<const std::uint8_t> value) {
    ULogBytes payload;
    payload.put(default_types).put_bytes(key_value(key_text, value));
    return record('Q', payload);
}

ULogWriter& ULogWriter::subscribe(std::uint16_t msg_id, std::uint8_t multi_id,
                                  std::string_view name) {
    // The map keeps the name up to its first zero byte so a padded name still finds its format,
    // while the record carries the name as given. A repeated id replaces the earlier name.
    subscribed_[msg_id] = std::string(name.substr(0, name.find('\0')));
    return record('A', ULogBytes().put(multi_id).put(msg_id).put_text(name));
}

ULogWriter& ULogWriter::unsubscribe(std::uint16_t msg_id) {
    subscribed_.erase(msg_id);
    return record('R', ULogBytes().put(msg_id));
}

ULogWriter& ULogWriter::data(std::uint16_t msg_id, std::span<const std::uint8_t> sample) {
    if (const auto name = subscribed_.find(msg_id); name != subscribed_.end()) {
        const auto layout = layouts_.find(name->second);
        if (layout != layouts_.end() && layout->second.size != 0 &&
            sample.size() == layout->second.size) {
            // A layout of 24 bytes with 4 of trailing padding turns a 24-byte sample into 20
            // bytes; a 20- or 28-byte sample is written unchanged.
            sample = sample.first(sample.size() - layout->second.trailing_padding);
        }
    }
    // Written in place rather than through a payload copy: large logs are mostly samples.
    ULogBytes header;
    // The size counts the 2-byte message id plus the sample, so the 20-byte sample above gives 22.
    header.put(static_cast<std::uint16_t>(sample.size() + 2)).put('D').put(msg_id);
    raw(header);
    return raw(sample);
}

ULogWriter& ULogWriter::log(char level, std::uint64_t timestamp, std::string_view text) {
    return record('L', ULogBytes().put(level).put(timestamp).put_text(text));
}

ULogWriter& ULogWriter::tagged_log(char level, std::uint16_t tag, std::uint64_t timestamp,
                                   std::string_view text) {
    return record('C', ULogBytes().put(level).put(tag).put(timestamp).put_text(text));
}

ULogWriter& ULogWriter::dropout(std::uint16_t duration_ms) {
    return record('O', ULogBytes().put(duration_ms));
}

ULogWriter& ULogWriter::sync() {
    static constexpr std::uint8_t kSyncMagic[8] = {0x2F, 0x73, 0x13, 0x20, 0x25, 0x0C, 0xBB, 0x12};
    return record('S', kSyncMagic);
}

ULogWriter& ULogWriter::record(char type, std::span<const std::uint8_t> payload) {
    ULogBytes header;
    // The payload length is cast to 16 bits, and the record header is always these 3 bytes.
    header.put(static_cast<std::uint16_t>(payload.size())).put(type);
    raw(header);
    return raw(payload);
}

ULogWriter& ULogWriter::raw(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

bool ULogWriter::flush(std::ostream& out) {
    out.write(reinterpret_cast<const char*>(bytes_.data()),
              static_cast<std::streamsize>(bytes_.size()));
    // flushed_ keeps the total so position() and set_appended_offset still count from the start of
    // the file.
    flushed_ += bytes_.size();
    bytes_.clear();
    return static_cast<bool>(out);
}

bool ULogWriter::save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()),
              static_cast<std::streamsize>(bytes_.size()));
    out.close();
    // Checked after close(), so a failure while closing also returns false.
    return static_cast<bool>(out);
}

}  // namespace quorvel::tools
