/*
 * Checks the kept copy behind an in-place save: where the copy lives, refusing a save with no
 * private folder, and undoing a save killed part-way on the next read, failed save or startup. A
 * copy whose writer is still running is left alone, one that cannot be written back stays with a
 * note, and one older than a replaced file is dropped. InPlaceTarget runs each saver step in a
 * separate process through as_saver, which returns the step's result, or -1 when it was killed.
 * Kills come from the hooks set before write_file_atomically.
 */
#include "core/kept_copy.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/atomic_file.hpp"
#include "io/in_place_saves.hpp"
#include "io/interrupted_writes.hpp"
#include "io/io_test_support.hpp"
#include "tests/scoped_env.hpp"

namespace quorvel {
namespace {

using test::folder_entries;
using test::read_bytes;

// The bytes are deterministic: each is a letter starting at first and stepping 7 through 26
// letters, so 'a', 'h', 'o', 'v', 'c'. With first = 'A', the content differs from the lowercase
// pattern at every byte.
std::string pattern(std::size_t size, char first = 'a') {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(first + (i * 7) % 26);
    return bytes;
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An absolute XDG_STATE_HOME is used with quorvel appended. An unset, empty or relative one falls
// back to HOME plus .local/state/quorvel. With neither variable set, the result is an empty
// string.
TEST(KeptCopy, CopiesLiveInTheUsersStateFolder) {
    const struct {
        const char* state_home;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/srv/state", "/home/ana", "/srv/state/quorvel"},
        {nullptr, "/home/ana", "/home/ana/.local/state/quorvel"},
        {"", "/home/ana", "/home/ana/.local/state/quorvel"},
        {"relative/state", "/home/ana", "/home/ana/.local/state/quorvel"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.state_home ? c.state_home : "(unset)") + " / " +
                     (c.home ? c.home : "(unset)"));
        test::ScopedEnv state("XDG_STATE_HOME", c.state_home);
        test::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(kept_copy_folder(), c.folder);
    }
}

// Without a private folder for the copy, an in-place save does not start, and says why.
TEST(KeptCopy, ASaveWithNowhereToKeepItsCopyIsRefused) {
    const struct {
        const char* name;
        bool open_to_others;  // else no folder can be named at all
        const char* why;
    } cases[] = {{"a folder others may write", true, "not a folder private to this user"},
                 {"no state or home folder", false, "neither XDG_STATE_HOME nor HOME is set"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::InPlaceTarget target("figure.quorvel", "previous");
        if (c.open_to_others) {
            // The copies folder is owned by the saver but open to everyone (0777), so it exists
            // yet is not private.
            std::filesystem::create_directories(target.copies());
            ::chown(target.copies().c_str(), target.saver(), target.saver());
            ::chmod(target.copies().c_str(), 0777);
        }
        EXPECT_EQ(target.as_saver([&] {
                      // The variables are unset inside the saver's own process, so the test
                      // process keeps its environment.
                      if (!c.open_to_others) {
                          ::unsetenv("XDG_STATE_HOME");
                          ::unsetenv("HOME");
                      }
                      std::string error;
                      // A save that succeeds is itself the failure here, reported as 1; 2 means
                      // the save failed for another reason.
                      if (write_file_atomically(target.path(), "new", &error)) return 1;
                      return error.find(c.why) != std::string::npos ? 0 : 2;
                  }),
                  0);
        // A refused save never touches the file.
        EXPECT_EQ(read_bytes(target.path()), "previous");
    }
}

// Where a saver in the middle of an in-place write is stopped.
enum class Stop { while_copying, copy_complete, while_rewriting };
// What next touches the file.
enum class Next { read, failed_save, start };

void kill_self_while_copying(KeptCopyStep step) {
    if (step == KeptCopyStep::copying) ::raise(SIGKILL);
}
void kill_self_once_complete(KeptCopyStep step) {
    if (step == KeptCopyStep::complete) ::raise(SIGKILL);
}
bool kill_self_after_a_megabyte(std::uint64_t bytes_in_file) {
    // 1u << 20 is 1 MiB. The kill fires once the rewrite has put that much into the file.
    if (bytes_in_file >= (1u << 20)) ::raise(SIGKILL);
    return true;
}
// Always reporting failure makes the next write fail, like a full disk.
bool disk_full(std::uint64_t) { return false; }

// Saves `content` over the target as its saver, who is killed at `stop`.
void save_killed_at(const test::InPlaceTarget& target, Stop stop, const std::string& content) {
    const int code = target.as_saver([&] {
        // Only the hook matching stop is installed, so the save runs normally up to that step.
        if (stop == Stop::while_copying) set_kept_copy_hook(&kill_self_while_copying);
        if (stop == Stop::copy_complete) set_kept_copy_hook(&kill_self_once_complete);
        if (stop == Stop::while_rewriting) set_atomic_file_write_hook(&kill_self_after_a_megabyte);
        write_file_atomically(target.path(), content);
        return 0;
    });
    // -1 is what as_saver reports when the saver died.
    ASSERT_EQ(code, -1) << "the saver was not killed";
}

TEST(KeptCopy, ASaveKilledAtAnyStepIsUndoneBeforeTheFileIsNextUsed) {
    // Copies and rewrites go in blocks of 1 MiB: a stop in the middle of either needs more.
    const std::string previous = pattern(3 << 20);
    const std::string next = pattern(3 << 20, 'A');
    const struct {
        const char* name;
        Stop stop;
    } stops[] = {{"killed while copying", Stop::while_copying},
                 {"killed once the copy is complete", Stop::copy_complete},
                 {"killed while rewriting", Stop::while_rewriting}};
    const struct {
        const char* name;
        Next next;
    } nexts[] = {{"then read", Next::read},
                 {"then saved, which fails", Next::failed_save},
                 {"then the program starts", Next::start}};
    for (const auto& s : stops) {
        for (const auto& n : nexts) {
            SCOPED_TRACE(std::string(s.name) + ", " + n.name);
            test::InPlaceTarget target("figure.quorvel", previous);
            save_killed_at(target, s.stop, next);

            const std::vector<std::string> left = folder_entries(target.copies());
            // Each kill leaves exactly one entry in the copies folder.
            ASSERT_EQ(left.size(), 1u);
            const bool complete = s.stop != Stop::while_copying;
            // Only a copy that was completed carries the .kept suffix.
            EXPECT_EQ(ends_with(left.front(), ".kept"), complete) << left.front();
            if (s.stop == Stop::while_rewriting) {
                // The rewrite was stopped after 1 MiB, so the file is shorter than the 3 MiB it
                // held.
                EXPECT_LT(read_bytes(target.path()).size(), previous.size()) << "not cut";
            }

            // Only a complete copy is put back, and that is said.
            const int code = target.as_saver([&] {
                std::vector<RestoredWrite> done;
                // Three ways the copy is found: reading that one file, a later save that fails and
                // leaves its notes in take_restore_notes, and the startup scan
                // restore_interrupted_writes.
                if (n.next == Next::read) {
                    if (auto one = restore_interrupted_write(target.path())) done.push_back(*one);
                } else if (n.next == Next::failed_save) {
                    set_atomic_file_write_hook(&disk_full);
                    if (write_file_atomically(target.path(), "new")) return 2;
                    done = take_restore_notes();
                } else {
                    done = restore_interrupted_writes();
                }
                // One restore for a complete copy, none for a partial one. Return code 3 or 4
                // tells the two failures apart.
                if (done.size() != (complete ? 1u : 0u)) return 3;
                for (const RestoredWrite& d : done) {
                    if (!d.restored || d.target != target.path() ||
                        d.note.find(target.path()) == std::string::npos)
                        return 4;
                }
                return 0;
            });
            EXPECT_EQ(code, 0);
            // Even a kill during copying leaves the previous content, since the file itself was
            // not yet touched.
            EXPECT_TRUE(read_bytes(target.path()) == previous) << "not the previous content";
            // The partial copy is removed as well, so no route leaves anything behind.
            EXPECT_TRUE(folder_entries(target.copies()).empty());
        }
    }
}

TEST(KeptCopy, ACopyWhoseWriterIsStillAtWorkIsLeftAlone) {
    const std::string previous = pattern(5000);
    test::InPlaceTarget target("figure.quorvel", previous);
    // ready lets the writer signal that its copy is complete; hold keeps it blocked until the test
    // closes the write end.
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    // The hook is a captureless lambda passed where a plain function is expected, so the
    // descriptors reach it through statics instead of captures.
    static int ready_fd = -1;
    static int hold_fd = -1;
    ready_fd = ready[1];
    hold_fd = hold[0];
    const pid_t writer = target.start_as_saver([&] {
        ::close(ready[0]);
        ::close(hold[1]);
        // The writer stops at the complete step and reads until end of file. End of file arrives
        // only once every write end of hold is closed, which is why both processes close their
        // unused ends.
        set_kept_copy_hook([](KeptCopyStep step) {
            if (step != KeptCopyStep::complete) return;
            const char byte = 'r';
            // Exit code 3 marks a signal that could not be sent.
            if (::write(ready_fd, &byte, 1) != 1) ::_exit(3);
            char never = 0;
            while (::read(hold_fd, &never, 1) > 0) {
            }
        });
        return write_file_atomically(target.path(), "from the writer at work") ? 0 : 1;
    });
    ASSERT_GT(writer, 0);
    ::close(ready[1]);
    ::close(hold[0]);
    char byte = 0;
    // Returns once the writer holds a complete copy and is blocked.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    // Nobody puts the copy back under its writer, and a second save says why it cannot go on.
    EXPECT_EQ(target.as_saver([&] {
                  // Neither restore may act while the writer is alive, and a second save must fail
                  // with an error mentioning in progress.
                  if (restore_interrupted_write(target.path())) return 1;
                  if (!restore_interrupted_writes().empty()) return 2;
                  std::string error;
                  if (write_file_atomically(target.path(), "a save meanwhile", &error)) return 3;
                  return error.find("in progress") != std::string::npos ? 0 : 4;
              }),
              0);
    // The live writer's copy stays in place.
    EXPECT_EQ(folder_entries(target.copies()).size(), 1u);

    ::close(hold[1]);  // the writer goes on
    int status = 0;
    // Once released, the writer finishes normally, its content wins, and its copy is cleaned up.
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_bytes(target.path()), "from the writer at work");
    EXPECT_TRUE(folder_entries(target.copies()).empty());
}

// A file its user can no longer write keeps its copy, and the note says why and where the
// copy is; once the file can be written again, the copy goes back.
TEST(KeptCopy, ACopyThatCannotBePutBackStaysAndSaysWhere) {
    const std::string previous = pattern(3 << 20);
    test::InPlaceTarget target("figure.quorvel", previous);
    save_killed_at(target, Stop::while_rewriting, pattern(3 << 20, 'A'));
    const std::string cut = read_bytes(target.path());
    const std::vector<std::string> left = folder_entries(target.copies());
    ASSERT_EQ(left.size(), 1u);

    ::chmod(target.path().c_str(), 0444);
    const std::string copy = target.copies() + "/" + left.front();
    EXPECT_EQ(target.as_saver([&] {
                  const std::optional<RestoredWrite> done = restore_interrupted_write(target.path());
                  // A result with restored false is expected, carrying the system error and the
                  // copy's full path in its note.
                  if (!done || done->restored) return 1;
                  return done->note.find("Permission denied") != std::string::npos &&
                                 done->note.find(copy) != std::string::npos
                             ? 0
                             : 2;
              }),
              0);
    // The cut file and its copy both stay as they were.
    EXPECT_TRUE(read_bytes(target.path()) == cut);
    EXPECT_EQ(folder_entries(target.copies()), left);

    ::chmod(target.path().c_str(), 0644);
    EXPECT_EQ(target.as_saver([&] {
                  const std::optional<RestoredWrite> done = restore_interrupted_write(target.path());
                  return done && done->restored ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(read_bytes(target.path()) == previous);
    EXPECT_TRUE(folder_entries(target.copies()).empty());
}

// The copy's name is short and fixed whatever the file's name; a file replaced as a whole
// after the kill is newer than the copy, which is then dropped rather than put back.
TEST(KeptCopy, ACopyOfAFileReplacedSinceIsDropped) {
    // A 255-character name, the usual upper limit for one file name, still gives a copy name of 22
    // characters.
    test::InPlaceTarget target(std::string(255, 'f'), pattern(3 << 20));
    save_killed_at(target, Stop::while_rewriting, pattern(3 << 20, 'A'));
    const std::vector<std::string> left = folder_entries(target.copies());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().size(), 22u) << left.front();

    ::chmod(target.folder().c_str(), 0755);
    const std::string replacement = target.folder() + "/replacement";
    test::write_bytes(replacement, "saved anew");
    ::chown(replacement.c_str(), target.saver(), target.saver());
    ASSERT_EQ(::rename(replacement.c_str(), target.path().c_str()), 0);
    ::chmod(target.folder().c_str(), 0555);

    // The restore returns no result; the replacement stays, and the stale copy is deleted.
    EXPECT_EQ(target.as_saver([&] { return restore_interrupted_write(target.path()) ? 1 : 0; }), 0);
    EXPECT_EQ(read_bytes(target.path()), "saved anew");
    EXPECT_TRUE(folder_entries(target.copies()).empty());
}

}  // namespace
}  // namespace quorvel
