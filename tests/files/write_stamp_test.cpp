#include "files/write_stamp.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "files/copy_format.hpp"
#include "io/io_test_support.hpp"

namespace quorvel {
namespace {

constexpr std::size_t page = WriteStamp::piece_bytes;

std::string pattern(std::size_t size, char first) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(first + (i * 7) % 26);
    return bytes;
}

// A copy as a save keeps it, and the file it writes. The copy holds the previous content, the
// bytes of the write under way (`next`) and the image of what the save wrote so far
// (`written`, four pages); the file holds that image, and `stamp()` is the stamp of a write of
// `next` at `at`.
struct Save {
    test::TempDir dir;
    std::string file_path = dir.file("file");
    std::string copy_path = dir.file("copy");
    int file = -1;
    CopyRegions copy;
    std::string previous = pattern(page * 5 + 10, 'p');
    std::string written = pattern(page * 4, 'a');
    std::string next = pattern(page * 3, 'N');

    Save() {
        test::write_bytes(file_path, written);
        file = ::open(file_path.c_str(), O_RDWR | O_CLOEXEC);
        copy.fd = ::open(copy_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        copy.scratch_at = page;
        copy.content_at = page + WriteStamp::max_write_bytes;
        copy.content_bytes = previous.size();
        copy.image_at = copy.content_at + page * 6;
        put(copy.fd, previous, copy.content_at);
        put(copy.fd, written, copy.image_at);
        put(copy.fd, next, copy.scratch_at);
    }
    ~Save() {
        ::close(file);
        ::close(copy.fd);
    }

    WriteStamp stamp(std::uint64_t at) const {
        WriteStamp s;
        s.step = WriteStamp::Step::write;
        s.image = {0, written.size()};
        s.offset = at;
        s.length = next.size();
        return s;
    }
    static void put(int fd, const std::string& bytes, std::uint64_t at) {
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)),
                  static_cast<ssize_t>(bytes.size()));
    }
    void put(const std::string& bytes, std::uint64_t at) const { put(file, bytes, at); }
};

constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();

// What a stamp takes for what its writer left (and how far the step went), and what it takes
// for anything else: the file's bytes decide, nothing else.
TEST(WriteStamp, TellsWhatAWriteLeftByTheFilesBytes) {
    const std::uint64_t end = page * 4;
    const struct {
        const char* name;
        std::uint64_t at;  // where the stamped write goes
        std::function<void(Save&, WriteStamp&)> then;
        std::uint64_t reached;  // `none`: not what the writer left
    } cases[] = {
        {"the write not begun", end, {}, 0},
        {"the write gone in whole", end,
         [](Save& s, WriteStamp&) { s.put(s.next, s.written.size()); }, page * 3},
        {"cut after two of its pages", end,
         [](Save& s, WriteStamp&) { s.put(s.next.substr(0, page * 2), s.written.size()); },
         page * 2},
        {"cut inside a page (not what a kill leaves)", end,
         [](Save& s, WriteStamp&) { s.put(s.next.substr(0, page + 100), s.written.size()); }, none},
        {"other bytes where the write goes", end,
         [](Save& s, WriteStamp&) { s.put(pattern(page * 2, 'q'), s.written.size()); }, none},
        {"its first eight bytes edited, the write not begun", end,
         [](Save& s, WriteStamp&) { s.put("EDITED!!", 0); }, none},
        {"a byte below the write edited, two of its pages in", end,
         [](Save& s, WriteStamp&) {
             s.put(s.next.substr(0, page * 2), s.written.size());
             s.put("#", page * 3 + 17);
         },
         none},
        {"its mode and times changed, the write gone in whole", end,
         [](Save& s, WriteStamp&) {
             s.put(s.next, s.written.size());
             ASSERT_EQ(::fchmod(s.file, 0640), 0);
             ASSERT_EQ(::futimens(s.file, nullptr), 0);
         },
         page * 3},
        // A patch of bytes written before (a length the serializer learns last).
        {"a patch of earlier bytes gone in", 8,
         [](Save& s, WriteStamp& stamp) {
             stamp.length = 8;
             s.put(s.next.substr(0, 8), 8);
         },
         8},
        {"a patch of earlier bytes, the rest of the file edited", 8,
         [](Save& s, WriteStamp& stamp) {
             stamp.length = 8;
             s.put(s.next.substr(0, 8), 8);
             s.put("#", page * 2);
         },
         none},
        // Beyond the end: what lies between reads as zeros.
        {"a write past the end, the gap zeros", end + page,
         [](Save& s, WriteStamp&) { s.put(s.next, s.written.size() + page); }, page * 3},
        {"a write past the end, the gap not zeros", end + page,
         [](Save& s, WriteStamp&) {
             s.put(std::string(page, 'z') + s.next, s.written.size());
         },
         none},
        // Putting the previous content back: its bytes come from the copy's previous content.
        {"previous content going back, half of its pages in", 0,
         [](Save& s, WriteStamp& stamp) {
             stamp.source = WriteStamp::Source::content;
             stamp.length = page * 2;
             s.put(s.previous.substr(0, page), 0);
         },
         page},
        // A cut is taken whole or not at all.
        {"cut to nothing", 0,
         [](Save& s, WriteStamp& stamp) {
             stamp.step = WriteStamp::Step::truncate;
             stamp.length = 0;
             ASSERT_EQ(::ftruncate(s.file, 0), 0);
         },
         1},
        {"cut elsewhere than asked", 0,
         [](Save& s, WriteStamp& stamp) {
             stamp.step = WriteStamp::Step::truncate;
             stamp.length = 0;
             ASSERT_EQ(::ftruncate(s.file, page), 0);
         },
         none},
        {"settled, another file of the same size since", 0,
         [](Save& s, WriteStamp& stamp) {
             stamp.step = WriteStamp::Step::settled;
             s.put(pattern(s.written.size(), 'z'), 0);
         },
         none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Save save;
        ASSERT_GE(save.file, 0);
        ASSERT_GE(save.copy.fd, 0);
        WriteStamp stamp = save.stamp(c.at);
        if (c.then) c.then(save, stamp);
        ASSERT_EQ(stamp.flaw(save.copy.content_bytes), "");
        const std::optional<std::uint64_t> reached = stamp.reached(save.file, save.copy);
        EXPECT_EQ(reached.value_or(none), c.reached);
    }
}

// A stamp no save writes is told apart before it is used: nothing it says is trusted to size
// a read.
TEST(WriteStamp, AStampNoSaveWritesHasAFlaw) {
    const std::uint64_t content = page * 3;
    const auto write = [](std::uint64_t offset, std::uint64_t length) {
        WriteStamp s;
        s.step = WriteStamp::Step::write;
        s.offset = offset;
        s.length = length;
        return s;
    };
    WriteStamp from_content = write(0, page);
    from_content.source = WriteStamp::Source::content;
    WriteStamp beyond_content = write(page * 2, page * 2);
    beyond_content.source = WriteStamp::Source::content;
    beyond_content.image = {page * 2, page * 2};
    WriteStamp huge_cut;
    huge_cut.step = WriteStamp::Step::truncate;
    huge_cut.length = std::numeric_limits<std::uint64_t>::max();
    WriteStamp split_past_content;
    split_past_content.image = {content + 1, content + 1};
    const struct {
        const char* name;
        WriteStamp stamp;
        bool flawed;
    } cases[] = {
        {"a write", write(page, page), false},
        {"previous content going back", from_content, false},
        {"a range that wraps past 2^64", write(std::numeric_limits<std::uint64_t>::max() - 10, 100),
         true},
        {"a write longer than one step", write(0, WriteStamp::max_write_bytes + 1), true},
        {"an empty write", write(0, 0), true},
        {"previous content beyond what the copy holds", beyond_content, true},
        {"a cut larger than any file", huge_cut, true},
        {"an image with more previous content than the copy", split_past_content, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!c.stamp.flaw(content).empty(), c.flawed) << c.stamp.flaw(content);
    }
}

// A stamp reads back as written; one with any byte changed (a torn write) does not read.
TEST(WriteStamp, ReadsBackWholeOrNotAtAll) {
    WriteStamp stamp;
    stamp.step = WriteStamp::Step::write;
    stamp.image = {3, page * 2 + 10};
    stamp.offset = page / 2;
    stamp.length = page * 2;
    stamp.source = WriteStamp::Source::content;
    const std::string bytes = stamp.encode();
    ASSERT_EQ(bytes.size(), WriteStamp::encoded_bytes);
    ASSERT_LE(copy_format::stamp_at + bytes.size(), page)
        << "a stamp must lie in one page of its copy";

    const std::optional<WriteStamp> back = WriteStamp::decode(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->encode(), bytes);
    EXPECT_EQ(back->image, stamp.image);
    for (const std::size_t at : {std::size_t{0}, std::size_t{20}, bytes.size() - 1}) {
        std::string torn = bytes;
        torn[at] ^= 1;
        EXPECT_FALSE(WriteStamp::decode(torn.data(), torn.size())) << at;
    }
}

}  // namespace
}  // namespace quorvel
