/*
 * Builds the sentences that tell what became of a file whose save was cut short, and keeps the
 * reported ones for the user. report logs each note and appends it to a list capped at 32, and
 * take_restore_notes hands that list out. report_once drops a note whose text was already told in
 * this run, and report_folder_once does the same per folder. One mutex guards the list and both
 * sets of told notes.
 */
#include "files/put_back_notes.hpp"

#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "core/logger.hpp"

namespace quorvel {
namespace {

std::mutex notes_mutex;
// Oldest first, never more than 32 entries; emptied only by take_restore_notes.
std::vector<RestoredWrite> pending_notes;
// Notes that every read would repeat, said once.
std::set<std::string> told_notes;
// Keyed by folder path, not by note text, so a folder is told once even if the reason given for it
// changes.
std::set<std::string> told_folders;

}  // namespace

std::vector<RestoredWrite> take_restore_notes() {
    std::lock_guard lock(notes_mutex);
    // Swapping under the lock hands out the list and leaves it empty in one step, so a note
    // reported meanwhile lands in this batch or the next, never in both.
    return std::exchange(pending_notes, {});
}

namespace put_back_notes {
namespace {

// Gives the clause after the colon in written_out and kept_in_copy.
std::string why_left(Left why) {
    switch (why) {
        case Left::changed_since:
            return "the file does not match what a save of it that was cut short left";
        case Left::foreign_bytes:
            // Only after a restart: records of the save may have been lost, so no more is said
            // than what its bytes show.
            return "the file holds bytes that are neither that content nor what a save of it "
                   "that was cut short wrote";
        case Left::no_records:
            return "whether the file is what a save of it that was cut short left cannot be told "
                   "(the copy records no steps of that save)";
        case Left::not_a_file:
            return "the path is no longer a file";
    }
    // Reached only for a value outside the four enumerators; the note then has nothing after the
    // colon.
    return {};
}

}  // namespace

std::string put_back(const std::string& target) {
    return "Previous content of " + target + " put back: a save of it was cut short";
}

std::string not_needed(const std::string& target) {
    return target + " already holds its previous content; the copy kept by a save of it that "
                    "was cut short is not needed";
}

// For example, written_out("/a/b", Left::not_a_file, "/r/b") gives "/r/b holds the previous
// content of /a/b: the path is no longer a file, so it stays as it is".
std::string written_out(const std::string& target, Left why, const std::string& out) {
    return out + " holds the previous content of " + target + ": " + why_left(why) +
           ", so it stays as it is";
}

std::string kept_in_copy(const std::string& target, Left why, const std::string& copy_path,
                         const std::string& why_not) {
    return copy_path + " keeps the previous content of " + target + ": " + why_left(why) +
           ", so it stays as it is (the content could not be written out: " + why_not + ")";
}

std::string cannot_put_back(const std::string& target, const std::string& copy_path,
                            const std::string& reason) {
    return copy_path + " keeps the previous content of " + target +
           ": a save of it was cut short and that content cannot be put back (" + reason + ")";
}

std::string not_there(const std::string& target, const std::string& copy_path) {
    return copy_path + " keeps the previous content of " + target +
           ", which is not there now (a save of it was cut short); the copy stays for a later "
           "start";
}

std::string unreadable_copy(const std::string& copy_path) {
    return "cannot read the kept copy " + copy_path +
           " of a save that was cut short; it is left where it is";
}

std::string not_private(const std::string& why) {
    return "Files whose saves were cut short are not put back: " + why + " (make it mode 0700)";
}

// Starts with "; " because it is appended to the end of another note.
std::string copy_not_removed(const std::string& copy_path, const std::string& why) {
    return "; its copy " + copy_path + " cannot be removed (" + why + ")";
}

std::string changed_during_save(const std::string& target) {
    return target + " was changed by someone else during the save";
}

std::string replaced_during_save(const std::string& target) {
    return target + " was replaced by another file during the save";
}

std::string save_in_progress(const std::string& target) {
    return "another save of " + target + " is in progress";
}

std::string earlier_copy_stays(const std::string& target, const std::string& copy_path) {
    return "a copy of " + target + " left by an earlier save cannot be put back: " + copy_path;
}

std::string moved_during_save(const std::string& target) {
    return target + " was moved or removed during the save";
}

std::string save_left_file(const std::string& out) {
    return "the file stays as it is (it does not hold what this save left); its previous "
           "content is in " + out;
}

std::string save_left_replacement(const std::string& out) {
    return "the file now there stays as it is; the previous content is in " + out;
}

std::string save_left_no_file(const std::string& out) {
    return "nothing is at the path now; the previous content is in " + out;
}

std::string save_kept_copy(const std::string& copy_path, const std::string& why) {
    return "the previous content is kept in " + copy_path + " (" + why + ")";
}

void report(const RestoredWrite& done) {
    // Logged before the lock is taken, so every note reaches the log even when it later falls off
    // the kept list.
    QUORVEL_LOG_WARN("files", "{}", done.note);
    std::lock_guard lock(notes_mutex);
    constexpr std::size_t kept_notes = 32;
    // With 32 kept, the oldest is erased before the new one is pushed, so the list holds the
    // newest 32.
    if (pending_notes.size() == kept_notes) pending_notes.erase(pending_notes.begin());
    pending_notes.push_back(done);
}

std::optional<RestoredWrite> report_once(RestoredWrite done) {
    {
        std::lock_guard lock(notes_mutex);
        // Dedup is by exact text, so two notes that differ only in a path are both told.
        if (!told_notes.insert(done.note).second) return std::nullopt;
    }
    // The lock's scope has ended, because report takes the same non-recursive mutex and would
    // deadlock otherwise.
    report(done);
    return done;
}

void report_folder_once(const std::string& folder, const std::string& note) {
    {
        std::lock_guard lock(notes_mutex);
        if (!told_folders.insert(folder).second) return;
    }
    // The folder stands in the target field, and restored is false.
    report({folder, false, note});
}

}  // namespace put_back_notes
}  // namespace quorvel
