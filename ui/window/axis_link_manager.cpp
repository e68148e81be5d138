/*
 * Keeps two tables of link groups, one for 2D axes and one for 3D axes, with group ids drawn from
 * one counter, and carries limit changes from a source axes to the other members of its groups.
 * link and link_3d either extend a group with the same mask that already holds one of the two
 * axes, or create a new named group. Removals drop any group they leave empty, and membership
 * changes call notify, which runs on_changed. One shared cursor record is kept; it is handed back
 * only to its source axes and to axes that share a 2D group with it.
 */
#include "ui/window/axis_link_manager.hpp"

#include <algorithm>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"

namespace quorvel {
namespace {

// Eight RGBA colours, each component between 0 and 1, cycled by group id.
constexpr std::array<std::array<float, 4>, 8> group_colors{{
    {0.34f, 0.65f, 0.96f, 1.0f},
    {0.96f, 0.49f, 0.31f, 1.0f},
    {0.30f, 0.78f, 0.47f, 1.0f},
    {0.89f, 0.35f, 0.40f, 1.0f},
    {0.58f, 0.40f, 0.74f, 1.0f},
    {0.09f, 0.75f, 0.81f, 1.0f},
    {0.89f, 0.47f, 0.76f, 1.0f},
    {0.74f, 0.74f, 0.13f, 1.0f},
}};

// A mask with Z but without X is named "Z". For example, Z or Y|Z with id 4 gives "Z Link 4", XYZ
// gives "XYZ Link 4", and X, Y, XY or X|Z give "3D Link 4".
std::string name_3d(std::uint32_t id, LinkAxis axis) {
    const bool z_only = has_axis(axis, LinkAxis::Z) && !has_axis(axis, LinkAxis::X);
    const char* prefix = z_only ? "Z" : axis == LinkAxis::XYZ ? "XYZ" : "3D";
    return std::string(prefix) + " Link " + std::to_string(id);
}

AxisLimits shifted(AxisLimits limits, double by) { return {limits.min + by, limits.max + by}; }

// Scales about the center. For example, limits 0..10 with center 4 and factor 0.5 become 4 - 4 *
// 0.5 = 2 and 4 + 6 * 0.5 = 7, giving 2..7.
AxisLimits scaled(AxisLimits limits, double center, double factor) {
    return {center + (limits.min - center) * factor, center + (limits.max - center) * factor};
}

}  // namespace

bool LinkGroup::contains(const AxesBase* axes) const {
    return std::find(members.begin(), members.end(), axes) != members.end();
}

void LinkGroup::remove(const AxesBase* axes) {
    members.erase(std::remove(members.begin(), members.end(), axes), members.end());
}

// Id 1 maps to index 0 and id 9 wraps back to 0. Id 0 underflows to index 7.
std::array<float, 4> link_group_color(std::uint32_t id) { return group_colors[(id - 1) & 7u]; }

LinkGroup AxisLinkManager::make_group(std::uint32_t id, std::string name, LinkAxis axis) const {
    LinkGroup group;
    group.id = id;
    group.axis = axis;
    group.name = std::move(name);
    group.color = link_group_color(id);
    return group;
}

void AxisLinkManager::notify() {
    if (on_changed) on_changed();
}

std::uint32_t AxisLinkManager::create_group(const std::string& name, LinkAxis axis) {
    std::lock_guard lock(mutex_);
    // This uses the same counter as link and link_3d.
    const std::uint32_t id = next_group_id_++;
    groups_.insert_or_assign(id, make_group(id, name, axis));
    return id;
}

void AxisLinkManager::remove_group(std::uint32_t group_id) {
    std::lock_guard lock(mutex_);
    groups_.erase(group_id);
    notify();
}

void AxisLinkManager::add_to_group(std::uint32_t group_id, Axes* axes) {
    std::lock_guard lock(mutex_);
    add_to(groups_, group_id, axes);
}

void AxisLinkManager::add_to_group_3d(std::uint32_t group_id, Axes3D* axes) {
    std::lock_guard lock(mutex_);
    add_to(groups_3d_, group_id, axes);
}

// Runs under the caller's lock. A null axes, an unknown group or an axes that is already a member
// changes nothing and sends no notification.
void AxisLinkManager::add_to(Table& table, std::uint32_t group_id, AxesBase* axes) {
    if (!axes) return;
    const auto it = table.find(group_id);
    if (it == table.end() || it->second.contains(axes)) return;
    it->second.members.push_back(axes);
    notify();
}

void AxisLinkManager::remove_from_group(std::uint32_t group_id, Axes* axes) {
    std::lock_guard lock(mutex_);
    if (!axes) return;
    const auto it = groups_.find(group_id);
    if (it == groups_.end()) return;
    it->second.remove(axes);
    // A group left empty is erased. The notification is sent whenever the group exists, even if
    // the axes was not in it.
    if (it->second.members.empty()) groups_.erase(it);
    notify();
}

bool AxisLinkManager::remove_from_table(Table& table, const AxesBase* axes) {
    bool listed = false;
    for (auto it = table.begin(); it != table.end();) {
        if (it->second.contains(axes)) {
            listed = true;
            it->second.remove(axes);
            if (it->second.members.empty()) {
                // The walk continues from the iterator that erase returns, so deleting groups does
                // not break it.
                it = table.erase(it);
                continue;
            }
        }
        ++it;
    }
    return listed;
}

void AxisLinkManager::remove_from_all(Axes* axes) {
    std::lock_guard lock(mutex_);
    if (axes && remove_from_table(groups_, axes)) notify();
}

void AxisLinkManager::unlink(Axes* axes) { remove_from_all(axes); }

void AxisLinkManager::remove_from_all_3d(Axes3D* axes) {
    std::lock_guard lock(mutex_);
    if (axes && remove_from_table(groups_3d_, axes)) notify();
}

bool AxisLinkManager::forget_locked(const AxesBase* axes) {
    if (!axes) return false;
    // Both tables: a pointer may only be compared, never used, once its axes is gone.
    const bool in_2d = remove_from_table(groups_, axes);
    const bool in_3d = remove_from_table(groups_3d_, axes);
    // The cursor is reset when it came from this axes, so shared_cursor_for never hands out a
    // cursor whose source is gone.
    if (shared_cursor_.source && static_cast<const AxesBase*>(shared_cursor_.source) == axes)
        shared_cursor_ = SharedCursor{};
    return in_2d || in_3d;
}

void AxisLinkManager::remove_axes(const AxesBase* axes) {
    std::lock_guard lock(mutex_);
    if (forget_locked(axes)) notify();
}

void AxisLinkManager::remove_figure_axes(const Figure& figure) {
    std::lock_guard lock(mutex_);
    bool changed = false;
    // forget_locked is placed first in the || so that it runs for every axes even after changed is
    // already true. Both of the figure's lists are walked, and one notification covers them all.
    for (const auto& axes : figure.axes) changed = forget_locked(axes.get()) || changed;
    for (const auto& axes : figure.all_axes) changed = forget_locked(axes.get()) || changed;
    if (changed) notify();
}

std::uint32_t AxisLinkManager::link(Axes* a, Axes* b, LinkAxis axis) {
    std::lock_guard lock(mutex_);
    return link_in(groups_, a, b, axis, false);
}

std::uint32_t AxisLinkManager::link_3d(Axes3D* a, Axes3D* b, LinkAxis axis) {
    std::lock_guard lock(mutex_);
    return link_in(groups_3d_, a, b, axis, true);
}

std::uint32_t AxisLinkManager::link_in(Table& table, AxesBase* a, AxesBase* b, LinkAxis axis,
                                       bool is_3d) {
    // Null axes, or the same axes given twice, are refused with id 0.
    if (!a || !b || a == b) return 0;
    for (auto& [id, group] : table) {
        // Only groups with exactly this mask can take the pair, and empty groups are skipped. For
        // example, linking A and B on XY and then B and C on XY puts all three in one group, while
        // B and C on X makes a separate group.
        if (group.axis != axis || group.members.empty()) continue;
        const bool has_a = group.contains(a);
        const bool has_b = group.contains(b);
        // When one group already holds both axes, its id is returned with no change and no
        // notification.
        if (has_a && has_b) return id;
        if (has_a || has_b) {
            group.members.push_back(has_a ? b : a);
            notify();
            return id;
        }
    }
    const std::uint32_t id = next_group_id_++;
    LinkGroup group =
        make_group(id, is_3d ? name_3d(id, axis) : "Link " + std::to_string(id), axis);
    group.members = {a, b};
    table.insert_or_assign(id, std::move(group));
    notify();
    return id;
}

std::vector<std::uint32_t> AxisLinkManager::groups_for(const Axes* axes) const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint32_t> ids;
    // Ids come out in the map's iteration order.
    for (const auto& [id, group] : groups_)
        if (group.contains(axes)) ids.push_back(id);
    return ids;
}

std::vector<Axes*> AxisLinkManager::linked_peers(const Axes* axes) const {
    std::lock_guard lock(mutex_);
    std::vector<Axes*> peers;
    for (const auto& [id, group] : groups_) {
        if (!group.contains(axes)) continue;
        for (AxesBase* member : group.members) {
            auto* peer = static_cast<Axes*>(member);  // the 2D table holds 2D axes only
            // An axes that shares several groups with the queried one is listed only once.
            if (member != axes && std::find(peers.begin(), peers.end(), peer) == peers.end())
                peers.push_back(peer);
        }
    }
    return peers;
}

bool AxisLinkManager::is_linked(const Axes* axes) const {
    std::lock_guard lock(mutex_);
    return std::any_of(groups_.begin(), groups_.end(), [&](const auto& entry) {
        // A group with a single member does not count as a link.
        return entry.second.members.size() > 1 && entry.second.contains(axes);
    });
}

LinkGroup* AxisLinkManager::group(std::uint32_t group_id) {
    std::lock_guard lock(mutex_);
    const auto it = groups_.find(group_id);
    return it == groups_.end() ? nullptr : &it->second;
}

std::size_t AxisLinkManager::group_count() const {
    std::lock_guard lock(mutex_);
    return groups_.size();
}

// Static and takes no lock; it reads only the group it is given.
std::vector<AxesBase*> AxisLinkManager::peers_in_group_unlocked(const LinkGroup& group,
                                                                const AxesBase* axes) {
    std::vector<AxesBase*> peers;
    for (AxesBase* member : group.members)
        if (member != axes) peers.push_back(member);
    return peers;
}

template <typename Apply>
void AxisLinkManager::propagate(const AxesBase* source, bool is_3d, Apply&& apply) {
    // A null source returns before the lock is taken.
    if (!source) return;
    std::lock_guard lock(mutex_);
    // propagating_ is set for the whole walk, and a call that finds it already set does nothing.
    if (propagating_) return;
    propagating_ = true;
    for (const auto& [id, group] : is_3d ? groups_3d_ : groups_) {
        if (!group.contains(source)) continue;
        // Each group containing the source applies its own mask, so a peer that shares two groups
        // with the source is set twice.
        for (AxesBase* member : group.members)
            if (member != source) apply(*member, group.axis);
    }
    propagating_ = false;
}

void AxisLinkManager::propagate_from(Axes* source) {
    if (!source) return;
    // The source's current limits are read and pushed to its peers whole.
    propagate_limits(source, source->x_limits(), source->y_limits());
}

void AxisLinkManager::propagate_limits(Axes* source, AxisLimits x, AxisLimits y) {
    propagate(source, false, [&](AxesBase& member, LinkAxis mask) {
        auto& peer = static_cast<Axes&>(member);
        if (has_axis(mask, LinkAxis::X)) peer.xlim(x.min, x.max);
        if (has_axis(mask, LinkAxis::Y)) peer.ylim(y.min, y.max);
    });
}

// Each peer shifts its own limits by the same data delta, so peers with different ranges keep
// their offset. For example, a peer at 100..200 with dx = 5 becomes 105..205.
void AxisLinkManager::propagate_pan(Axes* source, double dx, double dy) {
    propagate(source, false, [&](AxesBase& member, LinkAxis mask) {
        auto& peer = static_cast<Axes&>(member);
        if (has_axis(mask, LinkAxis::X)) {
            const AxisLimits x = shifted(peer.x_limits(), dx);
            peer.xlim(x.min, x.max);
        }
        if (has_axis(mask, LinkAxis::Y)) {
            const AxisLimits y = shifted(peer.y_limits(), dy);
            peer.ylim(y.min, y.max);
        }
    });
}

// Each peer scales its own limits about the source's data-space center by the same factor.
void AxisLinkManager::propagate_zoom(Axes* source, double center_x, double center_y,
                                     float factor) {
    propagate(source, false, [&](AxesBase& member, LinkAxis mask) {
        auto& peer = static_cast<Axes&>(member);
        if (has_axis(mask, LinkAxis::X)) {
            const AxisLimits x = scaled(peer.x_limits(), center_x, factor);
            peer.xlim(x.min, x.max);
        }
        if (has_axis(mask, LinkAxis::Y)) {
            const AxisLimits y = scaled(peer.y_limits(), center_y, factor);
            peer.ylim(y.min, y.max);
        }
    });
}

void AxisLinkManager::propagate_from_3d(Axes3D* source) {
    if (!source) return;
    // The source's limits are read before the lock is taken, and every masked peer then receives
    // the same values.
    const AxisLimits x = source->x_limits();
    const AxisLimits y = source->y_limits();
    const AxisLimits z = source->z_limits();
    propagate(source, true, [&](AxesBase& member, LinkAxis mask) {
        // Only 3D axes enter the 3D table, through link_3d and add_to_group_3d, so this cast
        // holds.
        auto& peer = static_cast<Axes3D&>(member);
        if (has_axis(mask, LinkAxis::X)) peer.xlim(x.min, x.max);
        if (has_axis(mask, LinkAxis::Y)) peer.ylim(y.min, y.max);
        if (has_axis(mask, LinkAxis::Z)) peer.zlim(z.min, z.max);
    });
}

void AxisLinkManager::update_shared_cursor(const SharedCursor& cursor) {
    std::lock_guard lock(mutex_);
    shared_cursor_ = cursor;
}

void AxisLinkManager::clear_shared_cursor() {
    std::lock_guard lock(mutex_);
    shared_cursor_ = SharedCursor{};
}

SharedCursor AxisLinkManager::shared_cursor_for(const Axes* axes) const {
    if (!axes) return {};
    std::lock_guard lock(mutex_);
    const SharedCursor& cursor = shared_cursor_;
    if (!cursor.valid || !cursor.source) return {};
    if (cursor.source == axes) return cursor;
    // Any shared 2D group is enough, whatever its mask.
    for (const auto& [id, group] : groups_)
        if (group.contains(axes) && group.contains(cursor.source)) return cursor;
    return {};
}

Axes* axes_at(Figure& figure, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= figure.axes.size()) return nullptr;
    return figure.axes[static_cast<std::size_t>(index)].get();
}

int axes_index_of(const Figure& figure, const Axes* axes) {
    if (!axes) return -1;
    // A linear search that gives -1 when the axes is null or not in the figure's 2D list.
    for (std::size_t i = 0; i < figure.axes.size(); ++i)
        if (figure.axes[i].get() == axes) return static_cast<int>(i);
    return -1;
}

}  // namespace quorvel
