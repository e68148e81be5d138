/*
 * Derives view and projection matrices from the camera state, applies orbit, pan, zoom, dolly, fit
 * and reset to it, and writes and reads it as JSON. Orbit, perspective zoom, fit and reset change
 * angles or distance and then call `update_position_from_orbit`, which rebuilds `position` and
 * `up` around `target`. Pan and dolly move the vectors directly. The reader looks each key up on
 * its own, so key order does not matter and a missing key leaves its member alone.
 */
#include "core/camera.hpp"

#include "core/vec3_math.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace quorvel {
namespace {

// Bounds on the zoomed distance or orthographic size, and on the eye-to-target length after a
// dolly.
constexpr float kMinDistance = 0.1f;
constexpr float kMaxDistance = 10000.0f;

float radians(float degrees) {
    return degrees * 3.1415927f / 180.0f;
}

using namespace vec3_math;

// The rotation rows are the basis's right, up and negated forward vectors at stride 4, with the
// translation at indices 12 to 14, so the eye maps to the origin and the view direction to
// negative z.
mat4 look_at(const vec3& eye, const vec3& target, const vec3& up) {
    const ViewBasis basis = view_basis(eye, target, up);
    const vec3& f = basis.forward;
    const vec3& s = basis.right;
    const vec3& u = basis.up;
    mat4 m;
    m[0] = static_cast<float>(s.x);
    m[1] = static_cast<float>(u.x);
    m[2] = static_cast<float>(-f.x);
    m[4] = static_cast<float>(s.y);
    m[5] = static_cast<float>(u.y);
    m[6] = static_cast<float>(-f.y);
    m[8] = static_cast<float>(s.z);
    m[9] = static_cast<float>(u.z);
    m[10] = static_cast<float>(-f.z);
    m[12] = static_cast<float>(-dot(s, eye));
    m[13] = static_cast<float>(-dot(u, eye));
    m[14] = static_cast<float>(dot(f, eye));
    m[15] = 1.0f;
    return m;
}

// Used as a divisor below: a zero orthographic size, aspect or clip depth gives a unit scale
// instead of a division by zero.
float nonzero_or_one(float v) {
    return v == 0.0f ? 1.0f : v;
}

// --- Reading the camera state -------------------------------------------------------------
// Keys are found by their first quoted occurrence anywhere in the text, as every JSON reader
// of the program does. A value that cannot be read yields nothing and the member keeps its
// value.

std::string_view skip_space(std::string_view text) {
    // `from_chars` accepts no leading '+', so one is dropped here: "+2.5" reads as 2.5, while
    // "+-2" keeps its '+' and fails.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\f' || text[i] == '\v')) {
        ++i;
    }
    text.remove_prefix(i);
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    return text;
}

std::optional<float> read_float(std::string_view text) {
    text = skip_space(text);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // `from_chars` also parses "inf" and "nan", so the finiteness test is what refuses them; an
    // out-of-range number fails through `error`.
    if (error != std::errc{} || end == text.data() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> read_int(std::string_view text) {
    text = skip_space(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::size_t> find_key(std::string_view json, std::string_view key) {
    std::string quoted;
    quoted.reserve(key.size() + 2);
    quoted += '"';
    quoted += key;
    quoted += '"';
    const std::size_t at = json.find(quoted);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    return at;
}

// The text right after the first `mark` at or after `from`.
std::optional<std::string_view> after(std::string_view json, char mark, std::size_t from) {
    const std::size_t at = json.find(mark, from);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    return json.substr(at + 1);
}

std::optional<float> float_value(std::string_view json, std::string_view key) {
    const auto at = find_key(json, key);
    if (!at) {
        return std::nullopt;
    }
    const auto value = after(json, ':', *at);
    return value ? read_float(*value) : std::nullopt;
}

std::optional<int> int_value(std::string_view json, std::string_view key) {
    const auto at = find_key(json, key);
    if (!at) {
        return std::nullopt;
    }
    const auto value = after(json, ':', *at);
    return value ? read_int(*value) : std::nullopt;
}

// "[x,y,z]" after the key; all three components must be readable.
std::optional<vec3> vector_value(std::string_view json, std::string_view key) {
    const auto at = find_key(json, key);
    if (!at) {
        return std::nullopt;
    }
    // The numbers are read from just after '[' and after each of the next two commas; `from_chars`
    // stops at each comma, so "[1, 2.5, -3]" gives (1, 2.5, -3).
    const std::size_t open = json.find('[', *at);
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t first_comma = json.find(',', open);
    if (first_comma == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t second_comma = json.find(',', first_comma + 1);
    if (second_comma == std::string_view::npos) {
        return std::nullopt;
    }
    const auto x = read_float(json.substr(open + 1));
    const auto y = read_float(json.substr(first_comma + 1));
    const auto z = read_float(json.substr(second_comma + 1));
    if (!x || !y || !z) {
        return std::nullopt;
    }
    return vec3{*x, *y, *z};
}

void append_number(std::string& out, double value) {
    // 400 characters hold any finite double in fixed notation with six decimals. A non-finite
    // value is written as text that `read_float` refuses, so reading it back keeps the member's
    // old value.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (error == std::errc{}) {
        out.append(buffer, end);
    } else {
        out += "0.000000";
    }
}

void append_vector(std::string& out, const vec3& v) {
    out += '[';
    append_number(out, v.x);
    out += ',';
    append_number(out, v.y);
    out += ',';
    append_number(out, v.z);
    out += ']';
}

}  // namespace

mat4 Camera::view_matrix() const {
    return look_at(position, target, up);
}

mat4 Camera::projection_matrix(float aspect) const {
    mat4 m;
    if (projection_mode == ProjectionMode::Perspective) {
        // Depth runs from 0 at the near plane to 1 at the far plane: view z = -near_clip gives
        // clip z 0, and z = -far_clip gives clip z equal to w. With fov 90, t is 1, so m[5] is -1
        // and m[0] is 1 / aspect.
        const float t = std::tan(radians(fov) * 0.5f);
        m[0] = 1.0f / (t * aspect);
        m[5] = -1.0f / t;
        m[10] = far_clip / (near_clip - far_clip);
        m[11] = -1.0f;
        m[14] = near_clip * far_clip / (near_clip - far_clip);
        return m;
    }
    // The box is centred on the view axis, so both offsets come out zero. Size 10 and aspect 2
    // give m[0] = 0.05 and m[5] = -0.1; depth maps -near_clip to 0 and -far_clip to 1.
    const float w = ortho_size * aspect;
    const float width = nonzero_or_one(2.0f * w);
    const float height = nonzero_or_one(2.0f * ortho_size);
    const float depth = nonzero_or_one(far_clip - near_clip);
    m[0] = 2.0f / width;
    m[5] = -2.0f / height;
    m[10] = -1.0f / depth;
    m[12] = -(w - w) / width;
    m[13] = (ortho_size - ortho_size) / height;
    m[14] = -near_clip / depth;
    m[15] = 1.0f;
    return m;
}

void Camera::orbit(float d_azimuth, float d_elevation) {
    // Wrapped with fmod: stepping by 360 never ends for an infinite or very large angle.
    float a = azimuth + d_azimuth;
    // A non-finite sum leaves the azimuth unchanged. Example: 350 + 20 gives 10, and -30 stays -30
    // under fmod and becomes 330. A tiny negative remainder can round to exactly 360 once 360 is
    // added; the test turns that into 0.
    if (std::isfinite(a)) {
        a = std::fmod(a, 360.0f);
        if (a < 0.0f) {
            a += 360.0f;
        }
        azimuth = (a >= 360.0f || a == 0.0f) ? 0.0f : a;  // also turns -0 into 0
    }
    const float e = elevation + d_elevation;
    // A NaN step is ignored; infinities clamp to 89 or -89.
    if (!std::isnan(e)) {
        elevation = std::clamp(e, -89.0f, 89.0f);
    }
    update_position_from_orbit();
}

void Camera::update_position_from_orbit() {
    const float a = radians(azimuth);
    const float e = radians(elevation);
    const float d = distance;
    // `h` is the radius in the plane normal to the up axis and sin(e) * d the height along it.
    // With Y up, azimuth 0, elevation 0 and distance 5, the eye sits at target + (5, 0, 0).
    const float h = std::cos(e) * d;
    if (up_axis == UpAxis::Z) {
        const float ox = std::cos(a) * h;
        const float oy = std::sin(a) * h;
        const float oz = std::sin(e) * d;
        position = {target.x + ox, target.y + oy, target.z + oz};
        up = {0.0, 0.0, 1.0};
    } else {
        const float ox = std::cos(a) * h;
        const float oy = std::sin(e) * d;
        const float oz = std::sin(a) * h;
        position = {target.x + ox, target.y + oy, target.z + oz};
        up = {0.0, 1.0, 0.0};
    }
}

void Camera::pan(float dx, float dy, float /*width*/, float /*height*/) {
    const ViewBasis basis = view_basis(position, target, up);
    // Drag speed follows the view size: at distance 5 a drag of 100 pixels in x moves eye and
    // target 1 unit against the right vector.
    const float speed =
        0.002f * (projection_mode == ProjectionMode::Orthographic ? ortho_size : distance);
    const float a = -(dx * speed);
    const float b = speed * dy;
    const vec3 delta = add(scale(basis.up, b), scale(basis.right, a));
    position = add(position, delta);
    target = add(target, delta);
}

void Camera::zoom(float factor) {
    const bool orthographic = projection_mode != ProjectionMode::Perspective;
    const float current = orthographic ? ortho_size : distance;
    const float scaled = current * factor;
    // Only NaN, such as 0 times infinity, is refused; other products are clamped. Distance 5 with
    // factor 0.5 gives 2.5, and factor 0 gives 0.1.
    if (std::isnan(scaled)) {
        return;
    }
    const float limited = std::max(std::min(scaled, kMaxDistance), kMinDistance);
    if (orthographic) {
        ortho_size = limited;
        return;
    }
    distance = limited;
    update_position_from_orbit();
}

void Camera::dolly(float amount) {
    // The distance is measured from the moved eye, so a later zoom starts from it: distance 5 and
    // amount 2 leave 3, while amount 5 would leave 0 and is refused.
    const vec3 direction = normalized(sub(target, position));
    const vec3 candidate = add(position, scale(direction, amount));
    const vec3 offset = sub(target, candidate);
    const float length = static_cast<float>(std::sqrt(dot(offset, offset)));
    if (length >= kMinDistance && length <= kMaxDistance) {
        position = candidate;
        distance = length;
    }
}

void Camera::fit_to_bounds(vec3 min, vec3 max) {
    target = scale(add(min, max), 0.5);
    float extent = static_cast<float>(std::max({max.x - min.x, max.y - min.y, max.z - min.z}));
    // The negated test also catches NaN; a flat or empty box is framed as one unit wide.
    if (!(extent >= 1e-6f)) {
        extent = 1.0f;
    }
    if (projection_mode != ProjectionMode::Perspective) {
        ortho_size = extent * 0.6f;
        distance = extent * 2.0f;
    } else {
        // The distance at which the extent fills the vertical field, times 1.5: extent 2 with fov
        // 90 gives 2 / (2 * 1) * 1.5 = 1.5.
        distance = extent / (2.0f * std::tan(radians(fov) * 0.5f)) * 1.5f;
    }
    update_position_from_orbit();
}

void Camera::reset() {
    target = {};
    projection_mode = ProjectionMode::Perspective;
    fov = 45.0f;
    ortho_size = 10.0f;
    azimuth = 45.0f;
    elevation = 30.0f;
    distance = 5.0f;
    update_position_from_orbit();
}

std::string Camera::serialize() const {
    std::string out;
    out.reserve(320);
    out += "{\"position\":";
    append_vector(out, position);
    out += ",\"target\":";
    append_vector(out, target);
    out += ",\"up\":";
    append_vector(out, up);
    out += ",\"projection_mode\":";
    out += projection_mode != ProjectionMode::Perspective ? '1' : '0';
    out += ",\"up_axis\":";
    out += up_axis == UpAxis::Z ? '1' : '0';
    const std::pair<const char*, float> numbers[] = {
        {"fov", fov},           {"near_clip", near_clip}, {"far_clip", far_clip},
        {"ortho_size", ortho_size}, {"azimuth", azimuth}, {"elevation", elevation},
        {"distance", distance}};
    for (const auto& [key, value] : numbers) {
        out += ",\"";
        out += key;
        out += "\":";
        append_number(out, value);
    }
    out += '}';
    return out;
}

void Camera::deserialize(const std::string& json) {
    // Vectors and angles are read independently and nothing recomputes the eye, so the view
    // follows the stored vectors until the next orbit, perspective zoom, fit or reset.
    if (const auto v = vector_value(json, "position")) position = *v;
    if (const auto v = vector_value(json, "target")) target = *v;
    if (const auto v = vector_value(json, "up")) up = *v;
    if (const auto v = int_value(json, "projection_mode")) {
        projection_mode = *v != 0 ? ProjectionMode::Orthographic : ProjectionMode::Perspective;
    }
    // Only 1 means Z up, so 2 gives Y up, while any nonzero projection mode above means
    // orthographic.
    if (const auto v = int_value(json, "up_axis")) {
        up_axis = *v == 1 ? UpAxis::Z : UpAxis::Y;
    }
    const std::pair<const char*, float*> numbers[] = {
        {"fov", &fov},           {"near_clip", &near_clip}, {"far_clip", &far_clip},
        {"ortho_size", &ortho_size}, {"azimuth", &azimuth}, {"elevation", &elevation},
        {"distance", &distance}};
    for (const auto& [key, member] : numbers) {
        if (const auto v = float_value(json, key)) {
            *member = *v;
        }
    }
}

}  // namespace quorvel
