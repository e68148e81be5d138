// Playback of the window's timeline.
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// Captures the address of the window's timeline editor once, when the body is built, so every run
// acts on that editor and it must outlive the body.
template <typename Action>
CommandBody on_timeline(const CommandScope& scope, Action action) {
    TimelineEditor* timeline = &scope.ui().timeline_editor;
    return [timeline, action] { action(*timeline); };
}

}  // namespace

CommandBody anim_toggle_play_command(const CommandScope& scope) {
    return on_timeline(scope, [](TimelineEditor& t) { t.toggle_play(); });
}

CommandBody anim_step_back_command(const CommandScope& scope) {
    return on_timeline(scope, [](TimelineEditor& t) { t.step_backward(); });
}

CommandBody anim_step_forward_command(const CommandScope& scope) {
    return on_timeline(scope, [](TimelineEditor& t) { t.step_forward(); });
}

CommandBody anim_stop_command(const CommandScope& scope) {
    return on_timeline(scope, [](TimelineEditor& t) { t.stop(); });
}

CommandBody anim_go_to_start_command(const CommandScope& scope) {
    return on_timeline(scope, [](TimelineEditor& t) { t.set_playhead(0.0f); });
}

CommandBody anim_go_to_end_command(const CommandScope& scope) {
    // The duration is read each time the command runs, so the playhead goes to the current end
    // even after the timeline's length changes.
    return on_timeline(scope, [](TimelineEditor& t) { t.set_playhead(t.duration()); });
}

}  // namespace quorvel
