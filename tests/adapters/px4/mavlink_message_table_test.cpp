/*
 * Checks the compiled MAVLink common message table against a published CSV of id, name, CRC_EXTRA
 * and payload lengths, and checks that the frame check uses each entry. The first test reads the
 * CSV, sorts it by id and compares it row by row with mavlink_common_messages() and with
 * find_mavlink_common_message(); it is skipped when the CSV is absent. The second test builds
 * frames for every entry at different lengths and with right and wrong CRC_EXTRA values, and
 * probes ids between and beyond the entries, which must come out Unknown.
 */
#include "adapters/px4/mavlink_message_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/px4/mavlink_frame.hpp"
#include "mavlink_test_frames.hpp"

namespace quorvel::adapters::px4 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One CSV row; the name is used only to label failures, not compared with the table.
struct PublishedRow {
    std::uint32_t id;
    std::string name;
    unsigned crc_extra;
    unsigned min_length;
    unsigned max_length;
};

// The rows of the published table (id,name,crc_extra,min_payload_len,max_payload_len).
std::vector<PublishedRow> read_published(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    // The first line is assumed to be a header and is discarded unread.
    std::getline(in, line);  // header
    std::vector<PublishedRow> rows;
    while (std::getline(in, line)) {
        // Blank lines, such as one after a final newline, are skipped instead of failing in stoul.
        if (line.empty()) continue;
        std::stringstream fields(line);
        PublishedRow row;
        std::string cell;
        std::getline(fields, cell, ',');
        // stoul throws on an empty or non-numeric cell, which makes a malformed CSV fail the test
        // instead of yielding zeros.
        row.id = static_cast<std::uint32_t>(std::stoul(cell));
        std::getline(fields, row.name, ',');
        std::getline(fields, cell, ',');
        row.crc_extra = static_cast<unsigned>(std::stoul(cell));
        std::getline(fields, cell, ',');
        row.min_length = static_cast<unsigned>(std::stoul(cell));
        std::getline(fields, cell, ',');
        row.max_length = static_cast<unsigned>(std::stoul(cell));
        rows.push_back(row);
    }
    return rows;
}

// The table compiled into the program is the published one, row for row.
TEST(MavlinkMessageTable, MatchesThePublishedDefinitions) {
    const std::filesystem::path csv =
        std::filesystem::path(QUORVEL_TESTDATA_DIR) / "mavlink" / "common_message_crcs.csv";
    // Without the data file the test is skipped, not failed.
    if (!std::filesystem::is_regular_file(csv)) GTEST_SKIP() << "no published MAVLink table";
    std::vector<PublishedRow> published = read_published(csv);
    ASSERT_FALSE(published.empty());
    // The table is compared by index, so the CSV rows are put into ascending id order first, the
    // order the comparison expects the table to have.
    std::sort(published.begin(), published.end(),
              [](const PublishedRow& a, const PublishedRow& b) { return a.id < b.id; });
    const auto table = mavlink_common_messages();
    ASSERT_EQ(table.size(), published.size());
    for (std::size_t i = 0; i < published.size(); ++i) {
        const PublishedRow& row = published[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(table[i].id, row.id);
        EXPECT_EQ(table[i].crc_extra, row.crc_extra);
        EXPECT_EQ(table[i].min_length, row.min_length);
        EXPECT_EQ(table[i].max_length, row.max_length);
        // The lookup must return the address of that same entry, not an equal copy.
        EXPECT_EQ(find_mavlink_common_message(row.id), &table[i]);
    }
}

// Every message of the common set is checked with its own entry: a frame sealed with its
// CRC_EXTRA passes at every length the message can have, one sealed with another fails, and
// so does one longer than the message. Ids between and beyond the entries are unknown.
TEST(MavlinkMessageTable, EveryCommonMessageIsCheckedWithItsEntry) {
    const auto table = mavlink_common_messages();
    ASSERT_FALSE(table.empty());
    std::uint32_t previous = 0;
    for (const MavlinkMessageInfo& info : table) {
        SCOPED_TRACE(info.id);
        const auto extra = info.crc_extra;
        // XOR with a nonzero mask always gives a value different from the real CRC_EXTRA.
        const auto wrong = static_cast<std::uint8_t>(extra ^ 0x5A);
        // Bytes of 0xA5 are nonzero, so the version 2 helper cannot drop trailing bytes and the
        // frame keeps its full length, 12 + max_length.
        const Bytes full(info.max_length, 0xA5);
        const Bytes base(info.min_length, 0x3C);
        EXPECT_EQ(mavlink_test::frame_v2(info.id, full, extra).size(), 12u + info.max_length);
        const auto check = [](const Bytes& frame) { return check_mavlink_frame(frame.data(), frame.size()); };
        EXPECT_EQ(check(mavlink_test::frame_v2(info.id, full, extra)), MavlinkFrameCheck::Valid);
        // A one-byte payload stands for a version 2 payload cut back by its sender; it must pass
        // for every message.
        EXPECT_EQ(check(mavlink_test::frame_v2(info.id, Bytes{1}, extra)), MavlinkFrameCheck::Valid)
            << "trailing zeros dropped";
        EXPECT_EQ(check(mavlink_test::frame_v2(info.id, full, wrong)), MavlinkFrameCheck::Damaged);
        // The length byte holds at most 255, so a longer payload can only be built for messages
        // below that.
        if (info.max_length < 255) {
            const Bytes longer(info.max_length + 1u, 0xA5);
            EXPECT_EQ(check(mavlink_test::frame_v2(info.id, longer, extra)), MavlinkFrameCheck::Damaged);
        }
        // Version 1 carries a one-byte id, so only ids below 256 are tried, each at its minimum
        // length.
        if (info.id < 256) {
            const auto id = static_cast<std::uint8_t>(info.id);
            EXPECT_EQ(check(mavlink_test::frame_v1(id, base, extra)), MavlinkFrameCheck::Valid);
            EXPECT_EQ(check(mavlink_test::frame_v1(id, base, wrong)), MavlinkFrameCheck::Damaged);
        }
        // Checks at most three ids after the previous entry, stopping at the current one; the
        // first pass starts at 1, so id 0 itself is never probed as a gap.
        for (std::uint32_t gap = previous + 1; gap < info.id && gap < previous + 4; ++gap) {
            EXPECT_EQ(check(mavlink_test::frame_v2(gap, full, extra)), MavlinkFrameCheck::Unknown) << gap;
            EXPECT_EQ(find_mavlink_common_message(gap), nullptr) << gap;
        }
        previous = info.id;
    }
    // One id just past the last entry, one above 16 bits and the largest 24-bit id must all be
    // Unknown.
    for (const std::uint32_t id : {previous + 1, 0x10000u, 0xFFFFFFu}) {
        const Bytes frame = mavlink_test::frame_v2(id, Bytes{1, 2}, 0);
        EXPECT_EQ(check_mavlink_frame(frame.data(), frame.size()), MavlinkFrameCheck::Unknown) << id;
    }
}

}  // namespace
}  // namespace quorvel::adapters::px4
