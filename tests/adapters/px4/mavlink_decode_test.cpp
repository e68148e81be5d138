/*
 * Tests the PX4 bridge's MAVLink handling at three levels: decoding one frame into a
 * TelemetryMessage, checking a frame's checksum against its message's CRC_EXTRA, and scanning a
 * datagram that may hold several frames, junk, and damaged or unknown frames. Every frame is built
 * by the mavlink_test helpers from the definitions in mavlink_messages.hpp, so the raw wire values
 * and the decoded values the tests expect come from one table. The scan tests pass callbacks for
 * delivered messages and, where given, for bad and unknown frames, and count what each callback
 * receives.
 */
#include "adapters/px4/mavlink_frame.hpp"
#include "adapters/px4/px4_bridge.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mavlink_messages.hpp"
#include "mavlink_test_frames.hpp"

namespace quorvel::adapters::px4 {
namespace {

using mavlink_test::concat;
using mavlink_test::Expected;
using mavlink_test::MessageCase;
using Bytes = std::vector<std::uint8_t>;

// Adapts a byte vector to the pointer-and-length decoder; the result is true when the bytes were
// long enough to form a frame.
bool decode(const Bytes& bytes, TelemetryMessage& out) {
    return Px4Bridge::decode_mavlink_message(bytes.data(), bytes.size(), out);
}

// Compares name and value of each field in order, so the decoder's field order is part of what is
// tested; a size mismatch aborts this helper before any index is read.
void expect_fields(const TelemetryMessage& message, const std::vector<Expected>& expected) {
    ASSERT_EQ(message.fields.size(), expected.size()) << message.name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(message.name + "." + expected[i].name);
        EXPECT_EQ(message.fields[i].name, expected[i].name);
        // The tolerance is relative for large values and absolute below 1: for a latitude of
        // 47.397742 it is about 4.7e-11, for 0.5 it is 1e-12.
        EXPECT_NEAR(message.fields[i].value, expected[i].value,
                    1e-12 * std::max(1.0, std::fabs(expected[i].value)));
    }
}

// Keeps the names and order of the expected fields and sets every value to 0.0, for payloads whose
// bytes are all zero.
std::vector<Expected> zeroed(const std::vector<Expected>& expected) {
    std::vector<Expected> out = expected;
    for (Expected& field : out) field.value = 0.0;
    return out;
}

// The test's own definitions reproduce the published CRC_EXTRA of every message, which
// confirms their field order and types before anything is decoded from them.
TEST(MavlinkTestFrames, DefinitionsReproducePublishedCrcExtra) {
    // The CRC_EXTRA is recomputed from the test's field names and types, so a wrong type or order
    // in a definition shows up here instead of as a puzzling decode failure later.
    for (const MessageCase& c : mavlink_test::message_cases()) {
        EXPECT_EQ(mavlink_test::crc_extra(c.def), c.def.published_crc_extra) << c.def.name;
    }
    // The X.25 check value of "123456789" for the MCRF4XX variant.
    EXPECT_EQ(mavlink_test::x25(0xFFFF, "123456789"), 0x6F91);
}

TEST(MavlinkDecode, EveryMessageInVersion1AndVersion2) {
    for (const MessageCase& c : mavlink_test::message_cases()) {
        // Every message is built both as a version 1 frame and as a version 2 frame, and both must
        // give the same id, name and fields.
        for (const bool v2 : {false, true}) {
            SCOPED_TRACE(std::string(c.def.name) + (v2 ? " v2" : " v1"));
            const Bytes frame = v2 ? mavlink_test::frame_v2(c.def) : mavlink_test::frame_v1(c.def);
            TelemetryMessage message;
            ASSERT_TRUE(decode(frame, message));
            EXPECT_EQ(message.msg_id, c.def.id);
            EXPECT_EQ(message.name, c.def.name);
            expect_fields(message, c.decoded);
        }
    }
}

TEST(MavlinkDecode, TimestampIsSteadyClockMicroseconds) {
    // Reads the same clock the decoder is expected to stamp with, in whole microseconds since the
    // steady clock's epoch.
    const auto micros = [] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    };
    const std::uint64_t before = micros();
    TelemetryMessage message;
    ASSERT_TRUE(decode(mavlink_test::frame_v1(mavlink_test::message_case("ATTITUDE").def), message));
    // The stamp must lie between a reading taken before the decode and one taken after it.
    EXPECT_GE(message.timestamp, before);
    EXPECT_LE(message.timestamp, micros());
}

// Decoding does not look at the checksum; the datagram scan does (next tests).
TEST(MavlinkDecode, WrongChecksumStillDecodesButFailsTheCheck) {
    const auto& c = mavlink_test::message_case("GLOBAL_POSITION_INT");
    // The loop variable is a copy, so flipping checksum bytes changes only that copy.
    for (Bytes frame : {mavlink_test::frame_v1(c.def), mavlink_test::frame_v2(c.def)}) {
        EXPECT_TRUE(mavlink_checksum_ok(frame.data(), frame.size()));
        // Both checksum bytes are flipped with different masks, so the stored checksum differs
        // from the computed one in both bytes.
        frame[frame.size() - 1] ^= 0x5A;
        frame[frame.size() - 2] ^= 0xA5;
        TelemetryMessage message;
        ASSERT_TRUE(decode(frame, message));
        expect_fields(message, c.decoded);
        EXPECT_FALSE(mavlink_checksum_ok(frame.data(), frame.size()));
    }
}

// Every decoded message is checked with its own CRC_EXTRA, in both versions.
TEST(MavlinkChecksum, EveryDecodedMessageWithItsCrcExtra) {
    for (const MessageCase& c : mavlink_test::message_cases()) {
        SCOPED_TRACE(c.def.name);
        for (Bytes frame : {mavlink_test::frame_v1(c.def), mavlink_test::frame_v2(c.def)}) {
            EXPECT_TRUE(mavlink_checksum_ok(frame.data(), frame.size()));
            // The same bytes sealed with another message's CRC_EXTRA fail.
            const std::size_t header = frame[0] == 0xFD ? 10 : 6;
            // Cutting to header plus payload drops the old two checksum bytes so that a new
            // checksum can be appended.
            frame.resize(header + frame[1]);
            // Adding 1 gives a different CRC_EXTRA; the cast wraps 255 to 0, so it still differs.
            mavlink_test::append_checksum(frame, static_cast<std::uint8_t>(c.def.published_crc_extra + 1));
            EXPECT_FALSE(mavlink_checksum_ok(frame.data(), frame.size()));
        }
    }
    // An id outside the common set has no CRC_EXTRA to check with: never passed.
    const Bytes unknown = mavlink_test::frame_v2(66036, Bytes{1, 2, 3}, 0);
    EXPECT_FALSE(mavlink_checksum_ok(unknown.data(), unknown.size()));
}

// One ATTITUDE frame with roll 1e30 and a wrong checksum between two good frames: only the
// good ones come out, the bad one is counted, and so is the frame of an id outside the
// common set, which cannot be checked.
TEST(MavlinkScan, FramesWithWrongChecksumsAreCountedNotDelivered) {
    mavlink_test::MessageDef wild = mavlink_test::message_case("ATTITUDE").def;
    // A roll of 1e30 is far outside anything the other frames carry, so the check at the delivery
    // callback can tell whether the bad frame leaked through.
    for (auto& field : wild.fields)
        if (field.name == "roll") field.raw = 1e30;
    for (const bool v2 : {false, true}) {
        Bytes bad = v2 ? mavlink_test::frame_v2(wild) : mavlink_test::frame_v1(wild);
        // Flipping the lowest bit of the last checksum byte is enough to make the check fail.
        bad.back() ^= 0x01;
        // Order: a good version 1 HEARTBEAT, the damaged ATTITUDE, a good version 2 VFR_HUD, and
        // an id-2000 frame that has no table entry. The scan must step past the damaged frame and
        // still find the one after it.
        const Bytes datagram = concat({mavlink_test::frame_v1(mavlink_test::message_case("HEARTBEAT").def), bad,
                                       mavlink_test::frame_v2(mavlink_test::message_case("VFR_HUD").def),
                                       mavlink_test::frame_v2(2000, Bytes{7}, 0x33)});
        std::vector<std::string> delivered;
        int bad_frames = 0;
        int unknown_frames = 0;
        scan_mavlink_datagram(
            datagram.data(), datagram.size(),
            [&](TelemetryMessage&& message) {
                // Every delivered field must stay below 1e29 in magnitude, which rules out the
                // 1e30 roll reaching this callback.
                for (const auto& field : message.fields) EXPECT_LT(std::fabs(field.value), 1e29);
                delivered.push_back(message.name);
            },
            [&] { ++bad_frames; }, [&] { ++unknown_frames; });
        EXPECT_EQ(delivered, (std::vector<std::string>{"HEARTBEAT", "VFR_HUD"}));
        EXPECT_EQ(bad_frames, 1);
        EXPECT_EQ(unknown_frames, 1);
    }
}

// MAVLink 2 senders drop trailing zero bytes; the receiver restores them.
TEST(MavlinkDecode, TruncatedVersion2PayloadsAreZeroFilled) {
    struct Case {
        const char* message;
        // With extensions cleared this field is the last one on the wire, so its zero bytes are
        // the trailing bytes a sender drops.
        const char* zero_field;  // the last field on the wire, sent as 0
        std::size_t expected_length;
    };
    // Worked lengths from the wire order: VFR_HUD is four floats, an int16 and a uint16, 20 bytes,
    // minus 2 for a zero throttle gives 18; ATTITUDE is 28 bytes minus the 4 of yawspeed, 24;
    // HEARTBEAT is 9 minus 1, 8.
    const Case cases[] = {
        {"VFR_HUD", "throttle", 18},
        {"SERVO_OUTPUT_RAW", "port", 20},
        {"HEARTBEAT", "mavlink_version", 8},
        {"ATTITUDE", "yawspeed", 24},
        {"HIGHRES_IMU", "temperature", 56},  // fields_updated and id zero too
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.message);
        mavlink_test::MessageCase c = mavlink_test::message_case(tc.message);
        // Without this, extension fields would follow on the wire and the chosen zero field would
        // not be at the end.
        c.def.extensions.clear();
        for (auto& field : c.def.fields) {
            // fields_updated is set to zero in every case, but only for HIGHRES_IMU does it decide
            // the length; in the other messages no field has that name.
            if (field.name == tc.zero_field || field.name == "fields_updated") field.raw = 0;
        }
        // Only the expected value of the chosen field changes; fields_updated is not among the
        // decoded fields.
        for (auto& field : c.decoded) {
            if (field.name == tc.zero_field) field.value = 0;
        }
        const Bytes frame = mavlink_test::frame_v2(c.def);
        // The sender side must really have dropped the zero bytes, otherwise the decode below
        // would not test zero filling.
        ASSERT_EQ(frame[1], tc.expected_length);
        TelemetryMessage message;
        ASSERT_TRUE(decode(frame, message));
        expect_fields(message, c.decoded);
    }
}

TEST(MavlinkDecode, AllZeroVersion2PayloadKeepsOneByteAndDecodesZeros) {
    mavlink_test::MessageCase c = mavlink_test::message_case("RC_CHANNELS");
    for (auto& field : c.def.fields) field.raw = 0;
    const Bytes frame = mavlink_test::frame_v2(c.def);
    // An all-zero payload is not cut to nothing: version 2 keeps one byte, so the length byte
    // reads 1.
    ASSERT_EQ(frame[1], 1);
    TelemetryMessage message;
    ASSERT_TRUE(decode(frame, message));
    expect_fields(message, zeroed(c.decoded));
}

// Version 1 payloads are never truncated; a short one names the message without values.
TEST(MavlinkDecode, ShortVersion1PayloadGivesNameOnly) {
    for (const MessageCase& c : mavlink_test::message_cases()) {
        Bytes payload = mavlink_test::encode_payload(c.def, false);
        // Removing the last byte makes the payload shorter than the message's, while the frame is
        // still sealed with the right CRC_EXTRA.
        payload.pop_back();
        const Bytes frame = mavlink_test::frame_v1(static_cast<std::uint8_t>(c.def.id), payload,
                                                   mavlink_test::crc_extra(c.def));
        TelemetryMessage message;
        // The decode still succeeds and reports the name; only the field list stays empty.
        ASSERT_TRUE(decode(frame, message)) << c.def.name;
        EXPECT_EQ(message.name, c.def.name);
        EXPECT_TRUE(message.fields.empty()) << c.def.name;
    }
}

TEST(MavlinkDecode, UnknownIdsAreNamedByNumber) {
    const Bytes payload = {1, 2, 3};
    struct Case {
        Bytes frame;
        std::uint32_t id;
        const char* name;
    };
    const Case cases[] = {
        {mavlink_test::frame_v2(66036, payload, 0), 66036, "MSG_66036"},
        {mavlink_test::frame_v2(0xFFFFFF, payload, 0), 0xFFFFFF, "MSG_16777215"},
        {mavlink_test::frame_v1(253, payload, 0), 253, "MSG_253"},
        // A version 2 id above 255 whose low byte is a known id.
        {mavlink_test::frame_v2(256 + 30, payload, 0), 286, "MSG_286"},
    };
    for (const Case& tc : cases) {
        TelemetryMessage message;
        ASSERT_TRUE(decode(tc.frame, message)) << tc.name;
        EXPECT_EQ(message.msg_id, tc.id);
        EXPECT_EQ(message.name, tc.name);
        EXPECT_TRUE(message.fields.empty());
    }
    const Bytes frame = mavlink_test::frame_v2(66036, payload, 0);
    // Version 2 stores the id low byte first at bytes 7 to 9: 66036 is 0x0101F4, giving 0xF4,
    // 0x01, 0x01.
    EXPECT_EQ(frame[7], 0xF4);
    EXPECT_EQ(frame[8], 0x01);
    EXPECT_EQ(frame[9], 0x01);
}

TEST(MavlinkDecode, LengthGuardsRejectAndLeaveMessageUntouched) {
    const auto& attitude = mavlink_test::message_case("ATTITUDE").def;
    const Bytes v1 = mavlink_test::frame_v1(attitude);
    const Bytes v2 = mavlink_test::frame_v2(attitude);
    // 27 bytes with a length byte of 20: a version 1 frame needs 8 + 20 = 28 bytes, so it is one
    // short.
    Bytes v1_l20(27, 0);
    v1_l20[0] = 0xFE;
    v1_l20[1] = 20;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"seven bytes", Bytes(v1.begin(), v1.begin() + 7)},
        {"v2 start with eleven bytes", Bytes{0xFD, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
        {"v1 announcing 20 with 27 bytes", v1_l20},
        {"v1 one byte short", Bytes(v1.begin(), v1.end() - 1)},
        {"v2 one byte short", Bytes(v2.begin(), v2.end() - 1)},
    };
    for (const Case& tc : cases) {
        TelemetryMessage message;
        // Sentinel values show that a refused decode writes nothing into the message; the
        // timestamp is expected to stay at 0.
        message.name = "sentinel";
        message.msg_id = 99;
        EXPECT_FALSE(decode(tc.bytes, message)) << tc.what;
        EXPECT_EQ(message.name, "sentinel") << tc.what;
        EXPECT_EQ(message.msg_id, 99u) << tc.what;
        EXPECT_EQ(message.timestamp, 0u) << tc.what;
        EXPECT_TRUE(message.fields.empty()) << tc.what;
    }
    // The exact lengths are enough: 8 + L and 12 + L.
    TelemetryMessage message;
    // 8 bytes with length 0 and id 0 are exactly one empty version 1 frame; it decodes to
    // HEARTBEAT with no fields.
    EXPECT_TRUE(decode(Bytes{0xFE, 0, 0, 1, 1, 0, 0, 0}, message));
    EXPECT_EQ(message.name, "HEARTBEAT");
}

// Collects every delivered message in order; no bad or unknown callback is passed here.
std::vector<TelemetryMessage> scan(const Bytes& datagram) {
    std::vector<TelemetryMessage> out;
    scan_mavlink_datagram(datagram.data(), datagram.size(),
                          [&](TelemetryMessage&& message) { out.push_back(std::move(message)); });
    return out;
}

std::vector<std::string> names(const std::vector<TelemetryMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& message : messages) out.push_back(message.name);
    return out;
}

TEST(MavlinkScan, FramesOfOneDatagram) {
    const auto& hud = mavlink_test::message_case("VFR_HUD").def;
    const auto& heartbeat = mavlink_test::message_case("HEARTBEAT").def;
    const auto& attitude = mavlink_test::message_case("ATTITUDE").def;

    // A start byte inside a payload: custom_mode 0xFEFDFEFD.
    mavlink_test::MessageDef start_bytes = heartbeat;
    // Field index 3 is custom_mode; the value puts both start bytes, 0xFE and 0xFD, inside the
    // payload, where the scan must not start a new frame.
    start_bytes.fields[3].raw = 0xFEFDFEFD;

    Bytes cut = mavlink_test::frame_v2(attitude);
    // Dropping three bytes leaves an incomplete frame at the end of the datagram, which must yield
    // nothing.
    cut.resize(cut.size() - 3);

    const Bytes junk = {0x00, 0x55, 0xAA};
    struct Case {
        const char* what;
        Bytes datagram;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"two v1 frames, start bytes in the first payload",
         concat({mavlink_test::frame_v1(start_bytes), mavlink_test::frame_v1(hud)}),
         {"HEARTBEAT", "VFR_HUD"}},
        {"v1 and v2 mixed with junk between",
         concat({junk, mavlink_test::frame_v2(hud), junk, mavlink_test::frame_v1(attitude), junk}),
         {"VFR_HUD", "ATTITUDE"}},
        {"cut frame at the end",
         concat({mavlink_test::frame_v1(hud), mavlink_test::frame_v2(heartbeat), cut}),
         {"VFR_HUD", "HEARTBEAT"}},
        {"signed v2 frame followed by another frame",
         concat({mavlink_test::frame_v2(attitude, true), mavlink_test::frame_v1(heartbeat)}),
         {"ATTITUDE", "HEARTBEAT"}},
        {"two signed frames and an unsigned one",
         concat({mavlink_test::frame_v2(hud, true), mavlink_test::frame_v2(heartbeat, true),
                 mavlink_test::frame_v2(attitude)}),
         {"VFR_HUD", "HEARTBEAT", "ATTITUDE"}},
        {"lone start byte at the end", concat({mavlink_test::frame_v1(hud), Bytes{0xFD}}), {"VFR_HUD"}},
        {"empty datagram", {}, {}},
    };
    for (const Case& tc : cases) {
        EXPECT_EQ(names(scan(tc.datagram)), tc.expected) << tc.what;
    }
}

// Bytes that are not MAVLink at all: start bytes turn up every 128 bytes on average, and
// every frame they seem to begin is refused.
TEST(MavlinkScan, RandomBytesGiveNoMessages) {
    // A fixed seed makes the noise the same on every run, so a failure can be reproduced.
    std::mt19937 random(20240917);
    Bytes noise(1 << 16);
    // Two of the 256 byte values are start bytes, so 65536 random bytes hold about 512 of them.
    for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(random());
    std::vector<std::string> delivered;
    int refused = 0;
    // The noise is scanned in 32 separate 2048-byte datagrams; bad and unknown frames both count
    // as refused.
    for (std::size_t at = 0; at < noise.size(); at += 2048) {
        scan_mavlink_datagram(
            noise.data() + at, 2048, [&](TelemetryMessage&& message) { delivered.push_back(message.name); },
            [&] { ++refused; }, [&] { ++refused; });
    }
    // The streamed text is built only when the assertion fails, so front() is never called on an
    // empty vector.
    ASSERT_TRUE(delivered.empty()) << delivered.size() << " messages, the first " << delivered.front();
    EXPECT_GT(refused, 100);
}

// A version 2 frame with other incompatibility flags than signing cannot be read safely
// and is dropped, as is a signed frame without its whole signature; so are frames of
// common messages that are not decoded but fail their checksum, and frames whose payload
// is longer than their message's (or, in version 1, shorter). Each is counted as bad.
TEST(MavlinkScan, FramesTheProtocolRefusesAreCountedAsBad) {
    const auto& attitude = mavlink_test::message_case("ATTITUDE").def;
    const Bytes heartbeat = mavlink_test::frame_v1(mavlink_test::message_case("HEARTBEAT").def);
    // Sets the incompatibility flags byte, cuts the frame to header plus payload, reseals it with
    // ATTITUDE's CRC_EXTRA, and appends a signature when the signing bit 0x01 is set; the checksum
    // is valid, so only the flags decide the outcome.
    const auto with_flags = [&](std::uint8_t flags) {
        Bytes frame = mavlink_test::frame_v2(attitude);
        frame[2] = flags;
        frame.resize(10 + frame[1]);
        mavlink_test::append_checksum(frame, mavlink_test::crc_extra(attitude));
        if ((flags & 0x01) != 0) frame = concat({frame, mavlink_test::fake_signature()});
        return frame;
    };
    const Bytes is_signed = mavlink_test::frame_v2(attitude, true);
    // Id 331 (ODOMETRY) is in the common set but not decoded; a 230-byte payload sealed with 91
    // passes, as the good copies below show.
    const Bytes odometry_payload(230, 0x11);
    Bytes odometry_bad = mavlink_test::frame_v2(331, odometry_payload, 91);
    // Byte 20 is payload byte 10 after the 10-byte header, so the checksum no longer matches.
    odometry_bad[20] ^= 0x40;
    // HEARTBEAT's payload is 1 + 1 + 1 + 4 + 1 + 1 = 9 bytes, so ten bytes are longer than the
    // message allows even with the right CRC_EXTRA.
    const Bytes heartbeat_too_long = mavlink_test::frame_v2(0, Bytes(10, 0x22), 50);
    Bytes attitude_payload = mavlink_test::encode_payload(attitude, false);
    attitude_payload.pop_back();
    // ATTITUDE's 28-byte payload with its last byte removed: in version 1 a short payload is
    // refused by the scan although the decoder alone would give the name.
    const Bytes v1_attitude_short = mavlink_test::frame_v1(30, attitude_payload, mavlink_test::crc_extra(attitude));
    struct Case {
        const char* what;
        Bytes datagram;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"incompatibility flag 0x02", concat({with_flags(0x02), heartbeat}), {"HEARTBEAT"}},
        {"incompatibility flag 0x80", concat({with_flags(0x80), heartbeat}), {"HEARTBEAT"}},
        {"signed with flag 0x04 as well", concat({with_flags(0x05), heartbeat}), {"HEARTBEAT"}},
        {"signature one byte short", Bytes(is_signed.begin(), is_signed.end() - 1), {}},
        {"signature missing", Bytes(is_signed.begin(), is_signed.end() - 13), {}},
        {"ODOMETRY with a flipped payload byte", concat({odometry_bad, heartbeat}), {"HEARTBEAT"}},
        {"HEARTBEAT with ten payload bytes", concat({heartbeat_too_long, heartbeat}), {"HEARTBEAT"}},
        {"version 1 ATTITUDE one byte short", concat({v1_attitude_short, heartbeat}), {"HEARTBEAT"}},
    };
    for (const Case& tc : cases) {
        std::vector<std::string> delivered;
        int bad_frames = 0;
        scan_mavlink_datagram(
            tc.datagram.data(), tc.datagram.size(),
            [&](TelemetryMessage&& message) { delivered.push_back(message.name); }, [&] { ++bad_frames; });
        EXPECT_EQ(delivered, tc.expected) << tc.what;
        EXPECT_EQ(bad_frames, 1) << tc.what;
    }
    // The good copies of the same frames pass.
    for (const Bytes& frame : {with_flags(0x00), with_flags(0x01), is_signed,
                               mavlink_test::frame_v2(331, odometry_payload, 91)}) {
        EXPECT_EQ(scan(frame).size(), 1u);
    }
}

TEST(MavlinkScan, SignedFrameValuesSurvive) {
    const auto& c = mavlink_test::message_case("SCALED_IMU");
    // A signed frame followed by an unsigned one: the signature bytes must not be mixed into the
    // values or shift the second frame.
    const auto messages = scan(concat({mavlink_test::frame_v2(c.def, true), mavlink_test::frame_v2(c.def)}));
    ASSERT_EQ(messages.size(), 2u);
    expect_fields(messages[0], c.decoded);
    expect_fields(messages[1], c.decoded);
}

}  // namespace
}  // namespace quorvel::adapters::px4
