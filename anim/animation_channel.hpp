#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// Interpolation of the segment that starts at a keyframe.
enum class InterpMode : std::uint8_t {
    Step = 0,
    Linear = 1,
    CubicBezier = 2,
    Spring = 3,
    EaseIn = 4,
    EaseOut = 5,
    EaseInOut = 6,
};

enum class TangentMode : std::uint8_t {
    Free = 0,     // handles set by hand, never recomputed
    Aligned = 1,  // the curve editor keeps the two handles opposite
    Flat = 2,     // handles zeroed when the mode is chosen
    Auto = 3,     // handles follow the neighbouring keyframes
};

// "Unknown" for values without a name.
const char* interp_mode_name(InterpMode mode);
const char* tangent_mode_name(TangentMode mode);

// A Bezier handle as offsets from its keyframe.
struct TangentHandle {
    float dt = 0.0f;
    float dv = 0.0f;
};

struct TypedKeyframe {
    float time = 0.0f;
    float value = 0.0f;
    InterpMode interp = InterpMode::Linear;
    TangentMode tangent_mode = TangentMode::Auto;
    TangentHandle in_tangent;
    TangentHandle out_tangent;
    bool selected = false;
};

// One animated scalar: a named, time-sorted list of keyframes with a default value. No lock
// of its own: the keyframe interpolator that holds it guards it.
//
// Keyframe times must be finite: a keyframe at a time that is not is refused, so the list
// always sorts.
class AnimationChannel {
public:
    AnimationChannel(const std::string& name, float default_value);

    void set_value_range(float min, float max);

    // Merges into a keyframe less than 0.001 s away (keeping its time and selection), or
    // appends and sorts; then recomputes the auto tangents.
    void add_keyframe(const TypedKeyframe& keyframe);
    // The same as add_keyframe for each in order, with one sort and one tangent pass at the
    // end, so that a long list costs n log n rather than n squared.
    void add_keyframes(const std::vector<TypedKeyframe>& list);
    void compute_auto_tangents();
    void sort_keyframes();
    // "The keyframe at t" is the first one with |time − t| strictly below the tolerance.
    bool remove_keyframe(float t, float tolerance);
    bool move_keyframe(float old_time, float new_time, float tolerance);
    TypedKeyframe* find_keyframe(float t, float tolerance);
    const TypedKeyframe* find_keyframe(float t, float tolerance) const;
    bool set_keyframe_value(float t, float value, float tolerance);
    bool set_keyframe_interp(float t, InterpMode mode, float tolerance);
    // Also switches the keyframe to Free so that auto tangents leave it alone.
    bool set_keyframe_tangents(float t, TangentHandle in, TangentHandle out, float tolerance);
    bool set_keyframe_tangent_mode(float t, TangentMode mode, float tolerance);
    // The Auto rule for one keyframe, whatever its mode.
    void compute_auto_tangent_at(std::size_t index);
    void clear();

    float start_time() const;
    float end_time() const;
    // The default value without keyframes; a time that is not a number gives the last value.
    float evaluate(float t) const;
    float evaluate_derivative(float t) const;
    // `count` values from t0 to t1, both ends included.
    std::vector<float> sample(float t0, float t1, unsigned count) const;

    // Segment formulas between k0 and k1 at fraction u.
    static float interp_step(const TypedKeyframe& k0, const TypedKeyframe& k1, float u);
    static float interp_linear(const TypedKeyframe& k0, const TypedKeyframe& k1, float u);
    static float interp_cubic_bezier(const TypedKeyframe& k0, const TypedKeyframe& k1, float u);
    static float interp_spring(const TypedKeyframe& k0, const TypedKeyframe& k1, float u);
    static float interp_ease_in(const TypedKeyframe& k0, const TypedKeyframe& k1, float u);
    static float interp_ease_out(const TypedKeyframe& k0, const TypedKeyframe& k1, float u);
    static float interp_ease_in_out(const TypedKeyframe& k0, const TypedKeyframe& k1, float u);

    std::string name;
    float default_value = 0.0f;
    float min_value = 0.0f;
    float max_value = 1.0f;
    bool has_range = false;
    std::vector<TypedKeyframe> keyframes;

private:
    std::ptrdiff_t index_at(float t, float tolerance) const;
};

}  // namespace quorvel
