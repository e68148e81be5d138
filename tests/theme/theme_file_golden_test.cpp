// The exact text of the built-in themes as theme files. The expected texts were worked
// out independently of the library (byte / 255 rounded to single precision, printed with
// six decimals), so they check every colour value of the four themes as well as the
// writer's layout.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "theme/builtin_palettes.hpp"
#include "theme/theme_file.hpp"
#include "theme_test_support.hpp"

namespace quorvel::ui {
namespace {

using testing::builtin_theme;

// Expected text for the night theme once the "ibm" data palette is put into it. The layout shown
// here is what the writer must produce exactly: two-space indentation per level, keys in a fixed
// order, and each colour as a four-element array printed with six decimals. glow_intensity is the
// last member of "colors" and is printed in short form. The scalar settings are also short, such
// as 1 rather than 1.000000, and the flags are bare true or false. Because the closing delimiter
// sits on the next line, the text ends with a newline after the final brace, so the writer must
// emit that newline too.
constexpr std::string_view expected_night_with_ibm = R"({
  "name": "night",
  "version": 1,
  "colors": {
    "bg_canvas": [0.074510, 0.125490, 0.196078, 1.000000],
    "bg_primary": [0.027451, 0.035294, 0.050980, 1.000000],
    "bg_secondary": [0.078431, 0.101961, 0.133333, 1.000000],
    "bg_tertiary": [0.113725, 0.145098, 0.188235, 1.000000],
    "bg_elevated": [0.141176, 0.188235, 0.254902, 1.000000],
    "bg_overlay": [0.000000, 0.020000, 0.040000, 0.600000],
    "text_primary": [0.909804, 0.925490, 0.956863, 1.000000],
    "text_secondary": [0.603922, 0.650980, 0.717647, 1.000000],
    "text_tertiary": [0.403922, 0.454902, 0.529412, 1.000000],
    "text_inverse": [0.031373, 0.043137, 0.062745, 1.000000],
    "border_default": [0.300000, 0.350000, 0.420000, 0.680000],
    "border_subtle": [0.210000, 0.250000, 0.310000, 0.520000],
    "border_strong": [0.460000, 0.520000, 0.620000, 0.880000],
    "accent": [0.486275, 0.560784, 0.839216, 1.000000],
    "accent_hover": [0.619608, 0.686275, 0.933333, 1.000000],
    "accent_muted": [0.490000, 0.560000, 0.840000, 0.300000],
    "accent_subtle": [0.490000, 0.560000, 0.840000, 0.120000],
    "success": [0.247059, 0.725490, 0.313726, 1.000000],
    "warning": [0.823529, 0.600000, 0.133333, 1.000000],
    "error": [0.972549, 0.317647, 0.286275, 1.000000],
    "info": [0.301961, 0.580392, 0.909804, 1.000000],
    "grid_major": [0.820000, 0.860000, 0.930000, 0.250000],
    "grid_minor": [0.820000, 0.860000, 0.930000, 0.070000],
    "grid_line": [0.820000, 0.860000, 0.930000, 0.250000],
    "axis_line": [0.620000, 0.680000, 0.760000, 0.420000],
    "tick_label": [0.494118, 0.545098, 0.607843, 1.000000],
    "crosshair": [0.480000, 0.690000, 0.960000, 0.600000],
    "selection_fill": [0.470000, 0.670000, 0.960000, 0.130000],
    "selection_border": [0.462745, 0.635294, 0.898039, 1.000000],
    "tooltip_bg": [0.110000, 0.140000, 0.200000, 0.970000],
    "tooltip_border": [0.300000, 0.380000, 0.480000, 0.450000],
    "accent_glow": [0.510000, 0.600000, 0.920000, 0.280000],
    "focus_ring": [0.564706, 0.639216, 0.913725, 1.000000],
    "scrollbar_thumb": [0.640000, 0.720000, 0.840000, 0.280000],
    "scrollbar_track": [0.000000, 0.000000, 0.000000, 0.000000],
    "section_header_bg": [0.680000, 0.780000, 1.000000, 0.050000],
    "input_bg": [0.117647, 0.152941, 0.200000, 1.000000],
    "hover_highlight": [0.490000, 0.560000, 0.840000, 0.180000],
    "annotation_bg": [0.100000, 0.130000, 0.180000, 0.920000],
    "roi_fill": [0.470000, 0.670000, 0.960000, 0.120000],
    "roi_border": [0.470000, 0.670000, 0.960000, 0.400000],
    "glow_intensity": 0.35
  },
  "opacity_panel": 0.95,
  "opacity_tooltip": 0.98,
  "shadow_intensity": 1,
  "border_width": 1,
  "animation_speed": 1,
  "enable_animations": true,
  "use_blur": true,
  "data_palette": {
    "name": "ibm",
    "colorblind_safe": true,
    "colors": [
      [0.392157, 0.560784, 1.000000, 1.000000],
      [0.470588, 0.368627, 0.941176, 1.000000],
      [0.862745, 0.149020, 0.498039, 1.000000],
      [0.996078, 0.380392, 0.000000, 1.000000],
      [1.000000, 0.690196, 0.000000, 1.000000]
    ]
  }
}
)";

// Expected text for the dark theme, which has no data palette. The palette is still written, with
// an empty name, colorblind_safe false and an empty colors array. That array appears as an opening
// bracket and a closing bracket on its own line indented four spaces, so the writer emits the
// bracket lines even with no elements between them. A glow_intensity and shadow_intensity of zero
// print as a plain 0, and use_blur is false here.
constexpr std::string_view expected_dark = R"({
  "name": "dark",
  "version": 1,
  "colors": {
    "bg_canvas": [0.152941, 0.152941, 0.152941, 1.000000],
    "bg_primary": [0.129412, 0.129412, 0.129412, 1.000000],
    "bg_secondary": [0.180392, 0.180392, 0.180392, 1.000000],
    "bg_tertiary": [0.211765, 0.211765, 0.211765, 1.000000],
    "bg_elevated": [0.258824, 0.258824, 0.258824, 1.000000],
    "bg_overlay": [0.000000, 0.000000, 0.000000, 0.500000],
    "text_primary": [0.862745, 0.862745, 0.862745, 1.000000],
    "text_secondary": [0.564706, 0.564706, 0.564706, 1.000000],
    "text_tertiary": [0.352941, 0.352941, 0.352941, 1.000000],
    "text_inverse": [0.094118, 0.094118, 0.094118, 1.000000],
    "border_default": [0.300000, 0.300000, 0.300000, 0.650000],
    "border_subtle": [0.240000, 0.240000, 0.240000, 0.450000],
    "border_strong": [0.480000, 0.480000, 0.480000, 0.800000],
    "accent": [0.878431, 0.878431, 0.878431, 1.000000],
    "accent_hover": [1.000000, 1.000000, 1.000000, 1.000000],
    "accent_muted": [0.880000, 0.880000, 0.880000, 0.200000],
    "accent_subtle": [0.880000, 0.880000, 0.880000, 0.080000],
    "success": [0.247059, 0.725490, 0.313726, 1.000000],
    "warning": [0.823529, 0.600000, 0.133333, 1.000000],
    "error": [0.972549, 0.317647, 0.286275, 1.000000],
    "info": [0.627451, 0.627451, 0.627451, 1.000000],
    "grid_major": [1.000000, 1.000000, 1.000000, 0.180000],
    "grid_minor": [1.000000, 1.000000, 1.000000, 0.080000],
    "grid_line": [1.000000, 1.000000, 1.000000, 0.180000],
    "axis_line": [0.550000, 0.550000, 0.550000, 0.500000],
    "tick_label": [0.627451, 0.658824, 0.690196, 1.000000],
    "crosshair": [0.880000, 0.880000, 0.880000, 0.700000],
    "selection_fill": [0.880000, 0.880000, 0.880000, 0.150000],
    "selection_border": [0.878431, 0.878431, 0.878431, 1.000000],
    "tooltip_bg": [0.220000, 0.220000, 0.220000, 0.940000],
    "tooltip_border": [0.340000, 0.340000, 0.340000, 0.400000],
    "accent_glow": [0.000000, 0.000000, 0.000000, 0.000000],
    "focus_ring": [0.878431, 0.878431, 0.878431, 1.000000],
    "scrollbar_thumb": [1.000000, 1.000000, 1.000000, 0.200000],
    "scrollbar_track": [0.000000, 0.000000, 0.000000, 0.000000],
    "section_header_bg": [1.000000, 1.000000, 1.000000, 0.040000],
    "input_bg": [0.211765, 0.211765, 0.211765, 1.000000],
    "hover_highlight": [0.880000, 0.880000, 0.880000, 0.150000],
    "annotation_bg": [0.220000, 0.220000, 0.220000, 0.880000],
    "roi_fill": [0.880000, 0.880000, 0.880000, 0.100000],
    "roi_border": [0.880000, 0.880000, 0.880000, 0.400000],
    "glow_intensity": 0
  },
  "opacity_panel": 0.95,
  "opacity_tooltip": 0.98,
  "shadow_intensity": 0,
  "border_width": 1,
  "animation_speed": 1,
  "enable_animations": true,
  "use_blur": false,
  "data_palette": {
    "name": "",
    "colorblind_safe": false,
    "colors": [
    ]
  }
}
)";

// Expected text for the light theme. Its settings section and empty data palette match the dark
// theme's exactly, so only the name and the colour arrays tell the two apart. A mistake in one of
// those values, or in how a channel of 1.0 or 0.0 is printed with six decimals, shows up here as a
// byte mismatch.
constexpr std::string_view expected_light = R"({
  "name": "light",
  "version": 1,
  "colors": {
    "bg_canvas": [1.000000, 1.000000, 1.000000, 1.000000],
    "bg_primary": [0.909804, 0.933333, 0.964706, 1.000000],
    "bg_secondary": [0.862745, 0.898039, 0.941176, 1.000000],
    "bg_tertiary": [0.803922, 0.847059, 0.909804, 1.000000],
    "bg_elevated": [1.000000, 1.000000, 1.000000, 1.000000],
    "bg_overlay": [0.000000, 0.000000, 0.000000, 0.300000],
    "text_primary": [0.101961, 0.101961, 0.101961, 1.000000],
    "text_secondary": [0.313726, 0.313726, 0.313726, 1.000000],
    "text_tertiary": [0.501961, 0.501961, 0.501961, 1.000000],
    "text_inverse": [1.000000, 1.000000, 1.000000, 1.000000],
    "border_default": [0.700000, 0.760000, 0.840000, 0.550000],
    "border_subtle": [0.780000, 0.830000, 0.900000, 0.400000],
    "border_strong": [0.520000, 0.600000, 0.720000, 0.750000],
    "accent": [0.035294, 0.411765, 0.854902, 1.000000],
    "accent_hover": [0.031373, 0.376471, 0.792157, 1.000000],
    "accent_muted": [0.040000, 0.410000, 0.850000, 0.150000],
    "accent_subtle": [0.040000, 0.410000, 0.850000, 0.060000],
    "success": [0.101961, 0.498039, 0.215686, 1.000000],
    "warning": [0.603922, 0.403922, 0.000000, 1.000000],
    "error": [0.811765, 0.133333, 0.180392, 1.000000],
    "info": [0.035294, 0.411765, 0.854902, 1.000000],
    "grid_major": [0.000000, 0.000000, 0.000000, 0.280000],
    "grid_minor": [0.000000, 0.000000, 0.000000, 0.140000],
    "grid_line": [0.000000, 0.000000, 0.000000, 0.280000],
    "axis_line": [0.150000, 0.150000, 0.150000, 0.800000],
    "tick_label": [0.188235, 0.188235, 0.188235, 1.000000],
    "crosshair": [0.040000, 0.410000, 0.850000, 0.700000],
    "selection_fill": [0.040000, 0.410000, 0.850000, 0.120000],
    "selection_border": [0.035294, 0.411765, 0.854902, 1.000000],
    "tooltip_bg": [1.000000, 1.000000, 1.000000, 1.000000],
    "tooltip_border": [0.721569, 0.784314, 0.854902, 1.000000],
    "accent_glow": [0.000000, 0.000000, 0.000000, 0.000000],
    "focus_ring": [0.035294, 0.411765, 0.854902, 1.000000],
    "scrollbar_thumb": [0.000000, 0.000000, 0.000000, 0.220000],
    "scrollbar_track": [0.000000, 0.000000, 0.000000, 0.000000],
    "section_header_bg": [0.000000, 0.000000, 0.000000, 0.040000],
    "input_bg": [0.917647, 0.941176, 0.972549, 1.000000],
    "hover_highlight": [0.040000, 0.410000, 0.850000, 0.120000],
    "annotation_bg": [1.000000, 1.000000, 1.000000, 0.920000],
    "roi_fill": [0.040000, 0.410000, 0.850000, 0.080000],
    "roi_border": [0.040000, 0.410000, 0.850000, 0.400000],
    "glow_intensity": 0
  },
  "opacity_panel": 0.95,
  "opacity_tooltip": 0.98,
  "shadow_intensity": 0,
  "border_width": 1,
  "animation_speed": 1,
  "enable_animations": true,
  "use_blur": false,
  "data_palette": {
    "name": "",
    "colorblind_safe": false,
    "colors": [
    ]
  }
}
)";

// Expected text for the high_contrast theme. Its settings match the night theme's
// (shadow_intensity 1, use_blur true), but it has the empty data palette. Values that are not
// whole bytes over 255, such as 0.840000 and 0.300000 in the last few colours, show that the
// writer prints what the theme holds to six decimals rather than snapping each channel to a byte.
constexpr std::string_view expected_high_contrast = R"({
  "name": "high_contrast",
  "version": 1,
  "colors": {
    "bg_canvas": [0.000000, 0.000000, 0.000000, 1.000000],
    "bg_primary": [0.000000, 0.000000, 0.000000, 1.000000],
    "bg_secondary": [0.109804, 0.109804, 0.109804, 1.000000],
    "bg_tertiary": [0.176471, 0.176471, 0.176471, 1.000000],
    "bg_elevated": [0.239216, 0.239216, 0.239216, 1.000000],
    "bg_overlay": [0.000000, 0.000000, 0.000000, 0.800000],
    "text_primary": [1.000000, 1.000000, 1.000000, 1.000000],
    "text_secondary": [0.878431, 0.878431, 0.878431, 1.000000],
    "text_tertiary": [0.690196, 0.690196, 0.690196, 1.000000],
    "text_inverse": [0.000000, 0.000000, 0.000000, 1.000000],
    "border_default": [1.000000, 1.000000, 1.000000, 1.000000],
    "border_subtle": [0.800000, 0.800000, 0.800000, 1.000000],
    "border_strong": [1.000000, 1.000000, 1.000000, 1.000000],
    "accent": [1.000000, 0.843137, 0.000000, 1.000000],
    "accent_hover": [1.000000, 0.929412, 0.305882, 1.000000],
    "accent_muted": [1.000000, 0.843137, 0.000000, 0.301961],
    "accent_subtle": [1.000000, 0.843137, 0.000000, 0.101961],
    "success": [0.000000, 1.000000, 0.000000, 1.000000],
    "warning": [1.000000, 1.000000, 0.000000, 1.000000],
    "error": [1.000000, 0.000000, 0.000000, 1.000000],
    "info": [1.000000, 0.843137, 0.000000, 1.000000],
    "grid_major": [0.400000, 0.400000, 0.400000, 1.000000],
    "grid_minor": [0.266667, 0.266667, 0.266667, 1.000000],
    "grid_line": [0.400000, 0.400000, 0.400000, 1.000000],
    "axis_line": [1.000000, 1.000000, 1.000000, 1.000000],
    "tick_label": [1.000000, 1.000000, 1.000000, 1.000000],
    "crosshair": [1.000000, 0.843137, 0.000000, 0.800000],
    "selection_fill": [1.000000, 0.843137, 0.000000, 0.301961],
    "selection_border": [1.000000, 0.843137, 0.000000, 1.000000],
    "tooltip_bg": [0.109804, 0.109804, 0.109804, 1.000000],
    "tooltip_border": [1.000000, 1.000000, 1.000000, 1.000000],
    "accent_glow": [0.000000, 0.000000, 0.000000, 0.000000],
    "focus_ring": [1.000000, 0.843137, 0.000000, 1.000000],
    "scrollbar_thumb": [1.000000, 1.000000, 1.000000, 0.500000],
    "scrollbar_track": [0.000000, 0.000000, 0.000000, 0.000000],
    "section_header_bg": [1.000000, 1.000000, 1.000000, 0.080000],
    "input_bg": [0.176471, 0.176471, 0.176471, 1.000000],
    "hover_highlight": [1.000000, 0.840000, 0.000000, 0.300000],
    "annotation_bg": [0.110000, 0.110000, 0.110000, 0.900000],
    "roi_fill": [1.000000, 0.840000, 0.000000, 0.150000],
    "roi_border": [1.000000, 0.840000, 0.000000, 0.600000],
    "glow_intensity": 0
  },
  "opacity_panel": 0.95,
  "opacity_tooltip": 0.98,
  "shadow_intensity": 1,
  "border_width": 1,
  "animation_speed": 1,
  "enable_animations": true,
  "use_blur": true,
  "data_palette": {
    "name": "",
    "colorblind_safe": false,
    "colors": [
    ]
  }
}
)";

// Compares the whole text with EXPECT_EQ, so any difference in spacing, key order, digits or the
// trailing newline fails the test. A failure here points to either the night colours, the ibm
// palette colours or the writer's layout.
TEST(ThemeFileGolden, NightWithPaletteIsWrittenByteForByte) {
    Theme night = builtin_theme("night");
    // Looks for the palette by name over the whole list without stopping, so the last palette
    // named "ibm" wins. If there is none, night keeps the palette builtin_theme gave it, and the
    // comparison fails unless that palette already matches the five expected colours.
    for (DataPalette& palette : builtin_data_palettes()) {
        if (palette.name == "ibm") night.data_palette = palette;
    }
    EXPECT_EQ(format_theme_file(night), expected_night_with_ibm);
}

// Checks the three themes that carry no data palette, each against its own expected text.
TEST(ThemeFileGolden, EveryBuiltinThemeIsWrittenByteForByte) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"dark", expected_dark},
        {"light", expected_light},
        {"high_contrast", expected_high_contrast},
    };
    for (const auto& [name, expected] : cases) {
        // Streams the theme name into the failure message so that a mismatch says which of the
        // three themes differs.
        EXPECT_EQ(format_theme_file(builtin_theme(name)), expected) << name;
    }
}

}  // namespace
}  // namespace quorvel::ui
