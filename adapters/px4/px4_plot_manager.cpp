#include "adapters/px4/px4_plot_manager.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "adapters/px4/px4_bridge.hpp"
#include "adapters/px4/telemetry_message.hpp"
#include "adapters/px4/ulog_clock.hpp"
#include "adapters/px4/ulog_reader.hpp"
#include "adapters/px4/ulog_series_key.hpp"

namespace quorvel::adapters::px4 {
namespace {

// Drops the oldest points past `most`.
void keep_newest(std::vector<double>& x, std::vector<double>& y, std::size_t most) {
    if (x.size() <= most) return;
    const auto excess = static_cast<std::ptrdiff_t>(x.size() - most);
    x.erase(x.begin(), x.begin() + excess);
    y.erase(y.begin(), y.begin() + excess);
}

// A sample is one record of at most 65535 bytes, so array elements that end beyond it can
// never hold data. Listing only the others keeps a crafted array size of two billion from
// filling memory with names.
std::size_t readable_elements(const ULogReader& reader, const ULogField& field) {
    constexpr std::size_t kMaxSampleBytes = 65535;
    std::size_t element_size = ulog_field_size(field.type);
    if (field.type == ULogFieldType::Nested) {
        const ULogMessageFormat* nested = reader.format(field.nested_type);
        element_size = nested != nullptr ? nested->size : 0;
    }
    element_size = std::max<std::size_t>(element_size, 1);
    if (field.offset >= kMaxSampleBytes) {
        return 0;
    }
    const std::size_t fitting = (kMaxSampleBytes - field.offset) / element_size;
    return std::min(static_cast<std::size_t>(field.array_size), fitting);
}

// Says why a field of the open log came out empty.
std::string nothing_to_plot(const ULogReader& reader, const PlotField& field) {
    const std::string what = "Nothing to plot for " + field.label + ": ";
    const ULogTimeSeries* series = reader.data_for(field.topic, field.multi_id);
    if (series == nullptr) {
        return what + "the log has no topic " + ULogReader::make_data_key(field.topic, field.multi_id);
    }
    if (series->format == nullptr) {
        return what + "the log defines no format " + field.topic;
    }
    if (!series->format->readable) {
        return what + "format " + field.topic + " is not readable";
    }
    if (series->samples.empty()) {
        return what + "the topic has no samples";
    }
    if (field.array_index >= 0) {
        return what + field.topic + " has no element " + field.field + "[" +
               std::to_string(field.array_index) + "]";
    }
    return what + field.topic + " has no field " + field.field;
}

// The live clock of one channel copy, which must not be empty: its origin is the
// connection's first message, else (messages filed without a connection) the oldest
// message; its window ends at the newest message of any channel, or of this copy when that
// is newer (a message filed since the bridge was asked).
struct LiveClock {
    std::uint64_t origin = 0;
    std::uint64_t newest = 0;
};

LiveClock live_clock(std::optional<std::uint64_t> first_message_time,
                     std::optional<std::uint64_t> newest_message_time,
                     std::span<const TelemetryMessage> messages) {
    return {first_message_time.value_or(messages.front().timestamp),
            std::max(newest_message_time.value_or(0), messages.back().timestamp)};
}

}  // namespace

std::string ulog_field_label(const std::string& topic, const std::string& field,
                             std::int32_t array_index, std::uint8_t multi_id) {
    std::string label = topic + "." + field;
    if (array_index >= 0) {
        label += "[" + std::to_string(array_index) + "]";
    }
    if (multi_id != 0) {
        label += " (" + std::to_string(multi_id) + ")";
    }
    return label;
}

std::string field_source(const PlotField& field) {
    return (field.live ? "px4 live " : "px4 log ") + field.label;
}

void Px4PlotManager::load_ulog(const ULogReader& reader) {
    reader_ = &reader;
    for (PlotField& field : fields_) {
        if (!field.live) refresh_ulog_field(field);
    }
    count_list_change();
}

std::size_t Px4PlotManager::add_field(const std::string& topic, const std::string& field,
                                      std::int32_t array_index, std::uint8_t multi_id) {
    PlotField added;
    // A series key stands for its format and instance, so that every instance listed
    // among the topics can be plotted.
    ULogSeriesKey key = multi_id == 0 ? split_series_key(topic) : ULogSeriesKey{topic, multi_id};
    added.topic = std::move(key.format_name);
    added.multi_id = key.multi_id;
    added.field = field;
    added.array_index = array_index;
    added.label = ulog_field_label(added.topic, field, array_index, added.multi_id);
    const auto plotted = std::find_if(fields_.begin(), fields_.end(), [&](const PlotField& f) {
        return !f.live && f.topic == added.topic && f.field == added.field &&
               f.array_index == added.array_index && f.multi_id == added.multi_id;
    });
    if (plotted != fields_.end()) {
        // A double-click that seemed not to take, repeated: a second line would only hide
        // under the first and crowd the legend.
        tell_already_plotted(*plotted);
        return static_cast<std::size_t>(plotted - fields_.begin());
    }
    refresh_ulog_field(added);
    notice_ = ulog_open() && added.times().empty() ? nothing_to_plot(*reader_, added) : std::string();
    notice_tells_of_fields_ = false;
    if (!notice_.empty()) ++notice_count_;
    fields_.push_back(std::move(added));
    count_list_change();
    return fields_.size() - 1;
}

std::size_t Px4PlotManager::add_live_field(const std::string& channel, const std::string& field) {
    const auto plotted = std::find_if(fields_.begin(), fields_.end(), [&](const PlotField& f) {
        return f.live && f.topic == channel && f.field == field;
    });
    if (plotted != fields_.end()) {
        // A second line would only hide under the first.
        tell_already_plotted(*plotted);
        return static_cast<std::size_t>(plotted - fields_.begin());
    }
    PlotField added;
    added.topic = channel;
    added.field = field;
    added.live = true;
    added.label = channel + "." + field;
    fields_.push_back(std::move(added));
    notice_.clear();
    notice_tells_of_fields_ = false;
    count_list_change();
    return fields_.size() - 1;
}

void Px4PlotManager::remove_field(std::size_t index) {
    if (index >= fields_.size()) {
        return;
    }
    fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(index));
    forget_plotted_notice();
    count_list_change();
}

bool Px4PlotManager::restore_field(PlotField field, std::size_t index) {
    if (find_field(field_source(field)) != fields_.size()) return false;
    fields_.insert(fields_.begin() + static_cast<std::ptrdiff_t>(std::min(index, fields_.size())),
                   std::move(field));
    forget_plotted_notice();
    count_list_change();
    return true;
}

bool Px4PlotManager::give_back_held(std::size_t index, const SharedPoints& held, std::uint64_t origin) {
    if (index >= fields_.size() || kept_x(held).empty()) return false;
    PlotField& field = fields_[index];
    if (!field.live || field.live_origin != origin) return false;
    const std::vector<double>& x = field.times();
    const std::vector<double>& y = field.values();
    const double last = held->x.back();
    const auto newer = static_cast<std::size_t>(
        std::find_if(x.begin(), x.end(), [last](double t) { return t > last; }) - x.begin());
    std::vector<double> times = held->x;
    std::vector<double> values = held->y;
    times.insert(times.end(), x.begin() + static_cast<std::ptrdiff_t>(newer), x.end());
    values.insert(values.end(), y.begin() + static_cast<std::ptrdiff_t>(newer), y.end());
    keep_newest(times, values, kMaxHeldLiveSamples);
    field.data = share_points(std::move(times), std::move(values));
    ++revision_;
    return true;
}

void Px4PlotManager::set_field_visible(std::size_t index, bool visible) {
    if (index < fields_.size() && fields_[index].visible != visible) {
        fields_[index].visible = visible;
        forget_plotted_notice();
    }
}

void Px4PlotManager::tell_already_plotted(const PlotField& plotted) {
    notice_ = plotted.label + " is already plotted";
    if (!plotted.visible) {
        notice_ += " (hidden: click its legend entry to show it)";
    }
    notice_tells_of_fields_ = true;
    ++notice_count_;
}

void Px4PlotManager::forget_plotted_notice() {
    // "Already plotted (hidden)" may no longer be so.
    if (notice_tells_of_fields_) {
        notice_.clear();
        notice_tells_of_fields_ = false;
    }
}

void Px4PlotManager::remove_topic(const std::string& topic) {
    const ULogSeriesKey key = split_series_key(topic);
    const bool one_instance = key.multi_id != 0;
    const auto removed = std::erase_if(fields_, [&](const PlotField& field) {
        if (field.topic == topic) {
            return true;
        }
        return one_instance && field.topic == key.format_name && field.multi_id == key.multi_id;
    });
    if (removed > 0) {
        forget_plotted_notice();
        count_list_change();
    }
}

void Px4PlotManager::clear() {
    fields_.clear();
    notice_.clear();
    notice_tells_of_fields_ = false;
    reader_ = nullptr;
    live_window_end_.reset();
    count_list_change();
}

void Px4PlotManager::clear_log() {
    std::erase_if(fields_, [](const PlotField& field) { return !field.live; });
    notice_.clear();
    notice_tells_of_fields_ = false;
    reader_ = nullptr;
    count_list_change();
}

std::size_t Px4PlotManager::find_field(const std::string& source) const {
    const auto found = std::find_if(fields_.begin(), fields_.end(), [&](const PlotField& field) {
        return field_source(field) == source;
    });
    return static_cast<std::size_t>(found - fields_.begin());
}

void Px4PlotManager::poll(std::span<PlotField* const> set_aside) {
    if (!bridge_receiving()) {
        return;
    }
    // One copy per channel, shared by all of its fields: a copy costs a lock and up to a
    // thousand messages, and fields of one channel then agree on their times.
    std::vector<std::pair<const std::string*, std::vector<TelemetryMessage>>> copies;
    const auto copy_of = [&](const std::string& channel) -> const std::vector<TelemetryMessage>& {
        const auto copy = std::find_if(copies.begin(), copies.end(),
                                       [&](const auto& entry) { return *entry.first == channel; });
        if (copy != copies.end()) return copy->second;
        return copies.emplace_back(&channel, bridge->channel_snapshot(channel)).second;
    };
    // Read once, so that every field of this poll counts from the same origin and ends its
    // window at the same message.
    const std::optional<std::uint64_t> first_message_time = bridge->first_message_time();
    const std::optional<std::uint64_t> newest_message_time = bridge->newest_message_time();
    std::optional<double> window_end;
    std::uint64_t window_origin = 0;
    for (PlotField& field : fields_) {
        if (!field.live) continue;  // the log's, which no channel feeds
        const std::vector<TelemetryMessage>& messages = copy_of(field.topic);
        if (messages.empty()) continue;
        const LiveClock clock = live_clock(first_message_time, newest_message_time, messages);
        const double end = seconds_between(clock.origin, clock.newest);
        // A field held on another clock (a new connection) starts again on this one.
        if (hold_live && field.live_origin == clock.origin && !field.times().empty()) {
            extend_held_field(field, messages);
        } else {
            fill_live_field(field, messages, clock.origin, end - live_window_s);
        }
        window_end = std::max(window_end.value_or(end), end);
        window_origin = clock.origin;
    }
    if (hold_live) {
        // The fields set aside keep up with the others, out of view: no revision.
        for (PlotField* field : set_aside) {
            if (!field->live) continue;
            const std::vector<TelemetryMessage>& messages = copy_of(field->topic);
            if (messages.empty()) continue;
            const LiveClock clock = live_clock(first_message_time, newest_message_time, messages);
            if (field->live_origin == clock.origin && !field->times().empty()) {
                extend_held_field(*field, messages);
                continue;
            }
            const bool from_fields = unheld_window_ && unheld_window_->origin == clock.origin;
            fill_live_field(*field, messages, clock.origin,
                            from_fields ? unheld_window_->seconds
                                        : seconds_between(clock.origin, clock.newest) - live_window_s);
        }
    } else {
        // A field set aside needs no points: given back, it is filled over the window.
        for (PlotField* field : set_aside) field->data.reset();
        unheld_window_.reset();
        if (window_end) unheld_window_ = WindowStart{window_origin, *window_end - live_window_s};
    }
    if (window_end) {
        live_window_end_ = window_end;
        ++revision_;
    }
}

void Px4PlotManager::refresh_ulog_field(PlotField& field) const {
    if (!ulog_open()) {
        return;
    }
    const ULogTimeSeries* series = reader_->data_for(field.topic, field.multi_id);
    if (series == nullptr) {
        return;
    }
    auto [times, values] = field.array_index < 0
                               ? series->extract_field(field.field)
                               : series->extract_array_element(field.field, field.array_index);
    field.data = share_points(std::move(times), std::move(values));
}

bool Px4PlotManager::refresh_live_field(PlotField& field) const {
    if (bridge == nullptr) {
        return false;
    }
    const std::vector<TelemetryMessage> messages = bridge->channel_snapshot(field.topic);
    if (messages.empty()) {
        return false;
    }
    const LiveClock clock =
        live_clock(bridge->first_message_time(), bridge->newest_message_time(), messages);
    fill_live_field(field, messages, clock.origin,
                    seconds_between(clock.origin, clock.newest) - live_window_s);
    return true;
}

void Px4PlotManager::fill_live_field(PlotField& field, std::span<const TelemetryMessage> messages,
                                     std::uint64_t origin, double window_start) const {
    std::vector<double> times;
    std::vector<double> values;
    times.reserve(messages.size());
    values.reserve(messages.size());
    // A fixed origin, not the oldest message held: the ring drops its oldest message with
    // every new one, and times counted from it would stand still while the data scroll.
    // The window ends at the newest message of any channel, so the last points of a channel
    // that stopped slide out of it instead of stretching the time axis.
    for (const TelemetryMessage& message : messages) {
        const double t = seconds_between(origin, message.timestamp);
        // Before the origin: kept by the channel from an earlier connection, whose clock
        // this one does not share.
        if (t < 0.0 || t < window_start) {
            continue;
        }
        const auto entry = std::find_if(message.fields.begin(), message.fields.end(),
                                        [&](const TelemetryField& f) { return f.name == field.field; });
        if (entry != message.fields.end()) {
            times.push_back(t);
            values.push_back(entry->value);
        }
    }
    field.data = share_points(std::move(times), std::move(values));
    field.live_origin = origin;
    field.newest_stamp = messages.empty() ? 0 : messages.back().timestamp;
    field.taken_at_newest = static_cast<std::size_t>(std::count_if(
        messages.begin(), messages.end(),
        [&](const TelemetryMessage& message) { return message.timestamp == field.newest_stamp; }));
}

void Px4PlotManager::extend_held_field(PlotField& field,
                                       std::span<const TelemetryMessage> messages) const {
    // Messages of one datagram may share a stamp, and a copy may end between them: those of
    // the newest stamp already taken are skipped by count.
    const std::uint64_t taken_stamp = field.newest_stamp;
    std::size_t to_skip = field.taken_at_newest;
    // Changed in place while the field alone holds its points (its paused line keeps those it
    // showed), else on a copy of them.
    KeptPoints* held = nullptr;
    for (const TelemetryMessage& message : messages) {
        if (message.timestamp < taken_stamp) {
            continue;
        }
        if (message.timestamp == taken_stamp && to_skip > 0) {
            --to_skip;
            continue;
        }
        if (message.timestamp == field.newest_stamp) {
            ++field.taken_at_newest;
        } else {
            field.newest_stamp = message.timestamp;
            field.taken_at_newest = 1;
        }
        const auto entry = std::find_if(message.fields.begin(), message.fields.end(),
                                        [&](const TelemetryField& f) { return f.name == field.field; });
        if (entry != message.fields.end()) {
            if (held == nullptr) held = &sole_points(field.data);
            held->x.push_back(seconds_between(field.live_origin, message.timestamp));
            held->y.push_back(entry->value);
        }
    }
    if (held != nullptr) keep_newest(held->x, held->y, kMaxHeldLiveSamples);
}

std::vector<std::string> Px4PlotManager::available_topics() const {
    std::vector<std::string> topics;
    if (ulog_open()) {
        topics = reader_->topic_names();
    } else if (bridge_receiving()) {
        topics = bridge->channel_names();
    }
    std::sort(topics.begin(), topics.end());
    return topics;
}

std::vector<std::string> Px4PlotManager::topic_fields(const std::string& topic) const {
    std::vector<std::string> names;
    if (ulog_open()) {
        const ULogMessageFormat* format = reader_->format(topic);
        if (format == nullptr) {
            format = reader_->format(split_series_key(topic).format_name);
        }
        if (format == nullptr || !format->readable) {
            return names;  // an unreadable format would list fields without data
        }
        for (const ULogField& field : format->fields) {
            if (field.array_size < 2) {
                names.push_back(field.name);
                continue;
            }
            const std::size_t count = readable_elements(*reader_, field);
            for (std::size_t i = 0; i < count; ++i) {
                names.push_back(field.name + "[" + std::to_string(i) + "]");
            }
        }
    } else if (bridge_receiving()) {
        const auto newest = bridge->channel_latest(topic);
        if (newest) {
            for (const TelemetryField& field : newest->fields) {
                names.push_back(field.name);
            }
        }
    }
    return names;
}

void Px4PlotManager::count_list_change() {
    ++revision_;
    ++list_revision_;
}

bool Px4PlotManager::ulog_open() const {
    return reader_ != nullptr && reader_->is_open();
}

bool Px4PlotManager::bridge_receiving() const {
    return bridge != nullptr && bridge->state() == BridgeState::Receiving;
}

}  // namespace quorvel::adapters::px4
