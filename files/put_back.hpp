#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// What became of a file whose in-place save was cut short.
struct RestoredWrite {
    std::string target;
    // true: the file holds its previous content again. false: it does not; the copy is kept
    // where it is, or (the file does not hold what the cut save left) its content was written
    // out to the `recovered` folder. The note says which, and where.
    bool restored = false;
    std::string note;  // for the log and the status bar
};

// Before `path` is read or saved: a complete copy kept by a cut save of the file, found by
// the file's path or by the file itself under whatever name (its device and inode), with no
// live writer, is put back over the file when the put-back rule (put_back_rule.hpp) says the
// file's bytes are what the cut save left; any other file stays as it is and the copy's
// content goes to `recovered_folder()`. A file that is not there keeps its copy for a later
// start (said once). Incomplete copies of it are removed. The file's lock is taken meanwhile;
// `locked_fd` is an open file of it whose lock the caller holds already. Nothing when there was
// nothing to restore (or the copy's writer, or another save of the file, is still at work).
// Logged either way; a copies' folder that is not private is said once, in the log and the
// notes.
std::optional<RestoredWrite> restore_interrupted_write(const std::string& path,
                                                       int locked_fd = -1);

// At start: the same for every copy in the folder, each over the file whose path it records.
std::vector<RestoredWrite> restore_interrupted_writes();

// The restores not yet shown to the user, oldest first; taking them empties the list.
std::vector<RestoredWrite> take_restore_notes();

}  // namespace quorvel
