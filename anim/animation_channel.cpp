/*
 * Keeps one scalar channel's keyframes sorted by time and turns them into values. Edits locate a
 * keyframe through index_at or find_keyframe within a tolerance, resort whenever times change, and
 * rerun the Auto tangent pass, because Auto handles depend on the neighbours' times and values.
 * evaluate clamps t to the keyframe range, finds the segment that brackets it, and hands the
 * segment fraction to the static interp_ formula chosen by the segment's first keyframe. sample
 * and evaluate_derivative are built on evaluate alone.
 */
#include "anim/animation_channel.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace quorvel {

const char* interp_mode_name(InterpMode mode) {
    switch (mode) {
        case InterpMode::Step: return "Step";
        case InterpMode::Linear: return "Linear";
        case InterpMode::CubicBezier: return "CubicBezier";
        case InterpMode::Spring: return "Spring";
        case InterpMode::EaseIn: return "EaseIn";
        case InterpMode::EaseOut: return "EaseOut";
        case InterpMode::EaseInOut: return "EaseInOut";
    }
    return "Unknown";
}

const char* tangent_mode_name(TangentMode mode) {
    switch (mode) {
        case TangentMode::Free: return "Free";
        case TangentMode::Aligned: return "Aligned";
        case TangentMode::Flat: return "Flat";
        case TangentMode::Auto: return "Auto";
    }
    return "Unknown";
}

AnimationChannel::AnimationChannel(const std::string& channel_name, float default_val)
    : name(channel_name), default_value(default_val) {}

// Stores the bounds as given and raises has_range; nothing in this file clamps values to them.
void AnimationChannel::set_value_range(float min, float max) {
    min_value = min;
    max_value = max;
    has_range = true;
}

// A linear scan from index 0, so when several keyframes lie inside the tolerance the lowest index
// wins; a NaN t or tolerance makes every comparison false and gives -1.
std::ptrdiff_t AnimationChannel::index_at(float t, float tolerance) const {
    for (std::size_t i = 0; i < keyframes.size(); ++i) {
        if (std::fabs(keyframes[i].time - t) < tolerance) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

void AnimationChannel::add_keyframe(const TypedKeyframe& keyframe) {
    // Refusing NaN and infinities here keeps sort_keyframes well defined, since a NaN time breaks
    // the ordering std::sort relies on.
    if (!std::isfinite(keyframe.time)) return;
    // With the fixed 0.001 tolerance, a keyframe at 1.0005 updates the one at 1.0 instead of
    // adding a second.
    if (TypedKeyframe* existing = find_keyframe(keyframe.time, 0.001f)) {
        existing->value = keyframe.value;
        existing->interp = keyframe.interp;
        existing->tangent_mode = keyframe.tangent_mode;
        existing->in_tangent = keyframe.in_tangent;
        existing->out_tangent = keyframe.out_tangent;
    } else {
        keyframes.push_back(keyframe);
        // Sorting is needed only on insert: an update in place keeps the existing time and so the
        // order.
        sort_keyframes();
    }
    // Runs on both paths because a new or changed value moves the Auto handles of this keyframe's
    // neighbours as well as its own.
    compute_auto_tangents();
}

void AnimationChannel::add_keyframes(const std::vector<TypedKeyframe>& list) {
    constexpr float tolerance = 0.001f;
    // Keyframe times stay at least the tolerance apart, so only a few lie near any time; the
    // window is wider than the tolerance so that the exact test below decides, as one
    // add_keyframe would, which is the first (earliest) within it.
    std::multimap<float, std::size_t> by_time;
    // The indices point into keyframes as it stands; they stay valid until the final sort because
    // the loop below only appends.
    for (std::size_t i = 0; i < keyframes.size(); ++i) by_time.emplace(keyframes[i].time, i);
    for (const TypedKeyframe& keyframe : list) {
        if (!std::isfinite(keyframe.time)) continue;
        TypedKeyframe* existing = nullptr;
        for (auto it = by_time.lower_bound(keyframe.time - 2 * tolerance);
             it != by_time.end() && it->first <= keyframe.time + 2 * tolerance; ++it) {
            if (std::fabs(it->first - keyframe.time) < tolerance) {
                existing = &keyframes[it->second];
                break;
            }
        }
        if (existing != nullptr) {
            existing->value = keyframe.value;
            existing->interp = keyframe.interp;
            existing->tangent_mode = keyframe.tangent_mode;
            existing->in_tangent = keyframe.in_tangent;
            existing->out_tangent = keyframe.out_tangent;
        } else {
            // The new keyframe is indexed too, so a later entry of the same list within 0.001 s
            // merges into it instead of duplicating it.
            by_time.emplace(keyframe.time, keyframes.size());
            // Growth of the vector leaves the lookup intact: by_time holds indices, not pointers,
            // and existing is found afresh on each pass.
            keyframes.push_back(keyframe);
        }
    }
    // A single sort after all merges and appends; by_time is then dropped, as its indices no
    // longer match the order.
    sort_keyframes();
    compute_auto_tangents();
}

// Only Auto keyframes change; Free, Aligned and Flat handles keep whatever they hold.
void AnimationChannel::compute_auto_tangents() {
    for (std::size_t i = 0; i < keyframes.size(); ++i) {
        if (keyframes[i].tangent_mode == TangentMode::Auto) compute_auto_tangent_at(i);
    }
}

// std::sort is not stable: keyframes with equal times, which move_keyframe can produce, may come
// out in either order.
void AnimationChannel::sort_keyframes() {
    std::sort(keyframes.begin(), keyframes.end(),
              [](const TypedKeyframe& a, const TypedKeyframe& b) { return a.time < b.time; });
}

// Removes only the first match by index, then recomputes Auto handles because the neighbours' gaps
// have changed.
bool AnimationChannel::remove_keyframe(float t, float tolerance) {
    const auto i = index_at(t, tolerance);
    if (i < 0) return false;
    keyframes.erase(keyframes.begin() + i);
    compute_auto_tangents();
    return true;
}

bool AnimationChannel::move_keyframe(float old_time, float new_time, float tolerance) {
    // Only new_time is tested; a NaN old_time simply finds nothing in index_at.
    if (!std::isfinite(new_time)) return false;
    TypedKeyframe* keyframe = find_keyframe(old_time, tolerance);
    if (!keyframe) return false;
    // No merge with a keyframe already near new_time, so two keyframes may end up less than 0.001
    // s apart.
    keyframe->time = new_time;
    sort_keyframes();
    compute_auto_tangents();
    return true;
}

TypedKeyframe* AnimationChannel::find_keyframe(float t, float tolerance) {
    const auto i = index_at(t, tolerance);
    return i < 0 ? nullptr : &keyframes[static_cast<std::size_t>(i)];
}

const TypedKeyframe* AnimationChannel::find_keyframe(float t, float tolerance) const {
    const auto i = index_at(t, tolerance);
    return i < 0 ? nullptr : &keyframes[static_cast<std::size_t>(i)];
}

// A value change shifts the Auto slope of both neighbours, hence the full pass; times are
// unchanged, so no sort.
bool AnimationChannel::set_keyframe_value(float t, float value, float tolerance) {
    TypedKeyframe* keyframe = find_keyframe(t, tolerance);
    if (!keyframe) return false;
    keyframe->value = value;
    compute_auto_tangents();
    return true;
}

bool AnimationChannel::set_keyframe_interp(float t, InterpMode mode, float tolerance) {
    TypedKeyframe* keyframe = find_keyframe(t, tolerance);
    if (!keyframe) return false;
    // The mode only picks the formula of the segment starting here, and tangents do not depend on
    // it, so nothing is recomputed.
    keyframe->interp = mode;
    return true;
}

bool AnimationChannel::set_keyframe_tangents(float t, TangentHandle in, TangentHandle out,
                                             float tolerance) {
    TypedKeyframe* keyframe = find_keyframe(t, tolerance);
    if (!keyframe) return false;
    keyframe->in_tangent = in;
    keyframe->out_tangent = out;
    keyframe->tangent_mode = TangentMode::Free;
    return true;
}

bool AnimationChannel::set_keyframe_tangent_mode(float t, TangentMode mode, float tolerance) {
    const auto i = index_at(t, tolerance);
    if (i < 0) return false;
    TypedKeyframe& keyframe = keyframes[static_cast<std::size_t>(i)];
    keyframe.tangent_mode = mode;
    // Flat zeroes both handles once; Auto fills this keyframe alone, since its neighbours' handles
    // do not depend on its mode; Free and Aligned keep the current handles.
    if (mode == TangentMode::Flat) {
        keyframe.in_tangent = {};
        keyframe.out_tangent = {};
    } else if (mode == TangentMode::Auto) {
        compute_auto_tangent_at(static_cast<std::size_t>(i));
    }
    return true;
}

// Example with keyframes (0,0), (1,2), (3,4) at i = 1: run 3, slope 4/3, a = 1/3, b = 2/3, giving
// in {-1/3, -4/9} and out {2/3, 8/9}; at i = 0 the keyframe is its own "before", slope 2, a = 0, b
// = 1/3, so in is {0,0} and out {1/3, 2/3}.
void AnimationChannel::compute_auto_tangent_at(std::size_t i) {
    const std::size_t n = keyframes.size();
    // An index past the end is ignored.
    if (i >= n) return;
    TypedKeyframe& k = keyframes[i];
    if (n == 1) {
        k.in_tangent = {};
        k.out_tangent = {};
        return;
    }
    // Catmull-Rom style: the slope through the neighbours, handles a third of each gap.
    const TypedKeyframe& before = keyframes[i == 0 ? 0 : i - 1];
    const TypedKeyframe& after = keyframes[i + 1 == n ? i : i + 1];
    const float run = after.time - before.time;
    // Neighbours at equal times give run 0, and the slope falls back to 0 instead of dividing.
    const float slope = run > 0.0f ? (after.value - before.value) / run : 0.0f;
    const float a = i == 0 ? 0.0f : (k.time - before.time) / 3.0f;
    const float b = i + 1 == n ? 0.0f : (after.time - k.time) / 3.0f;
    k.in_tangent = {-a, -slope * a};
    k.out_tangent = {b, slope * b};
}

// Only keyframes go; name, default value and range stay, so evaluate then returns default_value.
void AnimationChannel::clear() { keyframes.clear(); }

float AnimationChannel::start_time() const {
    // 0 for an empty channel, which cannot be told from a first keyframe at time 0.
    return keyframes.empty() ? 0.0f : keyframes.front().time;
}

float AnimationChannel::end_time() const {
    return keyframes.empty() ? 0.0f : keyframes.back().time;
}

float AnimationChannel::evaluate(float t) const {
    if (keyframes.empty()) return default_value;
    // Caught first because NaN fails both clamp tests and every bracket test below.
    if (std::isnan(t)) return keyframes.back().value;
    if (t <= keyframes.front().time) return keyframes.front().value;
    if (t >= keyframes.back().time || keyframes.size() == 1) return keyframes.back().value;
    for (std::size_t i = 0; i + 1 < keyframes.size(); ++i) {
        const TypedKeyframe& k0 = keyframes[i];
        const TypedKeyframe& k1 = keyframes[i + 1];
        // Example: k0 at 2 s and k1 at 4 s with t = 3 give span 2 and u = 0.5; at t exactly on an
        // inner keyframe the segment ending there matches first, so u = 1.
        if (!(k0.time <= t && t <= k1.time)) continue;
        const float span = k1.time - k0.time;
        // A zero span arises only from two keyframes at one time; the earlier value is returned.
        if (span <= 0.0f) return k0.value;
        const float u = (t - k0.time) / span;
        // The earlier keyframe's interp governs the segment; k1.interp matters only for the
        // segment after k1.
        switch (k0.interp) {
            case InterpMode::Step: return interp_step(k0, k1, u);
            case InterpMode::Linear: return interp_linear(k0, k1, u);
            case InterpMode::CubicBezier: return interp_cubic_bezier(k0, k1, u);
            case InterpMode::Spring: return interp_spring(k0, k1, u);
            case InterpMode::EaseIn: return interp_ease_in(k0, k1, u);
            case InterpMode::EaseOut: return interp_ease_out(k0, k1, u);
            case InterpMode::EaseInOut: return interp_ease_in_out(k0, k1, u);
        }
        // An unknown mode passes the segment over.
    }
    // Reached only when every bracketing segment had a mode outside the switch.
    return keyframes.back().value;
}

float AnimationChannel::evaluate_derivative(float t) const {
    // Central difference over ±0.001 s: linear from 0 at 0 s to 1 at 1 s gives (0.501 − 0.499) /
    // 0.002 = 1 at 0.5 s, and beyond either end the clamped evaluate gives 0.
    return (evaluate(t + 0.001f) - evaluate(t - 0.001f)) / 0.002f;
}

std::vector<float> AnimationChannel::sample(float t0, float t1, unsigned count) const {
    std::vector<float> values;
    if (count == 0) return values;
    values.reserve(count);
    if (count == 1) {
        values.push_back(evaluate(t0));
        return values;
    }
    // Example: t0 = 0, t1 = 1, count = 5 gives step 0.25 and times 0, 0.25, 0.5, 0.75, 1; t1 below
    // t0 samples backwards.
    const float step = (t1 - t0) / static_cast<float>(count - 1);
    for (unsigned i = 0; i < count; ++i) values.push_back(evaluate(t0 + static_cast<float>(i) * step));
    return values;
}

namespace {
// f = 0 gives k0.value and f = 1 k1.value; f outside [0, 1] extrapolates, which the spring's
// overshoot uses.
float mix(const TypedKeyframe& k0, const TypedKeyframe& k1, float f) {
    return k0.value + (k1.value - k0.value) * f;
}
}  // namespace

// At u = 1 (t exactly on the next inner keyframe) this still returns k0.value; the new value shows
// only after that instant.
float AnimationChannel::interp_step(const TypedKeyframe& k0, const TypedKeyframe&, float) {
    return k0.value;
}

float AnimationChannel::interp_linear(const TypedKeyframe& k0, const TypedKeyframe& k1, float u) {
    return mix(k0, k1, u);
}

float AnimationChannel::interp_cubic_bezier(const TypedKeyframe& k0, const TypedKeyframe& k1,
                                            float u) {
    // Value-only Bezier: the handles' time offsets do not bend the time axis.
    const float r = 1.0f - u;
    // Control values are k0.value, k0.value + out.dv, k1.value + in.dv and k1.value; at u = 0.5
    // the weights are 1/8, 3/8, 3/8, 1/8.
    return r * r * r * k0.value + 3.0f * u * r * r * (k0.value + k0.out_tangent.dv) +
           3.0f * u * u * r * (k1.value + k1.in_tangent.dv) + u * u * u * k1.value;
}

float AnimationChannel::interp_spring(const TypedKeyframe& k0, const TypedKeyframe& k1, float u) {
    // f(0) = 0; at u ≈ 0.393 (8u = π) f ≈ 1.095, an overshoot of about 9.5%; at u = 1 f ≈ 0.9985,
    // just short of k1.value.
    const float f = 1.0f - std::exp(-6.0f * u) * (std::cos(8.0f * u) + 0.75f * std::sin(8.0f * u));
    return mix(k0, k1, f);
}

float AnimationChannel::interp_ease_in(const TypedKeyframe& k0, const TypedKeyframe& k1, float u) {
    // u = 0.5 gives 0.25 of the way.
    return mix(k0, k1, u * u);
}

float AnimationChannel::interp_ease_out(const TypedKeyframe& k0, const TypedKeyframe& k1, float u) {
    const float r = 1.0f - u;
    // u = 0.5 gives 0.75 of the way.
    return mix(k0, k1, 1.0f - r * r);
}

float AnimationChannel::interp_ease_in_out(const TypedKeyframe& k0, const TypedKeyframe& k1,
                                           float u) {
    // Both halves give 0.5 at u = 0.5; u = 0.25 gives 0.125 and u = 0.75 gives 0.875.
    if (u < 0.5f) return mix(k0, k1, 2.0f * u * u);
    const float r = 1.0f - u;
    return mix(k0, k1, 1.0f - 2.0f * r * r);
}

}  // namespace quorvel
