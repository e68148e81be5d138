// The text form of the 2D link groups, kept in workspace files with axes named by index.
#include <limits>

#include "core/axes.hpp"
#include "ui/window/axis_link_manager.hpp"
#include "ui/window/layout_json.hpp"

namespace quorvel {
namespace {

constexpr auto npos = std::string_view::npos;

// A member index from the text: no digits count as 0; anything outside int is refused.
std::optional<int> member_index(std::string_view piece) {
    const std::int64_t value = layout_json::to_i64(piece).value_or(0);
    if (value < 0 || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

// A missing key gives -1, a key without digits 0, as the group checks expect.
std::int64_t integer_member(std::string_view object, std::string_view key) {
    const std::string_view value = layout_json::member(object, key);
    if (value.empty()) return -1;
    return layout_json::to_i64(value).value_or(0);
}

}  // namespace

std::string AxisLinkManager::serialize(const IndexOf& index_of) const {
    std::lock_guard lock(mutex_);
    if (groups_.empty()) return "{}";
    std::string out = "{\"groups\":[";
    bool first_group = true;
    for (const auto& [id, group] : groups_) {
        if (!first_group) out += ',';
        first_group = false;
        out += "{\"id\":" + std::to_string(id);
        // Escaped, so that a name with a quote or a backslash keeps the text well-formed.
        out += ",\"name\":" + layout_json::quote(group.name);
        out += ",\"axis\":" + std::to_string(static_cast<int>(group.axis));
        out += ",\"members\":[";
        bool first_member = true;
        for (const AxesBase* member : group.members) {
            const int index = index_of ? index_of(static_cast<const Axes*>(member)) : -1;
            if (index < 0) continue;
            if (!first_member) out += ',';
            first_member = false;
            out += std::to_string(index);
        }
        out += "]}";
    }
    out += "]}";
    return out;
}

void AxisLinkManager::deserialize(std::string_view text, const AxesAt& axes_at) {
    std::lock_guard lock(mutex_);
    groups_.clear();
    next_group_id_ = 1;
    if (text.empty() || text == "{}" || text.front() != '{') return;

    const std::string_view array = layout_json::member(text, "groups");
    if (array.size() < 2 || array.front() != '[') return;

    std::size_t at = 1;
    while (at < array.size()) {
        const std::size_t open = array.find('{', at);
        if (open == npos) break;
        const std::size_t close = layout_json::skip_balanced(array, open);
        if (close == npos) break;
        at = close;
        const std::string_view object = array.substr(open, close - open);

        const std::int64_t id = integer_member(object, "id");
        const std::int64_t axis = integer_member(object, "axis");
        // Ids stay below the largest value so that the next id never wraps to 0.
        if (id <= 0 || id >= std::numeric_limits<std::uint32_t>::max()) continue;
        if (axis < 1 || axis > 3) continue;

        std::string name;
        if (const std::string_view literal = layout_json::member(object, "name"); !literal.empty())
            name = layout_json::unquote(literal).value_or(std::string{});

        const auto group_id = static_cast<std::uint32_t>(id);
        LinkGroup group = make_group(group_id, std::move(name), static_cast<LinkAxis>(axis));
        const std::string_view members = layout_json::member(object, "members");
        if (members.size() >= 2 && members.front() == '[') {
            std::string_view rest = members.substr(1, members.size() - 2);
            // An empty list is a group without members, not one piece that reads as index 0.
            const bool empty_list = rest.find_first_not_of(" \t\r\n") == npos;
            while (!empty_list) {
                const std::size_t comma = rest.find(',');
                const std::optional<int> index = member_index(rest.substr(0, comma));
                if (index && axes_at)
                    if (Axes* axes = axes_at(*index)) group.members.push_back(axes);
                if (comma == npos) break;
                rest.remove_prefix(comma + 1);
            }
        }
        groups_.insert_or_assign(group_id, std::move(group));
        if (group_id + 1 > next_group_id_) next_group_id_ = group_id + 1;
    }
}

}  // namespace quorvel
