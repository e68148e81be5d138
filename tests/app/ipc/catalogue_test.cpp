// Message records: every record survives a round trip, encoders write exactly the items
// the protocol lists, and decoders fall back to the documented defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include "app/ipc/catalogue.hpp"
#include "app/ipc/payload.hpp"

namespace quorvel::ipc {
namespace {

using Bytes = std::vector<std::uint8_t>;

// (tag, value length) of every top-level item, in order.
std::vector<std::pair<int, std::uint32_t>> items(const Bytes& bytes) {
    // Walks the payload with PayloadDecoder until next() reports no further item, so a damaged
    // item ends the list early and only the items before it are returned.
    std::vector<std::pair<int, std::uint32_t>> out;
    PayloadDecoder d(bytes);
    while (d.next()) out.emplace_back(d.tag(), d.len());
    return out;
}

// Only the tags, in written order, so a test can check which items an encoder emits without caring
// about their value sizes.
std::vector<int> tags(const Bytes& bytes) {
    std::vector<int> out;
    for (auto [tag, len] : items(bytes)) out.push_back(tag);
    return out;
}

// Returns a deferred check instead of running it, so the whole case table can be built first and
// each check run under its own SCOPED_TRACE; the record type needs operator== and a default
// constructor.
template <typename Record, typename Encode, typename Decode>
std::function<void()> round_trip(Record record, Encode encode, Decode decode) {
    return [=] {
        // An ASSERT failure here returns from the lambda only, so a decode that yields nullopt
        // skips the comparison but the loop still runs the next case.
        std::optional<Record> back = decode(encode(record));
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == record);
        // Nothing from a default record is lost either.
        std::optional<Record> defaults = decode(encode(Record{}));
        ASSERT_TRUE(defaults);
        EXPECT_TRUE(*defaults == Record{});
    };
}

// Two axes (one flat, one 3D) and three series (a line with most fields changed, a scatter with
// only its type, and a default one); the item-order test reads parts 7 to 11 of this figure's blob
// in exactly that order.
FigureRecord sample_figure() {
    FigureRecord f;
    f.figure_id = 100;
    f.title = "Figure 1";
    f.width = 640;
    f.height = 480;
    f.grid_rows = 2;
    f.grid_cols = 3;
    f.window_id = 2;
    // The two axes differ in both flags and in their fifth and sixth numbers; the order test
    // expects deep to carry three items (166, 167, 168) that flat does not.
    AxisRecord flat{-1.0, 2.0, -3.0, 4.0, 0.0, 1.0, false, false, "t [s]", "alt [m]", "Altitude"};
    AxisRecord deep{0.5, 1.5, 2.5, 3.5, -7.0, 7.0, true, true, "x", "y", "3D"};
    f.axes = {flat, deep};
    SeriesRecord line;
    line.label = "roll";
    line.type = "line";
    line.color[0] = 0.25f;
    line.color[3] = 0.5f;
    line.line_width = 3.0f;
    line.marker_size = 4.0f;
    line.visible = false;
    line.opacity = 0.75f;
    line.point_count = 5;
    line.aux_index = 0;
    // Values a float cannot hold: a microsecond time since 1970 and a latitude.
    line.data = {1.7e15 + 1, 47.3977421, 1700000000000123.0, 47.39774203994966};
    SeriesRecord scatter;
    scatter.type = "scatter";
    // The trailing default series exercises the path where a series has no data at all.
    f.series = {line, scatter, SeriesRecord{}};
    return f;
}

TEST(IpcCatalogue, EveryRecordRoundTrips) {
    StateSnapshotPayload snapshot;
    snapshot.revision = 1;
    snapshot.session_id = 77;
    snapshot.figures = {sample_figure(), FigureRecord{}};
    // The second knob's option list contains an empty string, which has to survive as its own
    // entry rather than being dropped.
    snapshot.knobs = {KnobRecord{"gain", 0, 0.25f, -1.0f, 2.0f, 0.01f, {}},
                      KnobRecord{"mode", 3, 1.0f, 0.0f, 2.0f, 0.0f, {"off", "", "on"}}};
    // Each op fills a different group of fields (limits, a named value with a flag, a data array),
    // and the default op is included so that unset fields round-trip as well.
    DiffOp limits;
    limits.type = 1;
    limits.figure_id = 101;
    limits.axes_index = 2;
    limits.num_a = -1.0;
    limits.num_b = 1.0;
    limits.num_c = -2.0;
    limits.num_d = 2.0;
    DiffOp knob;
    knob.type = 20;
    knob.text = "gain";
    knob.num_a = 0.25;
    knob.flag = true;
    DiffOp data;
    data.type = 12;
    data.series_index = 3;
    data.data = {1.7e15 + 1, 1e-7};
    // Reused below in the batch case, where a default entry sits between two copies.
    ReqUpdatePropertyPayload update{5, 1, 2, "color", 0.1, 0.2, 0.3, 0.4, true, "red"};

    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"hello", round_trip(HelloPayload{1, 2, "quorvel-app/0.1.0", 9, "x"}, encode_hello, decode_hello)},
        {"welcome",
         round_trip(WelcomePayload{7, 8, 9, 250, "hi", 3, 4}, encode_welcome, decode_welcome)},
        {"state snapshot", round_trip(snapshot, encode_state_snapshot, decode_state_snapshot)},
        {"state diff", round_trip(StateDiffPayload{3, 4, {limits, knob, data, DiffOp{}}},
                                  encode_state_diff, decode_state_diff)},
        {"ack state", round_trip(AckStatePayload{12}, encode_ack_state, decode_ack_state)},
        {"cmd assign figures", round_trip(CmdAssignFiguresPayload{3, {7, 9}, 9},
                                          encode_cmd_assign_figures, decode_cmd_assign_figures)},
        {"cmd remove figure", round_trip(CmdRemoveFigurePayload{3, 7}, encode_cmd_remove_figure,
                                         decode_cmd_remove_figure)},
        {"cmd set active", round_trip(CmdSetActivePayload{3, 9}, encode_cmd_set_active,
                                      decode_cmd_set_active)},
        {"cmd close window", round_trip(CmdCloseWindowPayload{3, "user"}, encode_cmd_close_window,
                                        decode_cmd_close_window)},
        {"req create window", round_trip(ReqCreateWindowPayload{5}, encode_req_create_window,
                                         decode_req_create_window)},
        {"req close window", round_trip(ReqCloseWindowPayload{3, "app_exit"},
                                        encode_req_close_window, decode_req_close_window)},
        {"req detach figure", round_trip(ReqDetachFigurePayload{1, 2, 300, 200, -3, 1200},
                                         encode_req_detach_figure, decode_req_detach_figure)},
        {"evt window closed", round_trip(EvtWindowClosedPayload{4, 5, "closed"},
                                         encode_evt_window_closed, decode_evt_window_closed)},
        {"evt figure destroyed", round_trip(EvtFigureDestroyedPayload{4, "gone"},
                                            encode_evt_figure_destroyed, decode_evt_figure_destroyed)},
        {"evt input", round_trip(EvtInputPayload{1, 3, -65, -1, 10.5, -20.25, 6, 2},
                                 encode_evt_input, decode_evt_input)},
        {"req create figure", round_trip(ReqCreateFigurePayload{"Battery", 1600, 1000},
                                         encode_req_create_figure, decode_req_create_figure)},
        {"req destroy figure", round_trip(ReqDestroyFigurePayload{8}, encode_req_destroy_figure,
                                          decode_req_destroy_figure)},
        {"req close figure", round_trip(ReqCloseFigurePayload{8}, encode_req_close_figure,
                                        decode_req_close_figure)},
        {"req show", round_trip(ReqShowPayload{8, 2}, encode_req_show, decode_req_show)},
        {"req create axes", round_trip(ReqCreateAxesPayload{8, 2, 2, 4, true},
                                       encode_req_create_axes, decode_req_create_axes)},
        {"req add series", round_trip(ReqAddSeriesPayload{8, 1, "scatter", "aux"},
                                      encode_req_add_series, decode_req_add_series)},
        {"req remove series", round_trip(ReqRemoveSeriesPayload{8, 3}, encode_req_remove_series,
                                         decode_req_remove_series)},
        {"req set data", round_trip(ReqSetDataPayload{8, 3, 2, {1.0, 1.7e15 + 1, 47.3977421}},
                                    encode_req_set_data, decode_req_set_data)},
        {"req append data", round_trip(ReqAppendDataPayload{8, 3, {1700000000000123.0}},
                                       encode_req_append_data, decode_req_append_data)},
        {"req update property", round_trip(update, encode_req_update_property,
                                           decode_req_update_property)},
        {"req update batch", round_trip(ReqUpdateBatchPayload{{update, {}, update}},
                                        encode_req_update_batch, decode_req_update_batch)},
        {"req reconnect", round_trip(ReqReconnectPayload{77, "again"}, encode_req_reconnect,
                                     decode_req_reconnect)},
        {"resp ok", round_trip(RespOkPayload{5}, encode_resp_ok, decode_resp_ok)},
        {"resp err", round_trip(RespErrPayload{5, 404, "no such figure"}, encode_resp_err,
                                decode_resp_err)},
        {"resp figure created", round_trip(RespFigureCreatedPayload{5, 100},
                                           encode_resp_figure_created, decode_resp_figure_created)},
        {"resp axes created", round_trip(RespAxesCreatedPayload{5, 1}, encode_resp_axes_created,
                                         decode_resp_axes_created)},
        {"resp series added", round_trip(RespSeriesAddedPayload{5, 2}, encode_resp_series_added,
                                         decode_resp_series_added)},
        {"resp figure list", round_trip(RespFigureListPayload{5, {100, 101, 102}},
                                        encode_resp_figure_list, decode_resp_figure_list)},
    };
    // Pins the table size, so a case that is dropped from the list shows up as a failure.
    EXPECT_EQ(std::size(cases), 33u);
    for (const Case& c : cases) {
        // Labels any failure inside check() with the case name, since every case shares the same
        // assertion lines.
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(IpcCatalogue, EncodersWriteTheListedItemsInOrder) {
    // With an empty last string, Hello writes four items; compare the next-but-one line.
    EXPECT_EQ(tags(encode_hello({1, 0, "quorvel-app/0.1.0", 0, ""})),
              (std::vector<int>{16, 17, 18, 19}));
    // Even a default Welcome writes all seven items; its last two reuse tags 16 and 17, the same
    // tags as Hello's first two.
    EXPECT_EQ(tags(encode_welcome({})), (std::vector<int>{32, 33, 34, 35, 36, 16, 17}));
    // Tag 18 is still written for an empty string here, while tag 20 appears only when its string
    // is non-empty.
    EXPECT_EQ(tags(encode_hello({1, 0, "", 0, "x"})), (std::vector<int>{16, 17, 18, 19, 20}));

    FigureRecord figure;
    figure.window_id = 0;
    // No knobs means no knob items at all; the single figure travels as one nested blob under tag
    // 83.
    EXPECT_EQ(tags(encode_state_snapshot({1, 2, {figure}, {}})), (std::vector<int>{80, 32, 83}));
    Bytes snapshot = encode_state_snapshot({1, 2, {figure}, {}});
    PayloadDecoder sd(snapshot);
    // Skip 80 and 32 to reach the figure blob.
    sd.next();
    sd.next();
    sd.next();
    EXPECT_EQ(tags(payload_as_blob(sd)), (std::vector<int>{64, 96, 97, 98, 99, 100}));

    FigureRecord full = sample_figure();
    Bytes full_snapshot = encode_state_snapshot({1, 2, {full}, {KnobRecord{"k", 3, 0, 0, 1, 0, {"a", "b"}}}});
    std::vector<Bytes> blobs;
    PayloadDecoder fd(full_snapshot);
    while (fd.next()) blobs.push_back(payload_as_blob(fd));
    ASSERT_EQ(blobs.size(), 4u);
    EXPECT_EQ(tags(blobs[2]), (std::vector<int>{64, 96, 97, 98, 99, 100, 120, 84, 84, 85, 85, 85}));
    // The knob's two options give two 160 items, one for each option.
    EXPECT_EQ(tags(blobs[3]), (std::vector<int>{122, 123, 124, 125, 126, 127, 160, 160}));
    std::vector<Bytes> parts;
    PayloadDecoder pd(blobs[2]);
    while (pd.next()) parts.push_back(payload_as_blob(pd));
    // A flat axes carries no z limits and no 3D flag; a 3D one carries all three.
    EXPECT_EQ(tags(parts[7]), (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 96}));
    // The 3D axes inserts 166, 167 and 168 between 105 and 106.
    EXPECT_EQ(tags(parts[8]), (std::vector<int>{101, 102, 103, 104, 105, 166, 167, 168, 106, 107, 96}));
    // Data (as doubles) only when there is some; the point count always; 178 before 179.
    EXPECT_EQ(tags(parts[9]), (std::vector<int>{108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
                                                118, 178, 179}));
    // The scatter has no data, so 179 is missing, but 178 is still written.
    EXPECT_EQ(tags(parts[10]), (std::vector<int>{108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
                                                 118, 178}));

    Bytes assign = encode_cmd_assign_figures({3, {7, 9}, 9});
    // Window id, then a count item (69), one 65 item per id, and a final 66.
    EXPECT_EQ(tags(assign), (std::vector<int>{33, 69, 65, 65, 66}));
    PayloadDecoder ad(assign);
    std::vector<std::uint64_t> values;
    while (ad.next()) values.push_back(ad.len() == 8 ? ad.as_u64() : ad.as_u32());
    EXPECT_EQ(values, (std::vector<std::uint64_t>{3, 2, 7, 9, 9}));

    DiffOp op;
    // Two header items and one 86 blob per op.
    EXPECT_EQ(tags(encode_state_diff({0, 0, {op}})), (std::vector<int>{81, 82, 86}));
    Bytes op_only = encode_state_diff({0, 0, {op}});
    PayloadDecoder od(op_only);
    od.next();
    od.next();
    od.next();
    // Checks value lengths as well as tags: even a default op writes all nine items, with 128 and
    // 135 two bytes wide.
    EXPECT_EQ(items(payload_as_blob(od)),
              (std::vector<std::pair<int, std::uint32_t>>{
                  {128, 2}, {64, 8}, {129, 4}, {130, 4}, {131, 8}, {132, 8}, {133, 8}, {134, 8}, {135, 2}}));

    // ReqShowPayload{8, 2} round-trips above, so the second item is left out only when its value
    // is 0.
    EXPECT_EQ(tags(encode_req_show({8, 0})), (std::vector<int>{64}));
    // Five fields but only four items for this input.
    EXPECT_EQ(tags(encode_req_create_axes({8, 1, 1, 1, false})), (std::vector<int>{64, 99, 100, 161}));
    // No data gives no array item at all, rather than an empty array.
    EXPECT_EQ(tags(encode_req_set_data({8, 1, 0, {}})), (std::vector<int>{64, 130, 163}));
    EXPECT_EQ(tags(encode_req_detach_figure({})), (std::vector<int>{70, 64, 97, 98, 71, 72}));
}

TEST(IpcCatalogue, AbsentTagsGiveTheDefaults) {
    const Bytes empty;
    // Empty input still decodes to a value rather than nullopt, which is why the results can be
    // dereferenced directly.
    EXPECT_EQ(*decode_hello(empty), HelloPayload{});
    EXPECT_EQ(decode_hello(empty)->protocol_major, 1);
    // A Welcome from before it named a version is of version 1.0.
    EXPECT_EQ(decode_welcome(empty)->protocol_major, 1);
    EXPECT_EQ(decode_welcome(empty)->protocol_minor, 0);
    EXPECT_EQ(decode_welcome(empty)->heartbeat_ms, 5000u);
    EXPECT_EQ(decode_req_detach_figure(empty)->width, 800u);
    EXPECT_EQ(decode_req_detach_figure(empty)->height, 600u);
    EXPECT_EQ(decode_evt_input(empty)->input_type, 1);
    EXPECT_EQ(decode_req_create_figure(empty)->width, 1280u);
    EXPECT_EQ(decode_req_create_axes(empty)->subplot_index, 1u);

    // Nested records start from their own defaults each time.
    PayloadEncoder s;
    PayloadEncoder fig;
    fig.put_u64(64, 5);
    PayloadEncoder axis;
    payload_put_double(axis, 102, 9.0);
    payload_put_blob(fig, 84, axis.buffer);
    payload_put_blob(fig, 84, {});
    payload_put_blob(fig, 85, {});
    payload_put_blob(s, 83, fig.buffer);
    payload_put_blob(s, 121, {});
    // Gives width 1280, height 720 and grid_rows 1 from the figure defaults, x_max 9.0 from tag
    // 102, and line_width 2.0 and knob max 1.0 from the empty series and knob blobs.
    StateSnapshotPayload snap = *decode_state_snapshot(s.buffer);
    ASSERT_EQ(snap.figures.size(), 1u);
    const FigureRecord& f = snap.figures[0];
    EXPECT_EQ(f.figure_id, 5u);
    EXPECT_EQ(f.width, 1280u);
    EXPECT_EQ(f.height, 720u);
    EXPECT_EQ(f.grid_rows, 1u);
    ASSERT_EQ(f.axes.size(), 2u);
    EXPECT_EQ(f.axes[0].x_max, 9.0);
    // The second axes decodes from scratch and does not inherit the 9.0 read into the first.
    EXPECT_EQ(f.axes[1], AxisRecord{});
    EXPECT_TRUE(f.axes[1].grid_visible);
    ASSERT_EQ(f.series.size(), 1u);
    EXPECT_EQ(f.series[0].line_width, 2.0f);
    EXPECT_EQ(f.series[0].color[2], 1.0f);
    ASSERT_EQ(snap.knobs.size(), 1u);
    EXPECT_EQ(snap.knobs[0].max, 1.0f);

    PayloadEncoder d;
    payload_put_blob(d, 86, {});
    // An op blob with no items decodes with type 1.
    EXPECT_EQ(decode_state_diff(d.buffer)->ops.at(0).type, 1);
}

TEST(IpcCatalogue, WireQuirksAreReadAsListed) {
    // A heartbeat in a 2-byte item reads as 0, not as the default.
    PayloadEncoder w;
    // A 4-byte reader given a 2-byte value yields 0 (see ShortValuesReadAsZero), and because the
    // item is present, 0 is used instead of the 5000 default.
    w.put_u16(35, 7);
    EXPECT_EQ(decode_welcome(w.buffer)->heartbeat_ms, 0u);

    // Only the first byte of a one-byte enumeration counts.
    PayloadEncoder op;
    // Written little-endian as 0x14, 0x01; only the first byte, 0x14 = 20, becomes the type.
    op.put_u16(128, 0x0114);
    PayloadEncoder diff;
    payload_put_blob(diff, 86, op.buffer);
    EXPECT_EQ(decode_state_diff(diff.buffer)->ops.at(0).type, 20);

    // The count item of a figure-id list is only a hint.
    PayloadEncoder assign;
    // The count claims 5, but only one 65 item follows, and the result is built from the 65 items
    // alone.
    assign.put_u32(69, 5);
    assign.put_u64(65, 7);
    EXPECT_EQ(decode_cmd_assign_figures(assign.buffer)->figure_ids, (std::vector<std::uint64_t>{7}));

    // The last of a repeated scalar wins; unknown tags are skipped.
    PayloadEncoder repeated;
    repeated.put_u64(33, 1);
    repeated.put_string(250, "unknown");
    repeated.put_u64(33, 2);
    // The second 33 item overwrites the first, and the tag-250 string in between is passed over
    // without effect.
    EXPECT_EQ(decode_req_close_window(repeated.buffer)->window_id, 2u);

    // Screen positions travel as f32 and come back truncated toward zero; values a float
    // cannot turn into an int32 are clamped rather than converted out of range.
    struct Screen {
        float wire;
        std::int32_t expected;
    };
    // Traced: 12.9 becomes 12 and -12.9 becomes -12 by truncation, NaN becomes 0, and ±1e20 clamp
    // to INT32_MAX and INT32_MIN.
    for (Screen c : {Screen{12.9f, 12}, Screen{-12.9f, -12}, Screen{std::nanf(""), 0},
                     Screen{1e20f, INT32_MAX}, Screen{-1e20f, INT32_MIN}}) {
        PayloadEncoder e;
        payload_put_float(e, 71, c.wire);
        EXPECT_EQ(decode_req_detach_figure(e.buffer)->screen_x, c.expected) << c.wire;
    }

    // A damaged item ends the walk: earlier fields stay, later ones keep their defaults.
    PayloadEncoder damaged;
    damaged.put_u64(64, 4);
    damaged.put_u32(97, 300);
    Bytes bytes = damaged.buffer;
    // Tag 98, a four-byte little-endian length of 4, then only three value bytes; an item head is
    // one tag byte plus a four-byte length.
    bytes.insert(bytes.end(), {98, 4, 0, 0, 0, 1, 2, 3});  // one value byte short
    ReqCreateFigurePayload partial = *decode_req_create_figure(bytes);
    EXPECT_EQ(partial.width, 300u);
    // Tag 98 is never read, so height keeps 720, while width took 300 from tag 97 before the walk
    // stopped.
    EXPECT_EQ(partial.height, 720u);
}

}  // namespace
}  // namespace quorvel::ipc
