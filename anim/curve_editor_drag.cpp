// AnimationCurveEditor: hit testing and dragging keyframes and tangent handles.
#include <cmath>
#include <utility>

#include "anim/animation_curve_editor.hpp"
#include "anim/keyframe_interpolator.hpp"

namespace quorvel {

namespace {

// Pick radius in screen pixels. hit_test measures distances in pixels through view_.
constexpr float kDragRadius = 8.0f;
// Serves two purposes: the match tolerance for finding the dragged key again after sorting, and
// the length below which an Aligned handle does not re-mirror its partner.
constexpr float kSamePoint = 1e-4f;

// An exactly zero offset means the key has no handle there, so nothing is drawn to hit.
bool is_zero(const TangentHandle& h) { return h.dt == 0.0f && h.dv == 0.0f; }

}  // namespace

// Returns kind None without an interpolator. Otherwise it returns Background, or the nearest
// visible keyframe or handle strictly within `radius` pixels.
CurveHit AnimationCurveEditor::hit_test(float x, float y, float radius) const {
    CurveHit hit;
    if (!interpolator_) return hit;
    hit.kind = CurveHitKind::Background;
    float best = radius;
    // Candidates replace the best only when strictly nearer, so ties keep the earlier one.
    auto consider = [&](CurveHitKind kind, std::uint32_t id, std::size_t index,
                        const TypedKeyframe& k, float px, float py) {
        const float d = std::hypot(x - px, y - py);
        if (d < best) {
            best = d;
            hit = {kind, id, index, k.time, k.value};
        }
    };
    for (const KeyframeInterpolator::Entry& entry : std::as_const(*interpolator_).channels()) {
        // Keys on hidden channels cannot be picked.
        if (!is_channel_visible(entry.id)) continue;
        const auto& keys = entry.channel.keyframes;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const TypedKeyframe& k = keys[i];
            consider(CurveHitKind::Keyframe, entry.id, i, k, view_.time_to_x(k.time),
                     view_.value_to_y(k.value));
            // Handles can be picked only while tangents are shown; the keyframe point itself is
            // always considered.
            if (!show_tangents_) continue;
            // A handle's screen position is the key plus its (dt, dv) offset in curve units.
            if (!is_zero(k.in_tangent)) {
                consider(CurveHitKind::TangentIn, entry.id, i, k,
                         view_.time_to_x(k.time + k.in_tangent.dt),
                         view_.value_to_y(k.value + k.in_tangent.dv));
            }
            if (!is_zero(k.out_tangent)) {
                consider(CurveHitKind::TangentOut, entry.id, i, k,
                         view_.time_to_x(k.time + k.out_tangent.dt),
                         view_.value_to_y(k.value + k.out_tangent.dv));
            }
        }
    }
    return hit;
}

void AnimationCurveEditor::begin_drag(float x, float y) {
    const CurveHit hit = hit_test(x, y, kDragRadius);
    // A press on empty space starts no drag.
    if (hit.kind == CurveHitKind::None || hit.kind == CurveHitKind::Background) return;
    dragging_ = true;
    drag_kind_ = hit.kind;
    drag_channel_ = hit.channel_id;
    // Stores the channel id and index rather than a pointer, and update_drag looks them up again
    // on every move.
    drag_index_ = hit.index;
}

void AnimationCurveEditor::update_drag(float x, float y) {
    if (!dragging_) return;
    AnimationChannel* channel = interpolator_ ? interpolator_->channel(drag_channel_) : nullptr;
    // The channel may have gone, or lost keys, since begin_drag. Then the drag simply ends and no
    // callback fires.
    if (!channel || drag_index_ >= channel->keyframes.size()) {
        clear_drag();
        return;
    }
    const float t = view_.x_to_time(x);
    const float v = view_.y_to_value(y);
    // A keyframe time must stay a number for the channel to sort; a pointer position that
    // maps to none is ignored.
    if (!std::isfinite(t) || !std::isfinite(v)) return;

    auto& keys = channel->keyframes;
    if (drag_kind_ == CurveHitKind::Keyframe) {
        // Kept so that on_value_changed_ can report the value before the move.
        const float old_value = keys[drag_index_].value;
        keys[drag_index_].time = t;
        keys[drag_index_].value = v;
        channel->sort_keyframes();
        // The dragged keyframe may have passed a neighbour: follow it to its new place.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Matches on both time and value. If two keys share a spot, the first in sorted order
            // wins.
            if (std::fabs(keys[i].time - t) < kSamePoint && std::fabs(keys[i].value - v) < kSamePoint) {
                drag_index_ = i;
                break;
            }
        }
        // Neighbouring auto tangents depend on this key's new position, so they are recomputed
        // after the sort.
        channel->compute_auto_tangents();
        if (on_value_changed_) on_value_changed_(drag_channel_, t, old_value, v);
        return;
    }

    TypedKeyframe& k = keys[drag_index_];
    // The handle is stored as an offset from its key in time and value units, not in pixels.
    const TangentHandle h{t - k.time, v - k.value};
    const bool dragging_in = drag_kind_ == CurveHitKind::TangentIn;
    TangentHandle& dragged = dragging_in ? k.in_tangent : k.out_tangent;
    TangentHandle& other = dragging_in ? k.out_tangent : k.in_tangent;
    dragged = h;
    const float length = std::hypot(h.dt, h.dv);
    // Mirrors the partner and keeps its length: dragging to (2, 0) while the partner is 1 long
    // gives scale 0.5 and a partner of (-1, 0). Handles shorter than kSamePoint leave the partner
    // alone rather than divide by almost zero.
    if (k.tangent_mode == TangentMode::Aligned && length > kSamePoint) {
        // Opposite direction, the other handle's own length.
        const float scale = std::hypot(other.dt, other.dv) / length;
        other = {-h.dt * scale, -h.dv * scale};
    }
    // A hand-edited handle no longer counts as Auto.
    if (k.tangent_mode == TangentMode::Auto) k.tangent_mode = TangentMode::Free;
    if (on_tangent_changed_) on_tangent_changed_(drag_channel_, drag_index_);
}

void AnimationCurveEditor::end_drag() {
    // Only keyframe drags report here, with the key's final index. Tangent drags already reported
    // on every update.
    if (dragging_ && drag_kind_ == CurveHitKind::Keyframe && on_keyframe_moved_) {
        on_keyframe_moved_(drag_channel_, drag_index_);
    }
    clear_drag();
}

// No callback fires, and edits made during update_drag are not undone.
void AnimationCurveEditor::cancel_drag() { clear_drag(); }

void AnimationCurveEditor::clear_drag() {
    dragging_ = false;
    drag_kind_ = CurveHitKind::None;
    drag_channel_ = 0;
    drag_index_ = 0;
}

// Each setter replaces the previous callback. An empty function silences the event, since every
// call site checks it first.
void AnimationCurveEditor::set_on_keyframe_moved(
    std::function<void(std::uint32_t, std::size_t)> callback) {
    on_keyframe_moved_ = std::move(callback);
}

void AnimationCurveEditor::set_on_value_changed(
    std::function<void(std::uint32_t, float, float, float)> callback) {
    on_value_changed_ = std::move(callback);
}

void AnimationCurveEditor::set_on_tangent_changed(
    std::function<void(std::uint32_t, std::size_t)> callback) {
    on_tangent_changed_ = std::move(callback);
}

}  // namespace quorvel
