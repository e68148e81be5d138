/*
 * Tests for Px4PlotManager, which fills plot fields from two sources: an opened ULog reader, or a
 * live bridge of named channels that is read on each poll. PlotManagerLogTest builds a small log
 * with two battery_status instances and a sensor_combined array topic. Its tests check that a
 * field gets data whether it is added before or after load_ulog, and that keys like
 * "battery_status[1]" map to a format and an instance. PlotManagerLiveTest attaches a started
 * LiveBridge and checks the time window, topic listing and revision counting that poll() performs.
 * The revision counter is checked apart from both, step by step.
 */
#include "adapters/px4/px4_plot_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "adapters/px4/ulog_series_key.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using Floats = std::vector<double>;
using Names = std::vector<std::string>;

// Two battery instances, and an accelerometer array of 3 beside a one-element array.
class PlotManagerLogTest : public ULogFileTest {
protected:
    // Message ids 1 and 2 are the two battery_status instances and id 3 is sensor_combined. The
    // four floats of each id 3 sample fill the three-element array first, then the one-element
    // array.
    void SetUp() override {
        FloatLog log;
        log.format("battery_status", "float voltage_v;float current_a")
            .format("sensor_combined", float_array("accelerometer_m_s2", 3) + ";" + float_array("single", 1))
            .subscribe(1, 0, "battery_status")
            .subscribe(2, 1, "battery_status")
            .subscribe(3, 0, "sensor_combined")
            .sample(1, 0.5, {16.0f, 1.0f})
            .sample(2, 0.75, {12.0f, 2.0f})
            .sample(1, 1.5, {15.5f, 1.5f})
            .sample(3, 1.0, {0.1f, 0.2f, -9.8f, 7.0f})
            .sample(3, 2.0, {0.3f, 0.4f, -9.7f, 8.0f});
        // On failure the reader's last error is printed, so a log that will not open explains
        // itself.
        ASSERT_TRUE(open(log.writer())) << reader.last_error();
    }

    // Each test starts with an empty manager, and no reader is loaded until the test calls
    // load_ulog.
    Px4PlotManager manager;
};

// An array index of -1 adds no "[n]", and instance 0 adds no " (n)". So index 2 of instance 1
// reads "output[2] (1)", with the index before the instance.
TEST(PlotFieldLabel, UlogAndLiveForms) {
    EXPECT_EQ(ulog_field_label("vehicle_local_position", "z", -1, 0), "vehicle_local_position.z");
    EXPECT_EQ(ulog_field_label("actuator_outputs", "output", 2, 1), "actuator_outputs.output[2] (1)");
    EXPECT_EQ(ulog_field_label("battery_status", "voltage_v", -1, 1), "battery_status.voltage_v (1)");

    Px4PlotManager manager;
    manager.add_field("actuator_outputs", "output", 2, 1);
    // A live field takes the default array index -1, instance 0 and visible, so its label is just
    // "channel.field".
    manager.add_live_field("ATTITUDE", "roll");
    ASSERT_EQ(manager.fields().size(), 2u);
    EXPECT_EQ(manager.fields()[0].label, "actuator_outputs.output[2] (1)");
    EXPECT_EQ(manager.fields()[1].label, "ATTITUDE.roll");
    EXPECT_EQ(manager.fields()[1].array_index, -1);
    EXPECT_EQ(manager.fields()[1].multi_id, 0);
    EXPECT_TRUE(manager.fields()[1].visible);
}

TEST(SeriesKey, SplitsOnlyTheKeysTheReaderMakes) {
    struct Case {
        const char* key;
        const char* name;
        int multi_id;
    };
    // Only a suffix of 1..255 without leading zeros splits off. Instance 0 and out-of-range or
    // malformed suffixes stay part of the name with multi_id 0.
    const Case cases[] = {
        {"battery_status", "battery_status", 0},
        {"battery_status[1]", "battery_status", 1},
        {"esc[255]", "esc", 255},
        {"esc[256]", "esc[256]", 0},   // not an instance id
        {"esc[0]", "esc[0]", 0},       // instance 0 has no suffix
        {"esc[01]", "esc[01]", 0},
        {"esc[1", "esc[1", 0},
        {"esc[]", "esc[]", 0},
        {"esc[x]", "esc[x]", 0},
        {"[3]", "[3]", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const ULogSeriesKey key = split_series_key(c.key);
        EXPECT_EQ(key.format_name, c.name);
        EXPECT_EQ(key.multi_id, c.multi_id);
        // Only nonzero instances round-trip, since instance 0's data key carries no suffix and
        // would not equal the case key.
        if (c.multi_id != 0) {
            EXPECT_EQ(ULogReader::make_data_key(key.format_name, key.multi_id), c.key);
        }
    }
}

TEST_F(PlotManagerLogTest, FieldsFillFromTheLogInSecondsSinceItsStart) {
    manager.load_ulog(reader);
    manager.add_field("battery_status", "voltage_v", -1, 0);
    manager.add_field("sensor_combined", "accelerometer_m_s2", 2, 0);
    manager.add_field("battery_status", "voltage_v", -1, 1);
    manager.add_field("no_such_topic", "x", -1, 0);
    manager.add_field("battery_status", "no_such_field", -1, 0);
    // The array has three elements, so index 3 matches nothing.
    manager.add_field("sensor_combined", "accelerometer_m_s2", 3, 0);  // past the array

    const auto& f = manager.fields();
    ASSERT_EQ(f.size(), 6u);
    // The expectations are float literals widened to double, so exact equality holds only if the
    // stored floats are widened without rounding. Times 0.5 and 1.5 are the two instance 0
    // samples.
    EXPECT_EQ(f[0].times(), (Floats{0.5f, 1.5f}));
    EXPECT_EQ(f[0].values(), (Floats{16.0f, 15.5f}));
    // Array index 2 is the third accelerometer element, -9.8 at 1.0 s and -9.7 at 2.0 s.
    EXPECT_EQ(f[1].times(), (Floats{1.0f, 2.0f}));
    EXPECT_EQ(f[1].values(), (Floats{-9.8f, -9.7f}));
    EXPECT_EQ(f[2].times(), Floats{0.75f});
    EXPECT_EQ(f[2].values(), Floats{12.0f});
    // Fields for an unknown topic, an unknown field or an index past the array are still kept in
    // the list, but they stay empty.
    for (std::size_t i = 3; i < 6; ++i) {
        SCOPED_TRACE(f[i].label);
        EXPECT_TRUE(f[i].times().empty());
        EXPECT_TRUE(f[i].values().empty());
    }
}

TEST_F(PlotManagerLogTest, FieldAddedBeforeTheLogIsFilledByLoad) {
    manager.add_field("battery_status", "voltage_v", -1, 0);
    EXPECT_TRUE(manager.fields()[0].times().empty());
    manager.load_ulog(reader);
    EXPECT_EQ(manager.fields()[0].values(), (Floats{16.0f, 15.5f}));
    // After loading, the manager reports the loaded reader by address.
    EXPECT_EQ(manager.reader(), &reader);
}

// Every instance listed among the topics can be plotted through its key.
TEST_F(PlotManagerLogTest, MultiInstanceKeysMapToTheirFormatAndInstance) {
    manager.load_ulog(reader);
    EXPECT_EQ(manager.available_topics(), (Names{"battery_status", "battery_status[1]", "sensor_combined"}));
    EXPECT_EQ(manager.topic_fields("battery_status[1]"), (Names{"timestamp", "voltage_v", "current_a"}));
    // Instance 7 is not in the log, yet the key still resolves to the format, whose fields are
    // timestamp plus its two floats.
    EXPECT_TRUE(manager.topic_fields("battery_status[7]").size() == 3u);  // the format's fields

    // The key's instance (1) replaces the multi_id argument of 0. The single value 2.0 is instance
    // 1's only current sample.
    manager.add_field("battery_status[1]", "current_a", -1, 0);
    const PlotField& field = manager.fields().back();
    EXPECT_EQ(field.topic, "battery_status");
    EXPECT_EQ(field.multi_id, 1);
    EXPECT_EQ(field.label, "battery_status.current_a (1)");
    EXPECT_EQ(field.values(), Floats{2.0f});

    // Removing by key takes that instance only; by name, every instance.
    manager.add_field("battery_status", "current_a", -1, 0);
    // A key with a suffix removes only that instance, so the instance 0 field added just above
    // survives.
    manager.remove_topic("battery_status[1]");
    ASSERT_EQ(manager.fields().size(), 1u);
    EXPECT_EQ(manager.fields()[0].multi_id, 0);
    manager.add_field("battery_status[1]", "current_a", -1, 0);
    // A bare name removes fields of every instance of that format.
    manager.remove_topic("battery_status");
    EXPECT_TRUE(manager.fields().empty());
}

TEST_F(PlotManagerLogTest, TopicFieldsExpandArrays) {
    EXPECT_TRUE(manager.topic_fields("sensor_combined").empty());  // no source yet
    manager.load_ulog(reader);
    EXPECT_EQ(manager.topic_fields("sensor_combined"),
              (Names{"timestamp", "accelerometer_m_s2[0]", "accelerometer_m_s2[1]",
                     "accelerometer_m_s2[2]", "single"}));
    EXPECT_TRUE(manager.topic_fields("no_such_topic").empty());
    // Both lists follow the reader's state: once it is closed they come back empty, although the
    // manager still holds the reader.
    reader.close();
    EXPECT_TRUE(manager.available_topics().empty());
    EXPECT_TRUE(manager.topic_fields("sensor_combined").empty());
}

// A crafted array size must not turn into two billion names (the auto-plot asks for the
// fields of every preset topic as soon as a log opens): a format no sample can hold lists
// nothing, and elements of no size are listed only as far as a sample reaches.
TEST_F(PlotManagerLogTest, HugeArraySizeListsOnlyElementsASampleCanHold) {
    tools::ULogWriter w(kLogStart);
    // The array declares 2e9 floats, but the sample below holds only a timestamp and two floats,
    // so no sample can hold the format.
    w.format("actuator_outputs:uint64_t timestamp;float[2000000000] output");
    w.format("ghost:uint64_t timestamp;undefined_t[2000000000] part");
    w.subscribe(1, 0, "actuator_outputs").subscribe(2, 0, "ghost");
    w.data(1, tools::ULogBytes().put(kLogStart).put(1.0f).put(2.0f));
    w.data(2, tools::ULogBytes().put(kLogStart));
    ASSERT_TRUE(open(w)) << reader.last_error();
    manager.load_ulog(reader);
    // A format no sample can hold lists no fields at all.
    EXPECT_TRUE(manager.topic_fields("actuator_outputs").empty());
    const Names names = manager.topic_fields("ghost");
    ASSERT_GE(names.size(), 3u);
    EXPECT_LE(names.size(), 65535u);
    // Index 0 is timestamp and index 1 is part[0], so part[1] shows that elements are listed
    // beyond the first one.
    EXPECT_EQ(names[2], "part[1]");
}

TEST(PlotManagerRevision, CountsEveryChangeAndNothingElse) {
    struct Step {
        const char* what;
        std::function<void(Px4PlotManager&)> run;
        int change;
    };
    // Each step lists the revision change it must cause. A duplicate add, an out-of-range remove,
    // a poll without a bridge, refreshes and queries cause none. A clear counts even when nothing
    // is left to clear.
    const Step steps[] = {
        {"add_field", [](Px4PlotManager& m) { m.add_field("a", "x", -1, 0); }, 1},
        {"add_field again (plotted once)", [](Px4PlotManager& m) { m.add_field("a", "x", -1, 0); }, 0},
        {"add_live_field", [](Px4PlotManager& m) { m.add_live_field("ATTITUDE", "roll"); }, 1},
        {"remove_field past the end", [](Px4PlotManager& m) { m.remove_field(m.fields().size()); }, 0},
        {"remove_field", [](Px4PlotManager& m) { m.remove_field(1); }, 1},
        {"remove_topic of no field", [](Px4PlotManager& m) { m.remove_topic("b"); }, 0},
        {"remove_topic", [](Px4PlotManager& m) { m.remove_topic("a"); }, 1},
        {"poll without a bridge", [](Px4PlotManager& m) { m.poll(); }, 0},
        {"refresh_ulog_field", [](Px4PlotManager& m) { PlotField f; m.refresh_ulog_field(f); }, 0},
        {"refresh_live_field", [](Px4PlotManager& m) { PlotField f; m.refresh_live_field(f); }, 0},
        {"available_topics", [](Px4PlotManager& m) { (void)m.available_topics(); }, 0},
        {"clear", [](Px4PlotManager& m) { m.clear(); }, 1},
        {"clear when empty", [](Px4PlotManager& m) { m.clear(); }, 1},
    };
    Px4PlotManager manager;
    EXPECT_EQ(manager.revision(), 0u);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint64_t before = manager.revision();
        step.run(manager);
        EXPECT_EQ(manager.revision(), before + static_cast<std::uint64_t>(step.change));
    }
    // The steps add two fields and remove both, so the last clears start from an empty list.
    ASSERT_EQ(manager.fields().size(), 0u);
}

TEST_F(PlotManagerLogTest, LoadCountsARevisionAndRemoveKeepsOrder) {
    manager.add_field("a", "x", -1, 0);
    manager.add_field("b", "x", -1, 0);
    manager.add_field("c", "x", -1, 0);
    const std::uint64_t before = manager.revision();
    // None of the three topics exist in the log, yet loading still counts as exactly one change,
    // not one per field.
    manager.load_ulog(reader);
    EXPECT_EQ(manager.revision(), before + 1);
    // Removing index 1 erases "b" and keeps "a" before "c".
    manager.remove_field(1);
    ASSERT_EQ(manager.fields().size(), 2u);
    EXPECT_EQ(manager.fields()[0].topic, "a");
    EXPECT_EQ(manager.fields()[1].topic, "c");
}

class PlotManagerLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(live.start_receiving());
        // The bridge is held by address, and live is declared before manager so the manager is
        // destroyed first.
        manager.bridge = &live.bridge;
    }

    LiveBridge live;
    Px4PlotManager manager;
};

TEST_F(PlotManagerLiveTest, KeepsTheLastWindowBeforeTheNewestMessage) {
    for (int second = 0; second <= 45; ++second) {
        live.push("ATTITUDE", second, {{"roll", second * 0.5}, {"pitch", -1.0}});
    }
    manager.add_live_field("ATTITUDE", "roll");
    manager.poll();
    const PlotField& field = manager.fields()[0];
    // The messages run from 0 s to 45 s, and the default window keeps 15..45 s, which is 31
    // points. The first roll value is 15 * 0.5 = 7.5.
    ASSERT_EQ(field.times().size(), 31u);  // 15 s .. 45 s
    EXPECT_FLOAT_EQ(field.times().front(), 15.0f);
    EXPECT_FLOAT_EQ(field.times().back(), 45.0f);
    EXPECT_FLOAT_EQ(field.values().front(), 7.5f);
    EXPECT_EQ(field.values().size(), field.times().size());

    // A new window takes effect on the next poll: 5 s keeps 40..45 s, which is 6 points.
    manager.live_window_s = 5.0;
    manager.poll();
    EXPECT_EQ(manager.fields()[0].times().size(), 6u);
    EXPECT_FLOAT_EQ(manager.fields()[0].times().front(), 40.0f);
}

// A stream long past the ring's 1000 messages: every point keeps the time it was sent at
// (seconds since the connection's first message), so the window moves on with the stream
// instead of standing at 0..ring length. Shown is the last `live_window_s` seconds, or less
// when the ring holds less.
TEST_F(PlotManagerLiveTest, TimesCountFromTheConnectionsFirstMessageAsTheRingTurns) {
    // The shown span is the smaller of the window and what 1000 messages cover. At 50 Hz that is
    // 999/50 = 19.98 s; at 20 Hz it is 49.95 s, so a 30 s window cuts it.
    struct Case {
        double rate_hz;
        double window_s;
        double shown_s;  // what the last 1000 messages span, at most the window
    };
    const Case cases[] = {
        {50.0, 30.0, 999 / 50.0},  // the ring holds 19.98 s
        {20.0, 30.0, 30.0},        // the ring holds 49.95 s, the window cuts
        {50.0, 5.0, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate_hz << " Hz, window " << c.window_s << " s");
        // A connection of its own: the window ends at the newest message of any channel.
        LiveBridge own;
        ASSERT_TRUE(own.start_receiving());
        const std::string channel = "ATTITUDE";
        Px4PlotManager viewer;
        viewer.bridge = &own.bridge;
        viewer.live_window_s = c.window_s;
        viewer.add_live_field(channel, "roll");
        int sent = 0;
        // Polled every 10 s of stream, as a viewer redraws while data flow.
        for (int step = 1; step <= 12; ++step) {
            const double newest = 10.0 * step;
            // The 1e-9 slack makes sure the message at exactly 10*step seconds is sent despite
            // rounding in the division.
            for (; sent / c.rate_hz <= newest + 1e-9; ++sent) {
                const double second = sent / c.rate_hz;
                own.push(channel, second, {{"roll", second}});
            }
            viewer.poll();
            const PlotField& field = viewer.fields()[0];
            ASSERT_FALSE(field.times().empty());
            EXPECT_NEAR(field.times().back(), newest, 1e-3) << "after " << newest << " s";
            // Early polls have less stream than the span, so the expected oldest time clamps at 0.
            const double oldest = std::max(0.0, newest - c.shown_s);
            EXPECT_NEAR(field.times().front(), oldest, 1e-3) << "after " << newest << " s";
            for (std::size_t i = 0; i < field.times().size(); ++i) {
                // Roll equals its send time, so each point's value matching its time shows that
                // points keep their own send times as the ring turns.
                ASSERT_NEAR(field.times()[i], field.values()[i], 1e-3) << "point " << i;
            }
        }
    }
}

TEST_F(PlotManagerLiveTest, ChannelWithMessagesCountsEvenWithoutTheField) {
    live.push("ATTITUDE", 0.0, {{"roll", 1.0}});
    manager.add_live_field("ATTITUDE", "yawspeed");
    manager.add_live_field("NO_SUCH_CHANNEL", "x");
    const std::uint64_t before = manager.revision();
    manager.poll();
    // One message on ATTITUDE counts as a change even though it has no yawspeed field, which stays
    // empty.
    EXPECT_EQ(manager.revision(), before + 1);
    EXPECT_TRUE(manager.fields()[0].times().empty());

    // A second manager on the same bridge whose only channel has no messages.
    Px4PlotManager only_silent;
    only_silent.bridge = &live.bridge;
    only_silent.add_live_field("NO_SUCH_CHANNEL", "x");
    const std::uint64_t silent_before = only_silent.revision();
    only_silent.poll();
    EXPECT_EQ(only_silent.revision(), silent_before);
    PlotField lone = only_silent.fields()[0];
    // A channel with no messages leaves no revision change, and a manual refresh of it reports
    // false.
    EXPECT_FALSE(only_silent.refresh_live_field(lone));
}

TEST_F(PlotManagerLiveTest, TopicsComeFromTheLogFirstThenTheChannels) {
    live.push("ATTITUDE", 0.0, {{"roll", 1.0}, {"pitch", 2.0}});
    live.push("ATTITUDE", 0.1, {{"roll", 1.5}, {"pitch", 2.5}, {"yaw", 3.0}});
    // Without a log, the topics are the channels the bridge reports. The field names come from the
    // newest message, which is why yaw appears.
    EXPECT_EQ(manager.available_topics(), (Names{"ATTITUDE", "MSG_2"}));
    EXPECT_EQ(manager.topic_fields("ATTITUDE"), (Names{"roll", "pitch", "yaw"}));  // newest message
    EXPECT_TRUE(manager.topic_fields("NO_SUCH_CHANNEL").empty());

    TempFolder folder;
    FloatLog log;
    log.format("battery_status", "float voltage_v").subscribe(1, 0, "battery_status").sample(1, 0.0, {16.0f});
    ULogReader reader;
    ASSERT_TRUE(reader.open(folder.write("log.ulg", log.writer().bytes())));
    manager.load_ulog(reader);
    // A loaded log's topics take the place of the channels.
    EXPECT_EQ(manager.available_topics(), Names{"battery_status"});
    reader.close();
    // Once the reader is closed, the listing falls back to the channels.
    EXPECT_EQ(manager.available_topics(), (Names{"ATTITUDE", "MSG_2"}));
}

// The bridge stays attached through clear: live fields added afterwards go on refreshing.
TEST_F(PlotManagerLiveTest, ClearKeepsTheBridge) {
    live.push("ATTITUDE", 0.0, {{"roll", 1.0}});
    manager.add_live_field("ATTITUDE", "roll");
    manager.clear();
    EXPECT_TRUE(manager.fields().empty());
    EXPECT_EQ(manager.bridge, &live.bridge);
    manager.add_live_field("ATTITUDE", "roll");
    manager.poll();
    EXPECT_EQ(manager.fields()[0].values(), Floats{1.0f});
}

// Fields of one channel are filled from one copy of it per poll, so while messages keep
// arriving they still agree on their times.
TEST_F(PlotManagerLiveTest, FieldsOfOneChannelShareOneCopyPerPoll) {
    // Two fields of the same channel, compared on every poll while a sender thread pushes messages
    // without pause.
    manager.add_live_field("ATTITUDE", "roll");
    manager.add_live_field("ATTITUDE", "pitch");
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (int i = 0; !stop.load(); ++i) live.push("ATTITUDE", i * 1e-3, {{"roll", i}, {"pitch", -i}});
    });
    // Polling waits until at least one message has arrived, so the comparisons below see data.
    ASSERT_TRUE(loopback::wait_until([&] { return live.bridge.channel_latest("ATTITUDE").has_value(); }));
    int differing = 0;
    for (int poll = 0; poll < 100; ++poll) {
        manager.poll();
        const auto& f = manager.fields();
        if (f[0].times() != f[1].times()) ++differing;
    }
    // The sender is stopped and joined before the check, and before live is destroyed with the
    // fixture.
    stop = true;
    sender.join();
    EXPECT_EQ(differing, 0);
}

TEST_F(PlotManagerLiveTest, StoppedBridgeIsNotPolled) {
    live.push("ATTITUDE", 0.0, {{"roll", 1.0}});
    manager.add_live_field("ATTITUDE", "roll");
    // Once the bridge is shut down, poll neither changes the revision nor fills fields, and the
    // topic list is empty.
    live.bridge.shutdown();
    const std::uint64_t before = manager.revision();
    manager.poll();
    EXPECT_EQ(manager.revision(), before);
    EXPECT_TRUE(manager.fields()[0].times().empty());
    EXPECT_TRUE(manager.available_topics().empty());
    // Filling one field by hand still reads the channel, whatever the state.
    PlotField field = manager.fields()[0];
    // A manual refresh still returns the message pushed before shutdown.
    EXPECT_TRUE(manager.refresh_live_field(field));
    EXPECT_EQ(field.values(), Floats{1.0f});
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
