/*
 * Keeps animation channels under numeric ids together with value bindings and camera bindings, all
 * guarded by one mutex that every public method takes; the *_unlocked helpers expect the caller to
 * hold it already. `evaluate` walks the value bindings in the order they were added, finds each
 * one's channel by linear search, and writes the scaled value to a float, a colour's alpha or a
 * callback; it then drives the camera fields. New ids come from a counter that skips ids in use
 * and, once the counter has passed the largest id, falls back to the lowest free one. `serialize`
 * builds the JSON text by hand; `deserialize` reads it back through json_text key lookups,
 * replaces the channels and value bindings, moves the counter past the ids it read, and gives
 * fresh ids to repeated ones.
 */
#include "anim/keyframe_interpolator.hpp"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "anim/json_text.hpp"
#include "core/camera.hpp"
#include "core/logger.hpp"
#include "core/types.hpp"

namespace quorvel {

namespace {

// Passed to AnimationChannel::remove_keyframe as the time tolerance for the keyframe to remove.
constexpr float kKeyframeTolerance = 0.001f;

// Ids read from text are 64-bit: any value outside the 32-bit range, such as -5 or 4294967296,
// becomes 0.
std::uint32_t channel_id_or_zero(std::int64_t id) {
    if (id < 0 || id > std::numeric_limits<std::uint32_t>::max()) return 0;
    return static_cast<std::uint32_t>(id);
}

// The objects of the array that starts at `open`, each passed as its own text. An object
// that never closes ends the scan.
template <typename Visit>
void for_each_object(std::string_view text, std::size_t open, Visit&& visit) {
    // Scanning starts just past '['. Quoted strings are skipped whole, so a brace or bracket
    // inside a name is never taken as structure. Commas, numbers and white space between objects
    // are stepped over one character at a time.
    std::size_t i = open + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ']') return;
        if (c == '"') {
            i = json_text::skip_string(text, i);
            if (i == json_text::npos) return;
            continue;
        }
        if (c == '{') {
            const std::size_t close = json_text::matching_close(text, i);
            if (close == json_text::npos) return;
            // The object is passed with both of its braces: for [{"a":1},{"b":2}] the callback
            // gets {"a":1} and then {"b":2}.
            visit(text.substr(i, close - i + 1));
            i = close + 1;
            continue;
        }
        ++i;
    }
}

// The opening bracket of the array that is the key's value; npos when there is none.
std::size_t array_after_key(std::string_view text, std::string_view key) {
    std::size_t at = json_text::find_key(text, key);
    if (at == json_text::npos) return json_text::npos;
    // White space between the colon and '[' is allowed; any other value, such as a number or an
    // object, gives npos.
    at = text.find_first_not_of(" \t\r\n", at);
    return at != json_text::npos && text[at] == '[' ? at : json_text::npos;
}

// A handle written as "[dt,dv]"; (0, 0) when either number cannot be read.
TangentHandle read_handle(std::string_view text, std::string_view key) {
    const std::size_t open = array_after_key(text, key);
    if (open == json_text::npos) return {};
    // read_float skips any white space after '['. For "[0.5, -1]", dt is 0.5 and the first comma
    // after the bracket leads to dv = -1.
    const auto dt = json_text::read_float(text, open + 1);
    const std::size_t comma = text.find(',', open);
    if (!dt || comma == json_text::npos) return {};
    const auto dv = json_text::read_float(text, comma + 1);
    if (!dv) return {};
    return {*dt, *dv};
}

TypedKeyframe read_keyframe(std::string_view text) {
    TypedKeyframe k;
    k.time = json_text::float_or(text, "t", 0.0f);
    k.value = json_text::float_or(text, "v", 0.0f);
    // Only the low 8 bits reach the enum, so 257 is read as 1. A missing key gives 0.
    k.interp = static_cast<InterpMode>(json_text::integer_or(text, "i", 0) & 0xFF);
    k.tangent_mode = static_cast<TangentMode>(json_text::integer_or(text, "tm", 0) & 0xFF);
    k.in_tangent = read_handle(text, "it");
    k.out_tangent = read_handle(text, "ot");
    return k;
}

// The float is widened to double, so it is written in append_number's six-significant-digit form.
void append_float(std::string& out, float value) { json_text::append_number(out, value); }

}  // namespace

std::uint32_t KeyframeInterpolator::add_channel(const std::string& name, float default_value,
                                                const std::vector<std::uint32_t>& also_in_use) {
    // The lock is held across both choosing the id and pushing the channel, so two concurrent
    // calls cannot both pick the same free id.
    std::lock_guard lock(mutex_);
    const std::uint32_t id = take_channel_id_unlocked(also_in_use);
    if (id == 0) {
        QUORVEL_LOG_WARN("anim", "Channel \"{}\" not added: {}", name, no_channel_id_left);
        return 0;
    }
    channels_.push_back(Entry{id, AnimationChannel(name, default_value)});
    return id;
}

// The caller must hold the mutex. Example for the counter phase: with next_channel_id_ = 3 and ids
// 3 and 4 in use, 5 is returned and the counter is left at 6.
std::uint32_t KeyframeInterpolator::take_channel_id_unlocked(
    const std::vector<std::uint32_t>& also_in_use) {
    constexpr std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    const auto in_use = [&](std::uint32_t id) {
        return find_channel_unlocked(id) != nullptr ||
               std::find(also_in_use.begin(), also_in_use.end(), id) != also_in_use.end();
    };
    // Counting on skips only ids in use, so this ends within as many steps as there are.
    while (next_channel_id_ != 0) {
        const std::uint32_t id = next_channel_id_;
        // Setting the counter to 0 instead of letting it wrap switches this method to the search
        // below for good.
        next_channel_id_ = id == largest ? 0 : id + 1;
        if (!in_use(id)) return id;
    }
    // The count has passed the largest id: the lowest id in use by nothing.
    std::vector<std::uint32_t> used = also_in_use;
    used.reserve(used.size() + channels_.size());
    for (const Entry& e : channels_) used.push_back(e.id);
    std::sort(used.begin(), used.end());
    // Walking the sorted ids: for {1, 2, 4} the candidate rises from 1 to 3, and 4 > 3 stops the
    // walk, so 3 is returned. Duplicates do no harm, because an id below the candidate is simply
    // passed over.
    std::uint32_t candidate = 1;
    for (const std::uint32_t id : used) {
        if (id > candidate) break;
        if (id == candidate) {
            // Every id from 1 to the largest is taken, so there is nothing to give.
            if (candidate == largest) return 0;
            ++candidate;
        }
    }
    return candidate;
}

void KeyframeInterpolator::remove_channel(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    // Only the first entry with the id is removed, while every value binding with that id is
    // removed.
    const auto it = std::find_if(channels_.begin(), channels_.end(),
                                 [id](const Entry& e) { return e.id == id; });
    if (it == channels_.end()) return;
    channels_.erase(it);
    std::erase_if(bindings_, [id](const ChannelBinding& b) { return b.channel_id == id; });
}

AnimationChannel* KeyframeInterpolator::channel(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    return find_channel_unlocked(id);
}

const AnimationChannel* KeyframeInterpolator::channel(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    return find_channel_unlocked(id);
}

// Linear search that returns the first match; it takes no lock.
AnimationChannel* KeyframeInterpolator::find_channel_unlocked(std::uint32_t id) {
    for (Entry& e : channels_) {
        if (e.id == id) return &e.channel;
    }
    return nullptr;
}

const AnimationChannel* KeyframeInterpolator::find_channel_unlocked(std::uint32_t id) const {
    for (const Entry& e : channels_) {
        if (e.id == id) return &e.channel;
    }
    return nullptr;
}

std::vector<KeyframeInterpolator::Entry>& KeyframeInterpolator::channels() {
    std::lock_guard lock(mutex_);
    return channels_;
}

const std::vector<KeyframeInterpolator::Entry>& KeyframeInterpolator::channels() const {
    std::lock_guard lock(mutex_);
    return channels_;
}

std::size_t KeyframeInterpolator::channel_count() const {
    std::lock_guard lock(mutex_);
    return channels_.size();
}

// The channel is not checked here. A binding whose channel does not exist is skipped by evaluate.
// Binding the same target twice adds two entries, and both are written in turn.
void KeyframeInterpolator::bind(std::uint32_t channel_id, const std::string& name, float* target,
                                float scale, float offset, const void* owner) {
    std::lock_guard lock(mutex_);
    bindings_.push_back(ChannelBinding{channel_id, name, target, scale, offset, owner});
}

void KeyframeInterpolator::bind_color(std::uint32_t channel_id, const std::string& name,
                                      Color* target, const void* owner) {
    std::lock_guard lock(mutex_);
    // Colour bindings always use scale 1 and offset 0, so the channel value goes to the alpha
    // unchanged apart from the clamp.
    bindings_.push_back(ChannelBinding{channel_id, name, target, 1.0f, 0.0f, owner});
}

void KeyframeInterpolator::bind_callback(std::uint32_t channel_id, const std::string& name,
                                         std::function<void(float)> callback, float scale,
                                         float offset, const void* owner) {
    std::lock_guard lock(mutex_);
    bindings_.push_back(
        ChannelBinding{channel_id, name, std::move(callback), scale, offset, owner});
}

void KeyframeInterpolator::bind_camera(Camera* camera, std::uint32_t azimuth_channel,
                                       std::uint32_t elevation_channel,
                                       std::uint32_t distance_channel, std::uint32_t fov_channel) {
    std::lock_guard lock(mutex_);
    // Removing before pushing keeps at most one binding for each camera.
    std::erase_if(camera_bindings_, [camera](const CameraBinding& b) { return b.camera == camera; });
    camera_bindings_.push_back(
        CameraBinding{camera, azimuth_channel, elevation_channel, distance_channel, fov_channel});
}

void KeyframeInterpolator::unbind_camera(Camera* camera) {
    std::lock_guard lock(mutex_);
    std::erase_if(camera_bindings_, [camera](const CameraBinding& b) { return b.camera == camera; });
}

void KeyframeInterpolator::unbind(std::uint32_t channel_id) {
    std::lock_guard lock(mutex_);
    std::erase_if(bindings_,
                  [channel_id](const ChannelBinding& b) { return b.channel_id == channel_id; });
}

void KeyframeInterpolator::unbind_all() {
    std::lock_guard lock(mutex_);
    bindings_.clear();
    camera_bindings_.clear();
}

std::size_t KeyframeInterpolator::unbind_owner(const void* owner) {
    // A null owner returns before the lock is taken, so it never matches the bindings that name no
    // owner.
    if (owner == nullptr) return 0;
    std::lock_guard lock(mutex_);
    // Callback bindings match only through their owner field; float and colour bindings also match
    // when their target pointer equals `owner`.
    const auto writes_to = [owner](const ChannelBinding& b) {
        if (b.owner == owner) return true;
        if (const auto* f = std::get_if<float*>(&b.target)) return *f == owner;
        if (const auto* c = std::get_if<Color*>(&b.target)) return *c == owner;
        return false;
    };
    // std::erase_if returns how many elements it removed, so the result counts value bindings and
    // camera bindings together.
    return std::erase_if(bindings_, writes_to) +
           std::erase_if(camera_bindings_,
                         [owner](const CameraBinding& b) { return b.camera == owner; });
}

const std::vector<ChannelBinding>& KeyframeInterpolator::bindings() const {
    std::lock_guard lock(mutex_);
    return bindings_;
}

const std::vector<CameraBinding>& KeyframeInterpolator::camera_bindings() const {
    std::lock_guard lock(mutex_);
    return camera_bindings_;
}

void KeyframeInterpolator::evaluate(float t) {
    std::lock_guard lock(mutex_);
    if (!bindings_.empty() && !channels_.empty()) {
        for (const ChannelBinding& b : bindings_) {
            const AnimationChannel* ch = find_channel_unlocked(b.channel_id);
            if (!ch) continue;
            // Example: channel value 0.5, scale 2 and offset 1 give 2.0.
            const float v = ch->evaluate(t) * b.scale + b.offset;
            std::visit(
                [v](const auto& target) {
                    using T = std::decay_t<decltype(target)>;
                    if constexpr (std::is_same_v<T, float*>) {
                        // A null pointer, or an empty function below, is skipped instead of being
                        // called.
                        if (target) *target = v;
                    } else if constexpr (std::is_same_v<T, Color*>) {
                        // Example: a value of 1.3 sets the alpha to 1.0, and -0.2 sets it to 0.
                        if (target) target->a = std::clamp(v, 0.0f, 1.0f);
                    } else {
                        if (target) target(v);
                    }
                },
                b.target);
        }
    }
    // Cameras are driven after all value bindings, whether or not any value binding ran.
    for (const CameraBinding& b : camera_bindings_) {
        if (!b.camera) continue;
        bool orbit_changed = false;
        // An id of 0 or a channel that cannot be found leaves the field as it is. Only azimuth,
        // elevation and distance count as orbit changes, so a camera that animates only fov never
        // has its position recomputed.
        const auto drive = [&](std::uint32_t id, float& field, bool moves_orbit) {
            if (id == 0) return;
            const AnimationChannel* ch = find_channel_unlocked(id);
            if (!ch) return;
            field = ch->evaluate(t);
            orbit_changed = orbit_changed || moves_orbit;
        };
        drive(b.azimuth_channel, b.camera->azimuth, true);
        drive(b.elevation_channel, b.camera->elevation, true);
        drive(b.distance_channel, b.camera->distance, true);
        drive(b.fov_channel, b.camera->fov, false);
        // The position is rebuilt once per camera, after all three orbit fields have been set.
        if (orbit_changed) b.camera->update_position_from_orbit();
    }
}

float KeyframeInterpolator::evaluate_channel(std::uint32_t id, float t) const {
    std::lock_guard lock(mutex_);
    const AnimationChannel* ch = find_channel_unlocked(id);
    return ch ? ch->evaluate(t) : 0.0f;
}

void KeyframeInterpolator::add_keyframe(std::uint32_t channel_id, const TypedKeyframe& keyframe) {
    std::lock_guard lock(mutex_);
    if (AnimationChannel* ch = find_channel_unlocked(channel_id)) ch->add_keyframe(keyframe);
}

bool KeyframeInterpolator::remove_keyframe(std::uint32_t channel_id, float t) {
    std::lock_guard lock(mutex_);
    AnimationChannel* ch = find_channel_unlocked(channel_id);
    // False both when the channel is missing and when the channel removes nothing.
    return ch && ch->remove_keyframe(t, kKeyframeTolerance);
}

void KeyframeInterpolator::compute_all_auto_tangents() {
    std::lock_guard lock(mutex_);
    for (Entry& e : channels_) e.channel.compute_auto_tangents();
}

float KeyframeInterpolator::duration() const {
    std::lock_guard lock(mutex_);
    float longest = 0.0f;
    for (const Entry& e : channels_) {
        // Channels with no keyframes are left out; with none at all, or only negative end times,
        // the result is 0.
        if (!e.channel.keyframes.empty()) longest = std::max(longest, e.channel.end_time());
    }
    return longest;
}

std::size_t KeyframeInterpolator::total_keyframe_count() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const Entry& e : channels_) count += e.channel.keyframes.size();
    return count;
}

std::string KeyframeInterpolator::serialize() const {
    std::lock_guard lock(mutex_);
    // Shape of the output:
    // {"channels":[{"id":1,"name":"x","default":0,"keyframes":[{"t":0,"v":1,"i":0,"tm":0,"it":[0,0],"ot":[0,0]}]}]}.
    // The reader looks keys up, so their order is not relied on.
    std::string out = "{\"channels\":[";
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const Entry& e = channels_[c];
        if (c > 0) out += ',';
        out += "{\"id\":" + std::to_string(e.id) + ",\"name\":";
        json_text::append_string(out, e.channel.name);
        out += ",\"default\":";
        append_float(out, e.channel.default_value);
        out += ",\"keyframes\":[";
        for (std::size_t i = 0; i < e.channel.keyframes.size(); ++i) {
            const TypedKeyframe& k = e.channel.keyframes[i];
            if (i > 0) out += ',';
            out += "{\"t\":";
            append_float(out, k.time);
            out += ",\"v\":";
            append_float(out, k.value);
            // Enums are written as unsigned integers, which read_keyframe masks back to 8 bits.
            out += ",\"i\":" + std::to_string(static_cast<unsigned>(k.interp));
            out += ",\"tm\":" + std::to_string(static_cast<unsigned>(k.tangent_mode));
            out += ",\"it\":[";
            append_float(out, k.in_tangent.dt);
            out += ',';
            append_float(out, k.in_tangent.dv);
            out += "],\"ot\":[";
            append_float(out, k.out_tangent.dt);
            out += ',';
            append_float(out, k.out_tangent.dv);
            out += "]}";
        }
        out += "]}";
    }
    out += "]}";
    return out;
}

bool KeyframeInterpolator::deserialize(const std::string& json,
                                       const std::vector<std::uint32_t>& also_in_use) {
    const std::string_view text(json);
    // This check runs before the lock is taken and before anything is cleared, so text without the
    // key leaves the state unchanged.
    if (json_text::find_key(text, "channels") == json_text::npos) return false;
    std::lock_guard lock(mutex_);
    // Camera bindings are kept. A "channels" key whose value is not an array leaves no channels
    // and still returns true.
    channels_.clear();
    bindings_.clear();
    const std::size_t open = array_after_key(text, "channels");
    if (open == json_text::npos) return true;
    for_each_object(text, open, [this](std::string_view object) {
        // A missing or unreadable id gives 0.
        const std::uint32_t id = channel_id_or_zero(json_text::integer_or(object, "id", 0));
        std::string name;
        if (const std::size_t at = json_text::find_key(object, "name"); at != json_text::npos)
            name = json_text::read_string(object, at).value_or(std::string());
        AnimationChannel channel(name, json_text::float_or(object, "default", 0.0f));
        if (const std::size_t keys = array_after_key(object, "keyframes"); keys != json_text::npos) {
            std::vector<TypedKeyframe> read;
            for_each_object(object, keys, [&read](std::string_view keyframe) {
                read.push_back(read_keyframe(keyframe));
            });
            channel.add_keyframes(read);
        }
        // The counter moves only forward, past the largest id read: ids 3 and 7 with the counter
        // at 1 leave it at 8. Reading the largest id switches id choice to the lowest-free search.
        // A counter already at 0 stays at 0.
        if (next_channel_id_ != 0 && id >= next_channel_id_)
            next_channel_id_ = id == std::numeric_limits<std::uint32_t>::max() ? 0 : id + 1;
        channels_.push_back(Entry{id, std::move(channel)});
    });
    // A later channel under an id an earlier one has could never be reached by its id (every
    // lookup finds the first): it gets an id of its own once all the text's ids are known.
    std::unordered_set<std::uint32_t> seen;
    for (Entry& entry : channels_) {
        // The first channel with a given id keeps it. For ids 2, 2 read with the counter at 3, the
        // second channel is given 3.
        if (seen.insert(entry.id).second) continue;
        // Every other channel has an id of its own, so one is left as long as ids are.
        const std::uint32_t fresh = take_channel_id_unlocked(also_in_use);
        QUORVEL_LOG_WARN("anim", "Channel \"{}\" read under id {}, which an earlier channel has: kept under id {}",
                         entry.channel.name, entry.id, fresh);
        entry.id = fresh;
    }
    return true;
}

}  // namespace quorvel
