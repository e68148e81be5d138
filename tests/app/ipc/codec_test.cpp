// Frames and tagged payloads: the byte layout, the payload limit, and how damaged or short
// input reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "anim/json_check.hpp"
#include "app/ipc/message.hpp"
#include "app/ipc/payload.hpp"

namespace quorvel::ipc {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes from_hex(const std::string& hex) {
    Bytes out;
    // Reads two hex digits at a time; a lone trailing digit is ignored because the loop needs i +
    // 1 < size, and std::stoul throws on a non-hex pair.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Header and payload packed by Python's struct module, independently of the encoder.
TEST(IpcFrame, MatchesBytesPackedByPython) {
    QUORVEL_REQUIRE_PYTHON(python);
    // Header: a 2-byte magic, a u16 type, a u32 payload length and four u64 fields, 40 bytes in
    // all. Each item is a u8 tag, a u32 length, then a little-endian value; a bool is 2 bytes, a
    // double array is a u32 count plus the doubles (4 + 24 = 28), and the nested blob is 5 + 2 = 7
    // bytes.
    const char* script = R"(import struct, sys
p = struct.pack('<BIH', 16, 2, 1)
p += struct.pack('<BI', 18, 5) + b'hello'
p += struct.pack('<BIQ', 32, 8, 0x0102030405060708)
p += struct.pack('<BId', 131, 8, -0.25)
p += struct.pack('<BIf', 110, 4, 0.5)
p += struct.pack('<BIIddd', 179, 28, 3, 1.5, -2.0, 1700000000000001.0)
p += struct.pack('<BI', 84, 7) + struct.pack('<BIH', 105, 2, 1)
h = struct.pack('<2sHIQQQQ', b'QV', 0x0301, len(p), 11, 12, 0xAABBCCDDEEFF0011, 14)
sys.stdout.write((h + p).hex())
)";
    // The script prints the frame as hex, which from_hex turns back into bytes to compare with the
    // encoder's output.
    test::ProcessResult python_out = test::run_program({python, "-c", script});
    ASSERT_EQ(python_out.exit_code, 0) << python_out.output;

    PayloadEncoder e;
    e.put_u16(16, 1);
    e.put_string(18, "hello");
    e.put_u64(32, 0x0102030405060708ULL);
    payload_put_double(e, 131, -0.25);
    payload_put_float(e, 110, 0.5f);
    payload_put_double_array(e, 179, {1.5, -2.0, 1700000000000001.0});
    PayloadEncoder nested;
    payload_put_bool(nested, 105, true);
    payload_put_blob(e, 84, nested.buffer);

    Message m;
    m.header = {0x0301, 999, 11, 12, 0xAABBCCDDEEFF0011ULL, 14};  // length is replaced
    m.payload = e.buffer;
    EXPECT_EQ(encode_message(m), from_hex(python_out.output));
}

// Encodes a real header and then overwrites the two magic bytes; the 'Q','V' defaults leave it
// valid.
Bytes header_bytes(std::uint32_t payload_len, char m0 = 'Q', char m1 = 'V') {
    MessageHeader h;
    h.type = 2;
    h.payload_len = payload_len;
    Bytes out;
    encode_header(h, out);
    out[0] = static_cast<std::uint8_t>(m0);
    out[1] = static_cast<std::uint8_t>(m1);
    return out;
}

TEST(IpcFrame, HeaderNeedsFortyBytesAndTheExactMagic) {
    Bytes full = header_bytes(0xFFFFFFFF);
    ASSERT_EQ(full.size(), 40u);
    std::optional<MessageHeader> h = decode_header(full);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->payload_len, 0xFFFFFFFFu);  // the limit is the receiver's business
    EXPECT_FALSE(decode_header(std::span(full).first(39)));
    // The magic is matched case-sensitively and in order.
    EXPECT_FALSE(decode_header(header_bytes(0, 'q', 'v')));
    EXPECT_FALSE(decode_header(header_bytes(0, 'V', 'Q')));
}

TEST(IpcFrame, MessageDecodingEnforcesLengthAndLimit) {
    Bytes three = header_bytes(3);
    three.insert(three.end(), {7, 8, 9});
    std::optional<Message> m = decode_message(three);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->payload, (Bytes{7, 8, 9}));

    Bytes trailing = three;
    // Bytes past the declared payload are ignored rather than rejected: the payload is exactly
    // payload_len bytes.
    trailing.insert(trailing.end(), {1, 2, 3, 4});
    ASSERT_TRUE(decode_message(trailing));
    EXPECT_EQ(decode_message(trailing)->payload, (Bytes{7, 8, 9}));

    EXPECT_FALSE(decode_message(std::span(three).first(42)));  // one payload byte missing
    EXPECT_FALSE(decode_message(header_bytes(MAX_PAYLOAD_SIZE + 1)));
    EXPECT_FALSE(decode_message(header_bytes(MAX_PAYLOAD_SIZE)));  // bytes missing

    // Exactly the limit is accepted.
    Bytes at_limit(HEADER_SIZE + MAX_PAYLOAD_SIZE);
    Bytes head = header_bytes(MAX_PAYLOAD_SIZE);
    std::memcpy(at_limit.data(), head.data(), HEADER_SIZE);
    at_limit.back() = 0xAB;
    std::optional<Message> big = decode_message(at_limit);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->payload.size(), MAX_PAYLOAD_SIZE);
    EXPECT_EQ(big->payload.back(), 0xAB);
}

TEST(IpcFrame, EncodingWritesTheRealPayloadSize) {
    Message m;
    m.header = {0x0300, 12345, 1, 2, 3, 4};
    m.payload = {1, 2, 3, 4, 5};
    std::optional<Message> back = decode_message(encode_message(m));
    ASSERT_TRUE(back);
    // The encoder wrote 5, not 12345, so setting this makes the two messages equal field for
    // field.
    m.header.payload_len = 5;
    EXPECT_EQ(*back, m);
}

TEST(IpcPayload, ShortValuesReadAsZero) {
    // Each value is stored raw under tag 9, and every reader returns zero unless the item holds at
    // least its width.
    struct Case {
        const char* name;
        Bytes value;
        std::uint16_t u16;
        std::uint32_t u32;
        std::uint64_t u64;
        std::uint8_t enum_byte;
        bool flag;
    };
    const Case cases[] = {
        {"empty", {}, 0, 0, 0, 0, false},
        {"one byte", {0x14}, 0, 0, 0, 0, false},
        {"two bytes", {0x14, 0x01}, 0x0114, 0, 0, 0x14, true},
        {"four bytes", {1, 0, 0, 0}, 1, 1, 0, 1, true},
        {"bool zero", {0, 0}, 0, 0, 0, 0, false},
        {"eight bytes", {1, 0, 0, 0, 0, 0, 0, 0x80}, 1, 1, 0x8000000000000001ULL, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PayloadEncoder e;
        e.put_bytes(9, c.value);
        PayloadDecoder d(e.buffer);
        ASSERT_TRUE(d.next());
        EXPECT_EQ(d.tag(), 9);
        EXPECT_EQ(d.len(), c.value.size());
        EXPECT_EQ(d.as_u16(), c.u16);
        EXPECT_EQ(d.as_u32(), c.u32);
        EXPECT_EQ(d.as_u64(), c.u64);
        EXPECT_EQ(payload_as_enum(d), c.enum_byte);
        EXPECT_EQ(payload_as_bool(d), c.flag);
        // Any value of four bytes or more has a non-zero first word in these cases, so the float
        // is zero exactly when the item is shorter than four bytes.
        EXPECT_EQ(payload_as_float(d) == 0.0f, c.value.size() < 4);
        EXPECT_EQ(payload_as_double(d), c.value.size() < 8 ? 0.0 : payload_as_double(d));
        EXPECT_FALSE(d.next());
    }
}

TEST(IpcPayload, ValuesRoundTripAtAnyOffset) {
    PayloadEncoder e;
    e.put_string(1, std::string("a\0b", 3));  // odd lengths put later values off alignment
    payload_put_double(e, 2, -1.0e300);
    payload_put_float(e, 3, std::nanf(""));
    e.put_u64(4, ~0ULL);
    payload_put_blob(e, 5, {0xFF, 0x00});
    PayloadDecoder d(e.buffer);
    ASSERT_TRUE(d.next());
    EXPECT_EQ(d.as_string(), std::string("a\0b", 3));
    ASSERT_TRUE(d.next());
    EXPECT_EQ(payload_as_double(d), -1.0e300);
    ASSERT_TRUE(d.next());
    // NaN never compares equal, hence isnan.
    EXPECT_TRUE(std::isnan(payload_as_float(d)));
    ASSERT_TRUE(d.next());
    EXPECT_EQ(d.as_u64(), ~0ULL);
    ASSERT_TRUE(d.next());
    EXPECT_EQ(payload_as_blob(d), (Bytes{0xFF, 0x00}));
    EXPECT_FALSE(d.next());
}

TEST(IpcPayload, WalkStopsAtAnItemThatDoesNotFit) {
    PayloadEncoder e;
    e.put_u32(1, 42);
    Bytes bytes = e.buffer;
    // An item whose declared length runs one byte past the end.
    bytes.insert(bytes.end(), {2, 3, 0, 0, 0, 0xAA, 0xBB});
    PayloadDecoder d(bytes);
    ASSERT_TRUE(d.next());
    EXPECT_EQ(d.as_u32(), 42u);
    EXPECT_FALSE(d.next());
    EXPECT_EQ(d.tag(), 2);  // the head that did not fit is described
    EXPECT_EQ(d.len(), 3u);
    // Once the walk has stopped, further calls keep returning false.
    EXPECT_FALSE(d.next());

    // One to four bytes cannot hold an item head.
    for (std::size_t n = 1; n <= 4; ++n) {
        Bytes tail(n, 0);
        EXPECT_FALSE(PayloadDecoder(tail).next()) << n;
    }
    // A length near 2^32 must not wrap the bounds check.
    Bytes huge = {7, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2};
    EXPECT_FALSE(PayloadDecoder(huge).next());
}

TEST(IpcPayload, DoubleArrayNeedsRoomForItsCount) {
    // The count goes in as four little-endian bytes, followed by value_bytes zeros.
    auto item = [](std::uint32_t count, std::size_t value_bytes) {
        Bytes value = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                       static_cast<std::uint8_t>(count >> 16),
                       static_cast<std::uint8_t>(count >> 24)};
        value.resize(4 + value_bytes, 0);
        PayloadEncoder e;
        e.put_bytes(179, value);
        return e.buffer;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        std::size_t expected;
    };
    // A count needs 4 + 8 × count value bytes or the array reads as empty: count 3 needs 28, so 27
    // fails and 30 succeeds; 2^29 × 8 is 2^32, but eight bytes still give an empty array.
    const Case cases[] = {
        {"count 0", item(0, 0), 0},
        {"count 3, 28 bytes", item(3, 24), 3},
        {"count 3, 27 bytes", item(3, 23), 0},
        {"count 3, extra bytes ignored", item(3, 30), 3},
        {"count 2^29 in a short item", item(1u << 29, 8), 0},
        {"count 2^32-1 in a short item", item(0xFFFFFFFFu, 8), 0},
        {"no room for the count", [] { PayloadEncoder e; e.put_bytes(179, Bytes{1, 0, 0}); return e.buffer; }(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PayloadDecoder d(c.bytes);
        ASSERT_TRUE(d.next());
        EXPECT_EQ(payload_as_double_array(d).size(), c.expected);
    }

    PayloadEncoder e;
    payload_put_double_array(e, 179, {});
    // Even an empty array writes its count: length 4, count 0.
    EXPECT_EQ(e.buffer, (Bytes{179, 4, 0, 0, 0, 0, 0, 0, 0}));
    payload_put_double_array(e, 179, {0.5, -8.0});
    PayloadDecoder d(e.buffer);
    ASSERT_TRUE(d.next());
    ASSERT_TRUE(d.next());
    // 4 count bytes + 2 × 8 = 20.
    EXPECT_EQ(d.len(), 20u);
    EXPECT_EQ(payload_as_double_array(d), (std::vector<double>{0.5, -8.0}));
}

}  // namespace
}  // namespace quorvel::ipc
