#include "anim/keyframe_interpolator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "anim/json_check.hpp"
#include "core/axes.hpp"
#include "core/camera.hpp"
#include "core/line_series.hpp"
#include "core/types.hpp"
#include "ui/commands/log_capture.hpp"

namespace quorvel {
namespace {

TypedKeyframe key(float time, float value, InterpMode interp = InterpMode::Linear) {
    TypedKeyframe k;
    k.time = time;
    k.value = value;
    k.interp = interp;
    return k;
}

// One channel ramping linearly from 0 at t = 0 to 1 at t = 1.
struct Ramp {
    KeyframeInterpolator interp;
    std::uint32_t id = 0;
    Ramp() {
        id = interp.add_channel("ramp", 0.0f);
        interp.add_keyframe(id, key(0.0f, 0.0f));
        interp.add_keyframe(id, key(1.0f, 1.0f));
    }
};

TEST(KeyframeInterpolator, ValueBindingsScaleOffsetAndClampAlpha) {
    Ramp r;
    float doubled = 0.0f;
    float mirrored = 0.0f;
    Color colour{0.2f, 0.3f, 0.4f, 0.5f};
    std::vector<float> seen;
    r.interp.bind(r.id, "doubled", &doubled, 2.0f, 0.0f);
    r.interp.bind(r.id, "mirrored", &mirrored, -1.0f, 1.0f);
    r.interp.bind_callback(r.id, "seen", [&seen](float v) { seen.push_back(v); }, 4.0f, -2.0f);
    r.interp.bind(r.id + 7, "nothing", &doubled);  // no such channel: skipped

    r.interp.evaluate(0.25f);
    EXPECT_FLOAT_EQ(doubled, 0.5f);
    EXPECT_FLOAT_EQ(mirrored, 0.75f);
    EXPECT_EQ(seen, std::vector<float>{-1.0f});

    // The colour's alpha is clamped; red, green and blue stay.
    r.interp.bind_color(r.id, "alpha", &colour);
    r.interp.evaluate(-3.0f);
    EXPECT_EQ(colour, (Color{0.2f, 0.3f, 0.4f, 0.0f}));
    r.interp.unbind(r.id);
    const std::uint32_t big = r.interp.add_channel("big", 5.0f);
    r.interp.bind_color(big, "alpha", &colour);
    r.interp.evaluate(0.0f);
    EXPECT_EQ(colour.a, 1.0f);
    EXPECT_EQ(r.interp.bindings().size(), 2u);  // the unknown-channel binding and the colour
}

TEST(KeyframeInterpolator, CameraBindingsMoveTheOrbitOnlyForOrbitChannels) {
    KeyframeInterpolator interp;
    const std::uint32_t fov = interp.add_channel("fov", 30.0f);
    const std::uint32_t distance = interp.add_channel("distance", 9.0f);
    Camera camera;
    const vec3 start = camera.position;

    interp.bind_camera(&camera, 0, 0, 0, fov);
    interp.evaluate(0.0f);
    EXPECT_EQ(camera.fov, 30.0f);
    EXPECT_EQ(camera.position, start);

    interp.bind_camera(&camera, 0, 0, distance, 0);  // replaces the first binding
    EXPECT_EQ(interp.camera_bindings().size(), 1u);
    interp.evaluate(0.0f);
    EXPECT_EQ(camera.distance, 9.0f);
    EXPECT_NE(camera.position, start);

    // Removing the channel keeps the camera binding, which then finds nothing.
    interp.remove_channel(distance);
    camera.distance = 2.0f;
    interp.evaluate(0.0f);
    EXPECT_EQ(camera.distance, 2.0f);
    EXPECT_EQ(interp.camera_bindings().size(), 1u);
    interp.unbind_camera(&camera);
    EXPECT_TRUE(interp.camera_bindings().empty());
}

// A series leaving its axes tells the interpolator, which forgets every binding that reaches
// it: the callback of a demonstration track never touches a freed series.
TEST(KeyframeInterpolator, RemovalHookEndsBindingsOfARemovedSeries) {
    Ramp r;
    Axes axes;
    const float xs[] = {0.0f, 1.0f};
    LineSeries& kept = axes.line(xs, xs);
    LineSeries& doomed = axes.line(xs, xs);
    axes.on_series_removed = [&r](const Series* s) { r.interp.unbind_owner(s); };

    int kept_calls = 0;
    int doomed_calls = 0;
    Series* doomed_ptr = &doomed;
    r.interp.bind_callback(
        r.id, "kept opacity",
        [&kept, &kept_calls](float v) { kept.style.opacity = v; ++kept_calls; }, 1.0f, 0.0f, &kept);
    r.interp.bind_callback(
        r.id, "doomed opacity",
        [doomed_ptr, &doomed_calls](float v) { doomed_ptr->style.opacity = v; ++doomed_calls; },
        1.0f, 0.0f, doomed_ptr);
    r.interp.bind(r.id, "doomed width", &doomed.style.line_width, 1.0f, 0.0f, doomed_ptr);
    r.interp.evaluate(0.5f);
    EXPECT_EQ(doomed_calls, 1);

    ASSERT_TRUE(axes.remove_series(1));
    EXPECT_EQ(r.interp.bindings().size(), 1u);
    r.interp.evaluate(0.75f);  // AddressSanitizer would report a write into the freed series
    EXPECT_EQ(doomed_calls, 1);
    EXPECT_EQ(kept_calls, 2);
    EXPECT_FLOAT_EQ(kept.style.opacity, 0.75f);

    // A target pointer is its own owner, and a camera is found by its address.
    float level = 0.0f;
    Camera camera;
    r.interp.bind(r.id, "level", &level);
    r.interp.bind_camera(&camera, r.id, 0, 0, 0);
    EXPECT_EQ(r.interp.unbind_owner(&level), 1u);
    EXPECT_EQ(r.interp.unbind_owner(&camera), 1u);
    EXPECT_EQ(r.interp.unbind_owner(nullptr), 0u);
    EXPECT_EQ(r.interp.bindings().size(), 1u);
}

TEST(KeyframeInterpolator, ChannelsKeyframesAndDuration) {
    KeyframeInterpolator interp;
    EXPECT_EQ(interp.duration(), 0.0f);
    const std::uint32_t a = interp.add_channel("a", 1.0f);
    const std::uint32_t b = interp.add_channel("b", 2.0f);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    interp.add_keyframe(a, key(4.0f, 1.0f));
    interp.add_keyframe(b, key(1.0f, 1.0f));
    interp.add_keyframe(b, key(2.5f, 1.0f));
    interp.add_keyframe(99, key(9.0f, 1.0f));  // no such channel
    EXPECT_EQ(interp.duration(), 4.0f);
    EXPECT_EQ(interp.total_keyframe_count(), 3u);
    EXPECT_EQ(interp.evaluate_channel(99, 0.0f), 0.0f);
    EXPECT_TRUE(interp.remove_keyframe(b, 2.5005f));
    EXPECT_FALSE(interp.remove_keyframe(b, 2.5f));
    EXPECT_FALSE(interp.remove_keyframe(99, 1.0f));
    interp.remove_channel(a);
    EXPECT_EQ(interp.channel(a), nullptr);
    ASSERT_NE(interp.channel(b), nullptr);
    EXPECT_EQ(interp.channel(b)->name, "b");
    EXPECT_EQ(interp.add_channel("c", 0.0f), 3u);  // ids are never reused
}

TEST(KeyframeInterpolator, WritesTheDocumentedText) {
    KeyframeInterpolator interp;
    const std::uint32_t id = interp.add_channel("Alpha", 0.0f);
    interp.add_keyframe(id, key(0.0f, 0.0f));
    interp.add_keyframe(id, key(1.0f, 1.0f));
    const std::string text = interp.serialize();
    EXPECT_EQ(text,
              "{\"channels\":[{\"id\":1,\"name\":\"Alpha\",\"default\":0,\"keyframes\":["
              "{\"t\":0,\"v\":0,\"i\":1,\"tm\":3,\"it\":[-0,-0],\"ot\":[0.333333,0.333333]},"
              "{\"t\":1,\"v\":1,\"i\":1,\"tm\":3,\"it\":[-0.333333,-0.333333],\"ot\":[0,0]}]}]}");

    QUORVEL_REQUIRE_PYTHON(python);
    const auto checked = test::check_json(
        python, text,
        "c = d['channels'][0]\n"
        "assert c['name'] == 'Alpha' and c['keyframes'][0]['ot'] == [0.333333, 0.333333]\n");
    EXPECT_EQ(checked.exit_code, 0) << checked.output;
}

// Names from logs and CSV headers may hold anything: they are escaped, stay one string for
// a real JSON parser, and come back unchanged.
TEST(KeyframeInterpolator, NamesAreEscapedAndRoundTrip) {
    const std::vector<std::string> names = {
        "plain",
        "quote \" inside",
        "back\\slash",
        "tab\tnew\nline\r",
        std::string("bell\x01 and \x1f"),
        "braces } { ] [",
        "\",\"id\":99,\"x\":\"",
        "ends with backslash\\",
        "accent \xc3\xa9",
    };
    KeyframeInterpolator interp;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::uint32_t id = interp.add_channel(names[i], static_cast<float>(i));
        interp.add_keyframe(id, key(static_cast<float>(i), 0.5f, InterpMode::Spring));
    }
    const std::string text = interp.serialize();

    KeyframeInterpolator copy;
    ASSERT_TRUE(copy.deserialize(text));
    ASSERT_EQ(copy.channel_count(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& entry = copy.channels()[i];
        EXPECT_EQ(entry.id, i + 1);
        EXPECT_EQ(entry.channel.name, names[i]);
        EXPECT_EQ(entry.channel.default_value, static_cast<float>(i));
        ASSERT_EQ(entry.channel.keyframes.size(), 1u);
        EXPECT_EQ(entry.channel.keyframes[0].interp, InterpMode::Spring);
    }
    EXPECT_EQ(copy.serialize(), text);

    QUORVEL_REQUIRE_PYTHON(python);
    const auto checked = test::check_json(
        python, text, "assert [c['name'] for c in d['channels']] == args, ([c['name'] for c in d['channels']], args)\n",
        names);
    EXPECT_EQ(checked.exit_code, 0) << checked.output;
}

TEST(KeyframeInterpolator, ReadsWhatTheTextHoldsAndDefaultsTheRest) {
    KeyframeInterpolator interp;
    const std::uint32_t id = interp.add_channel("old", 0.0f);
    float target = 0.0f;
    Camera camera;
    interp.bind(id, "t", &target);
    interp.bind_camera(&camera, id, 0, 0, 0);

    // No channels key: nothing changes.
    EXPECT_FALSE(interp.deserialize("{\"tracks\":[]}"));
    EXPECT_EQ(interp.channel_count(), 1u);
    EXPECT_EQ(interp.bindings().size(), 1u);

    // A keyframe with only time and value is a Step keyframe in Free mode; ids set the next id.
    ASSERT_TRUE(interp.deserialize(
        "{ \"channels\" : [ {\"id\": 7, \"name\": \"x\", \"keyframes\": [{\"t\": 2, \"v\": 3}]},"
        " {\"id\":3,\"name\":\"y\",\"default\":1.5,\"keyframes\":[]} ] }"));
    EXPECT_TRUE(interp.bindings().empty());
    EXPECT_EQ(interp.camera_bindings().size(), 1u);
    ASSERT_EQ(interp.channel_count(), 2u);
    const AnimationChannel* x = interp.channel(7);
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->keyframes.size(), 1u);
    EXPECT_EQ(x->keyframes[0].time, 2.0f);
    EXPECT_EQ(x->keyframes[0].value, 3.0f);
    EXPECT_EQ(x->keyframes[0].interp, InterpMode::Step);
    EXPECT_EQ(x->keyframes[0].tangent_mode, TangentMode::Free);
    EXPECT_EQ(interp.channel(3)->default_value, 1.5f);
    EXPECT_EQ(interp.add_channel("next", 0.0f), 8u);

    ASSERT_TRUE(interp.deserialize("{\"channels\":[]}"));
    EXPECT_EQ(interp.channel_count(), 0u);
}

// Outside text may be cut short or hold anything where a number belongs: reading never
// throws, and what cannot be read takes its default.
// A long keyframe list is read whole and sorted once; the result is the same as the
// keyframes added one by one.
TEST(KeyframeInterpolator, ReadsALongKeyframeListInOnePass) {
    constexpr int count = 20000;
    std::string text = "{\"channels\":[{\"id\":1,\"name\":\"x\",\"default\":0,\"keyframes\":[";
    for (int i = 0; i < count; ++i) {
        // Descending times: the worst order for inserting one at a time.
        if (i > 0) text += ',';
        text += "{\"t\":" + std::to_string(count - i) + ",\"v\":" + std::to_string(i % 7) + "}";
    }
    text += "]}]}";
    KeyframeInterpolator interpolator;
    ASSERT_TRUE(interpolator.deserialize(text));
    EXPECT_EQ(interpolator.total_keyframe_count(), static_cast<std::size_t>(count));
    EXPECT_EQ(interpolator.duration(), static_cast<float>(count));
    const AnimationChannel* channel = interpolator.channel(1);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(std::is_sorted(channel->keyframes.begin(), channel->keyframes.end(),
                               [](const TypedKeyframe& a, const TypedKeyframe& b) {
                                   return a.time < b.time;
                               }));
    EXPECT_EQ(channel->evaluate(static_cast<float>(count)), 0.0f);  // the first written
}

TEST(KeyframeInterpolator, BadTextNeverThrows) {
    const std::vector<std::string> texts = {
        "",
        "{",
        "{\"channels\"",
        "{\"channels\":",
        "{\"channels\":[",
        "{\"channels\":[{",
        "{\"channels\":[{\"id\":",
        "{\"channels\":[{\"id\":1,\"name\":\"unterminated",
        "{\"channels\":[{\"id\":1,\"name\":\"bad escape \\q\"}]}",
        "{\"channels\":[{\"id\":1,\"name\":\"bad unicode \\u12\"}]}",
        "{\"channels\":[{\"id\":abc,\"default\":--1,\"keyframes\":[{\"t\":x,\"v\":1e999,\"i\":-1,"
        "\"tm\":99999999999999999999,\"it\":[nan,inf],\"ot\":[1e-999999]}]}]}",
        "{\"channels\":[{\"id\":-5},{\"id\":4294967295},{\"id\":99999999999}]}",
        "{\"channels\":[{\"keyframes\":[{\"t\":1,\"it\":[1,\"ot\":[2}]}]}",
        "{\"channels\":{\"id\":1}}",
        "\"channels\":]]]]}}}}",
    };
    for (const std::string& text : texts) {
        KeyframeInterpolator interp;
        EXPECT_NO_THROW(interp.deserialize(text)) << text;
        for (const auto& entry : interp.channels()) {
            for (const TypedKeyframe& k : entry.channel.keyframes) {
                EXPECT_TRUE(std::isfinite(k.time) && std::isfinite(k.value)) << text;
            }
        }
        EXPECT_NO_THROW(interp.evaluate(0.5f));
    }
    // The largest id cannot advance the next id past the end of the range.
    KeyframeInterpolator interp;
    interp.deserialize("{\"channels\":[{\"id\":4294967295}]}");
    EXPECT_NE(interp.add_channel("after", 0.0f), 0u);
}

// Ids read from a file near the top of the range: new channels count on past them, then
// take ids nobody uses, lowest first. None is 0 (unbound) or an id already in use.
TEST(KeyframeInterpolator, NewIdsAfterTheLargestRestoredOneAreFreeAndNotZero) {
    constexpr std::uint32_t top = 4294967295u;
    struct Case {
        std::vector<std::uint32_t> restored;
        std::vector<std::uint32_t> next;
    };
    const Case cases[] = {
        {{top - 1, top}, {1, 2, 3}},
        {{top, top - 1}, {1, 2}},
        {{top - 2}, {top - 1, top, 1, 2}},
        {{1, 2, top, 4}, {3, 5, 6}},
    };
    for (const Case& c : cases) {
        std::string text = "{\"channels\":[";
        for (std::size_t i = 0; i < c.restored.size(); ++i)
            text += (i > 0 ? ",{\"id\":" : "{\"id\":") + std::to_string(c.restored[i]) + "}";
        text += "]}";
        KeyframeInterpolator interp;
        ASSERT_TRUE(interp.deserialize(text)) << text;
        std::vector<std::uint32_t> got;
        for (std::size_t i = 0; i < c.next.size(); ++i) got.push_back(interp.add_channel("new", 0.0f));
        EXPECT_EQ(got, c.next) << text;
        std::vector<std::uint32_t> ids;
        for (const auto& entry : interp.channels()) ids.push_back(entry.id);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << text << ": an id repeats";
    }

    // A removed channel's id is not handed out again while the counter still runs.
    KeyframeInterpolator interp;
    const std::uint32_t first = interp.add_channel("a", 0.0f);
    interp.remove_channel(first);
    EXPECT_NE(interp.add_channel("b", 0.0f), first);
}

// Two channels of a text under one id: the first keeps it, the later one is kept under an
// id of its own with its keyframes (a warning names both ids), so no channel is lost and
// none is out of reach behind another. Ids the caller names as in use are not given.
TEST(KeyframeInterpolator, AChannelReadUnderAnIdAlreadyReadGetsAFreeOne) {
    const std::string text =
        "{\"channels\":[{\"id\":2,\"name\":\"Alpha\",\"keyframes\":[{\"t\":0,\"v\":1}]},"
        "{\"id\":3,\"name\":\"Beta\"},"
        "{\"id\":2,\"name\":\"Gamma\",\"keyframes\":[{\"t\":0,\"v\":5},{\"t\":1,\"v\":6}]},"
        "{\"id\":2,\"name\":\"Delta\"}]}";
    test::LogCapture log;
    KeyframeInterpolator interp;
    ASSERT_TRUE(interp.deserialize(text, {1, 4}));
    std::vector<std::uint32_t> ids;
    std::vector<std::string> names;
    for (const auto& entry : interp.channels()) {
        ids.push_back(entry.id);
        names.push_back(entry.channel.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Delta"}));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 3, 5, 6}));
    EXPECT_EQ(interp.channel(2)->name, "Alpha");
    ASSERT_NE(interp.channel(5), nullptr);
    ASSERT_EQ(interp.channel(5)->keyframes.size(), 2u);
    EXPECT_EQ(interp.channel(5)->keyframes[1].value, 6.0f);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "anim: Channel \"Gamma\" read under id 2, which an earlier channel has: kept under id 5",
                  "anim: Channel \"Delta\" read under id 2, which an earlier channel has: kept under id 6"}));
    // Written back, every channel is read under its own id again, silently.
    log.clear();
    KeyframeInterpolator copy;
    ASSERT_TRUE(copy.deserialize(interp.serialize()));
    EXPECT_EQ(copy.serialize(), interp.serialize());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(interp.add_channel("next", 0.0f), 7u);
}

}  // namespace
}  // namespace quorvel
