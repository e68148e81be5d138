#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/kept_points.hpp"
#include "core/series_history.hpp"

namespace quorvel::adapters::px4 {

class ULogReader;
class Px4Bridge;
struct TelemetryMessage;

// One hand-picked field: a ULog topic field or a live channel field, with its data.
struct PlotField {
    std::string topic;             // ULog format name, or live channel name
    std::string field;             // without any "[i]"
    std::int32_t array_index = -1;  // -1: plain field
    std::uint8_t multi_id = 0;     // ULog instance; 0 for live fields
    bool live = false;             // a live channel field
    std::string label;             // legend text, made when the field is added
    bool visible = true;           // as the user last left its line
    // Its samples as the source gives them: times in seconds as x, values as y, as long as
    // each other; null before any. Shared, never changed once made, by the field, its line's
    // source and every formula reading the field: a refill makes new points, and whoever
    // held the old ones keeps them as long as it needs them.
    SharedPoints data;
    const std::vector<double>& times() const { return kept_x(data); }
    const std::vector<double>& values() const { return kept_y(data); }
    // Where the history of its line (the transforms, formulas and values the user applied,
    // and what its formulas read) is kept while no line holds it (its figure closed), for the
    // line drawn for it afresh. A copy of the field (one kept for a delete's undo) is the same
    // field and shares it.
    std::shared_ptr<KeptHistory> line_history = std::make_shared<KeptHistory>();
    // Live fields: the clock origin the points count from and the newest message taken in
    // (its stamp, and how many messages of that stamp), so that a held field takes only newer ones.
    std::uint64_t live_origin = 0;
    std::uint64_t newest_stamp = 0;
    std::size_t taken_at_newest = 0;
};

// The fields the user chose to plot and their data, from the open ULog file or from the
// live MAVLink channels. It counts every change of its fields in `revision()`, which the
// application compares with what it last drew. It draws nothing and knows no figure.
//
// ULog times are seconds since the log's start. Live times are seconds since the
// connection's first message (`Px4Bridge::first_message_time`), a fixed origin, so the
// time axis moves on with the stream; only the last `live_window_s` seconds before the
// newest message of any channel are kept, of the at most 1000 messages a channel holds, so
// a channel that went quiet drops out of view. Messages of an earlier connection, stamped
// before the origin, are not shown on the new connection's clock.
//
// While `hold_live` is set (the live plot is paused) a live field drops nothing: it keeps the
// points it has and appends newer messages, so what the paused plot showed stays. Memory
// stays bounded: past `kMaxHeldLiveSamples` points a held field drops its oldest. Once the
// hold ends, the next poll fills the fields from their channels over the window again. A live
// field set aside (its line deleted, which undo may give back) is held with the others, so
// that given back it has what it would have had had it stayed.
//
// Both sources are borrowed and must outlive their use here. Main thread only; the live
// data are copied out of the bridge under its locks.
class Px4PlotManager {
public:
    Px4PlotManager() = default;

    // Remembers the reader and fills every field from it.
    void load_ulog(const ULogReader& reader);

    // Appends a ULog field and fills it at once when a file is loaded. `topic` may be a
    // series key "name[k]", which stands for format `name`, instance k (with `multi_id` 0).
    // A topic or field that does not exist gives a field without data. A field already
    // plotted is not added again: its index is returned and `notice` says so.
    std::size_t add_field(const std::string& topic, const std::string& field,
                          std::int32_t array_index, std::uint8_t multi_id);
    // Appends a live field; the next `poll` fills it. A field already plotted is not added
    // again: its index is returned and `notice` says so.
    std::size_t add_live_field(const std::string& channel, const std::string& field);
    // An index past the end is ignored.
    void remove_field(std::size_t index);
    // Puts back a field removed earlier (a deleted line brought back by undo), with its data,
    // at `index` (the end when past it); at the next poll a live one takes in what came since
    // (see `poll`). False, with nothing changed, when a field showing the same is plotted again
    // since.
    bool restore_field(PlotField field, std::size_t index);
    // Gives a live field the samples of a hold that ended (`held`, counted from `origin`: what
    // a paused plot showed before it followed again) back before its own: the points of
    // `held`, then those of the field newer than them, as one hold that goes on from the
    // field's newest message (at most `kMaxHeldLiveSamples`, the oldest dropped past it). False,
    // with nothing changed, for an index past the end, a field that is not live, one on another
    // clock (a new connection) and nothing held.
    bool give_back_held(std::size_t index, const SharedPoints& held, std::uint64_t origin);
    // Notes whether the user shows or hides a field's line, so that a line drawn for it
    // afresh keeps that. No revision: nothing needs drawing again.
    void set_field_visible(std::size_t index, bool visible);
    // Removes every field of a topic, or of one instance when given a series key "name[k]".
    void remove_topic(const std::string& topic);
    // Removes every field and forgets the ULog file. The bridge stays attached, so live
    // fields added afterwards keep refreshing.
    void clear();
    // Removes the log's fields and forgets the ULog file; the live fields stay as they are.
    void clear_log();
    // The index of the field whose line shows `source` (see `field_source`); past the end
    // when none does.
    std::size_t find_field(const std::string& source) const;

    // While the bridge is receiving: refills every field from its channel, copying each
    // channel once, and counts one revision when any channel had messages. The live fields of
    // `set_aside` are out of the plot for now (their lines deleted): while held they keep their
    // points and take in the newer messages like the fields, starting, when the hold began
    // after they left, from where the fields' window started then; else they drop their
    // points, which their return fills again.
    void poll(std::span<PlotField* const> set_aside = {});
    // Where the live window ends: the newest message of any channel, in seconds on the live
    // clock, as of the last poll that filled a field; nothing before one and after `clear`.
    std::optional<double> live_window_end() const { return live_window_end_; }

    void refresh_ulog_field(PlotField& field) const;
    // True when the field's channel holds any message.
    bool refresh_live_field(PlotField& field) const;

    // ULog series keys while a file is loaded, else live channel names while receiving;
    // sorted.
    std::vector<std::string> available_topics() const;
    // Field names of a topic or series key, arrays as "name[i]" per element, in format
    // order; for a live channel the fields of its newest message.
    std::vector<std::string> topic_fields(const std::string& topic) const;

    // For the status bar: why the field added last yields nothing, or that a live field
    // asked for again is already plotted (until a field is removed, shown or hidden). Empty
    // when it has data, when no log is loaded, and after `clear`.
    const std::string& notice() const { return notice_; }
    // Counts the notices given, so that one given again (a field asked for twice) can be told
    // from one still standing.
    std::uint64_t notice_count() const { return notice_count_; }
    // The notice answers a request that changed nothing ("already plotted"): it is for a
    // moment, not for as long as it holds.
    bool notice_is_passing() const { return notice_tells_of_fields_; }

    const std::vector<PlotField>& fields() const { return fields_; }
    std::uint64_t revision() const { return revision_; }
    // Counts the changes that are not live refills: fields added or removed, a log loaded.
    // What shows only the log needs drawing again only when it moves.
    std::uint64_t list_revision() const { return list_revision_; }
    const ULogReader* reader() const { return reader_; }

    // Set by the application when it connects and cleared when it disconnects.
    const Px4Bridge* bridge = nullptr;
    double live_window_s = 30.0;
    bool hold_live = false;  // see the class comment
    // At 20 Hz about 83 minutes; two doubles a point.
    static constexpr std::size_t kMaxHeldLiveSamples = 100000;

private:
    bool ulog_open() const;
    bool bridge_receiving() const;
    void forget_plotted_notice();
    // Says that `plotted` is plotted already, for a request to plot it again.
    void tell_already_plotted(const PlotField& plotted);
    void count_list_change();  // a revision of both counts
    // Refills a live field from a copy of its channel (oldest message first), in seconds
    // since `origin`, keeping the messages from `window_start` (seconds) on.
    void fill_live_field(PlotField& field, std::span<const TelemetryMessage> messages,
                         std::uint64_t origin, double window_start) const;
    // While held: appends the messages newer than those the field took in, dropping the
    // oldest points only past `kMaxHeldLiveSamples`.
    void extend_held_field(PlotField& field, std::span<const TelemetryMessage> messages) const;

    const ULogReader* reader_ = nullptr;
    std::vector<PlotField> fields_;
    std::uint64_t revision_ = 0;
    std::uint64_t list_revision_ = 0;
    std::string notice_;
    bool notice_tells_of_fields_ = false;  // the notice says what is plotted, not why not
    std::uint64_t notice_count_ = 0;
    std::optional<double> live_window_end_;
    // Where the window of the last poll that was not held started, and on which clock: a field
    // set aside meanwhile is filled from there when the hold begins, as the fields were.
    struct WindowStart {
        std::uint64_t origin = 0;
        double seconds = 0.0;
    };
    std::optional<WindowStart> unheld_window_;
};

// What a field's line shows, as its series' data source: "px4 log " or "px4 live " and the
// field's label. A line drawn afresh for the field reads the same.
std::string field_source(const PlotField& field);

// "topic.field", then "[i]" for an array element and " (k)" for instance k above 0.
std::string ulog_field_label(const std::string& topic, const std::string& field,
                             std::int32_t array_index, std::uint8_t multi_id);

}  // namespace quorvel::adapters::px4
