/*
 * Keeps an undo stack and a redo stack of actions behind one mutex, and can fold several pushed
 * actions into one compound action. push records an action, or holds it back while a group is
 * open. undo and redo move the newest action from one stack to the other under the lock, then run
 * its closure after unlocking. That closure may report back through report_done or report_skipped,
 * which fill the status texts that each undo or redo clears first. Actions that leave the stacks
 * are moved into locals, which are destroyed only after the lock is released.
 */
#include "ui/commands/undo_manager.hpp"

#include <string>
#include <utility>

#include "core/logger.hpp"

namespace quorvel {
namespace {

// Runs every non-empty closure in the given order.
std::function<void()> run_in_order(std::vector<std::function<void()>> steps) {
    // The steps are captured by move, and empty ones are passed over when the closure runs.
    return [steps = std::move(steps)] {
        for (const auto& step : steps) {
            if (step) step();
        }
    };
}

// The closure a step runs and the words it is logged with, both taken out of the lock.
struct MovedStep {
    std::function<void()> closure;
    std::string description;
};

// Moves the newest action of one stack onto the other (the caller holds the lock). Nothing is
// logged here: a log sink may take locks of its own, and the lock order must stay one way.
template <typename From, typename To>
MovedStep move_newest(From& from, To& to, std::function<void()> UndoAction::*closure) {
    // Callers check that `from` is not empty under the same lock, since back() on an empty stack
    // is not allowed.
    UndoAction action = std::move(from.back());
    from.pop_back();
    // The closure and the description are copied out before the action moves to the other stack,
    // so they can be run and logged after unlocking while the stored action stays in place for the
    // opposite move.
    MovedStep moved{action.*closure, action.description};
    to.push_back(std::move(action));
    return moved;
}

}  // namespace

std::vector<UndoAction> UndoManager::record(UndoAction action) {
    std::vector<UndoAction> dropped;
    // Recording any new action clears the redo history; the old entries are returned so the caller
    // destroys them outside the lock.
    dropped.swap(redo_stack_);
    undo_stack_.push_back(std::move(action));
    // With max_undo at 3 and a fourth entry pushed, the oldest entry leaves from the front.
    if (undo_stack_.size() > max_undo) {
        dropped.push_back(std::move(undo_stack_.front()));
        undo_stack_.pop_front();
    }
    return dropped;
}

void UndoManager::push(UndoAction action) {
    std::vector<UndoAction> dropped;  // released after unlocking
    std::lock_guard lock(mutex_);
    // While grouping, actions wait in group_ and reach the undo stack only at end_group.
    if (grouping_) {
        group_.push_back(std::move(action));
        return;
    }
    dropped = record(std::move(action));
}

bool UndoManager::undo() {
    MovedStep step;
    {
        std::lock_guard lock(mutex_);
        if (undo_stack_.empty()) return false;
        // Reports from the previous step are cleared, so done() and skipped() describe only this
        // step.
        skipped_.clear();
        done_.clear();
        step = move_newest(undo_stack_, redo_stack_, &UndoAction::undo);
    }
    QUORVEL_LOG_TRACE("undo", "Undo: {}", step.description);
    // This runs outside the lock because the closure may call report_done or report_skipped, and
    // both of those lock mutex_.
    if (step.closure) step.closure();
    return true;
}

bool UndoManager::redo() {
    MovedStep step;
    {
        std::lock_guard lock(mutex_);
        if (redo_stack_.empty()) return false;
        skipped_.clear();
        done_.clear();
        step = move_newest(redo_stack_, undo_stack_, &UndoAction::redo);
    }
    QUORVEL_LOG_TRACE("undo", "Redo: {}", step.description);
    if (step.closure) step.closure();
    return true;
}

void UndoManager::report_skipped(std::string why) {
    QUORVEL_LOG_WARN("app", "Undo record {}", why);
    std::lock_guard lock(mutex_);
    skipped_ = std::move(why);
}

std::string UndoManager::skipped() const {
    std::lock_guard lock(mutex_);
    return skipped_;
}

void UndoManager::report_done(std::string what) {
    QUORVEL_LOG_INFO("app", "{}", what);
    std::lock_guard lock(mutex_);
    // Several reports within one step are joined with "; ".
    done_ = done_.empty() ? std::move(what) : done_ + "; " + what;
}

std::string UndoManager::done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

bool UndoManager::can_undo() const {
    std::lock_guard lock(mutex_);
    return !undo_stack_.empty();
}

bool UndoManager::can_redo() const {
    std::lock_guard lock(mutex_);
    return !redo_stack_.empty();
}

std::string UndoManager::undo_description() const {
    std::lock_guard lock(mutex_);
    return undo_stack_.empty() ? std::string() : undo_stack_.back().description;
}

std::string UndoManager::redo_description() const {
    std::lock_guard lock(mutex_);
    return redo_stack_.empty() ? std::string() : redo_stack_.back().description;
}

std::size_t UndoManager::undo_count() const {
    std::lock_guard lock(mutex_);
    return undo_stack_.size();
}

std::size_t UndoManager::redo_count() const {
    std::lock_guard lock(mutex_);
    return redo_stack_.size();
}

void UndoManager::clear() {
    // Released after unlocking.
    std::deque<UndoAction> undone;
    std::vector<UndoAction> redone;
    std::vector<UndoAction> grouped;
    std::lock_guard lock(mutex_);
    undone.swap(undo_stack_);
    redone.swap(redo_stack_);
    grouped.swap(group_);
    // Clearing also abandons an open group.
    grouping_ = false;
}

void UndoManager::begin_group(const std::string& description) {
    std::vector<UndoAction> grouped;  // released after unlocking
    std::lock_guard lock(mutex_);
    grouping_ = true;
    group_description_ = description;
    // Starting a group throws away any actions left over from an earlier group that was never
    // ended.
    grouped.swap(group_);
}

void UndoManager::end_group() {
    std::vector<UndoAction> dropped;  // released after unlocking
    std::lock_guard lock(mutex_);
    if (!grouping_) return;
    grouping_ = false;
    if (group_.empty()) return;

    std::vector<std::function<void()>> undo_steps;
    std::vector<std::function<void()>> redo_steps;
    undo_steps.reserve(group_.size());
    redo_steps.reserve(group_.size());
    // Undo closures are taken newest first and redo closures in push order: after pushes A then B,
    // undo runs B then A, and redo runs A then B.
    for (auto it = group_.rbegin(); it != group_.rend(); ++it) {
        undo_steps.push_back(std::move(it->undo));
    }
    for (auto& action : group_) redo_steps.push_back(std::move(action.redo));
    group_.clear();

    // The whole group counts as one entry against max_undo and clears the redo history, like any
    // other record.
    dropped = record({group_description_, run_in_order(std::move(undo_steps)),
                      run_in_order(std::move(redo_steps))});
}

void UndoManager::cancel_group() {
    std::vector<UndoAction> grouped;  // released after unlocking
    std::lock_guard lock(mutex_);
    grouping_ = false;
    grouped.swap(group_);
}

bool UndoManager::in_group() const {
    std::lock_guard lock(mutex_);
    return grouping_;
}

}  // namespace quorvel
