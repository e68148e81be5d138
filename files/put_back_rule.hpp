#pragma once

#include "files/copy_format.hpp"

namespace quorvel {

// The put-back rule (files/README.md tells it whole): a cut save's copy goes back over its
// file only when the file's bytes are what that save left, so that nobody else's bytes are
// ever written over. What is decided here depends on nothing but the bytes of the file and of
// the copy (its records among them) and on whether the machine restarted since the save; how
// it is told, and what is then done, is for others.
enum class PutBackVerdict {
    // The file holds its previous content again: nothing needs writing.
    holds_previous,
    // The file is exactly what the save left at some moment, as its records tell.
    left_by_save,
    // The machine restarted since the save, so its last records may not have reached the disk;
    // the file is made only of its previous content and the save's new content, page by page,
    // as it is after a power cut.
    left_by_save_before_restart,
    // No restart since: the records are whole, and the file is not what the save left.
    changed_since,
    // After a restart: the file holds bytes that are neither its previous content nor what
    // the save wrote.
    foreign_bytes,
    // The copy records no steps (an earlier version's): whether the file is what the save left
    // cannot be told.
    no_records,
};

// Decides for the file open as `file` (a regular file), whose copy's header is `copy` (its
// stamp, when it has one, without flaw), the machine being in its run `now`.
PutBackVerdict decide_put_back(const CopyHeader& copy, int file, const BootId& now);

// Whether the file is put back at all.
inline bool puts_back(PutBackVerdict verdict) {
    return verdict == PutBackVerdict::left_by_save ||
           verdict == PutBackVerdict::left_by_save_before_restart;
}

}  // namespace quorvel
