#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "adapters/px4/ulog_field_type.hpp"
#include "adapters/px4/ulog_records.hpp"
#include "adapters/px4/ulog_time_series.hpp"

namespace quorvel::adapters::px4 {

// Reads one PX4 flight log (ULog) whole into memory and answers queries about it: its
// formats, the samples of every topic instance, information records, parameters, logged
// strings and dropouts. Bad input never throws: `open` returns false and leaves a reason
// beginning with "ULogReader: " in `last_error()`. Main thread only; no lock.
class ULogReader {
public:
    using FormatTable = std::unordered_map<std::string, ULogMessageFormat>;
    using SeriesTable = std::map<std::string, ULogTimeSeries>;

    ULogReader() = default;
    ULogReader(const ULogReader&) = delete;
    ULogReader& operator=(const ULogReader&) = delete;
    // Moving keeps the formats and series where they are: what the queries handed out
    // stays valid in the reader moved to.
    ULogReader(ULogReader&&) noexcept = default;
    ULogReader& operator=(ULogReader&&) noexcept = default;

    // Asked now and then while a file is read and parsed; true abandons the open.
    using CancelCheck = std::function<bool()>;

    // Reads the whole file; only regular files are opened, and never waited for. When
    // `cancelled` answers true the open ends as a failure ("ULogReader: opening cancelled:
    // PATH") within a fraction of a second.
    bool open(std::string path, CancelCheck cancelled = {});  // by value: the argument may be metadata().path
    void close();
    bool is_open() const { return open_; }

    const ULogMetadata& metadata() const { return metadata_; }
    const FormatTable& message_formats() const { return *formats_; }
    const ULogMessageFormat* format(const std::string& name) const;
    const std::vector<ULogSubscription>& subscriptions() const { return subscriptions_; }

    // Series keys: the format name, with "[multi id]" appended for instances above 0.
    std::vector<std::string> topic_names() const;
    bool has_topic(const std::string& key) const;
    std::size_t topic_count() const { return series_.size(); }
    const ULogTimeSeries* data_for(const std::string& format_name, std::uint8_t multi_id = 0) const;
    const SeriesTable& all_data() const { return series_; }

    const std::vector<ULogInfoMessage>& info_messages() const { return info_; }
    // Initial parameter values ('P' records before the data). Default values ('Q') are
    // not parameters and are not kept.
    const std::vector<ULogParameter>& parameters() const { return parameters_; }
    const std::vector<ULogParameter>& changed_parameters() const { return changed_parameters_; }
    const std::vector<std::uint16_t>& dropouts() const { return dropouts_; }
    const std::vector<ULogLogMessage>& log_messages() const { return log_messages_; }

    std::optional<ULogInfoMessage> info(const std::string& key) const;
    std::string info_string(const std::string& key) const;

    // What the last successful open skipped, in the words the status bar shows: "no
    // definitions found", "format X refers to itself", "format X: its size exceeds its
    // messages; not readable". Empty for a log read whole.
    const std::vector<std::string>& warnings() const { return warnings_; }

    // Whether both were read from the same bytes: the same file again, by whatever path, or
    // a copy of it. False unless both are open.
    bool same_content(const ULogReader& other) const;

    const std::string& last_error() const { return last_error_; }
    void clear_error() { last_error_.clear(); }

    static std::string make_data_key(const std::string& format_name, std::uint8_t multi_id);

private:
    // A format's fields as written, "_padding" fields included, for laying out offsets.
    using Layouts = std::unordered_map<std::string, std::vector<ULogField>>;

    bool parse_header(const std::uint8_t* data, std::size_t size);
    bool parse_definitions(const std::uint8_t* data, std::size_t size, std::size_t& offset);
    void resolve_field_offsets(ULogMessageFormat& format);
    // False when cancelled.
    bool parse_data_section(const std::uint8_t* data, std::size_t size, std::size_t offset);
    bool parse_data_records(const std::uint8_t* data, std::size_t begin, std::size_t end);

    bool parse_flag_bits(const std::uint8_t* payload, std::uint16_t size);
    bool parse_format_message(const std::uint8_t* payload, std::uint16_t size);
    bool parse_info_message(const std::uint8_t* payload, std::uint16_t size);
    bool parse_multi_info_message(const std::uint8_t* payload, std::uint16_t size);
    bool parse_parameter_message(const std::uint8_t* payload, std::uint16_t size, bool initial);
    bool parse_subscription_message(const std::uint8_t* payload, std::uint16_t size);
    bool parse_unsubscription_message(const std::uint8_t* payload, std::uint16_t size);
    bool parse_data_message(const std::uint8_t* payload, std::uint16_t size, std::size_t offset);
    bool parse_logging_message(const std::uint8_t* payload, std::uint16_t size, bool tagged);
    bool parse_dropout_message(const std::uint8_t* payload, std::uint16_t size);
    bool parse_sync_message(const std::uint8_t* payload, std::uint16_t size);
    void fill_metadata();
    // After the data pass: true when anything at all was read from the file.
    bool read_anything() const;

    ULogMetadata metadata_;
    // Shared with the series' image handle: a series copied out of the reader keeps the
    // format it points to, as it keeps its samples.
    std::shared_ptr<FormatTable> formats_ = std::make_shared<FormatTable>();
    std::vector<ULogSubscription> subscriptions_;
    // Message id -> series its samples go to; null when not subscribed. Only while opening.
    std::vector<ULogTimeSeries*> routes_;
    SeriesTable series_;
    std::vector<ULogInfoMessage> info_;
    std::vector<ULogParameter> parameters_;
    std::vector<ULogParameter> changed_parameters_;
    std::vector<std::uint16_t> dropouts_;
    std::vector<ULogLogMessage> log_messages_;
    bool open_ = false;
    std::string last_error_;
    std::vector<std::string> warnings_;

    // Only while opening.
    enum class LayoutState : std::uint8_t { Pending, InProgress, Done };
    Layouts layouts_;
    std::unordered_map<const ULogMessageFormat*, LayoutState> layout_state_;
    std::unordered_set<const ULogMessageFormat*> looped_;  // named as referring to itself
    std::vector<std::uint64_t> appended_offsets_;
    std::shared_ptr<const std::uint8_t[]> image_;
    CancelCheck cancelled_;
    // The bytes of the open log, which its series share anyway.
    std::shared_ptr<const std::uint8_t[]> content_;
    std::size_t content_size_ = 0;
};

}  // namespace quorvel::adapters::px4
