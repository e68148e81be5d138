#include "files/atomic_file.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/paused_saver.hpp"
#include "io/in_place_saves.hpp"
#include "io/interrupted_writes.hpp"
#include "io/io_test_support.hpp"
#include "tests/child_process.hpp"

namespace quorvel {
namespace {

using test::exit_code_as;
using test::folder_entries;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;

unsigned mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

struct FileIdentity {
    unsigned uid = 0;
    unsigned gid = 0;
    unsigned mode = 0;
    std::uint64_t inode = 0;
};

FileIdentity identity_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {st.st_uid, st.st_gid, st.st_mode & 07777, st.st_ino};
}

std::string attribute(const std::string& path, const char* name) {
    std::string value(4096, '\0');
    const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0) return "(none: " + std::string(std::strerror(errno)) + ")";
    value.resize(static_cast<std::size_t>(n));
    return value;
}

// An access ACL giving `group` read and write besides the owner's group, in the kernel's
// own form of the attribute, so that no ACL tool is needed.
std::string acl_granting_group(unsigned group) {
    std::string blob;
    const auto u16 = [&](unsigned v) {
        blob += static_cast<char>(v & 0xFF);
        blob += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const auto entry = [&](unsigned tag, unsigned perm, unsigned id) {
        u16(tag);
        u16(perm);
        u32(id);
    };
    constexpr unsigned no_id = 0xFFFFFFFFu;
    u32(2);                  // version
    entry(0x01, 6, no_id);   // owner
    entry(0x04, 6, no_id);   // owning group
    entry(0x08, 6, group);   // the named group
    entry(0x10, 6, no_id);   // mask
    entry(0x20, 4, no_id);   // others
    return blob;
}

// Gives `path` an ACL and a user attribute; false (with why) where the file system has none.
bool give_acl_and_attribute(const std::string& path, std::string& why) {
    const std::string acl = acl_granting_group(4244);
    if (::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        ::setxattr(path.c_str(), "user.origin", "dotfiles", 8, 0) != 0) {
        why = std::string("no ACL or user attributes here: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// Ids of people other than the one running the tests, for the saves made as someone else.
constexpr unsigned owner_uid = 65532;
constexpr unsigned saver_uid = 65533;
constexpr unsigned team_gid = 4243;

void make_searchable(const std::string& folder) { ::chmod(folder.c_str(), 0755); }

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7) % 26);
    return bytes;
}

// The write that fails, counted in calls to the file system.
int failing_call = 0;
bool fail_on_call(std::uint64_t) { return --failing_call != 0; }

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
        int failing_call;
    } cases[] = {
        {"first write of a small file", 100, 1},
        {"first write of a large file", 3 << 20, 1},
        {"a later write of a large file", 3 << 20, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(target, previous);
        failing_call = c.failing_call;
        set_atomic_file_write_hook(&fail_on_call);
        AtomicFile file(target);
        const std::string half = pattern(c.size / 2);
        file.write(half.data(), half.size());
        file.write(half.data(), half.size());
        EXPECT_FALSE(file.commit());
        EXPECT_NE(file.error().find("No space left"), std::string::npos) << file.error();
        set_atomic_file_write_hook(nullptr);
        EXPECT_EQ(read_bytes(target), previous);
        EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"figure.quorvel"});
    }

    // A folder or a device at the path is never replaced; a missing folder fails at once.
    std::filesystem::create_directories(dir.file("taken/inside"));
    std::string error;
    EXPECT_FALSE(write_file_atomically(dir.file("taken"), "new", &error));
    EXPECT_NE(error.find("other than a file"), std::string::npos) << error;
    if (std::filesystem::exists("/dev/null")) {
        EXPECT_FALSE(write_file_atomically("/dev/null", "new", &error));
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    }
    EXPECT_FALSE(write_file_atomically(dir.file("missing/file"), "new", &error));
    EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos) << error;
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"figure.quorvel", "taken"}));
    EXPECT_EQ(folder_entries(dir.file("taken")), std::vector<std::string>{"inside"});
}

TEST(AtomicFile, AFullDiskLeavesThePreviousFile) {
    TempDir dir;
    const std::string target = dir.file("big.bin");
    const std::string previous = pattern(5000);
    write_bytes(target, previous);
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
    ASSERT_TRUE(write_file_atomically(target, "new"));
    EXPECT_EQ(read_bytes(target), "new");
    EXPECT_EQ(mode_of(target), 0640u);

    ASSERT_TRUE(write_file_atomically(dir.file("private"), "secret", nullptr, 0600));
    EXPECT_EQ(mode_of(dir.file("private")), 0600u);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(write_file_atomically(dir.file("plain"), "text"));
    EXPECT_EQ(mode_of(dir.file("plain")), 0666u & ~static_cast<unsigned>(mask));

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
    ASSERT_TRUE(file.write_at(expected.size() - 3, "Z", 1));
    expected.replace(10, 2, "XY");
    expected.replace(expected.size() - 3, 1, "Z");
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

TEST(AtomicFile, SavesUnderEveryNameTheFileSystemTakes) {
    TempDir dir;
    for (const std::size_t length :
         {std::size_t{1}, std::size_t{233}, std::size_t{234}, std::size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        std::string error;
        ASSERT_TRUE(write_file_atomically(dir.file(name), "first", &error)) << error;
        ASSERT_TRUE(write_file_atomically(dir.file(name), "second", &error)) << error;
        EXPECT_EQ(read_bytes(dir.file(name)), "second");
        EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{name});
        std::filesystem::remove(dir.file(name));
    }
    // A name the file system refuses fails with its reason.
    std::string error;
    EXPECT_FALSE(write_file_atomically(dir.file(std::string(256, 'n')), "x", &error));
    EXPECT_NE(error.find("File name too long"), std::string::npos) << error;
    EXPECT_TRUE(folder_entries(dir.path()).empty());
}

TEST(AtomicFile, SavesThroughSymbolicLinksWhichStayLinks) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("repo"));
    std::filesystem::create_directories(dir.file("home"));
    const std::string kept = dir.file("repo/workspace.quorvel");
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
    } cases[] = {
        {"an absolute link", {{"home/absolute", kept}}},
        {"a chain of relative links",
         {{"home/first", "second"}, {"home/second", "../repo/workspace.quorvel"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(kept, "old");
        ::chmod(kept.c_str(), 0640);
        for (const auto& [link, to] : c.links) std::filesystem::create_symlink(to, dir.file(link));
        const std::string saved_through = dir.file(c.links.front().first);
        std::string error;
        ASSERT_TRUE(write_file_atomically(saved_through, "new", &error)) << error;
        EXPECT_EQ(read_bytes(kept), "new");
        EXPECT_EQ(mode_of(kept), 0640u);
        for (const auto& [link, to] : c.links) {
            EXPECT_TRUE(std::filesystem::is_symlink(dir.file(link))) << link;
            EXPECT_EQ(std::filesystem::read_symlink(dir.file(link)).string(), to);
        }
        EXPECT_EQ(folder_entries(dir.file("repo")), std::vector<std::string>{"workspace.quorvel"});
        for (const auto& [link, to] : c.links) std::filesystem::remove(dir.file(link));
        EXPECT_TRUE(folder_entries(dir.file("home")).empty());
    }

    // Links that lead to no file fail with the reason, and create nothing.
    std::filesystem::create_symlink(dir.file("repo/gone"), dir.file("home/dangling"));
    std::filesystem::create_symlink("loop-b", dir.file("home/loop-a"));
    std::filesystem::create_symlink("loop-a", dir.file("home/loop-b"));
    std::filesystem::create_symlink(dir.file("repo"), dir.file("home/folder"));
    const struct {
        const char* link;
        const char* why;
    } refused[] = {
        {"home/dangling", "points nowhere"},
        {"home/loop-a", "Too many levels of symbolic links"},
        {"home/folder", "other than a file"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.link);
        std::string error;
        EXPECT_FALSE(write_file_atomically(dir.file(r.link), "new", &error));
        EXPECT_NE(error.find(r.why), std::string::npos) << error;
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file(r.link)));
    }
    EXPECT_EQ(folder_entries(dir.file("repo")), std::vector<std::string>{"workspace.quorvel"});
    EXPECT_EQ(folder_entries(dir.file("home")),
              (std::vector<std::string>{"dangling", "folder", "loop-a", "loop-b"}));

    // Where the caller asks for the entry itself, a link is replaced and never followed.
    write_bytes(dir.file("home/elsewhere"), "untouched");
    std::filesystem::create_symlink(dir.file("home/elsewhere"), dir.file("home/planted"));
    ASSERT_TRUE(write_file_atomically(dir.file("home/planted"), "replaced", nullptr, 0600,
                                      AtomicFile::Over::own_entry));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("home/planted")));
    EXPECT_EQ(read_bytes(dir.file("home/planted")), "replaced");
    EXPECT_EQ(mode_of(dir.file("home/planted")), 0600u);
    EXPECT_EQ(read_bytes(dir.file("home/elsewhere")), "untouched");
}

TEST(AtomicFile, ASaveKeepsTheAclAndAttributesOfTheReplacedFile) {
    TempDir dir;
    const std::string target = dir.file("shared.quorvel");
    write_bytes(target, "old");
    std::string why;
    if (!give_acl_and_attribute(target, why)) GTEST_SKIP() << why;
    const std::string acl = attribute(target, "system.posix_acl_access");
    const FileIdentity before = identity_of(target);
    std::string error;
    ASSERT_TRUE(write_file_atomically(target, "new", &error)) << error;
    EXPECT_EQ(read_bytes(target), "new");
    EXPECT_EQ(attribute(target, "system.posix_acl_access"), acl);
    EXPECT_EQ(attribute(target, "user.origin"), "dotfiles");
    EXPECT_EQ(identity_of(target).mode, before.mode);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"shared.quorvel"});

    // A folder's default ACL gives new files one; a file that had none is saved with none.
    const std::string plain = dir.file("plain");
    write_bytes(plain, "old");
    ::chmod(plain.c_str(), 0600);
    const std::string inherited = acl_granting_group(4244);
    ASSERT_EQ(::setxattr(dir.path().c_str(), "system.posix_acl_default", inherited.data(),
                         inherited.size(), 0), 0) << std::strerror(errno);
    ASSERT_TRUE(write_file_atomically(plain, "new", &error)) << error;
    EXPECT_EQ(attribute(plain, "system.posix_acl_access"), "(none: No data available)");
    EXPECT_EQ(mode_of(plain), 0600u);
}

// A group-writable file of another user, in a folder of the group: whoever saves it, the
// file stays the owner's and the group's, with its ACL and attributes.
TEST(AtomicFile, ASaveKeepsTheOwnerAndGroupOfAnotherUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
    TempDir dir;
    make_searchable(dir.path());
    const std::string folder = dir.file("team");
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), 0, team_gid), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
    const std::string target = folder + "/plan.quorvel";
    write_bytes(target, "old");
    std::string why;
    if (!give_acl_and_attribute(target, why)) GTEST_SKIP() << why;
    ASSERT_EQ(::chown(target.c_str(), owner_uid, team_gid), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
    const std::string acl = attribute(target, "system.posix_acl_access");
    const FileIdentity before = identity_of(target);
    // The member saves in place, keeping a copy in a state folder of the member's own.
    const std::string state = dir.file("state");
    std::filesystem::create_directories(state);
    ASSERT_EQ(::chown(state.c_str(), saver_uid, saver_uid), 0);
    test::ScopedEnv state_home("XDG_STATE_HOME", state);

    const struct {
        const char* saver;
        bool as_member;  // a member of the group rather than root
    } cases[] = {{"a member of the group", true}, {"root", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saver);
        const std::string content = std::string("saved by ") + c.saver;
        const auto save = [&] { return write_file_atomically(target, content) ? 0 : 1; };
        if (c.as_member) {
            ASSERT_EQ(exit_code_as(saver_uid, {team_gid}, save), 0);
        } else {
            ASSERT_EQ(save(), 0);
        }
        EXPECT_EQ(read_bytes(target), content);
        const FileIdentity after = identity_of(target);
        EXPECT_EQ(after.uid, before.uid);
        EXPECT_EQ(after.gid, before.gid);
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(attribute(target, "system.posix_acl_access"), acl);
        EXPECT_EQ(attribute(target, "user.origin"), "dotfiles");
        EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"plan.quorvel"});
    }
}

// A group's project folder (root's, the group's, mode 2775) and a file of one member in it
// (the owner's, the group's, 0664): the owner saves it by rename, every other member in place
// (the temporary cannot be given the owner). Each has a HOME of their own.
struct GroupProject {
    TempDir dir;
    std::string folder = dir.file("project");
    std::string file = folder + "/plan.quorvel";
    std::string owner_state = dir.file("owner-state");
    std::string member_state = dir.file("member-state");

    explicit GroupProject(const std::string& content) {
        make_searchable(dir.path());
        std::filesystem::create_directories(folder);
        ::chown(folder.c_str(), 0, team_gid);
        ::chmod(folder.c_str(), 02775);
        write_bytes(file, content);
        ::chown(file.c_str(), owner_uid, team_gid);
        ::chmod(file.c_str(), 0664);
        for (const auto& [state, uid] : {std::pair{owner_state, owner_uid},
                                         std::pair{member_state, saver_uid}}) {
            std::filesystem::create_directories(state);
            ::chown(state.c_str(), uid, uid);
        }
    }
    // Saves `content` as the owner, by rename: 0 when it succeeded, 1 with `why` in the error,
    // 2 otherwise.
    int owner_saves(const std::string& content, const std::string& why) const {
        return exit_code_as(owner_uid, {team_gid}, [&] {
            ::setenv("XDG_STATE_HOME", owner_state.c_str(), 1);
            std::string error;
            if (write_file_atomically(file, content, &error)) return 0;
            return error.find(why) != std::string::npos ? 1 : 2;
        });
    }
};

// While a member saves the group's file in place, the owner's save by rename waits for it,
// a while, and then fails saying why: the member's save is never lost to an unlinked file, and
// the file is never a mix of the two.
TEST(AtomicFile, ARenameSaveWaitsForAnInPlaceSaveOfTheSameFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as two users needs root";
    const std::string previous = pattern(3 << 20);
    const std::string members = pattern(3 << 20).replace(0, 7, "member:");
    const struct {
        const char* name;
        test::Pause pause;
    } pauses[] = {{"the member stopped between two steps", test::Pause::after_first_write},
                  {"the member stopped once all is written", test::Pause::at_commit}};
    for (const auto& p : pauses) {
        SCOPED_TRACE(p.name);
        GroupProject project(previous);
        const FileIdentity before = identity_of(project.file);
        test::PausedSaver member;
        ASSERT_TRUE(member.start(saver_uid, {team_gid}, p.pause, [&] {
            ::setenv("XDG_STATE_HOME", project.member_state.c_str(), 1);
            std::string error;
            return write_file_atomically(project.file, members, &error) ? 0 : 1;
        }));
        EXPECT_EQ(project.owner_saves("saved by the owner",
                                      "another save of " + project.file + " is in progress"),
                  1);
        EXPECT_EQ(member.finish(), 0);
        EXPECT_TRUE(read_bytes(project.file) == members) << "the member's save is lost";
        const FileIdentity after = identity_of(project.file);
        EXPECT_EQ(after.inode, before.inode);
        EXPECT_EQ(after.uid, before.uid);
        EXPECT_EQ(after.gid, before.gid);
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(folder_entries(project.folder), std::vector<std::string>{"plan.quorvel"});
        // Once the member is done, the owner's save goes through.
        EXPECT_EQ(project.owner_saves("saved by the owner", ""), 0);
        EXPECT_EQ(read_bytes(project.file), "saved by the owner");
    }
}

// A file the user may write in a folder the user may not: written in place, with a copy of
// the previous content kept in the user's state folder until the new one is flushed.
TEST(AtomicFile, AWritableFileInAShutFolderIsWrittenInPlace) {
    const std::string previous = pattern(3000);
    test::InPlaceTarget target("figure.quorvel", previous);
    const FileIdentity before = identity_of(target.path());

    // A failure while writing puts the previous content back, and says why.
    EXPECT_EQ(target.as_saver([&] {
                  failing_call = 2;
                  set_atomic_file_write_hook(&fail_on_call);
                  std::string error;
                  if (write_file_atomically(target.path(), pattern(3 << 20), &error)) return 1;
                  return error.find("No space left") != std::string::npos ? 0 : 2;
              }),
              0);
    EXPECT_EQ(read_bytes(target.path()), previous);
    EXPECT_TRUE(folder_entries(target.copies()).empty());

    EXPECT_EQ(target.as_saver([&] {
                  std::string error;
                  return write_file_atomically(target.path(), "new", &error) ? 0 : 1;
              }),
              0);
    EXPECT_EQ(read_bytes(target.path()), "new");
    const FileIdentity after = identity_of(target.path());
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.uid, target.saver());
    EXPECT_EQ(after.mode, 0644u);
    EXPECT_EQ(folder_entries(target.folder()), std::vector<std::string>{"figure.quorvel"});
    EXPECT_TRUE(folder_entries(target.copies()).empty());
}

// The child's end of a pipe pair, for writers held or killed inside a commit.
namespace held {
int ready_fd = -1;
int hold_fd = -1;
void kill_before_rename() { ::raise(SIGKILL); }
void wait_before_rename() {
    const char byte = 'r';
    if (::write(ready_fd, &byte, 1) != 1) ::_exit(3);
    char never = 0;
    while (::read(hold_fd, &never, 1) > 0) {
    }
}
}  // namespace held

// Forks a writer of `target` that stops inside its commit, once the temporary is complete,
// flushed and named. Killed there (`hold` null), or held until `hold` is closed.
pid_t writer_stopped_before_rename(const std::string& target, const std::string& content,
                                   int* hold) {
    int ready[2];
    int held_pipe[2];
    if (::pipe(ready) != 0 || ::pipe(held_pipe) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(held_pipe[1]);
        held::ready_fd = ready[1];
        held::hold_fd = held_pipe[0];
        set_atomic_file_commit_hook(hold != nullptr ? &held::wait_before_rename
                                                    : &held::kill_before_rename);
        ::_exit(write_file_atomically(target, content) ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(held_pipe[0]);
    if (hold != nullptr) {
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1) return -1;
        *hold = held_pipe[1];
    } else {
        ::close(held_pipe[1]);
    }
    ::close(ready[0]);
    return pid;
}

TEST(AtomicFile, TheNextSaveRemovesTheTemporaryOfAWriterKilledBeforeItsRename) {
    TempDir dir;
    const std::string first = dir.file("figure.quorvel");
    const std::string second = dir.file(std::string(255, 'f'));
    write_bytes(first, "previous");
    for (const std::string& target : {first, second}) {
        const pid_t writer = writer_stopped_before_rename(target, pattern(100000), nullptr);
        ASSERT_GT(writer, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    EXPECT_EQ(read_bytes(first), "previous");
    std::vector<std::string> entries = folder_entries(dir.path());
    ASSERT_EQ(entries.size(), 3u);  // the first file and the two writers' temporaries
    std::vector<std::string> leftovers;
    for (const auto& name : entries)
        if (name != "figure.quorvel") leftovers.push_back(name);
    ASSERT_EQ(leftovers.size(), 2u);
    EXPECT_EQ(leftovers[0].size(), leftovers[1].size()) << "temporaries have one short length";
    EXPECT_LT(leftovers[0].size(), 64u);

    // A save removes its own target's leftover only.
    ASSERT_TRUE(write_file_atomically(first, "new"));
    entries = folder_entries(dir.path());
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "figure.quorvel"), 1);
    ASSERT_TRUE(write_file_atomically(second, "new"));
    EXPECT_EQ(folder_entries(dir.path()),
              (std::vector<std::string>{std::string(255, 'f'), "figure.quorvel"}));
}

// One save of a file at a time, by rename too: a save meanwhile waits a moment for the writer
// at work, then fails saying why, and leaves its temporary alone.
TEST(AtomicFile, ASaveWaitsForAWriterStillAtWorkAndLeavesItsTemporary) {
    TempDir dir;
    const std::string target = dir.file("figure.quorvel");
    write_bytes(target, "previous");
    int hold = -1;
    const pid_t writer = writer_stopped_before_rename(target, "from the writer at work", &hold);
    ASSERT_GT(writer, 0);
    ASSERT_EQ(folder_entries(dir.path()).size(), 2u);

    std::string error;
    EXPECT_FALSE(write_file_atomically(target, "from a save meanwhile", &error));
    EXPECT_NE(error.find("another save of " + target + " is in progress"), std::string::npos)
        << error;
    EXPECT_EQ(read_bytes(target), "previous");
    EXPECT_EQ(folder_entries(dir.path()).size(), 2u) << "the writer's temporary was taken away";

    ::close(hold);  // the writer goes on
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_bytes(target), "from the writer at work");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"figure.quorvel"});
}

}  // namespace
}  // namespace quorvel
