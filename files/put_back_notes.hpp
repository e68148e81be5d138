#pragma once

#include <optional>
#include <string>

#include "files/put_back.hpp"

// How what became of a file is told, in the log, the status bar and a failed save's error. A
// note says only what is known, names the file, and, for a file left as it is, says first
// where its previous content went (the status bar shows the start of a note).
namespace quorvel::put_back_notes {

// Why a file stays as it is.
enum class Left {
    changed_since,   // not what its cut save left, the records being whole
    foreign_bytes,   // holds bytes neither its previous content nor the cut save's
    no_records,      // the copy records no steps to tell by
    not_a_file,      // the path names no file any more
};

// The file holds its previous content again.
std::string put_back(const std::string& target);
std::string not_needed(const std::string& target);
// The file stays as it is; its previous content is in the recovered file `out`, or, when it
// could not be written out (`why_not`), still in the copy.
std::string written_out(const std::string& target, Left why, const std::string& out);
std::string kept_in_copy(const std::string& target, Left why, const std::string& copy_path,
                         const std::string& why_not);
// The file is not put back, for `reason`: the copy stays.
std::string cannot_put_back(const std::string& target, const std::string& copy_path,
                            const std::string& reason);
std::string not_there(const std::string& target, const std::string& copy_path);
std::string unreadable_copy(const std::string& copy_path);
std::string not_private(const std::string& why);
// Added to a note whose copy stays behind although it is no longer needed.
std::string copy_not_removed(const std::string& copy_path, const std::string& why);

// A save of `target` that stopped because someone else changed the file, made its path name
// another file, or left nothing at its path, during the save.
std::string changed_during_save(const std::string& target);
std::string replaced_during_save(const std::string& target);
std::string moved_during_save(const std::string& target);
// A save of `target` that did not start: another save of it holds it, or a copy of it kept by
// an earlier save (at `copy_path`) is still to be put back.
std::string save_in_progress(const std::string& target);
std::string earlier_copy_stays(const std::string& target, const std::string& copy_path);
// What a stopped save did with the file and its previous content, added to the reason.
std::string save_left_file(const std::string& out);
std::string save_left_replacement(const std::string& out);
std::string save_left_no_file(const std::string& out);
std::string save_kept_copy(const std::string& copy_path, const std::string& why);

// Logs `done` and keeps it for the user.
void report(const RestoredWrite& done);
// The same unless the same note was told already in this run.
std::optional<RestoredWrite> report_once(RestoredWrite done);
// A note for `folder`, once in this run.
void report_folder_once(const std::string& folder, const std::string& note);

}  // namespace quorvel::put_back_notes
