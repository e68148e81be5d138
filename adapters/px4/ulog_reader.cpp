#include "adapters/px4/ulog_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "adapters/px4/file_image_buffer.hpp"
#include "adapters/px4/little_endian.hpp"

namespace quorvel::adapters::px4 {

namespace {

constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kRecordHeaderSize = 3;
constexpr std::uint8_t kMagic[7] = {'U', 'L', 'o', 'g', 0x01, 0x12, 0x35};
// Incompatible flag (byte 0, bit 0) of the flag-bits record: data were appended after
// the logger stopped, at the offsets the record lists.
constexpr std::uint8_t kIncompatDataAppended = 0x01;
constexpr std::size_t kFlagBitsSize = 8 + 8 + 3 * 8;
// A data record's payload is at most 65535 bytes, two of them the message id.
constexpr std::size_t kMaxSampleSize = 65535 - 2;
// Sample locations pack the file offset above a 16-bit size.
constexpr std::uint64_t kMaxImageSize = std::uint64_t{1} << 48;
constexpr const char* cancelled_error = "ULogReader: opening cancelled: ";

std::string_view as_text(const std::uint8_t* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

std::string without_trailing_zeros(std::string_view text) {
    while (!text.empty() && text.back() == '\0') {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::size_t saturating_add(std::size_t a, std::size_t b) {
    std::size_t sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::size_t>::max() : sum;
}

std::size_t saturating_mul(std::size_t a, std::size_t b) {
    std::size_t product;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::size_t>::max()
                                                  : product;
}

// Key text "type name" of 'I', 'M', 'P' records; false when it has no space.
bool split_key(std::string_view key_text, std::string& type, std::string& name) {
    const std::size_t space = key_text.find(' ');
    if (space == std::string_view::npos) {
        return false;
    }
    type.assign(key_text.substr(0, space));
    name.assign(key_text.substr(space + 1));
    return true;
}

ULogInfoMessage::Value info_value(std::string_view type, const std::uint8_t* value, std::size_t size) {
    if (type.starts_with("char[") || type == "char") {
        return std::string(as_text(value, size));
    }
    if (type == "int32_t" && size >= 4) return load_le<std::int32_t>(value);
    if (type == "uint32_t" && size >= 4) return load_le<std::uint32_t>(value);
    if (type == "int64_t" && size >= 8) return load_le<std::int64_t>(value);
    if (type == "uint64_t" && size >= 8) return load_le<std::uint64_t>(value);
    if (type == "float" && size >= 4) return load_le<float>(value);
    if (type == "double" && size >= 8) return load_le<double>(value);
    if (type == "bool" && size >= 1) return value[0] != 0;
    return std::string(as_text(value, size));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads in pieces small enough that a cancel request is seen within a fraction of a second.
constexpr std::size_t kReadChunk = std::size_t{16} << 20;
// Data records parsed between two looks at the cancel request.
constexpr std::size_t kRecordsPerCancelCheck = std::size_t{1} << 16;

enum class ReadResult { Done, Failed, Cancelled };

ReadResult read_all(int fd, std::uint8_t* buffer, std::size_t size,
                    const ULogReader::CancelCheck& cancelled, std::string& reason) {
    std::size_t done = 0;
    while (done < size) {
        if (cancelled && cancelled()) return ReadResult::Cancelled;
        const std::size_t chunk = std::min(size - done, kReadChunk);
        const ssize_t got = ::read(fd, buffer + done, chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            reason = std::strerror(errno);
            return ReadResult::Failed;
        }
        if (got == 0) {
            reason = "the file shrank while being read";
            return ReadResult::Failed;
        }
        done += static_cast<std::size_t>(got);
    }
    return ReadResult::Done;
}

}  // namespace

bool ULogReader::open(std::string path, CancelCheck cancelled) {
    close();
    const auto fail = [this](std::string reason) {
        close();
        last_error_ = std::move(reason);
        return false;
    };

    // Non-blocking, and only regular files: opening a FIFO would wait for a writer for
    // ever, and a device or a FIFO has no size to load. Each failure says why, with the
    // system's reason where there is one.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
        return fail("ULogReader: cannot open file: " + path + ": " + std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        return fail("ULogReader: cannot open file: " + path + ": " + std::strerror(EISDIR));
    }
    if (!S_ISREG(status.st_mode)) {
        return fail("ULogReader: not a regular file: " + path);
    }
    if (status.st_size < 0) {
        return fail("ULogReader: cannot determine the size of: " + path);
    }
    const auto file_size = static_cast<std::uint64_t>(status.st_size);
    if (file_size < kHeaderSize) {
        return fail("ULogReader: file too small to be a valid ULog: " + path);
    }
    if (file_size >= kMaxImageSize || file_size > std::numeric_limits<std::size_t>::max()) {
        return fail("ULogReader: file too large to load: " + path);
    }
    const auto size = static_cast<std::size_t>(file_size);
    std::shared_ptr<std::uint8_t[]> buffer = allocate_file_image(size);  // read() fills it
    if (!buffer) {
        return fail("ULogReader: file too large to load: " + path);
    }
    std::string reason;
    switch (read_all(file.get(), buffer.get(), size, cancelled, reason)) {
        case ReadResult::Done: break;
        case ReadResult::Failed:
            return fail("ULogReader: failed to read file: " + path + ": " + reason);
        case ReadResult::Cancelled: return fail(cancelled_error + path);
    }
    // The handle the series share keeps the format table alive with the bytes.
    const auto file_parts = std::make_shared<
        std::pair<std::shared_ptr<const std::uint8_t[]>, std::shared_ptr<const FormatTable>>>(
        std::move(buffer), formats_);
    image_ = std::shared_ptr<const std::uint8_t[]>(file_parts, file_parts->first.get());
    const std::uint8_t* data = image_.get();

    metadata_.path = path;
    if (!parse_header(data, size)) {
        return fail(last_error_ + ", not a ULog file: " + path);
    }
    std::size_t offset = kHeaderSize;
    if (!parse_definitions(data, size, offset)) {
        return fail(last_error_ + ": " + path);
    }
    // Records follow the header, and the first of them is no definition.
    const bool no_definitions = offset == kHeaderSize && size - offset >= kRecordHeaderSize;

    // Nested formats are laid out before the formats that embed them; a fixed order
    // keeps the outcome for crafted cycles the same on every run.
    std::vector<std::string> names;
    names.reserve(formats_->size());
    for (const auto& entry : *formats_) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        resolve_field_offsets(formats_->at(name));
    }
    for (const std::string& name : names) {
        if (!formats_->at(name).readable) {
            warnings_.push_back("format " + name + ": its size exceeds its messages; not readable");
        }
    }

    cancelled_ = std::move(cancelled);
    const bool parsed = parse_data_section(data, size, offset);
    cancelled_ = nullptr;
    if (!parsed) {
        return fail(cancelled_error + path);
    }
    if (no_definitions) {
        // Without definitions nothing says what the bytes are: a file of which nothing at
        // all was read is no log, one with readable records opens and says what it lacks.
        if (!read_anything()) {
            return fail("ULogReader: no definitions found: " + path);
        }
        warnings_.insert(warnings_.begin(), "no definitions found");
    }
    fill_metadata();

    open_ = true;
    // Only the series and `content_` keep the image now; the opening scratch goes.
    content_ = std::move(image_);
    content_size_ = size;
    routes_ = {};
    layouts_ = {};
    layout_state_ = {};
    looped_ = {};
    appended_offsets_ = {};
    return true;
}

void ULogReader::close() {
    metadata_ = {};
    // A new table: series copied out of the reader may still point into the old one.
    formats_ = std::make_shared<FormatTable>();
    subscriptions_.clear();
    routes_ = {};
    series_.clear();
    info_.clear();
    parameters_.clear();
    changed_parameters_.clear();
    dropouts_.clear();
    log_messages_.clear();
    open_ = false;
    last_error_.clear();
    warnings_.clear();
    layouts_.clear();
    layout_state_.clear();
    looped_.clear();
    appended_offsets_.clear();
    image_.reset();
    content_.reset();
    content_size_ = 0;
}

bool ULogReader::same_content(const ULogReader& other) const {
    if (!open_ || !other.open_ || content_size_ != other.content_size_) return false;
    if (content_ == other.content_) return true;
    return content_ && other.content_ &&
           std::memcmp(content_.get(), other.content_.get(), content_size_) == 0;
}

const ULogMessageFormat* ULogReader::format(const std::string& name) const {
    const auto it = formats_->find(name);
    return it == formats_->end() ? nullptr : &it->second;
}

std::vector<std::string> ULogReader::topic_names() const {
    std::vector<std::string> names;
    names.reserve(series_.size());
    for (const auto& entry : series_) names.push_back(entry.first);
    return names;
}

bool ULogReader::has_topic(const std::string& key) const {
    return series_.find(key) != series_.end();
}

const ULogTimeSeries* ULogReader::data_for(const std::string& format_name,
                                           std::uint8_t multi_id) const {
    const auto it = series_.find(make_data_key(format_name, multi_id));
    return it == series_.end() ? nullptr : &it->second;
}

std::optional<ULogInfoMessage> ULogReader::info(const std::string& key) const {
    for (const ULogInfoMessage& message : info_) {
        if (message.key == key) return message;
    }
    return std::nullopt;
}

std::string ULogReader::info_string(const std::string& key) const {
    for (const ULogInfoMessage& message : info_) {
        if (message.key == key) return message.as_string();
    }
    return {};
}

std::string ULogReader::make_data_key(const std::string& format_name, std::uint8_t multi_id) {
    if (multi_id == 0) {
        return format_name;
    }
    return format_name + "[" + std::to_string(multi_id) + "]";
}

bool ULogReader::parse_header(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderSize) {
        last_error_ = "ULogReader: file too small for header";
        return false;
    }
    if (!std::equal(std::begin(kMagic), std::end(kMagic), data)) {
        last_error_ = "ULogReader: invalid ULog magic bytes";
        return false;
    }
    metadata_.version = data[7];
    metadata_.timestamp = load_le<std::uint64_t>(data + 8);
    return true;
}

bool ULogReader::parse_definitions(const std::uint8_t* data, std::size_t size, std::size_t& offset) {
    while (size - offset >= kRecordHeaderSize) {
        const std::uint16_t payload_size = load_le<std::uint16_t>(data + offset);
        const char type = static_cast<char>(data[offset + 2]);
        if (size - offset - kRecordHeaderSize < payload_size) {
            last_error_ = "ULogReader: truncated message in definitions section";
            return false;
        }
        const std::uint8_t* payload = data + offset + kRecordHeaderSize;
        switch (type) {
            case 'B':
                if (!parse_flag_bits(payload, payload_size)) return false;
                break;
            case 'F':
                if (!parse_format_message(payload, payload_size)) return false;
                break;
            case 'I': parse_info_message(payload, payload_size); break;
            case 'M': parse_multi_info_message(payload, payload_size); break;
            case 'P': parse_parameter_message(payload, payload_size, true); break;
            case 'Q': break;  // a default value, not a parameter of this flight
            default: return true;  // first record of the data section
        }
        offset += kRecordHeaderSize + payload_size;
    }
    return true;
}

void ULogReader::resolve_field_offsets(ULogMessageFormat& root) {
    struct Frame {
        ULogMessageFormat* format;
        const std::vector<ULogField>* layout;
        std::size_t next_field = 0;
        std::size_t next_listed = 0;
        std::size_t offset = 0;
        std::size_t listed_end = 0;  // where the last listed field ends; trailing padding aside
    };
    const auto frame_for = [this](ULogMessageFormat& format) {
        layout_state_[&format] = LayoutState::InProgress;
        return Frame{&format, &layouts_.at(format.name)};
    };
    if (layout_state_[&root] != LayoutState::Pending) {
        return;
    }
    // An explicit stack: a crafted chain of nested formats cannot exhaust the call stack.
    std::vector<Frame> stack{frame_for(root)};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next_field == frame.layout->size()) {
            frame.format->size = frame.offset;
            frame.format->readable = frame.listed_end <= kMaxSampleSize;
            layout_state_[frame.format] = LayoutState::Done;
            stack.pop_back();
            continue;
        }
        const ULogField& field = (*frame.layout)[frame.next_field];
        std::size_t element_size = ulog_field_size(field.type);
        if (field.type == ULogFieldType::Nested) {
            const auto nested = formats_->find(field.nested_type);
            if (nested != formats_->end()) {
                const LayoutState state = layout_state_[&nested->second];
                if (state == LayoutState::Pending) {
                    stack.push_back(frame_for(nested->second));  // `frame` is stale now
                    continue;
                }
                // A format still in progress closes a loop: that field counts 0.
                element_size = state == LayoutState::Done ? nested->second.size : 0;
                if (state == LayoutState::InProgress && looped_.insert(&nested->second).second) {
                    warnings_.push_back("format " + nested->second.name + " refers to itself");
                }
            }
        }
        const bool listed = !field.name.starts_with("_padding");
        if (listed) {
            frame.format->fields[frame.next_listed++].offset = frame.offset;
        }
        frame.offset = saturating_add(
            frame.offset, saturating_mul(element_size, static_cast<std::size_t>(field.array_size)));
        if (listed) {
            frame.listed_end = frame.offset;
        }
        ++frame.next_field;
    }
}

bool ULogReader::parse_data_section(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    // Appended data start at known offsets; what precedes each may end in a partial
    // record, so each stretch is read on its own, up to where the next one starts.
    std::size_t begin = offset;
    for (const std::uint64_t appended : appended_offsets_) {
        if (appended < begin || appended > size) {
            continue;  // out of order or outside the file: not a usable offset
        }
        if (!parse_data_records(data, begin, static_cast<std::size_t>(appended))) return false;
        begin = static_cast<std::size_t>(appended);
    }
    return parse_data_records(data, begin, size);
}

bool ULogReader::parse_data_records(const std::uint8_t* data, std::size_t begin, std::size_t end) {
    std::size_t offset = begin;
    std::size_t until_check = kRecordsPerCancelCheck;
    while (end - offset >= kRecordHeaderSize) {
        if (--until_check == 0) {
            if (cancelled_ && cancelled_()) return false;
            until_check = kRecordsPerCancelCheck;
        }
        const std::uint16_t payload_size = load_le<std::uint16_t>(data + offset);
        const char type = static_cast<char>(data[offset + 2]);
        const std::size_t payload_offset = offset + kRecordHeaderSize;
        if (end - payload_offset < payload_size) {
            return true;  // runs past the end: everything before it stays
        }
        const std::uint8_t* payload = data + payload_offset;
        switch (type) {
            case 'D': parse_data_message(payload, payload_size, payload_offset); break;
            case 'A': parse_subscription_message(payload, payload_size); break;
            case 'C': parse_logging_message(payload, payload_size, true); break;
            case 'L': parse_logging_message(payload, payload_size, false); break;
            case 'I': parse_info_message(payload, payload_size); break;
            case 'M': parse_multi_info_message(payload, payload_size); break;
            case 'O': parse_dropout_message(payload, payload_size); break;
            case 'P': parse_parameter_message(payload, payload_size, false); break;
            case 'R': parse_unsubscription_message(payload, payload_size); break;
            case 'S': parse_sync_message(payload, payload_size); break;
            default: break;  // 'B', 'F', 'Q' and unknown types are passed over
        }
        offset = payload_offset + payload_size;
    }
    return true;
}

bool ULogReader::parse_flag_bits(const std::uint8_t* payload, std::uint16_t size) {
    // An incompatible flag this reader does not know means data it cannot parse: the log
    // is refused rather than read wrongly. Bytes 8-15 hold the incompatible flags.
    for (std::size_t i = 8; i < std::min<std::size_t>(size, 16); ++i) {
        const auto unknown = static_cast<std::uint8_t>(
            i == 8 ? payload[i] & ~kIncompatDataAppended : payload[i]);
        if (unknown != 0) {
            static constexpr char kHex[] = "0123456789abcdef";
            last_error_ = "ULogReader: unsupported incompatible flag bits in byte " +
                          std::to_string(i - 8) + ": 0x" + kHex[unknown >> 4] + kHex[unknown & 15];
            return false;
        }
    }
    if (size < kFlagBitsSize || (payload[8] & kIncompatDataAppended) == 0) {
        return true;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const auto appended = load_le<std::uint64_t>(payload + 16 + 8 * i);
        if (appended == 0) {
            break;
        }
        appended_offsets_.push_back(appended);
    }
    return true;
}

bool ULogReader::parse_format_message(const std::uint8_t* payload, std::uint16_t size) {
    const std::string_view text = as_text(payload, size);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        last_error_ = "ULogReader: FORMAT message missing colon separator";
        return false;
    }
    ULogMessageFormat format;
    format.name.assign(text.substr(0, colon));
    std::vector<ULogField> layout;
    std::string_view rest = text.substr(colon + 1);
    const auto declared = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), ';')) + 1;
    layout.reserve(declared);
    format.fields.reserve(declared);
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        const std::string_view piece = trim_spaces(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const std::size_t space = piece.find(' ');
        if (space == std::string_view::npos) {
            continue;  // empty, or a type without a name
        }
        ULogField field;
        field.type_name.assign(piece.substr(0, space));
        field.name.assign(piece.substr(space + 1));
        int array_size = 1;
        field.type = parse_ulog_type(field.type_name, array_size);
        field.array_size = array_size;
        if (field.type == ULogFieldType::Nested) {
            field.nested_type = field.type_name.substr(0, field.type_name.find('['));
        }
        if (!field.name.starts_with("_padding")) {
            format.fields.push_back(field);
        }
        layout.push_back(std::move(field));
    }
    layouts_[format.name] = std::move(layout);
    // Assigning in place keeps pointers to the entry valid.
    (*formats_)[format.name] = std::move(format);
    return true;
}

bool ULogReader::parse_info_message(const std::uint8_t* payload, std::uint16_t size) {
    if (size < 2 || payload[0] >= size) {
        return true;
    }
    const std::size_t key_size = payload[0];
    ULogInfoMessage message;
    if (!split_key(as_text(payload + 1, key_size), message.type, message.key)) {
        return true;
    }
    message.value = info_value(message.type, payload + 1 + key_size, size - 1 - key_size);
    info_.push_back(std::move(message));
    return true;
}

bool ULogReader::parse_multi_info_message(const std::uint8_t* payload, std::uint16_t size) {
    // Byte 0 marks a continuation; every part is kept as an entry of its own.
    if (size < 3 || payload[1] + std::size_t{2} > size) {
        return true;
    }
    const std::size_t key_size = payload[1];
    ULogInfoMessage message;
    if (!split_key(as_text(payload + 2, key_size), message.type, message.key)) {
        return true;
    }
    message.value = std::string(as_text(payload + 2 + key_size, size - 2 - key_size));
    info_.push_back(std::move(message));
    return true;
}

bool ULogReader::parse_parameter_message(const std::uint8_t* payload, std::uint16_t size,
                                         bool initial) {
    if (size < 2 || payload[0] >= size) {
        return true;
    }
    const std::size_t key_size = payload[0];
    std::string type;
    ULogParameter parameter;
    if (!split_key(as_text(payload + 1, key_size), type, parameter.name)) {
        return true;
    }
    const std::uint8_t* value = payload + 1 + key_size;
    const std::size_t value_size = size - 1 - key_size;
    if (type == "int32_t" && value_size >= 4) {
        parameter.is_float = false;
        parameter.int_value = load_le<std::int32_t>(value);
    } else if (type == "float" && value_size >= 4) {
        parameter.float_value = load_le<float>(value);
    }
    (initial ? parameters_ : changed_parameters_).push_back(std::move(parameter));
    return true;
}

bool ULogReader::parse_subscription_message(const std::uint8_t* payload, std::uint16_t size) {
    if (size < 4) {
        return true;
    }
    ULogSubscription subscription;
    subscription.multi_id = payload[0];
    subscription.msg_id = load_le<std::uint16_t>(payload + 1);
    subscription.message_name = without_trailing_zeros(as_text(payload + 3, size - 3));

    // A repeated subscription of one name and instance continues the same series.
    ULogTimeSeries& series =
        series_[make_data_key(subscription.message_name, subscription.multi_id)];
    series.message_name = subscription.message_name;
    series.multi_id = subscription.multi_id;
    if (const auto it = formats_->find(subscription.message_name); it != formats_->end()) {
        series.format = &it->second;
    }
    series.samples.set_image(image_);
    // Grown to the highest id in use: logs number their subscriptions from 0, and a
    // table of every possible id would be zeroed (and faulted in) on each open.
    if (subscription.msg_id >= routes_.size()) {
        routes_.resize(std::size_t{subscription.msg_id} + 1, nullptr);
    }
    routes_[subscription.msg_id] = &series;
    subscriptions_.push_back(std::move(subscription));
    return true;
}

bool ULogReader::parse_unsubscription_message(const std::uint8_t* payload, std::uint16_t size) {
    if (size >= 2) {
        if (const std::uint16_t id = load_le<std::uint16_t>(payload); id < routes_.size()) {
            routes_[id] = nullptr;
        }
    }
    return true;
}

bool ULogReader::parse_data_message(const std::uint8_t* payload, std::uint16_t size,
                                    std::size_t offset) {
    if (size < 10) {
        return true;
    }
    const std::uint16_t id = load_le<std::uint16_t>(payload);
    ULogTimeSeries* series = id < routes_.size() ? routes_[id] : nullptr;
    if (series != nullptr) {
        // The sample is the payload after the message id, timestamp first.
        series->samples.append(offset + 2, static_cast<std::uint16_t>(size - 2));
    }
    return true;
}

bool ULogReader::parse_logging_message(const std::uint8_t* payload, std::uint16_t size,
                                       bool tagged) {
    const std::size_t text_offset = tagged ? 11 : 9;
    if (size < text_offset) {
        return true;
    }
    ULogLogMessage message;
    message.level = static_cast<char>(payload[0]);
    message.timestamp = load_le<std::uint64_t>(payload + text_offset - 8);  // after the tag
    message.message = without_trailing_zeros(as_text(payload + text_offset, size - text_offset));
    log_messages_.push_back(std::move(message));
    return true;
}

bool ULogReader::parse_dropout_message(const std::uint8_t* payload, std::uint16_t size) {
    if (size >= 2) {
        dropouts_.push_back(load_le<std::uint16_t>(payload));
    }
    return true;
}

bool ULogReader::parse_sync_message(const std::uint8_t*, std::uint16_t) {
    return true;
}

bool ULogReader::read_anything() const {
    return !series_.empty() || !info_.empty() || !parameters_.empty() ||
           !changed_parameters_.empty() || !dropouts_.empty() || !log_messages_.empty();
}

void ULogReader::fill_metadata() {
    std::uint64_t start = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t end = 0;
    bool any_sample = false;
    for (const auto& [key, series] : series_) {
        if (series.samples.empty()) continue;
        any_sample = true;
        start = std::min(start, series.samples.front().timestamp);
        end = std::max(end, series.samples.back().timestamp);
        metadata_.message_count += series.samples.size();
    }
    // The log starts when the logger started (the header's timestamp), as PX4's own tools
    // count it. The earliest sample is no start: the logger writes each topic's last
    // message when it subscribes, however old (an unused topic's sample may say 0 µs).
    // Without a usable header timestamp the earliest sample stands in.
    const std::uint64_t header = metadata_.timestamp;
    metadata_.start_time = !any_sample || (header != 0 && header <= end) ? header : start;
    metadata_.end_time = end == 0 ? metadata_.start_time : std::max(end, metadata_.start_time);
    metadata_.duration = metadata_.end_time - metadata_.start_time;
    metadata_.dropout_count = dropouts_.size();
    for (const std::uint16_t dropout : dropouts_) {
        metadata_.dropout_total_ms += dropout;  // wraps modulo 2^32
    }
    for (auto& entry : series_) {
        entry.second.start_time = metadata_.start_time;
    }
}

}  // namespace quorvel::adapters::px4
