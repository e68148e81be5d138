// The names, filters and labels of the PX4 panels.
#include <gtest/gtest.h>

#include <string>

#include "adapters/px4/panel_text.hpp"
#include "adapters/px4/ulog_records.hpp"

namespace quorvel::adapters::px4 {
namespace {

TEST(PanelText, SplitsFieldNamesIntoNameAndElement) {
    const struct {
        const char* name;
        const char* base;
        int index;
    } cases[] = {
        {"xyz[1]", "xyz", 1},
        {"control[15]", "control", 15},
        {"timestamp", "timestamp", -1},
        {"a[", "a", -1},           // no closing bracket
        {"a]1[", "a]1", -1},       // the "]" must follow the "["
        {"q[0]", "q", 0},
        {"q[2]x[3]", "q", 2},      // first "[" and the next "]"
        {"", "", -1},
    };
    for (const auto& c : cases) {
        const FieldNameParts parts = split_field_name(c.name);
        EXPECT_EQ(parts.base, c.base) << c.name;
        EXPECT_EQ(parts.index, c.index) << c.name;
    }
}

TEST(PanelText, FilterIsCaseInsensitiveSubstring) {
    const struct {
        const char* topic;
        const char* filter;
        bool shown;
    } cases[] = {
        {"vehicle_gps_position", "gps", true},
        {"vehicle_gps_position", "GPS", true},
        {"Vehicle_GPS_Position", "gPs", true},
        {"vehicle_gps_position", "", true},
        {"battery_status", "gps", false},
        {"battery_status[1]", "status[1", true},
        {"gps", "vehicle_gps", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(topic_matches_filter(c.topic, lower_ascii(c.filter)), c.shown) << c.topic << " / " << c.filter;
    }
    // Only ASCII letters are lowered: other bytes of UTF-8 names are compared as they are.
    EXPECT_EQ(lower_ascii("ÄBc\xC3\x84"), "Äbc\xC3\x84");
}

TEST(PanelText, LabelsAreCutToTheirBuffers) {
    const std::string long_topic(300, 't');
    const std::string label = topic_node_label(long_topic, 12);
    EXPECT_EQ(label.size(), 255u);
    EXPECT_EQ(label, std::string(255, 't'));
    EXPECT_EQ(topic_node_label("vehicle_attitude", 6500), "vehicle_attitude (6500)");

    EXPECT_EQ(channel_node_label("ATTITUDE", 7), "ATTITUDE (7 fields)");
    EXPECT_EQ(channel_node_label(std::string(200, 'c'), 3).size(), 127u);
    EXPECT_EQ(channel_field_text("roll", 0.5), "roll = 0.5000");
    EXPECT_EQ(channel_field_text("alt", -1234.56789), "alt = -1234.5679");
    EXPECT_EQ(channel_field_text(std::string(300, 'f'), 1.0).size(), 255u);

    // Names are text, never formats.
    EXPECT_EQ(topic_node_label("%s%n%d", 1), "%s%n%d (1)");
}

TEST(PanelText, ParametersShowTypeAndValue) {
    ULogParameter integer{"SYS_AUTOSTART", 0.0f, 4001, false};
    ULogParameter negative{"CAL_ACC0_ID", 0.0f, -2147483647 - 1, false};
    ULogParameter real{"MC_ROLL_P", 6.5f, 0, true};
    ULogParameter tiny{"EKF2_GYR_NOISE", 0.0000015f, 0, true};
    EXPECT_STREQ(parameter_type_text(integer), "int32");
    EXPECT_EQ(parameter_value_text(integer), "4001");
    EXPECT_EQ(parameter_value_text(negative), "-2147483648");
    EXPECT_STREQ(parameter_type_text(real), "float");
    EXPECT_EQ(parameter_value_text(real), "6.500000");
    EXPECT_EQ(parameter_value_text(tiny), "0.000002");
}

}  // namespace
}  // namespace quorvel::adapters::px4
