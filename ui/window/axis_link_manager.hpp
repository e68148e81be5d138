#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/types.hpp"

namespace quorvel {

class Axes;
class Axes3D;
class AxesBase;
class Figure;

// Which limits a link group shares; 3D groups may use any combination of the three bits.
enum class LinkAxis : std::uint8_t {
    X = 1,
    Y = 2,
    XY = 3,
    Z = 4,
    XYZ = 7,
};

constexpr bool has_axis(LinkAxis mask, LinkAxis bit) {
    return (static_cast<std::uint8_t>(mask) & static_cast<std::uint8_t>(bit)) != 0;
}

struct LinkGroup {
    std::uint32_t id = 0;
    LinkAxis axis = LinkAxis::XY;
    std::string name;
    std::array<float, 4> color{};
    // Not owned: 2D axes in a 2D group, 3D axes in a 3D group.
    std::vector<AxesBase*> members;

    bool contains(const AxesBase* axes) const;
    // Removes every entry of the axes, keeping the order of the rest.
    void remove(const AxesBase* axes);
};

// The hover position that linked axes show too.
struct SharedCursor {
    bool valid = false;
    double data_x = 0.0;
    double data_y = 0.0;
    double screen_x = 0.0;
    double screen_y = 0.0;
    const Axes* source = nullptr;  // not owned
};

// The colour of a group, from a table of eight by (id - 1) & 7.
std::array<float, 4> link_group_color(std::uint32_t id);

// The link groups of one window: sets of axes whose views move together, and the shared
// cursor. It does not own the axes, so it must be told when they go: `remove_figure_axes`
// (a figure closed or moved to another window) and `remove_axes` drop them from every group
// and from the shared cursor.
//
// Lock rules: every operation takes the (non-recursive) mutex for its whole run, except
// `groups`, `groups_3d`, `peers_in_group_unlocked` and `notify`. `on_changed` runs with the lock held, and
// propagation calls the peers' limit setters with it held, so neither may call back in.
class AxisLinkManager {
public:
    using IndexOf = std::function<int(const Axes*)>;
    using AxesAt = std::function<Axes*(int)>;

    // 2D groups.
    std::uint32_t create_group(const std::string& name, LinkAxis axis);
    void remove_group(std::uint32_t group_id);
    void add_to_group(std::uint32_t group_id, Axes* axes);
    void remove_from_group(std::uint32_t group_id, Axes* axes);
    void remove_from_all(Axes* axes);
    void unlink(Axes* axes);
    // The id of the group now linking a and b on exactly this mask; 0 when refused.
    std::uint32_t link(Axes* a, Axes* b, LinkAxis axis);
    std::vector<std::uint32_t> groups_for(const Axes* axes) const;
    std::vector<Axes*> linked_peers(const Axes* axes) const;
    bool is_linked(const Axes* axes) const;
    // Valid until that group is removed.
    LinkGroup* group(std::uint32_t group_id);
    const std::unordered_map<std::uint32_t, LinkGroup>& groups() const { return groups_; }
    const std::unordered_map<std::uint32_t, LinkGroup>& groups_3d() const { return groups_3d_; }
    std::size_t group_count() const;
    static std::vector<AxesBase*> peers_in_group_unlocked(const LinkGroup& group,
                                                          const AxesBase* axes);

    // 3D groups.
    std::uint32_t link_3d(Axes3D* a, Axes3D* b, LinkAxis axis);
    void add_to_group_3d(std::uint32_t group_id, Axes3D* axes);
    void remove_from_all_3d(Axes3D* axes);

    // An axes about to be destroyed leaves every 2D and 3D group and the shared cursor.
    void remove_axes(const AxesBase* axes);
    // The same for every axes of a figure, with one notification.
    void remove_figure_axes(const Figure& figure);

    // Carry a change of `source` to the other members of its groups (one level deep).
    void propagate_from(Axes* source);
    void propagate_limits(Axes* source, AxisLimits x, AxisLimits y);
    void propagate_pan(Axes* source, double dx, double dy);
    void propagate_zoom(Axes* source, double center_x, double center_y, float factor);
    void propagate_from_3d(Axes3D* source);

    void update_shared_cursor(const SharedCursor& cursor);
    void clear_shared_cursor();
    // The published cursor when `axes` is its source or shares a 2D group with it.
    SharedCursor shared_cursor_for(const Axes* axes) const;

    // {"groups":[{"id":1,"name":"Link 1","axis":3,"members":[0,2]}]} or {} without 2D groups.
    std::string serialize(const IndexOf& index_of) const;
    // Replaces the 2D groups (3D groups stay). Never notifies; skips what it cannot read.
    void deserialize(std::string_view text, const AxesAt& axes_at);

    void notify();

    std::function<void()> on_changed;

private:
    using Table = std::unordered_map<std::uint32_t, LinkGroup>;
    std::uint32_t link_in(Table& table, AxesBase* a, AxesBase* b, LinkAxis axis, bool is_3d);
    void add_to(Table& table, std::uint32_t group_id, AxesBase* axes);
    // True when some group listed the axes; emptied groups are deleted.
    static bool remove_from_table(Table& table, const AxesBase* axes);
    bool forget_locked(const AxesBase* axes);
    LinkGroup make_group(std::uint32_t id, std::string name, LinkAxis axis) const;
    template <typename Apply>
    void propagate(const AxesBase* source, bool is_3d, Apply&& apply);

    mutable std::mutex mutex_;
    Table groups_;
    Table groups_3d_;
    std::uint32_t next_group_id_ = 1;
    bool propagating_ = false;
    SharedCursor shared_cursor_{};
};

// Index helpers over a figure's 2D axes for the link text: null or -1 when out of range.
Axes* axes_at(Figure& figure, int index);
int axes_index_of(const Figure& figure, const Axes* axes);

}  // namespace quorvel
