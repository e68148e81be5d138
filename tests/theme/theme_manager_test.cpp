/*
 * Tests ThemeManager's built-in themes, its registration rules and its fallbacks for unknown names
 * or an empty manager, along with get_color and colour interpolation. They also cover theme and
 * data-palette transitions, which only advance when update(dt) is called. Nearly every test builds
 * a private manager with make_builtin_manager, so that theme switches in one test cannot leak into
 * another. Colour sets are compared through the theme_color_fields table of names and member
 * pointers. The first test alone touches the process-wide instance().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "theme/builtin_themes.hpp"
#include "theme/theme_manager.hpp"
#include "theme_test_support.hpp"

namespace quorvel::ui {
namespace {

using testing::builtin_theme;
using testing::LogCapture;
using testing::make_builtin_manager;

// Walks theme_color_fields, so a colour added to that table is compared without changing this
// helper; glow_intensity is a float outside the table and is checked separately.
void expect_colors_eq(const ThemeColors& got, const ThemeColors& want) {
    for (const ThemeColorField& field : theme_color_fields) {
        // The field name goes into the failure message so a mismatch says which colour differs.
        EXPECT_EQ(got.*field.member, want.*field.member) << field.name;
    }
    EXPECT_EQ(got.glow_intensity, want.glow_intensity);
}

// --- Built-in themes and first use ---------------------------------------------------

TEST(ThemeManagerInstance, FirstUseHoldsTheFourThemesWithNightCurrent) {
    // This is the only test here that uses the process-wide manager, so it sees the state that
    // first use leaves behind.
    ThemeManager& manager = ThemeManager::instance();
    // Two calls must hand back the same object.
    EXPECT_EQ(&manager, &ThemeManager::instance());
    EXPECT_EQ(manager.current_theme_name(), "night");
    EXPECT_EQ(manager.current().name, "night");
    EXPECT_EQ(manager.colors().bg_canvas, rgba8(0x132032FF));
    EXPECT_FALSE(manager.is_transitioning());
    EXPECT_TRUE(manager.current_data_palette().colors.empty());
    // Eight palettes are registered on first use, even though the current theme's own palette is
    // empty.
    EXPECT_EQ(manager.available_data_palettes().size(), 8u);
}

TEST(BuiltinThemes, RegisteredUnderTheirNamesWithTheirSettings) {
    auto manager = make_builtin_manager();
    struct Settings {
        const char* name;
        float glow;
        float shadow;
        bool blur;
    };
    // Glow, shadow and blur differ from theme to theme, while every other check in the loop holds
    // for all four themes.
    const Settings expected[] = {
        {"dark", 0.0f, 0.0f, false},
        {"night", 0.35f, 1.0f, true},
        {"light", 0.0f, 0.0f, false},
        {"high_contrast", 0.0f, 1.0f, true},
    };
    for (const Settings& s : expected) {
        // current() only exposes the active theme, so each theme is reached by switching to it.
        manager->set_theme(s.name);
        const Theme& theme = manager->current();
        // Tags any failure below with the theme under check.
        SCOPED_TRACE(s.name);
        EXPECT_EQ(theme.name, s.name);
        EXPECT_EQ(theme.colors.glow_intensity, s.glow);
        EXPECT_EQ(theme.shadow_intensity, s.shadow);
        EXPECT_EQ(theme.use_blur, s.blur);
        EXPECT_FLOAT_EQ(theme.opacity_panel, 0.95f);
        EXPECT_FLOAT_EQ(theme.opacity_tooltip, 0.98f);
        EXPECT_EQ(theme.border_width, 1.0f);
        EXPECT_EQ(theme.animation_speed, 1.0f);
        EXPECT_TRUE(theme.enable_animations);
        EXPECT_FALSE(theme.linearize_colors);
        EXPECT_TRUE(theme.data_palette.colors.empty());
        EXPECT_EQ(theme.colors.grid_line, theme.colors.grid_major);
        // A theme with no glow must also have a fully transparent accent_glow.
        if (s.glow == 0.0f) {
            EXPECT_EQ(theme.colors.accent_glow.a, 0.0f);
        }
    }
    // Writes dark's canvas as 8-bit channels over 255, which checks the conversion and not just a
    // stored value.
    EXPECT_EQ(builtin_theme("dark").colors.bg_canvas,
              (Color{39.0f / 255.0f, 39.0f / 255.0f, 39.0f / 255.0f, 1.0f}));
}

TEST(ThemeManager, RegisteringTheFirstThemeMakesItCurrentAndSwitchesAreLoggedAtTrace) {
    // The capture starts before the manager exists, so messages from registration are recorded
    // too.
    LogCapture log;
    auto manager = make_builtin_manager();
    std::vector<std::string> messages;
    for (const auto& entry : log.entries) {
        EXPECT_EQ(entry.level, LogLevel::Trace);
        EXPECT_EQ(entry.category, "theme");
        messages.push_back(entry.message);
    }
    // Only two switches are logged: registering dark, the first theme, makes it current, and
    // make_builtin_manager then calls set_theme("night"). No other registration logs anything.
    EXPECT_EQ(messages, (std::vector<std::string>{"Theme changed to 'dark'",
                                                  "Theme changed to 'night'"}));
}

TEST(ThemeManager, UnknownNamesChangeNothingAndLogNothing) {
    auto manager = make_builtin_manager();
    // Created after the manager so that only the calls with the unknown name are captured.
    LogCapture log;
    manager->set_theme("sepia");
    manager->transition_to("sepia", 1.0f);
    manager->set_data_palette("sepia");
    manager->transition_palette("sepia", 1.0f);
    EXPECT_EQ(manager->current_theme_name(), "night");
    EXPECT_FALSE(manager->is_transitioning());
    EXPECT_FALSE(manager->is_palette_transitioning());
    EXPECT_EQ(manager->colors().bg_canvas, rgba8(0x132032FF));
    EXPECT_TRUE(log.entries.empty());
}

TEST(ThemeManager, EmptyManagerHandsOutFallbacks) {
    // A default-constructed manager holds no themes at all.
    ThemeManager manager;
    EXPECT_EQ(manager.current().name, "");
    // The fallback theme still carries default settings such as panel opacity, rather than zeros.
    EXPECT_FLOAT_EQ(manager.current().opacity_panel, 0.95f);
    EXPECT_EQ(manager.colors().accent, Color{});
    EXPECT_EQ(manager.get_color("accent"), Color{});
    EXPECT_TRUE(manager.current_data_palette().colors.empty());
    // With no themes registered there is no target, so no transition starts.
    manager.transition_to("night", 1.0f);
    EXPECT_FALSE(manager.is_transitioning());
}

TEST(ThemeManager, RegisteringOverTheCurrentThemeReplacesItInPlace) {
    auto manager = make_builtin_manager();
    // Light's content is registered under the name of the current theme.
    Theme replacement = builtin_theme("light");
    manager->register_theme("night", replacement);
    // The registration key becomes the theme's name, so current() reports "night" while showing
    // light's colours.
    EXPECT_EQ(manager->current_theme_name(), "night");
    EXPECT_EQ(manager->current().name, "night");
    EXPECT_EQ(manager->colors().bg_canvas, rgba8(0xFFFFFFFF));
}

TEST(ThemeManager, GetColorAnswersOnlyForItsNamedColours) {
    auto manager = make_builtin_manager();
    manager->set_theme("high_contrast");
    EXPECT_EQ(manager->get_color("accent"), rgba8(0xFFD700FF));
    EXPECT_EQ(manager->get_color("accent_glow"), rgba8(0x00000000));
    // get_color looks up a fixed set of names rather than every ThemeColors field, and returns a
    // default Color for anything outside that set.
    EXPECT_EQ(manager->get_color("tick_label"), Color{});  // has a value, but is not named
    EXPECT_EQ(manager->get_color("no_such_colour"), Color{});

    manager->set_theme("dark");
    // Half way from each channel c of dark's accent to white gives (c + 1) / 2; alpha is 1 at both
    // ends, so it stays 1.
    const Color c = manager->lerp_color("accent", Color{1, 1, 1, 1}, 0.5f);
    EXPECT_FLOAT_EQ(c.r, 479.0f / 510.0f);
    EXPECT_FLOAT_EQ(c.g, 479.0f / 510.0f);
    EXPECT_FLOAT_EQ(c.b, 479.0f / 510.0f);
    EXPECT_EQ(c.a, 1.0f);
}

TEST(ThemeManager, InterpolateColorsBlendsEveryFloat) {
    ThemeColors zeros;
    ThemeColors ones;
    for (const ThemeColorField& field : theme_color_fields) {
        zeros.*field.member = Color{0, 0, 0, 0};
        ones.*field.member = Color{1, 1, 1, 1};
    }
    ones.glow_intensity = 1.0f;
    // A plain manager is enough, since interpolate_colors depends only on its arguments.
    const ThemeManager manager;
    // A lerp from 0 to 1 returns t itself, so 1.5 and -0.5 show that the factor is used as given,
    // even outside 0 to 1.
    for (const float t : {0.25f, 1.5f, -0.5f}) {  // t is not limited
        const ThemeColors mixed = manager.interpolate_colors(zeros, ones, t);
        for (const ThemeColorField& field : theme_color_fields) {
            EXPECT_EQ(mixed.*field.member, (Color{t, t, t, t})) << field.name;
        }
        EXPECT_EQ(mixed.glow_intensity, t);
    }
}

// --- Theme transitions -----------------------------------------------------------------

TEST(ThemeTransition, BlendsAtStartMiddleAndEnd) {
    auto manager = make_builtin_manager();
    // Copies of both endpoints are taken before the transition begins, for use as expected values.
    const ThemeColors night = builtin_theme("night").colors;
    const ThemeColors light = builtin_theme("light").colors;

    // A transition starts at t = 0 and moves only on update.
    manager->transition_to("light", 1.0f);
    EXPECT_TRUE(manager->is_transitioning());
    expect_colors_eq(manager->colors(), night);  // t = 0: nothing has moved yet

    manager->update(0.5f);  // t = 0.5, eased 0.5: the midpoint of every float
    const ThemeColors& mid = manager->colors();
    for (const ThemeColorField& field : theme_color_fields) {
        const Color a = night.*field.member;
        const Color b = light.*field.member;
        const Color m = mid.*field.member;
        EXPECT_FLOAT_EQ(m.r, (a.r + b.r) / 2) << field.name;
        EXPECT_FLOAT_EQ(m.g, (a.g + b.g) / 2) << field.name;
        EXPECT_FLOAT_EQ(m.b, (a.b + b.b) / 2) << field.name;
        EXPECT_FLOAT_EQ(m.a, (a.a + b.a) / 2) << field.name;
    }
    // Night's glow of 0.35 and light's glow of 0.0, from the settings table, average to 0.175.
    EXPECT_FLOAT_EQ(mid.glow_intensity, 0.175f);
    EXPECT_EQ(manager->current_theme_name(), "night");  // the switch waits for the end

    manager->update(0.5f);  // t = 1
    // Reaching t = 1 ends the transition, adopts the target's name and shows the target's colours
    // exactly.
    EXPECT_FALSE(manager->is_transitioning());
    EXPECT_EQ(manager->current_theme_name(), "light");
    expect_colors_eq(manager->colors(), light);
}

TEST(ThemeTransition, QuarterStepsFollowTheEasedCurve) {
    auto manager = make_builtin_manager();
    const ThemeColors night = builtin_theme("night").colors;
    const ThemeColors light = builtin_theme("light").colors;
    manager->transition_to("light", 1.0f);
    // With a one-second transition, each 0.25 s step gives t = 0.25, 0.5 and 0.75. The expected
    // eased factors are slow at both ends and symmetric about the middle.
    for (const float eased : {0.125f, 0.5f, 0.875f}) {
        manager->update(0.25f);
        expect_colors_eq(manager->colors(), manager->interpolate_colors(night, light, eased));
        EXPECT_TRUE(manager->is_transitioning());
    }
    // The fourth step reaches t = 1 and finishes the transition.
    manager->update(0.25f);
    EXPECT_FALSE(manager->is_transitioning());
    EXPECT_EQ(manager->current_theme_name(), "light");
}

TEST(ThemeTransition, ZeroDurationSwitchesOnTheNextUpdateWhateverTheStep) {
    // Both a zero step and a frame-length step must finish a zero-length transition, so a zero
    // duration can neither stall t nor leave the switch pending.
    for (const float dt : {0.0f, 0.016f}) {
        auto manager = make_builtin_manager();
        manager->transition_to("dark", 0.0f);
        manager->update(dt);
        EXPECT_FALSE(manager->is_transitioning());
        EXPECT_EQ(manager->current_theme_name(), "dark");
        expect_colors_eq(manager->colors(), builtin_theme("dark").colors);
    }
}

TEST(ThemeTransition, ARestartContinuesFromThePresentedBlend) {
    auto manager = make_builtin_manager();
    manager->transition_to("light", 1.0f);
    manager->update(0.5f);
    // This is a copy, because colors() returns a reference that the next transition changes.
    const ThemeColors presented = manager->colors();
    // The new transition starts from the half-blended colours, so the display does not jump back
    // to night.
    manager->transition_to("dark", 1.0f);
    expect_colors_eq(manager->colors(), presented);
    manager->update(0.5f);
    expect_colors_eq(manager->colors(),
                     manager->interpolate_colors(presented, builtin_theme("dark").colors, 0.5f));
    manager->update(0.5f);
    EXPECT_EQ(manager->current_theme_name(), "dark");
}

TEST(ThemeTransition, SetThemeDuringATransitionKeepsTheBlendUntilItsEnd) {
    auto manager = make_builtin_manager();
    manager->transition_to("light", 1.0f);
    manager->update(0.25f);
    // set_theme changes the name at once, but it neither cancels the running transition nor
    // replaces its blended colours.
    manager->set_theme("dark");
    EXPECT_EQ(manager->current_theme_name(), "dark");
    EXPECT_TRUE(manager->is_transitioning());
    EXPECT_NE(manager->colors().bg_canvas, builtin_theme("dark").colors.bg_canvas);
    // When the old transition ends it still applies its own target, so the name becomes light
    // rather than dark.
    manager->update(1.0f);
    EXPECT_EQ(manager->current_theme_name(), "light");
}

// --- Data palettes ---------------------------------------------------------------------

TEST(DataPalettes, LookupsAndSortedNames) {
    auto manager = make_builtin_manager();
    // A lookup returns the named palette with all ten of viridis's colours, and an unknown name
    // returns an empty palette.
    EXPECT_EQ(manager->get_data_palette("viridis").colors.size(), 10u);
    EXPECT_EQ(manager->get_data_palette("viridis").name, "viridis");
    EXPECT_TRUE(manager->get_data_palette("sepia").colors.empty());
    // Names come back in alphabetical order.
    EXPECT_EQ(manager->available_data_palettes(),
              (std::vector<std::string>{"colorblind", "default", "ibm", "monochrome",
                                        "tol_bright", "tol_muted", "viridis", "wong"}));

    DataPalette custom;
    custom.name = "whatever";
    custom.colors = {rgb8(0x123456)};
    // The palette's own name is replaced by the key it is registered under, and "aardvark" sorts
    // ahead of every built-in name.
    manager->register_data_palette("aardvark", custom);
    const auto& names = manager->available_data_palettes();
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names.front(), "aardvark");
    EXPECT_EQ(manager->get_data_palette("aardvark").name, "aardvark");
}

TEST(DataPalettes, ChoosingAPaletteChangesOnlyTheCurrentTheme) {
    auto manager = make_builtin_manager();
    // The chosen palette is stored in the current theme. Switching to dark therefore shows dark's
    // own empty palette, and switching back to night brings ibm back.
    manager->set_data_palette("ibm");
    EXPECT_EQ(manager->current_data_palette().name, "ibm");
    EXPECT_EQ(manager->current_data_palette().colors.size(), 5u);
    manager->set_theme("dark");
    EXPECT_TRUE(manager->current_data_palette().colors.empty());
    manager->set_theme("night");
    EXPECT_EQ(manager->current_data_palette().colors.size(), 5u);

    // Registering over a palette does not reach copies already made.
    manager->register_data_palette("ibm", DataPalette{});
    EXPECT_EQ(manager->current_data_palette().colors.size(), 5u);
}

TEST(PaletteTransition, ZeroDurationActsAtOnce) {
    auto manager = make_builtin_manager();
    // A zero duration applies the palette at once, with no update needed.
    manager->transition_palette("wong", 0.0f);
    EXPECT_FALSE(manager->is_palette_transitioning());
    EXPECT_EQ(manager->current_data_palette().name, "wong");
    // The palette is copied into the current theme itself, not only reported through
    // current_data_palette.
    EXPECT_EQ(manager->current().data_palette.colors.size(), 8u);
}

TEST(PaletteTransition, FromEmptyTheNewColoursFadeIn) {
    auto manager = make_builtin_manager();
    // The registered palette serves as the expected end point.
    const DataPalette& wong = manager->get_data_palette("wong");
    manager->transition_palette("wong", 0.5f);
    EXPECT_TRUE(manager->is_palette_transitioning());
    // The name switches at once, while the shown colours still start from the old empty palette.
    EXPECT_EQ(manager->current_data_palette().name, "wong");
    EXPECT_TRUE(manager->current_data_palette().colors.empty());

    // A half-second transition is advanced by 0.125 s.
    manager->update(0.125f);  // t = 0.25, eased 0.125
    const auto& blend = manager->current_data_palette().colors;
    ASSERT_EQ(blend.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        // Where the old palette has no colour at an index, the new colour keeps its RGB and fades
        // in with alpha equal to the eased factor.
        EXPECT_EQ(blend[i], (Color{wong.colors[i].r, wong.colors[i].g, wong.colors[i].b, 0.125f}));
    }
    manager->update(0.375f);
    EXPECT_FALSE(manager->is_palette_transitioning());
    EXPECT_EQ(manager->current().data_palette.name, "wong");
    // At the end, the blend is replaced by the target's colours exactly.
    EXPECT_EQ(manager->current_data_palette().colors, wong.colors);
}

TEST(PaletteTransition, LongerTargetBlendsThenFadesIn) {
    auto manager = make_builtin_manager();
    manager->set_data_palette("monochrome");
    const auto mono = manager->get_data_palette("monochrome").colors;
    const auto viridis = manager->get_data_palette("viridis").colors;
    manager->transition_palette("viridis", 1.0f);
    manager->update(0.5f);  // eased 0.5
    const auto& blend = manager->current_data_palette().colors;
    ASSERT_EQ(blend.size(), 10u);
    // Monochrome holds five colours, so indices 0 to 4 exist in both palettes and blend as usual.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(blend[i], lerp(mono[i], viridis[i], 0.5f)) << i;
    }
    // Indices 5 to 9 exist only in viridis, so they fade in through alpha at the eased 0.5.
    for (std::size_t i = 5; i < 10; ++i) {
        EXPECT_EQ(blend[i], (Color{viridis[i].r, viridis[i].g, viridis[i].b, 0.5f})) << i;
    }
}

TEST(PaletteTransition, ShorterTargetKeepsTheOldTailUntilTheEnd) {
    auto manager = make_builtin_manager();
    manager->set_data_palette("viridis");
    const auto viridis = manager->get_data_palette("viridis").colors;
    manager->transition_palette("monochrome", 1.0f);
    // At 0.9 s, near the end, indices 5 to 9, which monochrome lacks, still show viridis
    // unchanged; they only drop away when the transition completes.
    manager->update(0.9f);
    const auto& blend = manager->current_data_palette().colors;
    ASSERT_EQ(blend.size(), 10u);
    for (std::size_t i = 5; i < 10; ++i) EXPECT_EQ(blend[i], viridis[i]) << i;
    manager->update(0.1f);
    EXPECT_EQ(manager->current_data_palette().colors.size(), 5u);
    EXPECT_EQ(manager->current_data_palette().name, "monochrome");
}

TEST(PaletteTransition, ARestartStartsFromThePresentedBlendAndSetStopsIt) {
    auto manager = make_builtin_manager();
    manager->set_data_palette("ibm");
    manager->transition_palette("wong", 1.0f);
    manager->update(0.5f);
    // A copy of the blend shown mid-transition.
    const std::vector<Color> presented = manager->current_data_palette().colors;
    // The restart takes the shown blend as its start and switches to the new name right away.
    manager->transition_palette("tol_bright", 1.0f);
    EXPECT_EQ(manager->current_data_palette().colors, presented);
    EXPECT_EQ(manager->current_data_palette().name, "tol_bright");

    // set_data_palette ends any palette transition, so the later update cannot bring back
    // tol_bright.
    manager->set_data_palette("viridis");
    EXPECT_FALSE(manager->is_palette_transitioning());
    EXPECT_EQ(manager->current_data_palette().name, "viridis");
    manager->update(1.0f);
    EXPECT_EQ(manager->current_data_palette().name, "viridis");
}

}  // namespace
}  // namespace quorvel::ui
