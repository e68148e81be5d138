// The names, filters and labels of the PX4 panels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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
    EXPECT_EQ(channel_field_text("roll", 0.5), "roll = 0.5");
    EXPECT_EQ(channel_field_text("alt", -1234.56789), "alt = -1234.56789");
    EXPECT_EQ(channel_field_text(std::string(300, 'f'), 1.0).size(), 255u);

    // Names are text, never formats.
    EXPECT_EQ(topic_node_label("%s%n%d", 1), "%s%n%d (1)");
}

TEST(PanelText, ParametersShowTypeAndValue) {
    ULogParameter integer{"SYS_AUTOSTART", 0.0f, 4001, false};
    ULogParameter negative{"CAL_ACC0_ID", 0.0f, -2147483647 - 1, false};
    ULogParameter real{"MC_ROLL_P", 6.5f, 0, true};
    EXPECT_STREQ(parameter_type_text(integer), "int32");
    EXPECT_EQ(parameter_value_text(integer), "4001");
    EXPECT_EQ(parameter_value_text(negative), "-2147483648");
    EXPECT_STREQ(parameter_type_text(real), "float");
    EXPECT_EQ(parameter_value_text(real), "6.5");
}

// A float parameter reads as logged: the shortest text that reads back as the same float,
// never rounded to a fixed number of decimals.
TEST(PanelText, FloatParametersReadBackAsTheSameFloat) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {2.5e-07f, "2.5e-07"},
        {0.0000015f, "1.5e-06"},
        {0.00012345f, "0.00012345"},
        {0.0001f, "0.0001"},
        {0.05f, "0.05"},
        {0.1f, "0.1"},
        {-0.7071068f, "-0.7071068"},
        {1.0f, "1"},
        {1000000.0f, "1000000"},
        {123456792.0f, "123456792"},  // a whole float in full, as every other number text
        {3.4028235e38f, "3.4028235e+38"},
        {-0.0f, "-0"},
    };
    for (const auto& c : cases) {
        const std::string text = parameter_value_text({"P", c.value, 0, true});
        EXPECT_EQ(text, c.text) << c.value;
        const float read = std::strtof(text.c_str(), nullptr);
        EXPECT_EQ(read, c.value) << text;
        EXPECT_EQ(std::signbit(read), std::signbit(c.value)) << text;
    }
}

// Live values keep what they arrived with: a latitude in 1e-7 degree steps keeps all its
// digits, and a float field shows the float it was, not the noise of its widened double.
TEST(PanelText, LiveValuesAreAsPreciseAsTheyArrive) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {473977423 / 1e7, "47.3977423"},
        {85455308 / 1e7, "8.5455308"},
        {-1223974560 / 1e7, "-122.397456"},
        {static_cast<double>(0.1f), "0.1"},
        {static_cast<double>(-9.80665f), "-9.80665"},
        {0.1, "0.1"},
        {488.123, "488.123"},
        {1710773367123456.0, "1710773367123456"},
        {123456789.0, "123456789"},
        {2.5e-07, "2.5e-07"},
        {0.0, "0"},
        {1e300, "1e+300"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(live_value_text(c.value), c.text) << c.text;
        EXPECT_EQ(channel_field_text("v", c.value), std::string("v = ") + c.text);
    }
    // Neighbouring samples a float step apart stay apart.
    const float lat = 47.397903f;
    EXPECT_NE(live_value_text(lat), live_value_text(std::nextafter(lat, 48.0f)));
}

}  // namespace
}  // namespace quorvel::adapters::px4
