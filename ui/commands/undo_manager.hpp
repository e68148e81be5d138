#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quorvel {

// One reversible change: a description and the closures that revert and re-apply it.
struct UndoAction {
    std::string description;      // "Change axis limits"
    std::function<void()> undo;   // may be empty
    std::function<void()> redo;   // may be empty
};

// The undo and redo history of one window. Nothing is recorded automatically: whoever
// changes state pushes an action. Groups make several actions one step.
//
// Every operation takes the manager's mutex for its own work only. undo and redo move the
// action to the other stack first and run its closure after unlocking, so a closure may
// call back into the manager; a closure that pushes empties the redo stack, the action
// just undone included.
class UndoManager {
public:
    static constexpr std::size_t max_undo = 100;

    // Inside a group the action joins the group; otherwise it empties the redo stack and
    // the oldest action is dropped beyond max_undo.
    void push(UndoAction action);
    bool undo();  // false when there is nothing to undo
    bool redo();  // false when there is nothing to redo
    // Called by an undo or redo closure that found nothing to act on (its target went), or
    // could not do all of its step: the step still moves to the other stack, the log says why
    // at WARN, and the caller of `undo` or `redo` reads why.
    void report_skipped(std::string why);
    // Why the last undo or redo changed nothing, or not all it was for; empty when it did its
    // step.
    std::string skipped() const;
    // Called by an undo or redo closure whose work would otherwise pass unseen (what a load
    // gave back, a line reached where it was drawn afresh): the log says it at INFO and the
    // caller of `undo` or `redo` reads it. Said twice in one step, the texts are joined.
    void report_done(std::string what);
    // What the last undo or redo said it did; empty when it said nothing.
    std::string done() const;

    bool can_undo() const;
    bool can_redo() const;
    std::string undo_description() const;  // empty when there is nothing to undo
    std::string redo_description() const;
    std::size_t undo_count() const;
    std::size_t redo_count() const;

    // Empties both stacks and ends a group, discarding its actions.
    void clear();

    // Groups do not nest: a second begin_group starts over, dropping what was collected.
    void begin_group(const std::string& description);
    // Records the collected actions as one step (undone last to first, redone first to
    // last); an empty group records nothing and leaves the redo stack alone.
    void end_group();
    // Ends a group, dropping what it collected: the change it was for failed and was put back.
    void cancel_group();
    bool in_group() const;

private:
    // Caller holds the mutex. Returns the actions it discarded (the redo stack and the
    // oldest beyond the limit) so that they are destroyed only after unlocking: a closure's
    // captured state may call back into the manager when it is released.
    std::vector<UndoAction> record(UndoAction action);

    mutable std::mutex mutex_;
    std::deque<UndoAction> undo_stack_;  // oldest first
    std::vector<UndoAction> redo_stack_;  // newest last
    std::string skipped_;
    std::string done_;
    bool grouping_ = false;
    std::string group_description_;
    std::vector<UndoAction> group_;
};

}  // namespace quorvel
