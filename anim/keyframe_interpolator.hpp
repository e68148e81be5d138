#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "anim/animation_channel.hpp"

namespace quorvel {

class Camera;
struct Color;

// What a binding drives: a float, the alpha of a colour, or a function.
using KeyframeTarget = std::variant<float*, Color*, std::function<void(float)>>;

struct ChannelBinding {
    std::uint32_t channel_id = 0;
    std::string name;  // a label; nothing looks it up
    KeyframeTarget target;
    float scale = 1.0f;
    float offset = 0.0f;
    // The object whose removal must end this binding (a series, an axes); null when none
    // was named. `unbind_owner` finds bindings by it and by their target pointer.
    const void* owner = nullptr;
};

// Channel id 0 marks a camera parameter that is not bound.
struct CameraBinding {
    Camera* camera = nullptr;
    std::uint32_t azimuth_channel = 0;
    std::uint32_t elevation_channel = 0;
    std::uint32_t distance_channel = 0;
    std::uint32_t fov_channel = 0;
};

// Owns animation channels under numeric ids (from 1) and drives bound targets from them.
//
// Targets are borrowed. Whatever binds a float, colour, camera or a function that reaches a
// series or axes must end the binding before that object goes: `unbind_owner` with the object
// (or the target pointer) is the hook to call from a removal notice such as
// `AxesBase::on_series_removed`.
//
// Every operation takes the mutex; targets are written and callbacks called while it is held,
// so a callback must not call back into the same interpolator.
class KeyframeInterpolator {
public:
    struct Entry {
        std::uint32_t id = 0;
        AnimationChannel channel;
    };

    // A new id is never 0 (unbound) nor one in use: ids count up from 1, past ids in use, and
    // once the count has passed the largest (ids read from a file may take it there), the
    // lowest unused one is given. `also_in_use` names ids that no channel here holds but
    // something still drives (a timeline's tracks after a restore). 0 when every id is in
    // use; the warning logged then says why.
    std::uint32_t add_channel(const std::string& name, float default_value,
                              const std::vector<std::uint32_t>& also_in_use = {});
    // Why add_channel returned 0.
    static constexpr const char* no_channel_id_left = "every channel id is in use";
    // Also removes the channel's value bindings (camera bindings stay and find nothing).
    void remove_channel(std::uint32_t id);
    // Valid until a channel is added or removed.
    AnimationChannel* channel(std::uint32_t id);
    const AnimationChannel* channel(std::uint32_t id) const;
    // For callers that already hold the lock.
    AnimationChannel* find_channel_unlocked(std::uint32_t id);
    const AnimationChannel* find_channel_unlocked(std::uint32_t id) const;
    // Read and marked in place by the curve editor on the UI thread.
    // Ids are not to be changed through it.
    std::vector<Entry>& channels();
    const std::vector<Entry>& channels() const;
    std::size_t channel_count() const;

    // The stored value is channel value × scale + offset. `owner` names the object whose
    // removal must end the binding; the target pointer counts as its own owner.
    void bind(std::uint32_t channel_id, const std::string& name, float* target,
              float scale = 1.0f, float offset = 0.0f, const void* owner = nullptr);
    // The value goes to the colour's alpha, clamped to [0, 1].
    void bind_color(std::uint32_t channel_id, const std::string& name, Color* target,
                    const void* owner = nullptr);
    void bind_callback(std::uint32_t channel_id, const std::string& name,
                       std::function<void(float)> callback, float scale = 1.0f,
                       float offset = 0.0f, const void* owner = nullptr);
    // Replaces any earlier binding of the same camera.
    void bind_camera(Camera* camera, std::uint32_t azimuth_channel,
                     std::uint32_t elevation_channel, std::uint32_t distance_channel,
                     std::uint32_t fov_channel);
    void unbind_camera(Camera* camera);
    void unbind(std::uint32_t channel_id);
    void unbind_all();
    // The removal hook: drops every value binding owned by `owner` or writing to it, and the
    // binding of a camera at that address. Returns how many bindings went.
    std::size_t unbind_owner(const void* owner);
    const std::vector<ChannelBinding>& bindings() const;
    const std::vector<CameraBinding>& camera_bindings() const;

    void evaluate(float t);
    // 0 when no channel has the id.
    float evaluate_channel(std::uint32_t id, float t) const;
    void add_keyframe(std::uint32_t channel_id, const TypedKeyframe& keyframe);
    bool remove_keyframe(std::uint32_t channel_id, float t);
    void compute_all_auto_tangents();
    // The latest last-keyframe time over all channels.
    float duration() const;
    std::size_t total_keyframe_count() const;

    // Names are escaped on writing and unescaped on reading, so they round-trip. Reading
    // never throws: unreadable numbers give 0. A channel read under an id an earlier one of
    // the text has is kept under a new id (never one of `also_in_use`), with a warning.
    // False, with nothing changed, when the text has no "channels" key.
    std::string serialize() const;
    bool deserialize(const std::string& json, const std::vector<std::uint32_t>& also_in_use = {});

private:
    std::uint32_t take_channel_id_unlocked(const std::vector<std::uint32_t>& also_in_use);

    mutable std::mutex mutex_;
    std::vector<Entry> channels_;
    std::vector<ChannelBinding> bindings_;
    std::vector<CameraBinding> camera_bindings_;
    std::uint32_t next_channel_id_ = 1;  // 0 once the count has passed the largest id
};

}  // namespace quorvel
