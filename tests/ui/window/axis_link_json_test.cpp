/*
 * Checks the text form of 2D axis links. serialize writes each 2D group as a JSON object, with
 * members given as indices from a caller-supplied lookup. deserialize rebuilds groups from such
 * text and turns the indices back into axes through a second lookup. The fixture supplies both
 * lookups over the same four axes, so text written and text read name the same axes. The tests
 * cover round trips of awkward names, replacing the existing 2D groups while 3D groups stay,
 * lenient reading of bad members and names, and rejection of whole texts that are malformed or
 * carry ids or masks out of range.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "ui/window/axis_link_manager.hpp"

namespace quorvel {
namespace {

// Four axes named by their index, as a workspace file names them.
struct LinkText : ::testing::Test {
    // Returns the position of axes within axes_, or -1 for any pointer outside the array.
    // serialize leaves out members that map to -1, as the stranger case shows.
    int index_of(const Axes* axes) const {
        for (int i = 0; i < 4; ++i)
            if (&axes_[i] == axes) return i;
        return -1;
    }
    // The range check means an out-of-range index read from text yields nullptr rather than an
    // element past axes_, and deserialize then drops that member.
    Axes* axes_at(int index) { return index >= 0 && index < 4 ? &axes_[index] : nullptr; }
    // Both lambdas capture this, so they may only be used while the fixture lives.
    AxisLinkManager::IndexOf index_fn() const {
        return [this](const Axes* axes) { return index_of(axes); };
    }
    AxisLinkManager::AxesAt at_fn() {
        return [this](int index) { return axes_at(index); };
    }
    // Maps a group's members back to indices. It assumes the group exists, so callers assert on
    // group(id) first.
    std::vector<int> member_indices(std::uint32_t id) {
        std::vector<int> out;
        for (const AxesBase* m : links.group(id)->members)
            out.push_back(index_of(static_cast<const Axes*>(m)));
        return out;
    }
    Axes axes_[4];
    AxisLinkManager links;
};

TEST_F(LinkText, WritesOneObjectPerTwoDGroup) {
    EXPECT_EQ(links.serialize(index_fn()), "{}");
    Axes3D p, q;
    links.link_3d(&p, &q, LinkAxis::XYZ);
    EXPECT_EQ(links.serialize(index_fn()), "{}");  // 3D groups are not written

    // A fresh manager, so the first id is 1 and its default name is Link 1. LinkAxis::XY is
    // written as axis 3.
    AxisLinkManager fresh;
    fresh.link(&axes_[0], &axes_[2], LinkAxis::XY);
    EXPECT_EQ(fresh.serialize(index_fn()),
              R"({"groups":[{"id":1,"name":"Link 1","axis":3,"members":[0,2]}]})");
    Axes stranger;
    fresh.add_to_group(1, &stranger);  // no index: left out
    EXPECT_EQ(fresh.serialize(index_fn()),
              R"({"groups":[{"id":1,"name":"Link 1","axis":3,"members":[0,2]}]})");
    // With no index lookup, every member is left out but the group itself is still written.
    EXPECT_EQ(fresh.serialize(nullptr),
              R"({"groups":[{"id":1,"name":"Link 1","axis":3,"members":[]}]})");
}

TEST_F(LinkText, RoundTripsNamesThatNeedEscaping) {
    // The names carry quotes, backslashes, a tab, JSON punctuation, text shaped like keys,
    // multibyte UTF-8 and a control byte, so the writer's escaping and the reader's unescaping
    // must agree for each of them.
    const std::string names[] = {"Link 1", "say \"hi\"", "back\\slash", "tab\there",
                                 "a}b]c{d[", "\"id\":9,\"axis\":2", "ünï ✓", std::string("nul\x01", 4)};
    for (const std::string& name : names) {
        AxisLinkManager source;
        const auto id = source.create_group(name, LinkAxis::Y);
        source.add_to_group(id, &axes_[1]);
        source.add_to_group(id, &axes_[3]);
        const std::string text = source.serialize(index_fn());

        // Reading into links replaces the previous pass's group, so group_count stays at 1 on
        // every pass.
        links.deserialize(text, at_fn());
        ASSERT_EQ(links.group_count(), 1u) << text;
        ASSERT_NE(links.group(id), nullptr) << text;
        EXPECT_EQ(links.group(id)->name, name);
        EXPECT_EQ(links.group(id)->axis, LinkAxis::Y);
        EXPECT_EQ(member_indices(id), (std::vector<int>{1, 3})) << text;
        // Writing back must give identical text, which shows that id, name, axis and member order
        // all survived the read.
        EXPECT_EQ(links.serialize(index_fn()), text);
    }
}

TEST_F(LinkText, ReaderReplacesTwoDGroupsAndKeepsThreeD) {
    Axes3D p, q;
    links.link(&axes_[0], &axes_[1], LinkAxis::X);
    const auto id_3d = links.link_3d(&p, &q, LinkAxis::Z);
    int notified = 0;
    links.on_changed = [&] { ++notified; };

    // An empty object drops every 2D group but leaves the 3D one, and it resets the id counter so
    // the next created group gets 1.
    links.deserialize("{}", at_fn());
    EXPECT_EQ(links.group_count(), 0u);
    EXPECT_EQ(links.groups_3d().count(id_3d), 1u);
    EXPECT_EQ(links.create_group("n", LinkAxis::X), 1u);  // the counter starts again

    // The counter resumes after the largest id read: ids 3 and 7 make the next group 8. Reading
    // never fires on_changed.
    links.deserialize(R"({"groups":[{"id":3,"axis":1,"members":[0]},{"id":7,"axis":2,"members":[1]}]})",
                      at_fn());
    EXPECT_EQ(links.group_count(), 2u);
    EXPECT_EQ(links.create_group("n", LinkAxis::X), 8u);
    EXPECT_EQ(notified, 0);
}

TEST_F(LinkText, ReaderTakesWhatItCanRead) {
    struct Case { const char* text; std::uint32_t id; std::vector<int> members; const char* name; };
    // An unreadable member such as x comes back as index 0. Out-of-range numbers are dropped. A
    // name with an invalid escape is read as empty. Key order and whitespace do not matter.
    const Case cases[] = {
        {R"({"groups":[{"id":2,"axis":1,"members":[ 0, x, 1]}]})", 2, {0, 0, 1}, ""},
        {R"({"groups":[{"id":2,"axis":3,"members":[]}]})", 2, {}, ""},
        {R"({"groups":[{"id":2,"axis":3,"members":[ ]}]})", 2, {}, ""},
        {R"({"groups":[{"id":2,"axis":3}]})", 2, {}, ""},
        {R"({"groups":[{"axis":3,"id":2,"name":"N","members":[3,9,-1,2147483648,99999999999999999999999,2]}]})",
         2, {3, 2}, "N"},
        {R"({"groups":[{"id":2,"axis":3,"name":"bad \q escape","members":[1]}]})", 2, {1}, ""},
        {R"({ "groups" : [ { "id" : 2 , "axis" : 2 , "name" : "spaced" , "members" : [ 1 , 2 ] } ] })",
         2, {1, 2}, "spaced"},
    };
    for (const Case& c : cases) {
        links.deserialize(c.text, at_fn());
        ASSERT_EQ(links.group_count(), 1u) << c.text;
        ASSERT_NE(links.group(c.id), nullptr) << c.text;
        EXPECT_EQ(member_indices(c.id), c.members) << c.text;
        EXPECT_EQ(links.group(c.id)->name, c.name) << c.text;
        // Colour is not part of the text; the reader derives it from the id.
        EXPECT_EQ(links.group(c.id)->color, link_group_color(c.id));
    }
}

TEST_F(LinkText, ReaderSkipsHostileText) {
    // Every case must end with no 2D groups, including the pair linked just before the read, so a
    // text rejected as a whole still clears what was there. The cases are id 0, negative or too
    // large ids, mask 4, an unterminated name, unbalanced brackets, quoted numbers and very deep
    // nesting.
    const std::string cases[] = {
        "",
        "groups",
        R"({"groups":[{"id":0,"axis":1,"members":[0]}]})",
        R"({"groups":[{"id":-4,"axis":1,"members":[0]}]})",
        R"({"groups":[{"id":2,"axis":4,"members":[0]}]})",
        R"({"groups":[{"id":4294967295,"axis":1,"members":[0]}]})",  // the next id would wrap
        R"({"groups":[{"id":99999999999999999999999,"axis":1,"members":[0]}]})",
        R"({"groups":[{"id":2,"axis":1,"name":"unterminated,"members":[0]}]})",
        R"({"groups":[{"id":2,"axis":1,"members":[0]})",  // unbalanced
        R"({"groups":[{"id":"2","axis":"1"}]})",
        "{\"groups\":" + std::string(100000, '[') + "{\"id\":1,\"axis\":1}",
        "{\"groups\":[" + std::string(100000, '{') + "]}",
    };
    for (const std::string& text : cases) {
        links.link(&axes_[0], &axes_[1], LinkAxis::XY);
        links.deserialize(text, at_fn());
        EXPECT_EQ(links.group_count(), 0u) << text.substr(0, 80);
    }
    // A null lookup still creates the group, but with no members.
    links.deserialize(R"({"groups":[{"id":2,"axis":1,"members":[0]}]})", nullptr);
    EXPECT_EQ(links.group(2)->members.size(), 0u);
}

}  // namespace
}  // namespace quorvel
