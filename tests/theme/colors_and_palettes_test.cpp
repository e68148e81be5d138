/*
 * Checks the theme's colour building blocks: byte-to-float conversion, the defaults of ThemeColors
 * and Theme, and the theme_color_fields table of member pointers. It also compares every built-in
 * data palette value by value, tests colour-vision-deficiency simulation against results computed
 * elsewhere, and checks both sRGB transfer directions. Each test builds its own values and shares
 * no state with the others.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "theme/builtin_palettes.hpp"
#include "theme/color.hpp"
#include "theme/color_vision.hpp"
#include "theme/theme.hpp"

namespace quorvel::ui {
namespace {

// rgba8 reads 0xRRGGBBAA and divides each byte by 255, so 0xFFD7004D gives r 1, g 215/255, b 0 and
// alpha 0x4D = 77/255. rgb8 gives the same with alpha 0xFF.
TEST(Color, DefaultsAndByteConversion) {
    EXPECT_EQ(Color{}, (Color{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(rgba8(0x272727FF), (Color{39.0f / 255.0f, 39.0f / 255.0f, 39.0f / 255.0f, 1.0f}));
    EXPECT_EQ(rgba8(0xFFD7004D), (Color{1.0f, 215.0f / 255.0f, 0.0f, 77.0f / 255.0f}));
    EXPECT_EQ(rgb8(0x0969DA), rgba8(0x0969DAFF));
}

TEST(ThemeDefaults, EveryColourOpaqueBlackAndSettingsAsDocumented) {
    const ThemeColors colors;
    // Walking the table rather than naming members means any colour listed in it is checked for
    // the opaque black default.
    for (const ThemeColorField& field : theme_color_fields) {
        EXPECT_EQ(colors.*field.member, Color{}) << field.name;
    }
    EXPECT_EQ(colors.glow_intensity, 0.0f);

    const Theme theme;
    EXPECT_TRUE(theme.name.empty());
    EXPECT_TRUE(theme.data_palette.name.empty());
    EXPECT_TRUE(theme.data_palette.colors.empty());
    EXPECT_FALSE(theme.data_palette.colorblind_safe);
    EXPECT_FLOAT_EQ(theme.opacity_panel, 0.95f);
    EXPECT_FLOAT_EQ(theme.opacity_tooltip, 0.98f);
    EXPECT_EQ(theme.shadow_intensity, 1.0f);
    EXPECT_EQ(theme.border_width, 1.0f);
    EXPECT_TRUE(theme.use_blur);
    EXPECT_EQ(theme.animation_speed, 1.0f);
    EXPECT_TRUE(theme.enable_animations);
    EXPECT_FALSE(theme.linearize_colors);
}

TEST(ThemeColorFields, NamesFollowTheFileOrderAndAreDistinct) {
    // Pins the count and four positions (first, 31, 32, last), so a reordered or dropped entry
    // shows up.
    ASSERT_EQ(theme_color_fields.size(), 41u);
    EXPECT_EQ(theme_color_fields.front().name, "bg_canvas");
    EXPECT_EQ(theme_color_fields[31].name, "accent_glow");
    EXPECT_EQ(theme_color_fields[32].name, "focus_ring");
    EXPECT_EQ(theme_color_fields.back().name, "roi_border");
    // Distinct members: writing a marker through each field shows up in exactly one place.
    for (std::size_t i = 0; i < theme_color_fields.size(); ++i) {
        // A fresh ThemeColors for each i, so the marker written for an earlier field cannot carry
        // over.
        ThemeColors colors;
        colors.*theme_color_fields[i].member = Color{0.5f, 0.5f, 0.5f, 0.5f};
        for (std::size_t j = 0; j < theme_color_fields.size(); ++j) {
            // The slot must differ from the default only when j equals i. Two entries pointing at
            // one member would fail at both i and j.
            EXPECT_EQ(colors.*theme_color_fields[j].member == Color{}, i != j) << i << " " << j;
        }
    }
}

// One expected palette: key is its name, rgb holds 0xRRGGBB values, and description_end is a
// suffix the description must end with.
struct PaletteCase {
    std::string key;
    bool colorblind_safe;
    std::vector<CVDType> safe_for;
    std::vector<std::uint32_t> rgb;
    std::string description_end;
};

TEST(BuiltinPalettes, EveryValueAsPublished) {
    using enum CVDType;
    // Listed in the order builtin_data_palettes returns them, since the comparison pairs entries
    // by index.
    const std::vector<PaletteCase> expected = {
        {"default", false, {},
         {0x22D3EE, 0xFB923C, 0xE879F9, 0xA3E635, 0x60A5FA, 0xFB7185, 0xFACC15, 0x34D399,
          0xC084FC, 0xE5E7EB},
         "Quorvel vivid \u2014 separated from muted UI chrome for scientific plots"},
        {"colorblind", true, {Protanopia, Deuteranopia, Tritanopia},
         {0xE69F00, 0x56B4E9, 0x009E73, 0xF0E442, 0x0072B2, 0xD55E00, 0xCC79A7, 0x000000},
         " \u2014 universally safe for all CVD types"},
        {"tol_bright", true, {Protanopia, Deuteranopia},
         {0x4477AA, 0xEE6677, 0x228833, 0xCCBB44, 0x66CCEE, 0xAA3377, 0xBBBBBB},
         " \u2014 vivid, CVD-safe qualitative palette"},
        {"tol_muted", true, {Protanopia, Deuteranopia},
         {0x332288, 0x88CCEE, 0x44AA99, 0x117733, 0x999933, 0xDDCC77, 0xCC6677, 0x882255,
          0xAA4499},
         " \u2014 softer tones, CVD-safe"},
        {"ibm", true, {Protanopia, Deuteranopia},
         {0x648FFF, 0x785EF0, 0xDC267F, 0xFE6100, 0xFFB000},
         " \u2014 enterprise-grade accessible palette"},
        {"wong", true, {Protanopia, Deuteranopia, Tritanopia},
         {0x000000, 0xE69F00, 0x56B4E9, 0x009E73, 0xF0E442, 0x0072B2, 0xD55E00, 0xCC79A7},
         " \u2014 optimized for scientific figures"},
        {"viridis", true, {Protanopia, Deuteranopia, Tritanopia},
         {0x440154, 0x482878, 0x3E4989, 0x31688E, 0x26828E, 0x1F9E89, 0x35B779, 0x6DCD59,
          0xB4DE2C, 0xFDE725},
         "Viridis-inspired discrete \u2014 perceptually uniform, print-safe"},
        {"monochrome", true, {Protanopia, Deuteranopia, Tritanopia, Achromatopsia},
         {0x000000, 0x404040, 0x808080, 0xB0B0B0, 0xD0D0D0},
         "Monochrome \u2014 grayscale-safe, works for total color blindness"},
    };
    const std::vector<DataPalette> palettes = builtin_data_palettes();
    ASSERT_EQ(palettes.size(), expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
        const PaletteCase& want = expected[p];
        const DataPalette& got = palettes[p];
        SCOPED_TRACE(want.key);
        EXPECT_EQ(got.name, want.key);
        EXPECT_EQ(got.colorblind_safe, want.colorblind_safe);
        EXPECT_EQ(got.safe_for, want.safe_for);
        // ASSERT stops the colour loop from indexing past got.colors when the sizes differ.
        ASSERT_EQ(got.colors.size(), want.rgb.size());
        for (std::size_t i = 0; i < want.rgb.size(); ++i) {
            const std::uint32_t v = want.rgb[i];
            // Unpacks 0xRRGGBB with alpha 1. For example, 0x22D3EE gives 34/255, 211/255 and
            // 238/255. v >> 16 needs no mask because the values are 24-bit.
            EXPECT_EQ(got.colors[i], (Color{static_cast<float>(v >> 16) / 255.0f,
                                            static_cast<float>((v >> 8) & 0xFF) / 255.0f,
                                            static_cast<float>(v & 0xFF) / 255.0f, 1.0f}))
                << "colour " << i;
        }
        // Only the ending is fixed, through C++20 ends_with.
        EXPECT_TRUE(got.description.ends_with(want.description_end)) << got.description;
    }
}

// Expected values worked out in double precision outside the library: sRGB to linear,
// the deficiency's matrix, limit to 0..1, back to sRGB.
TEST(SimulateCvd, MatchesIndependentlyComputedValues) {
    struct Case {
        CVDType type;
        Color input;
        Color expected;
    };
    // Each deficiency gets the three primaries and three mixed colours. Alphas of 0.25 and 0.5
    // check that alpha passes through untouched, and for Achromatopsia r, g and b come out equal.
    const Case cases[] = {
        {CVDType::Protanopia, {1, 0, 0, 0.25}, {0.4266085f, 0.3726543f, 0.0000000f, 0.25f}},
        {CVDType::Protanopia, {0, 1, 0, 1}, {1.0000000f, 0.8994281f, 0.0000000f, 1}},
        {CVDType::Protanopia, {0, 0, 1, 1}, {0.0000000f, 0.3478668f, 1.0000000f, 1}},
        {CVDType::Protanopia, {0.2f, 0.6f, 0.9f, 0.5f}, {0.4601862f, 0.6117064f, 0.9127608f, 0.5f}},
        {CVDType::Protanopia, {0.9f, 0.4f, 0.1f, 1}, {0.5446432f, 0.4795825f, 0.0141366f, 1}},
        {CVDType::Protanopia, {0.02f, 0.5f, 0.98f, 1}, {0.1892766f, 0.5499636f, 0.9975622f, 1}},
        {CVDType::Deuteranopia, {1, 0, 0, 0.25}, {0.6400596f, 0.5658069f, 0.0000000f, 0.25f}},
        {CVDType::Deuteranopia, {0, 1, 0, 1}, {0.9360510f, 0.8392477f, 0.2291919f, 1}},
        {CVDType::Deuteranopia, {0, 0, 1, 1}, {0.0000000f, 0.2411714f, 0.9861944f, 1}},
        {CVDType::Deuteranopia, {0.2f, 0.6f, 0.9f, 0.5f}, {0.3604413f, 0.5476529f, 0.8943081f, 0.5f}},
        {CVDType::Deuteranopia, {0.9f, 0.4f, 0.1f, 1}, {0.6661606f, 0.5929428f, 0.0711079f, 1}},
        {CVDType::Deuteranopia, {0.02f, 0.5f, 0.98f, 1}, {0.0000000f, 0.4727276f, 0.9706627f, 1}},
        {CVDType::Tritanopia, {1, 0, 0, 0.25}, {1.0000000f, 0.0000000f, 0.0583860f, 0.25f}},
        {CVDType::Tritanopia, {0, 1, 0, 1}, {0.0000000f, 0.9689475f, 0.8496163f, 1}},
        {CVDType::Tritanopia, {0, 0, 1, 1}, {0.0000000f, 0.4203800f, 0.5872788f, 1}},
        {CVDType::Tritanopia, {0.2f, 0.6f, 0.9f, 0.5f}, {0.0000000f, 0.6727321f, 0.7081511f, 0.5f}},
        {CVDType::Tritanopia, {0.9f, 0.4f, 0.1f, 1}, {0.9896555f, 0.2793174f, 0.3468797f, 1}},
        {CVDType::Tritanopia, {0.02f, 0.5f, 0.98f, 1}, {0.0000000f, 0.6181018f, 0.6931139f, 1}},
        {CVDType::Achromatopsia, {1, 0, 0, 0.25}, {0.4984399f, 0.4984399f, 0.4984399f, 0.25f}},
        {CVDType::Achromatopsia, {0, 1, 0, 1}, {0.8624814f, 0.8624814f, 0.8624814f, 1}},
        {CVDType::Achromatopsia, {0, 0, 1, 1}, {0.2978929f, 0.2978929f, 0.2978929f, 1}},
        {CVDType::Achromatopsia, {0.2f, 0.6f, 0.9f, 0.5f}, {0.5764194f, 0.5764194f, 0.5764194f, 0.5f}},
        {CVDType::Achromatopsia, {0.9f, 0.4f, 0.1f, 1}, {0.5498865f, 0.5498865f, 0.5498865f, 1}},
        {CVDType::Achromatopsia, {0.02f, 0.5f, 0.98f, 1}, {0.5088983f, 0.5088983f, 0.5088983f, 1}},
    };
    for (const Case& c : cases) {
        const Color got = simulate_cvd(c.input, c.type);
        SCOPED_TRACE(static_cast<int>(c.type));
        SCOPED_TRACE(::testing::Message() << c.input.r << " " << c.input.g << " " << c.input.b);
        // 2e-5 absorbs the difference between the library's float arithmetic and the
        // double-precision reference.
        EXPECT_NEAR(got.r, c.expected.r, 2e-5);
        EXPECT_NEAR(got.g, c.expected.g, 2e-5);
        EXPECT_NEAR(got.b, c.expected.b, 2e-5);
        // Alpha is compared exactly because the simulation must not touch it.
        EXPECT_EQ(got.a, c.expected.a);
    }
}

// The colour is out of range (-0.2, 1.7), so an exact match also shows nothing is clamped. The
// types tried are None and the cast values 5 and -1.
TEST(SimulateCvd, NoneAndUnknownTypesReturnTheColourUnchanged) {
    const Color odd{0.3f, -0.2f, 1.7f, 0.4f};
    EXPECT_EQ(simulate_cvd(odd, CVDType::None), odd);
    EXPECT_EQ(simulate_cvd(odd, static_cast<CVDType>(5)), odd);
    EXPECT_EQ(simulate_cvd(odd, static_cast<CVDType>(-1)), odd);
}

// Each direction is probed once on each side of its threshold. 0.04 and 0.003 take the linear
// branches, 0.5 takes the power branch to about 0.2140411, and 0.2140411 maps back to 0.5.
TEST(SrgbTransfer, BothBranchesOfEachDirection) {
    EXPECT_FLOAT_EQ(srgb_to_linear(0.04f), 0.04f / 12.92f);
    EXPECT_NEAR(srgb_to_linear(0.5f), 0.2140411f, 1e-6);
    EXPECT_FLOAT_EQ(linear_to_srgb(0.003f), 12.92f * 0.003f);
    EXPECT_NEAR(linear_to_srgb(0.2140411f), 0.5f, 1e-6);
}

}  // namespace
}  // namespace quorvel::ui
