/*
 * Exercises AxisLinkManager's grouping and propagation. link and link_3d build 2D and 3D groups
 * keyed by id and axis mask. The propagate calls copy limits, or apply a pan or zoom, to the peers
 * that share a mask bit. A shared cursor reaches the linked axes only, and the removal calls drop
 * axes from the groups. The AxisLinks fixture counts on_changed calls and starts three axes at [0,
 * 10] on both axes, so propagated values can be checked exactly. The lifetime tests use registered
 * figures to show that after remove_figure_axes nothing refers to a closed figure's axes, and that
 * index lookups on a figure are range checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/figure_registry.hpp"
#include "ui/window/axis_link_manager.hpp"

namespace quorvel {
namespace {

struct AxisLinks : ::testing::Test {
    AxisLinks() {
        // Registered before any link is made, so notified counts every change from the start.
        links.on_changed = [this] { ++notified; };
        for (Axes* axes : {&a, &b, &c}) {
            axes->xlim(0, 10);
            axes->ylim(0, 10);
        }
    }
    AxisLinkManager links;
    Axes a, b, c;
    int notified = 0;
};

TEST_F(AxisLinks, LinkJoinsGroupsOfTheSameMaskOnly) {
    // Ids start at 1. Linking a pair already in an XY group returns that group and does not notify
    // again, in either argument order.
    const auto id = links.link(&a, &b, LinkAxis::XY);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(links.link(&a, &b, LinkAxis::XY), id);
    EXPECT_EQ(links.link(&b, &a, LinkAxis::XY), id);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(links.link(&c, &a, LinkAxis::XY), id);  // joins through either member
    EXPECT_EQ(links.group(id)->members, (std::vector<AxesBase*>{&a, &b, &c}));
    // A different mask makes a new group even for the same pair, so a sits in two groups while
    // linked_peers lists b and c once each.
    const auto x_only = links.link(&a, &b, LinkAxis::X);
    EXPECT_EQ(x_only, 2u);
    EXPECT_EQ(links.group_count(), 2u);
    EXPECT_EQ(links.groups_for(&a).size(), 2u);
    EXPECT_EQ(links.linked_peers(&a), (std::vector<Axes*>{&b, &c}));
    EXPECT_EQ(notified, 3);

    // Self-links and null pointers return 0 and do not notify.
    EXPECT_EQ(links.link(&a, &a, LinkAxis::XY), 0u);
    EXPECT_EQ(links.link(&a, nullptr, LinkAxis::XY), 0u);
    EXPECT_EQ(links.link(nullptr, &a, LinkAxis::XY), 0u);
    EXPECT_EQ(notified, 3);
}

TEST_F(AxisLinks, GroupNamesAndColours) {
    const auto first = links.link(&a, &b, LinkAxis::XY);
    const LinkGroup* group = links.group(first);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name, "Link 1");
    // Id 1 gets this exact colour, and ids 1 and 9 map to the same colour.
    EXPECT_EQ(group->color, (std::array<float, 4>{0.34f, 0.65f, 0.96f, 1.0f}));
    EXPECT_EQ(link_group_color(9), link_group_color(1));
    EXPECT_EQ(link_group_color(8), (std::array<float, 4>{0.74f, 0.74f, 0.13f, 1.0f}));
    EXPECT_EQ(links.group(77), nullptr);
}

TEST_F(AxisLinks, ThreeDGroupsAreNamedByMask) {
    struct Case { std::uint8_t mask; const char* prefix; };
    // As tested, masks 4 and 6 are prefixed Z, 7 is prefixed XYZ, and 1, 2, 3 and 5 are prefixed
    // 3D.
    const Case cases[] = {{4, "Z"}, {6, "Z"}, {7, "XYZ"}, {1, "3D"}, {2, "3D"}, {3, "3D"}, {5, "3D"}};
    for (const Case& k : cases) {
        Axes3D p, q, r;
        const auto id = links.link_3d(&p, &q, static_cast<LinkAxis>(k.mask));
        ASSERT_GT(id, 0u);
        EXPECT_EQ(links.link_3d(&q, &r, static_cast<LinkAxis>(k.mask)), id);
        EXPECT_EQ(links.group(id), nullptr);  // not a 2D group
        const LinkGroup& group = links.groups_3d().at(id);
        EXPECT_EQ(group.name, std::string(k.prefix) + " Link " + std::to_string(id));
        EXPECT_EQ(group.members, (std::vector<AxesBase*>{&p, &q, &r}));
        EXPECT_EQ(links.link_3d(&p, &p, LinkAxis::XYZ), 0u);
        // Removing every member drops the group, so each case begins with groups_3d empty.
        for (Axes3D* axes : {&p, &q, &r}) links.remove_from_all_3d(axes);
        EXPECT_TRUE(links.groups_3d().empty());
    }
}

TEST_F(AxisLinks, GroupMembershipEdits) {
    const auto empty = links.create_group("Mine", LinkAxis::Y);
    EXPECT_EQ(notified, 0);  // creating never notifies
    // The duplicate add, the null axes and the unknown group id do not notify; only the first add
    // of a does.
    links.add_to_group(empty, &a);
    links.add_to_group(empty, &a);
    links.add_to_group(empty, nullptr);
    links.add_to_group(99, &b);
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(links.is_linked(&a));  // a group of one links nothing
    links.add_to_group(empty, &b);
    EXPECT_TRUE(links.is_linked(&a));

    // Unlinking a removes it from the group, but the group survives holding b alone.
    links.unlink(&a);
    ASSERT_NE(links.group(empty), nullptr);
    EXPECT_EQ(links.group(empty)->members, std::vector<AxesBase*>{&b});
    EXPECT_FALSE(links.is_linked(&b));
    links.remove_from_group(empty, &c);  // not listed: still notifies
    // The four notifications are: add a, add b, unlink a, and remove c.
    EXPECT_EQ(notified, 4);
    links.remove_from_group(empty, &b);  // last member: the group goes
    EXPECT_EQ(links.group(empty), nullptr);

    const int before = notified;
    links.remove_group(4242);  // no such group: still notifies
    EXPECT_EQ(notified, before + 1);
    links.remove_from_all(&c);  // listed nowhere: no notification
    EXPECT_EQ(notified, before + 1);
}

TEST_F(AxisLinks, PropagationFollowsTheMaskBothWays) {
    // With the X mask only x limits follow. A pan by (2, 5) moves b's x from [0, 10] to [2, 12]
    // and leaves its y alone.
    links.link(&a, &b, LinkAxis::X);
    links.propagate_pan(&a, 2, 5);
    EXPECT_EQ(b.x_limits(), (AxisLimits{2, 12}));
    EXPECT_EQ(b.y_limits(), (AxisLimits{0, 10}));

    // Propagation runs from either member, so b's new limits reach a.
    links.propagate_limits(&b, {-1, 1}, {-2, 2});
    EXPECT_EQ(a.x_limits(), (AxisLimits{-1, 1}));
    EXPECT_EQ(a.y_limits(), (AxisLimits{0, 10}));

    links.link(&a, &c, LinkAxis::XY);
    // A zoom of 0.5 about (5, 5) maps each peer's own limit v to 5 + (v - 5) * 0.5. c's [0, 10]
    // becomes [2.5, 7.5] on both axes, while b, linked to a on x only, changes only on x.
    links.propagate_zoom(&a, 5, 5, 0.5f);
    EXPECT_EQ(c.x_limits(), (AxisLimits{2.5, 7.5}));
    EXPECT_EQ(c.y_limits(), (AxisLimits{2.5, 7.5}));
    EXPECT_EQ(b.x_limits(), (AxisLimits{3.5, 8.5}));  // its own [2, 12] about 5

    a.xlim(100, 200);
    a.ylim(300, 400);
    // propagate_from pushes the source's current limits through each of its groups by mask. A null
    // source does nothing.
    links.propagate_from(&a);
    EXPECT_EQ(b.x_limits(), (AxisLimits{100, 200}));
    EXPECT_EQ(c.y_limits(), (AxisLimits{300, 400}));
    links.propagate_from(nullptr);
}

TEST_F(AxisLinks, PropagationIsOneLevelDeep) {
    // b is linked to c on x, yet a change from a reaches b only, because peers do not pass it on.
    links.link(&a, &b, LinkAxis::XY);
    links.link(&b, &c, LinkAxis::X);
    links.propagate_limits(&a, {4, 5}, {4, 5});
    EXPECT_EQ(b.x_limits(), (AxisLimits{4, 5}));
    EXPECT_EQ(c.x_limits(), (AxisLimits{0, 10}));
}

TEST_F(AxisLinks, ThreeDPropagationPerBit) {
    Axes3D p, q, r;
    p.xlim(1, 2);
    p.ylim(3, 4);
    p.zlim(5, 6);
    links.link_3d(&p, &q, LinkAxis::Z);
    links.link_3d(&p, &r, static_cast<LinkAxis>(5));  // x and z
    // q shares only z with p, and r's mask 5 carries x and z. Untouched axes keep the default [0,
    // 1].
    links.propagate_from_3d(&p);
    EXPECT_EQ(q.x_limits(), (AxisLimits{0, 1}));
    EXPECT_EQ(q.z_limits(), (AxisLimits{5, 6}));
    EXPECT_EQ(r.x_limits(), (AxisLimits{1, 2}));
    EXPECT_EQ(r.y_limits(), (AxisLimits{0, 1}));
    EXPECT_EQ(r.z_limits(), (AxisLimits{5, 6}));
    // 2D propagation does not reach 3D groups and the other way round.
    links.link(&a, &b, LinkAxis::XY);
    // Propagating from q sends z = [5, 6] back to p unchanged, and the 2D group of a and b is not
    // touched.
    links.propagate_from_3d(&q);
    EXPECT_EQ(p.z_limits(), (AxisLimits{5, 6}));
    EXPECT_EQ(a.x_limits(), (AxisLimits{0, 10}));
}

TEST_F(AxisLinks, SharedCursorReachesLinkedAxesOnly) {
    links.link(&a, &b, LinkAxis::X);
    // The cursor carries its source. Only that source and its linked peers receive it; any other
    // axes, and null, get an invalid cursor.
    SharedCursor cursor;
    cursor.valid = true;
    cursor.data_x = 3;
    cursor.source = &a;
    links.update_shared_cursor(cursor);
    EXPECT_TRUE(links.shared_cursor_for(&a).valid);
    EXPECT_TRUE(links.shared_cursor_for(&b).valid);
    EXPECT_FLOAT_EQ(links.shared_cursor_for(&b).data_x, 3.0f);
    EXPECT_FALSE(links.shared_cursor_for(&c).valid);
    EXPECT_FALSE(links.shared_cursor_for(nullptr).valid);
    // Clearing makes the cursor invalid for every axes.
    links.clear_shared_cursor();
    EXPECT_FALSE(links.shared_cursor_for(&a).valid);
}

// Closing a figure tells the links first; afterwards nothing may reach its axes.
TEST(AxisLinkLifetime, ClosedFigureLeavesEveryGroupAndTheCursor) {
    FigureRegistry registry;
    const FigureId kept_id = registry.register_figure(std::make_unique<Figure>(FigureConfig{800, 600}));
    const FigureId closed_id = registry.register_figure(std::make_unique<Figure>(FigureConfig{800, 600}));
    Figure& kept = *registry.get(kept_id);
    Figure& closed = *registry.get(closed_id);
    Axes& left = kept.subplot(1, 2, 1);
    Axes& right = kept.subplot(1, 2, 2);
    Axes& gone = closed.subplot(1, 1, 1);
    Axes3D& kept_3d = kept.subplot3d(1, 2, 1);
    Axes3D& gone_3d = closed.subplot3d(1, 1, 1);

    AxisLinkManager links;
    int notified = 0;
    links.on_changed = [&] { ++notified; };
    links.link(&left, &gone, LinkAxis::XY);
    links.link(&gone, &right, LinkAxis::X);
    links.link_3d(&kept_3d, &gone_3d, LinkAxis::XYZ);
    SharedCursor cursor;
    cursor.valid = true;
    cursor.source = &gone;
    links.update_shared_cursor(cursor);
    // Reset so that only the removal's notification is counted.
    notified = 0;

    // Called before the figure is freed. It drops gone from both 2D groups and gone_3d from the 3D
    // group, and clears the cursor whose source was gone, with a single notification for all of
    // it.
    links.remove_figure_axes(closed);
    EXPECT_EQ(notified, 1);
    registry.unregister_figure(closed_id);

    // Under AddressSanitizer any write into the freed axes would stop the test here.
    links.propagate_limits(&left, {1, 2}, {3, 4});
    links.propagate_pan(&right, 1, 1);
    links.propagate_zoom(&left, 0, 0, 2);
    links.propagate_from_3d(&kept_3d);
    EXPECT_FALSE(links.shared_cursor_for(&left).valid);
    for (const auto& [id, group] : links.groups()) EXPECT_FALSE(group.contains(&gone)) << id;
    for (const auto& [id, group] : links.groups_3d()) EXPECT_FALSE(group.contains(&gone_3d)) << id;
    EXPECT_EQ(links.group_count(), 2u);  // {left} and {right}: groups of one
    EXPECT_FALSE(links.is_linked(&left));
    EXPECT_FALSE(links.is_linked(&right));
    EXPECT_EQ(links.linked_peers(&left), std::vector<Axes*>{});
}

TEST(AxisLinkLifetime, RemoveAxesCoversBothTables) {
    AxisLinkManager links;
    Axes a, b;
    Axes3D p, q;
    links.link(&a, &b, LinkAxis::XY);
    links.link_3d(&p, &q, LinkAxis::XYZ);
    // remove_axes accepts both 2D and 3D axes and removes them from whichever table holds them;
    // null is ignored.
    links.remove_axes(&p);
    links.remove_axes(&b);
    links.remove_axes(nullptr);
    EXPECT_FALSE(links.is_linked(&a));
    int notified = 0;
    links.on_changed = [&] { ++notified; };
    links.remove_axes(&p);  // listed nowhere now
    EXPECT_EQ(notified, 0);
}

TEST(AxisLinkIndices, FigureAxesByIndexAreRangeChecked) {
    Figure figure(FigureConfig{800, 600});
    Axes& first = figure.subplot(1, 2, 1);
    Axes& second = figure.subplot(1, 2, 2);
    // axes_at and axes_index_of map between a figure's axes and their positions, giving nullptr or
    // -1 for an index out of range, a foreign axes or null.
    EXPECT_EQ(axes_at(figure, 0), &first);
    EXPECT_EQ(axes_at(figure, 1), &second);
    EXPECT_EQ(axes_at(figure, 2), nullptr);
    EXPECT_EQ(axes_at(figure, -1), nullptr);
    EXPECT_EQ(axes_at(figure, std::numeric_limits<int>::max()), nullptr);
    EXPECT_EQ(axes_index_of(figure, &second), 1);
    Axes stranger;
    EXPECT_EQ(axes_index_of(figure, &stranger), -1);
    EXPECT_EQ(axes_index_of(figure, nullptr), -1);
}

}  // namespace
}  // namespace quorvel
