#include "files/put_back.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/logger.hpp"
#include "files/atomic_file.hpp"
#include "files/copy_folder.hpp"
#include "files/copy_format.hpp"
#include "files/copy_steps.hpp"
#include "files/paused_saver.hpp"
#include "files/write_stamp.hpp"
#include "io/in_place_saves.hpp"
#include "io/interrupted_writes.hpp"
#include "io/io_test_support.hpp"
#include "tests/scoped_env.hpp"
#include "ui/commands/log_capture.hpp"

namespace quorvel {
namespace {

using test::folder_entries;
using test::read_bytes;

std::string pattern(std::size_t size, char first = 'a') {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(first + (i * 7) % 26);
    return bytes;
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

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
            std::filesystem::create_directories(target.copies());
            ::chown(target.copies().c_str(), target.saver(), target.saver());
            ::chmod(target.copies().c_str(), 0777);
        }
        EXPECT_EQ(target.as_saver([&] {
                      if (!c.open_to_others) {
                          ::unsetenv("XDG_STATE_HOME");
                          ::unsetenv("HOME");
                      }
                      std::string error;
                      if (write_file_atomically(target.path(), "new", &error)) return 1;
                      return error.find(c.why) != std::string::npos ? 0 : 2;
                  }),
                  0);
        EXPECT_EQ(read_bytes(target.path()), "previous");
    }
}

// Where a saver in the middle of an in-place write is stopped.
enum class Stop {
    while_copying,
    copy_complete,
    cut_stamped,         // the cut to nothing is stamped, not yet made
    while_rewriting,     // between two writes
    inside_a_write,      // a write put some pages in and was killed there
    write_not_stamped,   // a write went in whole, its stamp not yet done
    last_write_not_stamped,  // the last write went in whole (the file is complete), likewise
    next_write_stamped,      // a write is stamped, not yet begun: the file ends in the one before
};
// What next touches the file.
enum class Next { read, failed_save, start };
// Through which of its names.
enum class Through { its_path, a_second_link };

void kill_self_while_copying(KeptCopyStep step) {
    if (step == KeptCopyStep::copying) ::raise(SIGKILL);
}
void kill_self_once_complete(KeptCopyStep step) {
    if (step == KeptCopyStep::complete) ::raise(SIGKILL);
}
bool kill_self_after_a_megabyte(std::uint64_t bytes_in_file) {
    if (bytes_in_file >= (1u << 20)) ::raise(SIGKILL);
    return true;
}
bool disk_full(std::uint64_t) { return false; }
void kill_self_once_stamped(KeptCopyStep step) {
    if (step == KeptCopyStep::stamped) ::raise(SIGKILL);
}
// The second write (at 1 MiB) puts five pages in and is killed there, as a kill inside the
// kernel's copy leaves it.
bool cutting = false;
std::size_t five_pages_at_a_megabyte(std::uint64_t offset, std::size_t size) {
    if (offset < (1u << 20)) return size;
    cutting = true;
    return 5 * 4096;
}
void kill_self_once_cut(KeptCopyStep step) {
    if (step == KeptCopyStep::written && cutting) ::raise(SIGKILL);
}
// Killed once the write at 1 MiB went in whole, before its stamp says so.
bool at_second_write = false;
bool note_second_write(std::uint64_t bytes_in_file) {
    at_second_write = bytes_in_file >= (1u << 20);
    return true;
}
void kill_self_after_second_write(KeptCopyStep step) {
    if (step == KeptCopyStep::written && at_second_write) ::raise(SIGKILL);
}
// Killed once the write at 2 MiB, the last of a 3 MiB save, went in whole.
bool at_last_write = false;
bool note_last_write(std::uint64_t bytes_in_file) {
    at_last_write = bytes_in_file >= (2u << 20);
    return true;
}
void kill_self_after_last_write(KeptCopyStep step) {
    if (step == KeptCopyStep::written && at_last_write) ::raise(SIGKILL);
}

// Killed once the write at 1 MiB is stamped.
void kill_self_once_second_write_stamped(KeptCopyStep step) {
    if (step == KeptCopyStep::stamped && at_second_write) ::raise(SIGKILL);
}

void stop_at(Stop stop) {
    switch (stop) {
        case Stop::while_copying: set_kept_copy_hook(&kill_self_while_copying); break;
        case Stop::copy_complete: set_kept_copy_hook(&kill_self_once_complete); break;
        case Stop::cut_stamped: set_kept_copy_hook(&kill_self_once_stamped); break;
        case Stop::while_rewriting: set_atomic_file_write_hook(&kill_self_after_a_megabyte); break;
        case Stop::inside_a_write:
            set_kept_copy_write_cut(&five_pages_at_a_megabyte);
            set_kept_copy_hook(&kill_self_once_cut);
            break;
        case Stop::write_not_stamped:
            set_atomic_file_write_hook(&note_second_write);
            set_kept_copy_hook(&kill_self_after_second_write);
            break;
        case Stop::last_write_not_stamped:
            set_atomic_file_write_hook(&note_last_write);
            set_kept_copy_hook(&kill_self_after_last_write);
            break;
        case Stop::next_write_stamped:
            set_atomic_file_write_hook(&note_second_write);
            set_kept_copy_hook(&kill_self_once_second_write_stamped);
            break;
    }
}

// Saves `content` over the target as its saver, who is killed at `stop`.
void save_killed_at(const test::InPlaceTarget& target, Stop stop, const std::string& content) {
    const int code = target.as_saver([&] {
        stop_at(stop);
        AtomicFile file(target.path());
        file.write(content.data(), content.size());
        file.commit();
        return 0;
    });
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
                 {"killed once the cut is stamped", Stop::cut_stamped},
                 {"killed while rewriting", Stop::while_rewriting},
                 {"killed inside a write", Stop::inside_a_write},
                 {"killed before a whole write was stamped", Stop::write_not_stamped},
                 // The save had not finished: its complete new content is not kept.
                 {"killed before its last write was stamped", Stop::last_write_not_stamped}};
    const struct {
        const char* name;
        Next next;
        Through through;
    } nexts[] = {{"then read", Next::read, Through::its_path},
                 {"then saved, which fails", Next::failed_save, Through::its_path},
                 {"then the program starts", Next::start, Through::its_path},
                 // The cut save's copy is found by the file itself, whatever name reaches it.
                 {"then read through a second hard link", Next::read, Through::a_second_link},
                 {"then saved through a second hard link, which fails", Next::failed_save,
                  Through::a_second_link}};
    for (const auto& s : stops) {
        for (const auto& n : nexts) {
            SCOPED_TRACE(std::string(s.name) + ", " + n.name);
            test::InPlaceTarget target("figure.quorvel", previous);
            save_killed_at(target, s.stop, next);
            std::string name = target.path();
            if (n.through == Through::a_second_link) {
                name = target.folder() + "/other-name.quorvel";
                ::chmod(target.folder().c_str(), 0755);
                ASSERT_EQ(::link(target.path().c_str(), name.c_str()), 0);
                ::chmod(target.folder().c_str(), 0555);
            }

            const std::vector<std::string> left = folder_entries(target.copies());
            ASSERT_EQ(left.size(), 1u);
            const bool complete = s.stop != Stop::while_copying;
            EXPECT_EQ(ends_with(left.front(), ".kept"), complete) << left.front();
            // Where the file was cut: the previous content until the cut is made.
            std::size_t cut_to = previous.size();
            if (s.stop == Stop::while_rewriting) cut_to = 1u << 20;
            if (s.stop == Stop::inside_a_write) cut_to = (1u << 20) + 5 * 4096;
            if (s.stop == Stop::write_not_stamped) cut_to = 2u << 20;
            if (s.stop == Stop::last_write_not_stamped) cut_to = next.size();
            EXPECT_EQ(read_bytes(target.path()).size(), cut_to);

            // Only a complete copy is put back, and that is said.
            const int code = target.as_saver([&] {
                take_restore_notes();  // what the test process itself noted
                std::vector<RestoredWrite> done;
                if (n.next == Next::read) {
                    if (auto one = restore_interrupted_write(name)) done.push_back(*one);
                } else if (n.next == Next::failed_save) {
                    set_atomic_file_write_hook(&disk_full);
                    if (write_file_atomically(name, "new")) return 2;
                    done = take_restore_notes();
                } else {
                    done = restore_interrupted_writes();
                }
                if (done.size() != (complete ? 1u : 0u)) return 3;
                for (const RestoredWrite& d : done) {
                    if (!d.restored || d.target != name || d.note.find(name) == std::string::npos)
                        return 4;
                }
                return 0;
            });
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(read_bytes(target.path()) == previous) << "not the previous content";
            EXPECT_TRUE(folder_entries(target.copies()).empty());
        }
    }
}

TEST(KeptCopy, ACopyWhoseWriterIsStillAtWorkIsLeftAlone) {
    const std::string previous = pattern(5000);
    test::InPlaceTarget target("figure.quorvel", previous);
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    static int ready_fd = -1;
    static int hold_fd = -1;
    ready_fd = ready[1];
    hold_fd = hold[0];
    const pid_t writer = target.start_as_saver([&] {
        ::close(ready[0]);
        ::close(hold[1]);
        set_kept_copy_hook([](KeptCopyStep step) {
            if (step != KeptCopyStep::complete) return;
            const char byte = 'r';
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
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    // Nobody puts the copy back under its writer, and a second save says why it cannot go on.
    EXPECT_EQ(target.as_saver([&] {
                  if (restore_interrupted_write(target.path())) return 1;
                  if (!restore_interrupted_writes().empty()) return 2;
                  std::string error;
                  if (write_file_atomically(target.path(), "a save meanwhile", &error)) return 3;
                  return error.find("in progress") != std::string::npos ? 0 : 4;
              }),
              0);
    EXPECT_EQ(folder_entries(target.copies()).size(), 1u);

    ::close(hold[1]);  // the writer goes on
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_bytes(target.path()), "from the writer at work");
    EXPECT_TRUE(folder_entries(target.copies()).empty());
}

// What is in the recovered folder: its names, and the content of each.
std::vector<std::pair<std::string, std::string>> recovered_files(
    const test::InPlaceTarget& target) {
    std::vector<std::pair<std::string, std::string>> files;
    const std::string folder = target.copies() + "/recovered";
    if (!std::filesystem::exists(folder)) return files;
    for (const std::string& name : folder_entries(folder))
        files.emplace_back(name, read_bytes(folder + "/" + name));
    return files;
}

// The only copy of the target, for tests that change it by hand.
std::string only_copy(const test::InPlaceTarget& target) {
    const std::vector<std::string> left = folder_entries(target.copies());
    return left.size() == 1 ? target.copies() + "/" + left.front() : std::string();
}

// What next uses the file after a cut save.
enum class Use { read, start, failed_save };

// Runs `use` as the saver and checks that what it noted (and nothing else) matches
// `restored` and names every text in `said`.
int check_use(const test::InPlaceTarget& target, Use use, bool restored,
              const std::vector<std::string>& said) {
    return target.as_saver([&] {
        take_restore_notes();
        std::vector<RestoredWrite> done;
        if (use == Use::read) {
            if (auto one = restore_interrupted_write(target.path())) done.push_back(*one);
        } else if (use == Use::start) {
            done = restore_interrupted_writes();
        } else {
            set_atomic_file_write_hook(&disk_full);
            if (write_file_atomically(target.path(), "new")) return 2;
            done = take_restore_notes();
        }
        if (done.size() != 1u) return 3;
        if (done.front().restored != restored || done.front().target != target.path()) return 4;
        for (const std::string& text : said)
            if (done.front().note.find(text) == std::string::npos) return 5;
        return 0;
    });
}

// Writes `text` over the file's bytes at `where(size)`, keeping its size.
std::function<void(const test::InPlaceTarget&)> edit(std::string text,
                                                     std::uint64_t (*where)(std::uint64_t size)) {
    return [text = std::move(text), where](const test::InPlaceTarget& t) {
        const std::uint64_t size = std::filesystem::file_size(t.path());
        std::fstream file(t.path(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(where(size)));
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    };
}

// The ways a user changes a file after a save of it was cut short (seen with every one of
// them): whatever its inode number then, the newer content stays byte for byte, and the
// previous one is written out as a plain file beside the copies, which the note names.
TEST(KeptCopy, AFileChangedAfterItsSaveWasCutKeepsTheNewerContent) {
    const std::string previous = pattern(3 << 20);
    const std::string cut_save = pattern(3 << 20, 'A');
    const std::string newer = pattern((1 << 20) + 77, 'K');
    const std::string same_size = pattern(1 << 20, 'S');
    using Change = std::function<void(const test::InPlaceTarget&)>;
    const auto as_root_in_folder = [](const test::InPlaceTarget& target, const auto& body) {
        ::chmod(target.folder().c_str(), 0755);
        body();
        ::chmod(target.folder().c_str(), 0555);
    };
    const struct {
        const char* name;
        Change change;
        std::string expected;  // the file afterwards
    } changes[] = {
        {"rewritten in place", [&](const auto& t) { test::write_bytes(t.path(), newer); }, newer},
        {"rewritten in place to the same size",
         [&](const auto& t) { test::write_bytes(t.path(), same_size); }, same_size},
        {"deleted and created again",
         [&](const auto& t) {
             as_root_in_folder(t, [&] {
                 ::unlink(t.path().c_str());
                 test::write_bytes(t.path(), newer);
                 ::chown(t.path().c_str(), t.saver(), t.saver());
             });
         },
         newer},
        {"saved twice by rename",
         [&](const auto& t) {
             as_root_in_folder(t, [&] {
                 for (const std::string& content : {same_size, newer}) {
                     test::write_bytes(t.path() + ".new", content);
                     ::rename((t.path() + ".new").c_str(), t.path().c_str());
                 }
             });
         },
         newer},
        {"rewritten by another program through a second link",
         [&](const auto& t) {
             const std::string other = t.folder() + "/other-name.quorvel";
             as_root_in_folder(t, [&] { ::link(t.path().c_str(), other.c_str()); });
             test::write_bytes(other, newer);
         },
         newer},
    };
    const struct {
        const char* name;
        Stop stop;
    } stops[] = {{"killed between writes", Stop::while_rewriting},
                 {"killed inside a write", Stop::inside_a_write}};
    const struct {
        const char* name;
        Use use;
    } uses[] = {{"then read", Use::read},
                {"then the program starts", Use::start},
                {"then saved, which fails", Use::failed_save}};
    for (const auto& c : changes) {
        for (const auto& s : stops) {
            for (const auto& u : uses) {
                SCOPED_TRACE(std::string(c.name) + ", " + s.name + ", " + u.name);
                test::InPlaceTarget target("figure.quorvel", previous);
                save_killed_at(target, s.stop, cut_save);
                c.change(target);
                const std::string& expected = c.expected;

                EXPECT_EQ(check_use(target, u.use, false, {target.path(), "/recovered/"}), 0);
                EXPECT_TRUE(read_bytes(target.path()) == expected) << "the newer content is lost";
                const auto recovered = recovered_files(target);
                EXPECT_EQ(recovered.size(), 1u);
                if (recovered.size() != 1u) continue;  // on to the next case
                EXPECT_EQ(recovered.front().first.rfind("figure.quorvel.", 0), 0u)
                    << recovered.front().first;
                EXPECT_TRUE(recovered.front().second == previous) << "not the previous content";
                EXPECT_EQ(folder_entries(target.copies()), std::vector<std::string>{"recovered"});
            }
        }
    }
}

// An edit of bytes the cut save did not write, and another save that ends in the same bytes
// as the cut one, are changes too, whatever the size of the file and wherever the cut.
TEST(KeptCopy, AnEditTheCutSaveDidNotMakeStays) {
    const std::string previous = pattern(3 << 20);
    const std::string cut_save = pattern(3 << 20, 'A');
    const struct {
        const char* name;
        Stop stop;
        std::function<void(const test::InPlaceTarget&)> change;
    } cases[] = {
        {"its first 8 bytes edited, the save killed inside a write", Stop::inside_a_write,
         edit("########", [](std::uint64_t) { return std::uint64_t{0}; })},
        {"a byte of the write before the cut one edited", Stop::inside_a_write,
         edit("#", [](std::uint64_t) { return std::uint64_t{(1 << 20) - 100}; })},
        // The last bytes lie outside the write under way when that write has not begun.
        {"its last 8 bytes edited, the save killed with a write stamped and not begun",
         Stop::next_write_stamped, edit("########", [](std::uint64_t size) { return size - 8; })},
        {"saved again whole after the last write of the cut save, at the same size and with the "
         "same last bytes",
         Stop::last_write_not_stamped,
         [&](const auto& t) {
             test::write_bytes(t.path(), pattern(2 << 20, 'Z') + cut_save.substr(2 << 20));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::InPlaceTarget target("figure.quorvel", previous);
        save_killed_at(target, c.stop, cut_save);
        c.change(target);
        const std::string changed = read_bytes(target.path());

        EXPECT_EQ(check_use(target, Use::start, false, {target.path(), "/recovered/"}), 0);
        EXPECT_TRUE(read_bytes(target.path()) == changed) << "the edit is lost";
        const auto recovered = recovered_files(target);
        EXPECT_EQ(recovered.size(), 1u);
        if (recovered.size() == 1u) {
            EXPECT_TRUE(recovered.front().second == previous) << "not the previous content";
        }
    }
}

// What a file's bytes do not show (its mode, owner, times, the name it was under for a while,
// the device it is on) does not matter: a file that holds what the cut save left gets its
// previous content back.
TEST(KeptCopy, AFileHoldingWhatTheCutSaveLeftGetsItsPreviousContentBackWhateverElseChanged) {
    const std::string previous = pattern(3 << 20);
    using Change = std::function<void(const test::InPlaceTarget&)>;
    const struct {
        const char* name;
        Change change;
    } changes[] = {
        {"given another mode", [](const auto& t) { ::chmod(t.path().c_str(), 0640); }},
        {"given another group",
         [](const auto& t) {
             // Root gives it another group; anyone else can only give it its own again.
             const gid_t group = ::geteuid() == 0 ? 65532 : ::getegid();
             ::chown(t.path().c_str(), static_cast<uid_t>(-1), group);
         }},
        {"touched", [](const auto& t) { ::utimensat(AT_FDCWD, t.path().c_str(), nullptr, 0); }},
        {"moved aside for one start and back",
         [](const auto& t) {
             const std::string aside = t.path() + ".aside";
             ::chmod(t.folder().c_str(), 0755);
             ASSERT_EQ(::rename(t.path().c_str(), aside.c_str()), 0);
             EXPECT_EQ(t.as_saver([] {
                           restore_interrupted_writes();
                           return 0;
                       }),
                       0);
             ASSERT_EQ(::rename(aside.c_str(), t.path().c_str()), 0);
             ::chmod(t.folder().c_str(), 0555);
         }},
        {"on a disk that now reports another device number",
         [](const auto& t) {
             std::fstream file(only_copy(t), std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(copy_format::device_at);
             const std::uint64_t elsewhere = 0x7001;
             file.write(reinterpret_cast<const char*>(&elsewhere), sizeof elsewhere);
         }},
    };
    const struct {
        const char* name;
        Stop stop;
    } stops[] = {{"killed between writes", Stop::while_rewriting},
                 {"killed inside a write", Stop::inside_a_write},
                 {"killed before a whole write was stamped", Stop::write_not_stamped}};
    for (const auto& c : changes) {
        for (const auto& s : stops) {
            SCOPED_TRACE(std::string(c.name) + ", " + s.name);
            test::InPlaceTarget target("figure.quorvel", previous);
            save_killed_at(target, s.stop, pattern(3 << 20, 'A'));
            c.change(target);

            EXPECT_EQ(check_use(target, Use::start, true, {target.path(), "put back"}), 0);
            EXPECT_TRUE(read_bytes(target.path()) == previous) << "not the previous content";
            EXPECT_TRUE(folder_entries(target.copies()).empty());
        }
    }
}

// A file that is not there keeps its copy (its drive may not be mounted yet), which is said
// once, where the user sees it; once the file is back, unchanged, the copy is put back.
TEST(KeptCopy, AFileThatIsNotThereKeepsItsCopyForALaterStart) {
    const std::string previous = pattern(3 << 20);
    test::InPlaceTarget target("figure.quorvel", previous);
    save_killed_at(target, Stop::while_rewriting, pattern(3 << 20, 'A'));
    const std::vector<std::string> left = folder_entries(target.copies());
    ASSERT_EQ(left.size(), 1u);

    const std::string away = target.folder() + "-away";
    ASSERT_EQ(::rename(target.folder().c_str(), away.c_str()), 0);
    EXPECT_EQ(target.as_saver([&] {
                  take_restore_notes();
                  const std::vector<RestoredWrite> first = restore_interrupted_writes();
                  if (first.size() != 1u || first.front().restored) return 1;
                  const std::string& note = first.front().note;
                  if (note.find(target.path()) == std::string::npos ||
                      note.find(only_copy(target)) == std::string::npos)
                      return 2;
                  if (take_restore_notes().size() != 1u) return 3;
                  // Not again at every read or start of this run.
                  if (!restore_interrupted_writes().empty()) return 4;
                  if (restore_interrupted_write(target.path())) return 5;
                  return take_restore_notes().empty() ? 0 : 6;
              }),
              0);
    EXPECT_EQ(folder_entries(target.copies()), left);
    ASSERT_EQ(::rename(away.c_str(), target.folder().c_str()), 0);

    EXPECT_EQ(check_use(target, Use::start, true, {target.path(), "put back"}), 0);
    EXPECT_TRUE(read_bytes(target.path()) == previous);
    EXPECT_TRUE(folder_entries(target.copies()).empty());
}

// A kill in the middle of putting a copy back is finished by the next start, also when the
// copy could only be read: its put-back records its steps all the same, never leaving a mix
// that a later start blames on the file.
TEST(KeptCopy, ARestoreKilledInAWriteIsFinishedLater) {
    const std::string previous = pattern(3 << 20);
    const struct {
        const char* name;
        unsigned copy_mode;
        void (*kill)();  // set up in the restoring process
    } cases[] = {
        {"a copy that may be written, killed inside a write", 0600,
         [] { stop_at(Stop::inside_a_write); }},
        // The file may not grow past 2 MiB: the write that would is killed by its signal.
        {"a copy that may only be read, killed as the file reaches 2 MiB", 0400,
         [] {
             const rlimit no_core{0, 0};
             ::setrlimit(RLIMIT_CORE, &no_core);
             const rlimit cap{2u << 20, 2u << 20};
             ::setrlimit(RLIMIT_FSIZE, &cap);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::InPlaceTarget target("figure.quorvel", previous);
        save_killed_at(target, Stop::while_rewriting, pattern(3 << 20, 'A'));
        const std::string copy = only_copy(target);
        ASSERT_FALSE(copy.empty());
        ::chmod(copy.c_str(), c.copy_mode);
        EXPECT_EQ(target.as_saver([&] {
                      c.kill();
                      restore_interrupted_writes();
                      return 0;
                  }),
                  -1);
        ASSERT_EQ(folder_entries(target.copies()).size(), 1u);
        EXPECT_NE(read_bytes(target.path()).size(), previous.size()) << "not killed part-way";
        EXPECT_EQ(check_use(target, Use::read, true, {target.path(), "put back"}), 0);
        EXPECT_TRUE(read_bytes(target.path()) == previous);
        EXPECT_TRUE(folder_entries(target.copies()).empty());
        EXPECT_TRUE(recovered_files(target).empty());
    }
}

// A copy that cannot be written back (here the file may not grow that far) stays and the
// note says why and where; the next start, without the limit, puts it back.
TEST(KeptCopy, ACopyThatCannotBePutBackStaysAndSaysWhere) {
    const std::string previous = pattern(3 << 20);
    test::InPlaceTarget target("figure.quorvel", previous);
    save_killed_at(target, Stop::while_rewriting, pattern(3 << 20, 'A'));
    const std::vector<std::string> left = folder_entries(target.copies());
    ASSERT_EQ(left.size(), 1u);
    const std::string copy = target.copies() + "/" + left.front();

    EXPECT_EQ(target.as_saver([&] {
                  ::signal(SIGXFSZ, SIG_IGN);
                  const rlimit cap{2u << 20, 2u << 20};
                  ::setrlimit(RLIMIT_FSIZE, &cap);
                  const std::optional<RestoredWrite> done =
                      restore_interrupted_write(target.path());
                  if (!done || done->restored) return 1;
                  return done->note.find("File too large") != std::string::npos &&
                                 done->note.find(copy) != std::string::npos
                             ? 0
                             : 2;
              }),
              0);
    EXPECT_EQ(folder_entries(target.copies()), left);

    EXPECT_EQ(check_use(target, Use::start, true, {target.path()}), 0);
    EXPECT_TRUE(read_bytes(target.path()) == previous);
    EXPECT_TRUE(folder_entries(target.copies()).empty());
}

// A file replaced as a whole after the kill is newer than the copy: it stays, and the copy
// (whose name is short and fixed whatever the file's name) is written out under a name that
// fits.
TEST(KeptCopy, ACopyOfAFileReplacedSinceIsWrittenOut) {
    const std::string previous = pattern(3 << 20);
    test::InPlaceTarget target(std::string(255, 'f'), previous);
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

    EXPECT_EQ(check_use(target, Use::read, false, {target.path()}), 0);
    EXPECT_EQ(read_bytes(target.path()), "saved anew");
    const auto recovered = recovered_files(target);
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered.front().first.rfind("fff", 0), 0u);
    EXPECT_TRUE(recovered.front().second == previous);
    EXPECT_EQ(folder_entries(target.copies()), std::vector<std::string>{"recovered"});
}

// A copy whose stamp cannot be read (torn by a power cut, or a copy made before copies were
// stamped) cannot tell what its save left: it is written out, never put back.
TEST(KeptCopy, ACopyWithoutAStampToTrustIsWrittenOut) {
    using copy_format::stamp_at;
    const struct {
        const char* name;
        std::function<void(std::string&)> spoil;
    } cases[] = {
        {"a torn stamp", [](std::string& bytes) { bytes[stamp_at + 20] ^= 0x5A; }},
        {"a copy of an earlier version, with no stamp",
         [](std::string& bytes) {
             // Its magic, device, inode, length and path length, its path, its content.
             const std::string previous = pattern(3 << 20);
             std::uint32_t path_bytes = 0;
             std::memcpy(&path_bytes, bytes.data() + copy_format::path_length_at,
                         sizeof path_bytes);
             const std::string path = bytes.substr(copy_format::path_at, path_bytes);
             bytes = bytes.substr(0, copy_format::path_length_at + 4) + path + previous;
             bytes[6] = '1';
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string previous = pattern(3 << 20);
        test::InPlaceTarget target("figure.quorvel", previous);
        save_killed_at(target, Stop::while_rewriting, pattern(3 << 20, 'A'));
        const std::string cut = read_bytes(target.path());
        const std::string copy = only_copy(target);
        ASSERT_FALSE(copy.empty());
        std::string bytes = read_bytes(copy);
        c.spoil(bytes);
        test::write_bytes(copy, bytes);

        EXPECT_EQ(check_use(target, Use::start, false, {target.path(), "cannot be told"}), 0);
        EXPECT_TRUE(read_bytes(target.path()) == cut);
        const auto recovered = recovered_files(target);
        ASSERT_EQ(recovered.size(), 1u);
        EXPECT_TRUE(recovered.front().second == previous);
        EXPECT_EQ(folder_entries(target.copies()), std::vector<std::string>{"recovered"});
    }
}

// A copies' folder others may open: nothing is put back, and that is said (once); the part-
// written file and its copy stay as they are.
TEST(KeptCopy, ACopiesFolderThatIsNotPrivateIsSaid) {
    const std::string previous = pattern(3 << 20);
    test::InPlaceTarget target("figure.quorvel", previous);
    save_killed_at(target, Stop::while_rewriting, pattern(3 << 20, 'A'));
    const std::string cut = read_bytes(target.path());
    ::chmod(target.copies().c_str(), 0755);
    EXPECT_EQ(target.as_saver([&] {
                  take_restore_notes();
                  if (restore_interrupted_write(target.path())) return 1;
                  if (!restore_interrupted_writes().empty()) return 2;
                  const std::vector<RestoredWrite> notes = take_restore_notes();
                  if (notes.size() != 1u || notes.front().restored) return 3;
                  return notes.front().note.find(target.copies() + " is not a folder private") !=
                                 std::string::npos
                             ? 0
                             : 4;
              }),
              0);
    EXPECT_TRUE(read_bytes(target.path()) == cut);
    EXPECT_EQ(folder_entries(target.copies()).size(), 1u);
}

// A copy whose recorded path is not absolute, or holds a NUL byte, is refused with a log line
// and never used.
TEST(KeptCopy, ACopyWithABadRecordedPathIsRefused) {
    const struct {
        const char* name;
        std::size_t at;  // in the recorded path
        char byte;
    } cases[] = {{"a relative path", 0, 'x'}, {"a NUL byte in the path", 5, '\0'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string previous = pattern(3 << 20);
        test::InPlaceTarget target("figure.quorvel", previous);
        save_killed_at(target, Stop::while_rewriting, pattern(3 << 20, 'A'));
        const std::string cut = read_bytes(target.path());
        const std::string copy = only_copy(target);
        ASSERT_FALSE(copy.empty());
        {
            std::string bytes = read_bytes(copy);
            const std::size_t path_at = bytes.find(target.path());
            ASSERT_NE(path_at, std::string::npos);
            bytes[path_at + c.at] = c.byte;
            test::write_bytes(copy, bytes);
        }
        EXPECT_EQ(target.as_saver([&] {
                      test::LogCapture log;
                      if (!restore_interrupted_writes().empty()) return 1;
                      for (const std::string& line : log.lines())
                          if (line.find("refused the kept copy " + copy) != std::string::npos)
                              return 0;
                      return 2;
                  }),
                  0);
        EXPECT_TRUE(read_bytes(target.path()) == cut);
        EXPECT_EQ(folder_entries(target.copies()).size(), 1u);
        EXPECT_TRUE(recovered_files(target).empty());
    }
}

using test::Pause;
using test::PausedSaver;

// Two in-place saves of one file at once, through two names of it: the second waits for the
// first, a while, and is then refused with the reason. The file is the first save's, never a
// mix of both, and its previous content is not lost on the way.
TEST(KeptCopy, OneInPlaceSaveOfAFileRunsAtATimeWhateverNameReachesIt) {
    const std::string previous = pattern(3 << 20);
    const std::string first = pattern(3 << 20, 'F');
    const std::string second = pattern(3 << 20, 'S');
    test::InPlaceTarget target("figure.quorvel", previous);
    const std::string other_name = target.folder() + "/other-name.quorvel";
    ::chmod(target.folder().c_str(), 0755);
    ASSERT_EQ(::link(target.path().c_str(), other_name.c_str()), 0);
    ::chmod(target.folder().c_str(), 0555);

    PausedSaver saver;
    ASSERT_TRUE(saver.start(target, [&] {
        return write_file_atomically(target.path(), first) ? 0 : 1;
    }));
    EXPECT_EQ(target.as_saver([&] {
                  std::string error;
                  if (write_file_atomically(other_name, second, &error)) return 1;
                  return error.find("another save of " + other_name + " is in progress") !=
                                 std::string::npos
                             ? 0
                             : 2;
              }),
              0);
    EXPECT_EQ(saver.finish(), 0);
    EXPECT_TRUE(read_bytes(target.path()) == first) << "not the first save's content";
    EXPECT_TRUE(folder_entries(target.copies()).empty());
}

// A save that finds its file changed by someone else during the save, or its path naming
// another file, stops and says so: the change stays, and the previous content is written out.
// A change its bytes do not show (a chmod) does not stop it. Changes made once a step is
// stamped, before its write, are not taken for the step's own.
TEST(KeptCopy, ASaveThatFindsItsFileChangedUnderItStops) {
    const std::string previous = pattern(3 << 20);
    const std::string next = pattern(3 << 20, 'N');
    const std::string theirs = pattern(5000, 'T');
    enum Outcome { goes_on = 0, stops_changed = 10, stops_replaced = 12, stops_moved = 13 };
    const auto as_another_program = [](const test::InPlaceTarget& t, const auto& body) {
        ::chmod(t.folder().c_str(), 0755);
        body();
        ::chmod(t.folder().c_str(), 0555);
    };
    const auto replaced = [&](const test::InPlaceTarget& t) {
        as_another_program(t, [&] {
            test::write_bytes(t.folder() + "/saved-by-another", theirs);
            ASSERT_EQ(::rename((t.folder() + "/saved-by-another").c_str(), t.path().c_str()), 0);
        });
    };
    std::string moved_to;
    const auto moved_away = [&](const test::InPlaceTarget& t) {
        moved_to = t.folder() + "/moved-away";
        as_another_program(t, [&] { ASSERT_EQ(::rename(t.path().c_str(), moved_to.c_str()), 0); });
    };
    const struct {
        const char* name;
        Pause pause;
        std::function<void(const test::InPlaceTarget&)> change;
        Outcome outcome;
        std::function<bool(const std::string&)> change_kept;  // on the file afterwards
    } cases[] = {
        {"edited between two steps", Pause::after_first_write,
         edit("########", [](std::uint64_t) { return std::uint64_t{100}; }), stops_changed,
         [](const std::string& file) { return file.compare(100, 8, "########") == 0; }},
        {"given another mode", Pause::after_first_write,
         [](const auto& t) { ::chmod(t.path().c_str(), 0640); }, goes_on, {}},
        {"cut to 10 bytes by another program once a write is stamped",
         Pause::second_write_stamped, [](const auto& t) { ::truncate(t.path().c_str(), 10); },
         stops_changed, [](const std::string& file) { return file.size() == 10; }},
        {"its first bytes overwritten by another program once a write is stamped",
         Pause::second_write_stamped,
         edit("########", [](std::uint64_t) { return std::uint64_t{0}; }), stops_changed,
         [](const std::string& file) { return file.compare(0, 8, "########") == 0; }},
        {"appended to by another program once a write is stamped", Pause::second_write_stamped,
         [](const auto& t) {
             std::ofstream(t.path(), std::ios::binary | std::ios::app) << std::string(100, '+');
         },
         stops_changed,
         [](const std::string& file) {
             return file.size() == (1u << 20) + 100 &&
                    file.compare(1u << 20, 100, std::string(100, '+')) == 0;
         }},
        {"replaced by another program's file between two steps", Pause::after_first_write,
         replaced, stops_replaced, [&](const std::string& file) { return file == theirs; }},
        {"replaced by another program's file once all is written", Pause::at_commit, replaced,
         stops_replaced, [&](const std::string& file) { return file == theirs; }},
        // Nothing is at the path to stay; the file under its new name is whole again.
        {"moved away by another program between two steps", Pause::after_first_write,
         moved_away, stops_moved,
         [&](const std::string& file) { return file.empty() && read_bytes(moved_to) == previous; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::InPlaceTarget target("figure.quorvel", previous);
        PausedSaver saver;
        ASSERT_TRUE(saver.start(
            target,
            [&] {
                std::string error;
                if (write_file_atomically(target.path(), next, &error)) return 0;
                if (error.find("/recovered/") == std::string::npos) return 11;
                if (error.find(target.path() + " was changed by someone else during the save") !=
                    std::string::npos)
                    return 10;
                if (error.find(target.path() + " was replaced by another file during the save") !=
                    std::string::npos)
                    return 12;
                if (error.find(target.path() + " was moved or removed during the save") !=
                        std::string::npos &&
                    error.find("nothing is at the path now") != std::string::npos)
                    return 13;
                return 11;
            },
            c.pause));
        c.change(target);
        EXPECT_EQ(saver.finish(), c.outcome);
        if (c.outcome != goes_on) {
            EXPECT_TRUE(c.change_kept(read_bytes(target.path()))) << "the change is lost";
            const auto recovered = recovered_files(target);
            ASSERT_EQ(recovered.size(), 1u);
            EXPECT_TRUE(recovered.front().second == previous);
            EXPECT_EQ(folder_entries(target.copies()), std::vector<std::string>{"recovered"});
        } else {
            EXPECT_TRUE(read_bytes(target.path()) == next);
            EXPECT_TRUE(folder_entries(target.copies()).empty());
        }
    }
}

// A copy that its owner may not write (mode 0400), or in a folder that may not be written, is
// still put back or written out, and what could not be done is said. (The saver is another
// user than root, whom modes do not stop.)
TEST(KeptCopy, ACopyThatCannotBeWrittenIsStillUsedAndSaid) {
    const std::string previous = pattern(3 << 20);
    const struct {
        const char* name;
        bool copy_read_only;    // else the copies' folder is
        bool file_edited;
        bool restored;
        std::vector<std::string> said;
    } cases[] = {
        {"a read-only copy", true, false, true, {"put back"}},
        {"a read-only copy of a file edited since", true, true, false, {"/recovered/"}},
        {"a read-only copies' folder", false, false, true, {"put back", "cannot be removed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::InPlaceTarget target("figure.quorvel", previous);
        save_killed_at(target, Stop::inside_a_write, pattern(3 << 20, 'A'));
        const std::string copy = only_copy(target);
        ASSERT_FALSE(copy.empty());
        if (c.file_edited) edit("########", [](std::uint64_t) { return std::uint64_t{0}; })(target);
        const std::string before = read_bytes(target.path());
        ::chmod(c.copy_read_only ? copy.c_str() : target.copies().c_str(),
                c.copy_read_only ? 0400 : 0500);

        std::vector<std::string> said = c.said;
        said.push_back(target.path());
        EXPECT_EQ(check_use(target, Use::start, c.restored, said), 0);
        EXPECT_TRUE(read_bytes(target.path()) == (c.restored ? previous : before));
        ::chmod(target.copies().c_str(), 0700);
        if (c.file_edited) {
            const auto recovered = recovered_files(target);
            EXPECT_EQ(recovered.size(), 1u);
            if (recovered.size() == 1u) {
                EXPECT_TRUE(recovered.front().second == previous);
            }
        }
    }
}

// A copy whose stamp is whole but describes a write no save makes (its range wraps past
// 2^64) is refused with a warning: never trusted, never the end of the program.
TEST(KeptCopy, ACopyWhoseStampDescribesNoSaveIsRefused) {
    using copy_format::stamp_at;
    const std::string previous = pattern(3 << 20);
    test::InPlaceTarget target("figure.quorvel", previous);
    save_killed_at(target, Stop::inside_a_write, pattern(3 << 20, 'A'));
    const std::string cut = read_bytes(target.path());
    const std::string copy = only_copy(target);
    ASSERT_FALSE(copy.empty());
    {
        std::string bytes = read_bytes(copy);
        std::optional<WriteStamp> stamp =
            WriteStamp::decode(bytes.data() + stamp_at, WriteStamp::encoded_bytes);
        ASSERT_TRUE(stamp);
        stamp->offset = 1;
        stamp->length = ~std::uint64_t{0};
        const std::string encoded = stamp->encode();
        bytes.replace(stamp_at, encoded.size(), encoded);
        test::write_bytes(copy, bytes);
    }
    EXPECT_EQ(target.as_saver([&] {
                  std::vector<std::string> warnings;
                  Logger::instance().add_sink([&](const Logger::LogEntry& e) {
                      if (e.level == LogLevel::Warn) warnings.push_back(e.message);
                  });
                  try {
                      if (!restore_interrupted_writes().empty()) return 1;
                      if (restore_interrupted_write(target.path())) return 2;
                  } catch (const std::exception&) {
                      return 3;  // what ended the program at every start
                  }
                  for (const std::string& line : warnings)
                      if (line.find("refused the kept copy " + copy) != std::string::npos) return 0;
                  return 4;
              }),
              0);
    EXPECT_TRUE(read_bytes(target.path()) == cut);
    EXPECT_EQ(only_copy(target), copy);
    EXPECT_TRUE(recovered_files(target).empty());
}

// What a power cut leaves of a save: of the copy, what was flushed (after a restart, any later
// record may have reached the disk too); of the file, its cut, and maybe some of its writes.
namespace power_cut {
std::string copies;    // the saver's copies' folder
std::string snapshot;  // the copy as it was last flushed
void keep_flushed_copy(KeptCopyStep step) {
    if (step != KeptCopyStep::flushed) return;
    for (const auto& entry : std::filesystem::directory_iterator(copies)) {
        if (!entry.is_regular_file()) continue;
        std::filesystem::copy_file(entry.path(), snapshot,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}
}  // namespace power_cut

// A save's copy is flushed once its cut is recorded, before the file is cut, so a file found
// empty or shorter after a power cut is known for what the save left and gets its previous
// content back. A file holding bytes that are neither its previous content nor the save's
// stays, and the note says only that; within one run (no power cut), a file shorter than its
// records is someone else's change.
TEST(KeptCopy, APowerCutDuringASaveIsToldByWhatReachedTheDisk) {
    const std::string previous = pattern(3 << 20);
    const std::string next = pattern(3 << 20, 'A');
    const auto cut_to = [](std::uint64_t size) {
        return [size](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), size), 0); };
    };
    const struct {
        const char* name;
        bool flushed_copy_only;  // else the copy as the kill left it
        std::function<void(const std::string&)> file_on_disk;
        bool restarted;
        bool restored;
        const char* said;
    } cases[] = {
        {"only what was flushed reached the disk, and the file's cut", true, cut_to(0), true, true,
         "put back"},
        {"records of two writes reached the disk, the file's data none", false, cut_to(0), true,
         true, "put back"},
        {"records of two writes reached the disk, the file half of the first", false,
         cut_to(1u << 19), true, true, "put back"},
        {"the file holds a page that neither its content nor the save wrote", false,
         [](const std::string& path) {
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.write(std::string(4096, '\0').data(), 4096);
         },
         true, false, "neither"},
        {"no restart: the file is shorter than its records tell", false, cut_to(1u << 19), false,
         false, "does not match"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::InPlaceTarget target("figure.quorvel", previous);
        power_cut::copies = target.copies();
        power_cut::snapshot = target.copies() + "/../flushed-copy";
        // Killed after its first write, as the write at 1 MiB begins.
        ASSERT_EQ(target.as_saver([&] {
                      set_kept_copy_hook(&power_cut::keep_flushed_copy);
                      set_atomic_file_write_hook(&kill_self_after_a_megabyte);
                      write_file_atomically(target.path(), next);
                      return 0;
                  }),
                  -1);
        const std::string copy = only_copy(target);
        ASSERT_FALSE(copy.empty());
        if (c.flushed_copy_only) test::write_bytes(copy, read_bytes(power_cut::snapshot));
        c.file_on_disk(target.path());
        if (c.restarted) {
            std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(static_cast<std::streamoff>(copy_format::boot_at));
            const std::string another_run(copy_format::boot_bytes, '\x5a');
            file.write(another_run.data(), copy_format::boot_bytes);
        }
        const std::string on_disk = read_bytes(target.path());

        EXPECT_EQ(check_use(target, Use::start, c.restored, {target.path(), c.said}), 0);
        const auto recovered = recovered_files(target);
        if (c.restored) {
            EXPECT_TRUE(read_bytes(target.path()) == previous) << "not the previous content";
            EXPECT_TRUE(recovered.empty());
        } else {
            EXPECT_TRUE(read_bytes(target.path()) == on_disk) << "the file was written over";
            ASSERT_EQ(recovered.size(), 1u);
            EXPECT_TRUE(recovered.front().second == previous);
        }
    }
}

// Mounts made by this test program are its own, so that a small file system mounted by a test
// goes with it. False where mounting is not allowed.
bool private_mounts() {
    static const bool allowed = ::unshare(CLONE_NEWNS) == 0 &&
                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return allowed;
}

// A file system of `bytes` at `folder`, owned by `uid`, for the scope.
class SmallFileSystem {
public:
    SmallFileSystem(std::string folder, std::uint64_t bytes, unsigned uid)
        : folder_(std::move(folder)) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700,uid=" +
                                    std::to_string(uid) + ",gid=" + std::to_string(uid);
        mounted_ = private_mounts() &&
                   ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

// Fills the file system of `folder` to the last byte, as its saver.
void fill_up(const test::InPlaceTarget& target, const std::string& folder) {
    EXPECT_EQ(target.as_saver([&] {
                  std::ofstream filler(folder + "/filler", std::ios::binary);
                  const std::string block(4096, 'f');
                  while (filler.write(block.data(), block.size()) && filler.flush()) {
                  }
                  return 0;
              }),
              0);
}

// A state folder that fills up never costs the file: the room a save needs for its copy is
// taken before the file is touched (a save without it is refused, the file as it was), and a
// put-back needs no more room than its copy has.
TEST(KeptCopy, AStateFolderThatFillsUpNeverCostsTheFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "a small file system for the state folder needs root";
    const std::string previous = pattern(3 << 20);
    {
        SCOPED_TRACE("room for the copy's start but not its end");
        test::InPlaceTarget target("figure.quorvel", previous);
        const std::string state_home =
            std::filesystem::path(target.copies()).parent_path().string();
        SmallFileSystem small(state_home, 5u << 20, target.saver());
        if (!small.mounted()) GTEST_SKIP() << "cannot mount a file system here";
        struct stat before {};
        ASSERT_EQ(::stat(target.path().c_str(), &before), 0);
        EXPECT_EQ(target.as_saver([&] {
                      std::string error;
                      if (write_file_atomically(target.path(), pattern(4 << 20, 'A'), &error))
                          return 1;
                      return error.find("No space left on device") != std::string::npos ? 0 : 2;
                  }),
                  0);
        struct stat after {};
        ASSERT_EQ(::stat(target.path().c_str(), &after), 0);
        EXPECT_TRUE(read_bytes(target.path()) == previous) << "the file was touched";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_TRUE(folder_entries(target.copies()).empty());
        // Nothing is left for a start to put back.
        EXPECT_EQ(target.as_saver([] { return restore_interrupted_writes().empty() ? 0 : 1; }), 0);
    }
    {
        SCOPED_TRACE("a cut save, then a start with the state folder full");
        test::InPlaceTarget target("figure.quorvel", previous);
        const std::string state_home =
            std::filesystem::path(target.copies()).parent_path().string();
        SmallFileSystem small(state_home, 8u << 20, target.saver());
        if (!small.mounted()) GTEST_SKIP() << "cannot mount a file system here";
        save_killed_at(target, Stop::inside_a_write, pattern(3 << 20, 'A'));
        fill_up(target, state_home);
        EXPECT_EQ(check_use(target, Use::start, true, {target.path(), "put back"}), 0);
        EXPECT_TRUE(read_bytes(target.path()) == previous) << "not the previous content";
        EXPECT_TRUE(folder_entries(target.copies()).empty());
    }
}

}  // namespace
}  // namespace quorvel
