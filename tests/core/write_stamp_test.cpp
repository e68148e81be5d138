#include "core/write_stamp.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "io/io_test_support.hpp"

namespace quorvel {
namespace {

constexpr std::size_t page = WriteStamp::piece_bytes;

std::string pattern(std::size_t size, char first) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(first + (i * 7) % 26);
    return bytes;
}

// A file written up to `page * 4` bytes, its last write done being its last page; the stamp
// of a write of `next` appended to it, taken with the file as it is then.
struct Writer {
    test::TempDir dir;
    std::string path = dir.file("file");
    int fd = -1;
    std::string written = pattern(page * 4, 'a');
    std::string next = pattern(page * 3, 'N');

    Writer() {
        test::write_bytes(path, written);
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~Writer() { ::close(fd); }

    WriteStamp stamp() const {
        WriteStamp s =
            WriteStamp::for_write(*file_state(fd), written.size(), next.data(), next.size());
        s.prior_offset = page * 3;
        s.prior_length = page;
        s.prior_hash = stamp_hash(written.data() + page * 3, page);
        return s;
    }
    void put(const std::string& bytes, std::uint64_t at) const {
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)),
                  static_cast<ssize_t>(bytes.size()));
    }
};

// What the stamp of a write accepts as what that write left, and what it takes for a change
// made after it. Stamps taken after a change stand for a change within the same clock tick.
TEST(WriteStamp, TellsWhatAWriteLeftFromALaterChange) {
    const struct {
        const char* name;
        // Acts on the file: before the stamp is taken (a change in the same tick as the last
        // write), or after it (the write or whatever came after).
        std::function<void(const Writer&)> before_stamp;
        std::function<void(const Writer&, WriteStamp&)> after_stamp;
        bool fits;
    } cases[] = {
        {"untouched since the stamp", {}, {}, true},
        {"rewritten at the same size within the tick of the last write",
         [](const Writer& w) { w.put(pattern(page * 4, 'z'), 0); }, {}, false},
        {"the write went in whole, not yet stamped done", {},
         [](const Writer& w, WriteStamp&) { w.put(w.next, w.written.size()); }, true},
        {"cut after two of its pages", {},
         [](const Writer& w, WriteStamp&) { w.put(w.next.substr(0, page * 2), w.written.size()); },
         true},
        {"cut inside a page (not what a kill leaves)", {},
         [](const Writer& w, WriteStamp&) {
             w.put(w.next.substr(0, page + 100), w.written.size());
         },
         false},
        {"other bytes where the write goes", {},
         [](const Writer& w, WriteStamp&) {
             w.put(pattern(page * 2, 'q'), w.written.size());
         },
         false},
        {"done, nothing since", {},
         [](const Writer& w, WriteStamp& s) {
             w.put(w.next, w.written.size());
             s.done = true;
             s.written = w.next.size();
             s.after = *file_state(w.fd);
         },
         true},
        {"done, then its bytes changed within the same tick", {},
         [](const Writer& w, WriteStamp& s) {
             w.put(w.next, w.written.size());
             w.put(pattern(page * 3, 'x'), w.written.size());
             s.done = true;
             s.written = w.next.size();
             s.after = *file_state(w.fd);
         },
         false},
        {"done, then cut", {},
         [](const Writer& w, WriteStamp& s) {
             w.put(w.next, w.written.size());
             s.done = true;
             s.written = w.next.size();
             s.after = *file_state(w.fd);
             ASSERT_EQ(::ftruncate(w.fd, page), 0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w;
        ASSERT_GE(w.fd, 0);
        if (c.before_stamp) c.before_stamp(w);
        WriteStamp stamp = w.stamp();
        if (c.after_stamp) c.after_stamp(w, stamp);
        EXPECT_EQ(stamp.fits(w.fd), c.fits);
    }
}

// A stamp reads back as written; one with any byte changed (a torn write) does not read.
TEST(WriteStamp, ReadsBackWholeOrNotAtAll) {
    const std::string data = pattern(page * 2 + 10, 'd');
    WriteStamp stamp = WriteStamp::for_write({123, 4, 5}, page / 2, data.data(), data.size());
    stamp.prior_length = 7;
    const std::string bytes = stamp.encode();
    ASSERT_EQ(bytes.size(), WriteStamp::encoded_bytes);
    ASSERT_LE(8 + 3 * 8 + 4 + bytes.size(), page) << "a stamp must lie in one page of its copy";

    const std::optional<WriteStamp> back = WriteStamp::decode(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->encode(), bytes);
    EXPECT_EQ(back->piece_count, 3u);  // the rest of its first page, a page, the rest
    for (const std::size_t at : {std::size_t{0}, std::size_t{40}, bytes.size() - 1}) {
        std::string torn = bytes;
        torn[at] ^= 1;
        EXPECT_FALSE(WriteStamp::decode(torn.data(), torn.size())) << at;
    }
}

}  // namespace
}  // namespace quorvel
