/*
 * Tests that AtomicFile and write_file_atomically change the target only on a successful commit.
 * When a write fails, the disk fills or the writer is killed, the earlier content must stay and no
 * temporary file may be left behind. A global hook, installed with set_atomic_file_write_hook,
 * counts file system writes and fails a chosen one, and HookReset removes it when a test ends.
 * Other tests check kept and requested permissions, that a symlink is replaced rather than its
 * target, and patches made with write_at before the commit.
 */
#include "core/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "io/interrupted_writes.hpp"
#include "io/io_test_support.hpp"

namespace quorvel {
namespace {

using test::folder_entries;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;

// Keeps only the permission bits, including setuid, setgid and sticky. lstat reads a link's own
// mode rather than its target's.
unsigned mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Fills the bytes from a cycle of letters, so a lost or misplaced chunk changes the content. For
// example index 1 is 'h' ('a' + 7) and index 4 is 'c' ('a' + 28 % 26).
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7) % 26);
    return bytes;
}

// The write that fails, counted in calls to the file system.
int failing_call = 0;
// Ignores its argument and counts down once per call, returning false only on the call where the
// counter reaches zero. With failing_call = 2 the first call returns true and the second false;
// later calls go negative and return true again.
bool fail_on_call(std::uint64_t) { return --failing_call != 0; }

// Clears the global hook in its destructor, so an assertion that leaves the test early cannot
// leave the hook installed for later tests.
struct HookReset {
    ~HookReset() { set_atomic_file_write_hook(nullptr); }
};

TEST(AtomicFile, AFailureAnywhereLeavesThePreviousFileAndNoTemporary) {
    TempDir dir;
    const std::string target = dir.file("figure.quorvel");
    const std::string previous = "the previous file, intact";
    HookReset reset;
    // A small file is one write; a large one is several: the buffer, then the large block.
    const struct {
        const char* name;
        std::size_t size;
        // One-based index of the hook call that fails: 1 fails the very first write.
        int failing_call;
    } cases[] = {
        {"first write of a small file", 100, 1},
        {"first write of a large file", 3 << 20, 1},
        {"a later write of a large file", 3 << 20, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the known earlier content, so each case checks against the same file.
        write_bytes(target, previous);
        failing_call = c.failing_call;
        set_atomic_file_write_hook(&fail_on_call);
        AtomicFile file(target);
        const std::string half = pattern(c.size / 2);
        // The data goes in as two halves, so for a large file the failure can come after some
        // bytes were already accepted.
        file.write(half.data(), half.size());
        file.write(half.data(), half.size());
        EXPECT_FALSE(file.commit());
        EXPECT_NE(file.error().find("No space left"), std::string::npos) << file.error();
        // Removed before the checks; the next case installs it again with a freshly set counter.
        set_atomic_file_write_hook(nullptr);
        EXPECT_EQ(read_bytes(target), previous);
        // Only the target is listed, which shows that no temporary file survived the failed
        // commit.
        EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"figure.quorvel"});
    }

    // A folder or a device at the path is never replaced; a missing folder fails at once.
    std::filesystem::create_directories(dir.file("taken/inside"));
    std::string error;
    EXPECT_FALSE(write_file_atomically(dir.file("taken"), "new", &error));
    EXPECT_NE(error.find("other than a file"), std::string::npos) << error;
    // Checked only where /dev/null exists; afterwards it must still be a character device and not
    // a regular file.
    if (std::filesystem::exists("/dev/null")) {
        EXPECT_FALSE(write_file_atomically("/dev/null", "new", &error));
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    }
    // A missing parent folder fails when the temporary file is created.
    EXPECT_FALSE(write_file_atomically(dir.file("missing/file"), "new", &error));
    EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos) << error;
    // None of the three refused writes left a temporary behind.
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"figure.quorvel", "taken"}));
    EXPECT_EQ(folder_entries(dir.file("taken")), std::vector<std::string>{"inside"});
}

TEST(AtomicFile, AFullDiskLeavesThePreviousFile) {
    TempDir dir;
    const std::string target = dir.file("big.bin");
    const std::string previous = pattern(5000);
    write_bytes(target, previous);
    // The limit of 64 KiB is below the 1 MiB being written, so the write is expected to fail.
    EXPECT_FALSE(test::write_with_disk_full_at(
        64 * 1024, [&] { return write_file_atomically(target, pattern(1 << 20)); }));
    EXPECT_EQ(read_bytes(target), previous);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"big.bin"});
    // With room, the same write goes through.
    EXPECT_TRUE(test::write_with_disk_full_at(
        4 << 20, [&] { return write_file_atomically(target, pattern(1 << 20)); }));
    EXPECT_EQ(read_bytes(target), pattern(1 << 20));
}

TEST(AtomicFile, AKilledWriterLeavesThePreviousFile) {
    TempDir dir;
    const std::string target = dir.file("big.bin");
    const std::string previous = pattern(777);
    write_bytes(target, previous);
    // ASSERT stops the test unless the helper reports that the kill happened, so the later checks
    // only run after a real interruption.
    ASSERT_TRUE(test::kill_while_writing(
        1 << 20, [&] { return write_file_atomically(target, pattern(4 << 20)); }));
    EXPECT_EQ(read_bytes(target), previous);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"big.bin"});
}

TEST(AtomicFile, ReplacesTheFileKeepingItsPermissions) {
    TempDir dir;
    const std::string target = dir.file("kept.txt");
    write_bytes(target, "old");
    ::chmod(target.c_str(), 0640);
    // The replacement keeps the existing file's 0640 rather than taking a default mode.
    ASSERT_TRUE(write_file_atomically(target, "new"));
    EXPECT_EQ(read_bytes(target), "new");
    EXPECT_EQ(mode_of(target), 0640u);

    // The fourth argument gives the mode for a file that does not exist yet.
    ASSERT_TRUE(write_file_atomically(dir.file("private"), "secret", nullptr, 0600));
    EXPECT_EQ(mode_of(dir.file("private")), 0600u);
    // umask can only be read by setting it, so the old mask is put back on the next line.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(write_file_atomically(dir.file("plain"), "text"));
    // With no mode given, a new file gets 0666 minus the umask; a mask of 022 gives 0644.
    EXPECT_EQ(mode_of(dir.file("plain")), 0666u & ~static_cast<unsigned>(mask));

    // A link at the path is replaced; the file it pointed to is left alone.
    write_bytes(dir.file("elsewhere"), "untouched");
    std::filesystem::create_symlink(dir.file("elsewhere"), dir.file("link"));
    // The link itself becomes a regular file holding the new bytes.
    ASSERT_TRUE(write_file_atomically(dir.file("link"), "replaced"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("link")));
    EXPECT_EQ(read_bytes(dir.file("link")), "replaced");
    EXPECT_EQ(read_bytes(dir.file("elsewhere")), "untouched");
}

TEST(AtomicFile, PatchesBytesAlreadyWrittenWhereverTheyAre) {
    TempDir dir;
    const std::string target = dir.file("patched");
    std::string expected = pattern(200000);
    AtomicFile file(target);
    ASSERT_TRUE(file.write(expected.data(), expected.size()));
    ASSERT_TRUE(file.write("tail", 4));
    expected += "tail";
    // One patch in bytes already in the file, one in bytes still buffered.
    ASSERT_TRUE(file.write_at(10, "XY", 2));
    // "tail" occupies indexes 200000 to 200003, so index 200001 is its 'a' and the end becomes
    // "tZil".
    ASSERT_TRUE(file.write_at(expected.size() - 3, "Z", 1));
    expected.replace(10, 2, "XY");
    expected.replace(expected.size() - 3, 1, "Z");
    // Patches do not change the size: it stays 200004.
    EXPECT_EQ(file.size(), expected.size());
    EXPECT_FALSE(std::filesystem::exists(target)) << "nothing is in place before the commit";
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(read_bytes(target), expected);

    AtomicFile beyond(dir.file("beyond"));
    ASSERT_TRUE(beyond.write("abc", 3));
    EXPECT_FALSE(beyond.write_at(2, "xy", 2));
    EXPECT_FALSE(beyond.commit());
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"patched"});
}

}  // namespace
}  // namespace quorvel
