// AnimationCurveEditor: channel displays, view fitting and the keyframe selection.
#include "anim/animation_curve_editor.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "anim/keyframe_interpolator.hpp"

namespace quorvel {

// Built once on first call and shared by reference; every entry has alpha 1.
const std::array<Color, 8>& AnimationCurveEditor::palette() {
    static const std::array<Color, 8> colors{{
        {0.4f, 0.76f, 1.0f, 1.0f},
        {1.0f, 0.6f, 0.3f, 1.0f},
        {0.5f, 0.9f, 0.5f, 1.0f},
        {1.0f, 0.4f, 0.4f, 1.0f},
        {0.8f, 0.6f, 1.0f, 1.0f},
        {1.0f, 0.85f, 0.3f, 1.0f},
        {0.4f, 1.0f, 0.85f, 1.0f},
        {1.0f, 0.5f, 0.75f, 1.0f},
    }};
    return colors;
}

void AnimationCurveEditor::set_interpolator(KeyframeInterpolator* interpolator) {
    interpolator_ = interpolator;
}

// ---- channel displays ----

ChannelDisplay& AnimationCurveEditor::ensure_display(std::uint32_t channel_id) {
    if (ChannelDisplay* display = find_display(channel_id)) return *display;
    // The colour index is the display count mod 8, so the ninth display repeats the first colour
    // whatever its id; push_back can move displays_, so pointers from find_display do not outlive
    // this call.
    displays_.push_back({channel_id, palette()[displays_.size() % palette().size()], true});
    return displays_.back();
}

ChannelDisplay* AnimationCurveEditor::find_display(std::uint32_t channel_id) {
    for (ChannelDisplay& display : displays_) {
        if (display.channel_id == channel_id) return &display;
    }
    return nullptr;
}

const ChannelDisplay* AnimationCurveEditor::find_display(std::uint32_t channel_id) const {
    for (const ChannelDisplay& display : displays_) {
        if (display.channel_id == channel_id) return &display;
    }
    return nullptr;
}

void AnimationCurveEditor::set_channel_visible(std::uint32_t channel_id, bool visible) {
    ensure_display(channel_id).visible = visible;
}

bool AnimationCurveEditor::is_channel_visible(std::uint32_t channel_id) const {
    const ChannelDisplay* display = find_display(channel_id);
    // No display counts as visible, so untouched channels are drawn, fitted by fit_view and
    // selectable by rectangle.
    return display == nullptr || display->visible;
}

void AnimationCurveEditor::set_channel_color(std::uint32_t channel_id, Color color) {
    ensure_display(channel_id).color = color;
}

Color AnimationCurveEditor::channel_color(std::uint32_t channel_id) const {
    if (const ChannelDisplay* display = find_display(channel_id)) return display->color;
    // This fallback is keyed by id, not creation order: channel 3 shows palette[3] until
    // ensure_display gives it palette[number of displays mod 8].
    return palette()[channel_id % palette().size()];
}

void AnimationCurveEditor::solo_channel(std::uint32_t channel_id) {
    for (ChannelDisplay& display : displays_) display.visible = display.channel_id == channel_id;
}

void AnimationCurveEditor::show_all_channels() {
    for (ChannelDisplay& display : displays_) display.visible = true;
}

// ---- view ----

void AnimationCurveEditor::reset_view() {
    // A fixed view of 0–10 s and values −0.1 to 1.1, also used by fit_view when nothing visible
    // has keyframes.
    view_.t_min = 0.0f;
    view_.t_max = 10.0f;
    view_.v_min = -0.1f;
    view_.v_max = 1.1f;
}

void AnimationCurveEditor::fit_view() {
    if (!interpolator_) return;
    float t_lo = std::numeric_limits<float>::max();
    float t_hi = std::numeric_limits<float>::lowest();
    float v_lo = std::numeric_limits<float>::max();
    float v_hi = std::numeric_limits<float>::lowest();
    bool any = false;
    for (const KeyframeInterpolator::Entry& entry : interpolator_->channels()) {
        const auto& keys = entry.channel.keyframes;
        if (keys.empty() || !is_channel_visible(entry.id)) continue;
        any = true;
        // front and back suffice for time because each channel's keyframes are sorted; values need
        // the full scan.
        t_lo = std::min(t_lo, keys.front().time);
        t_hi = std::max(t_hi, keys.back().time);
        for (const TypedKeyframe& k : keys) {
            v_lo = std::min(v_lo, k.value);
            v_hi = std::max(v_hi, k.value);
        }
    }
    if (!any) {
        reset_view();
        return;
    }
    // Spans under 0.01 use 1 so the margin is not zero: keys over 2–6 s with values 0–1 give a
    // view of 1.6–6.4 s and −0.1 to 1.1, while a lone keyframe at 5 s, value 3 gives 4.9–5.1 s and
    // 2.9–3.1.
    const float s = t_hi - t_lo < 0.01f ? 1.0f : t_hi - t_lo;
    const float r = v_hi - v_lo < 0.01f ? 1.0f : v_hi - v_lo;
    view_.t_min = t_lo - 0.1f * s;
    view_.t_max = t_hi + 0.1f * s;
    view_.v_min = v_lo - 0.1f * r;
    view_.v_max = v_hi + 0.1f * r;
}

// ---- selection ----

void AnimationCurveEditor::select_keyframe(std::uint32_t channel_id, std::size_t index) {
    if (!interpolator_) return;
    AnimationChannel* channel = interpolator_->channel(channel_id);
    // Unknown ids and out-of-range indices are ignored; marks only accumulate.
    if (channel && index < channel->keyframes.size()) channel->keyframes[index].selected = true;
}

void AnimationCurveEditor::deselect_all() {
    if (!interpolator_) return;
    for (KeyframeInterpolator::Entry& entry : interpolator_->channels()) {
        for (TypedKeyframe& k : entry.channel.keyframes) k.selected = false;
    }
}

void AnimationCurveEditor::select_keyframes_in_rect(float t0, float t1, float low_value,
                                                    float high_value) {
    if (!interpolator_) return;
    for (KeyframeInterpolator::Entry& entry : interpolator_->channels()) {
        if (!is_channel_visible(entry.id)) continue;
        for (TypedKeyframe& k : entry.channel.keyframes) {
            // Bounds are inclusive; with t0 above t1 or low_value above high_value nothing
            // matches.
            if (t0 <= k.time && k.time <= t1 && low_value <= k.value && k.value <= high_value) {
                k.selected = true;
            }
        }
    }
}

std::size_t AnimationCurveEditor::selected_count() const {
    if (!interpolator_) return 0;
    std::size_t count = 0;
    // as_const selects the const channels() overload, so counting needs no mutable access.
    for (const KeyframeInterpolator::Entry& entry : std::as_const(*interpolator_).channels()) {
        count += static_cast<std::size_t>(std::count_if(
            entry.channel.keyframes.begin(), entry.channel.keyframes.end(),
            [](const TypedKeyframe& k) { return k.selected; }));
    }
    return count;
}

void AnimationCurveEditor::delete_selected() {
    if (!interpolator_) return;
    for (KeyframeInterpolator::Entry& entry : interpolator_->channels()) {
        auto& keys = entry.channel.keyframes;
        // Deletes in every channel, hidden ones included; the erase keeps order, so no resort is
        // needed.
        keys.erase(std::remove_if(keys.begin(), keys.end(),
                                  [](const TypedKeyframe& k) { return k.selected; }),
                   keys.end());
        // Auto handles of the survivors depend on neighbours that may have just gone.
        entry.channel.compute_auto_tangents();
    }
}

void AnimationCurveEditor::set_selected_interp(InterpMode mode) {
    if (!interpolator_) return;
    for (KeyframeInterpolator::Entry& entry : interpolator_->channels()) {
        for (TypedKeyframe& k : entry.channel.keyframes) {
            // Tangents do not depend on interp, so nothing is recomputed.
            if (k.selected) k.interp = mode;
        }
    }
}

void AnimationCurveEditor::set_selected_tangent_mode(TangentMode mode) {
    if (!interpolator_) return;
    for (KeyframeInterpolator::Entry& entry : interpolator_->channels()) {
        for (TypedKeyframe& k : entry.channel.keyframes) {
            if (!k.selected) continue;
            k.tangent_mode = mode;
            if (mode == TangentMode::Flat) {
                k.in_tangent = {};
                k.out_tangent = {};
            }
        }
    }
    // Run after all marks are set so every newly Auto keyframe gets handles from its neighbours;
    // other modes keep their handles.
    if (mode == TangentMode::Auto) {
        for (KeyframeInterpolator::Entry& entry : interpolator_->channels()) {
            entry.channel.compute_auto_tangents();
        }
    }
}

}  // namespace quorvel
