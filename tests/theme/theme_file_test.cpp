/*
 * Checks that theme files survive a round trip through format_theme_file, which builds the text,
 * and parse_theme_file, which returns a ThemeFileReadResult holding an optional theme, any notes
 * on tolerated problems, and an error when the file is refused. It also exercises the ThemeManager
 * calls that wrap these with files and "theme" warnings: export_theme, import_theme,
 * save_current_as_default and load_default. The last two locate the file through HOME, falling
 * back to USERPROFILE. Each fixture test works in its own temporary folder, and ScopedEnv puts the
 * environment back afterwards so that tests which change HOME do not leak into later ones.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/json_depth.hpp"
#include "theme/builtin_themes.hpp"
#include "theme/theme_file.hpp"
#include "theme/theme_manager.hpp"
#include "theme_test_support.hpp"

namespace quorvel::ui {
namespace {

namespace fs = std::filesystem;
using testing::builtin_theme;
using testing::LogCapture;
using testing::make_builtin_manager;

// Reads the file in binary mode so that the bytes compare exactly with the writer's output. A file
// that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// when the next line reads it. A failure to open is silently ignored.
void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Restores an environment variable when the test ends.
class ScopedEnv {
public:
    // Saves the variable's current value. An empty optional records that it was unset, so the
    // destructor removes it again rather than setting it to an empty string.
    explicit ScopedEnv(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    // Runs when the owning fixture is destroyed, after TearDown, putting the variable back as it
    // was however the test changed it.
    ~ScopedEnv() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // Overwrites any existing value. An empty string still counts as set here, which the HOME
    // fallback test relies on.
    void set(const std::string& value) { setenv(name_, value.c_str(), 1); }
    void unset() { unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive this object. The fixture passes string
    // literals.
    const char* name_;
    // Empty when the variable was unset at construction.
    std::optional<std::string> saved_;
};

class ThemeFileTest : public ::testing::Test {
protected:
    // Combining the process id with the test name keeps folders apart across concurrent test
    // processes and across tests. remove_all clears any leftovers from an earlier run that ended
    // before TearDown.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("quorvel_theme_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Every file a test writes goes inside dir_, so TearDown's remove_all cleans up all of them.
    fs::path path(const std::string& name) const { return dir_ / name; }

    fs::path dir_;
};

// Compares a theme read back from a file with the theme that was written. Each colour channel may
// differ by up to 5.1e-7: six decimals lose at most 5e-7, and the extra margin covers float
// rounding. The scalar settings must match exactly, which holds when six significant digits
// reproduce the float.
void expect_same_theme_after_reading(const Theme& read, const Theme& written) {
    EXPECT_EQ(read.name, written.name);
    // theme_color_fields pairs each colour's name with a pointer to its member, so every colour in
    // that table is checked without listing them here.
    for (const ThemeColorField& field : theme_color_fields) {
        const Color a = read.colors.*field.member;
        const Color b = written.colors.*field.member;
        // Six decimals in the file.
        EXPECT_NEAR(a.r, b.r, 5.1e-7) << field.name;
        EXPECT_NEAR(a.g, b.g, 5.1e-7) << field.name;
        EXPECT_NEAR(a.b, b.b, 5.1e-7) << field.name;
        EXPECT_NEAR(a.a, b.a, 5.1e-7) << field.name;
    }
    // glow_intensity is stored inside colors but printed like a scalar, so it is compared exactly
    // rather than within the channel tolerance.
    EXPECT_EQ(read.colors.glow_intensity, written.colors.glow_intensity);
    EXPECT_EQ(read.opacity_panel, written.opacity_panel);
    EXPECT_EQ(read.opacity_tooltip, written.opacity_tooltip);
    EXPECT_EQ(read.shadow_intensity, written.shadow_intensity);
    EXPECT_EQ(read.border_width, written.border_width);
    EXPECT_EQ(read.animation_speed, written.animation_speed);
    EXPECT_EQ(read.enable_animations, written.enable_animations);
    EXPECT_EQ(read.use_blur, written.use_blur);
    EXPECT_FALSE(read.linearize_colors);
    EXPECT_TRUE(read.data_palette.colors.empty());  // the palette is written, never read
}

// --- Writing and reading back ------------------------------------------------------------

TEST_F(ThemeFileTest, EveryBuiltinThemeSurvivesAWriteAndRead) {
    // Each theme gets the tol_muted palette so that the written file holds a non-empty
    // data_palette, which the reader must step over while still finding every setting.
    for (const char* name : {"dark", "night", "light", "high_contrast"}) {
        SCOPED_TRACE(name);
        auto writer = make_builtin_manager();
        writer->set_theme(name);
        writer->set_data_palette("tol_muted");
        const fs::path file = path(std::string(name) + ".json");
        ASSERT_TRUE(writer->export_theme(file.string()));

        // A default-constructed manager starts with no themes, so the imported theme is the only
        // one it holds.
        ThemeManager reader;
        ASSERT_TRUE(reader.import_theme(file.string()));
        EXPECT_EQ(reader.current_theme_name(), name);  // the first theme becomes current
        expect_same_theme_after_reading(reader.current(), builtin_theme(name));
    }
}

// Uses values outside any usual range to show that neither the writer nor the reader clamps them.
// It also shows that linearize_colors, set true here, reads back false because the file does not
// store it.
TEST_F(ThemeFileTest, ChangedSettingsSurviveAndLinearOutputIsNotStored) {
    Theme theme = builtin_theme("light");
    theme.opacity_panel = -1.0f;
    theme.opacity_tooltip = 0.00001f;
    theme.shadow_intensity = 2.5f;
    theme.border_width = 1234567.0f;
    theme.animation_speed = 0.125f;
    theme.enable_animations = false;
    theme.use_blur = true;
    theme.linearize_colors = true;
    theme.colors.accent = Color{-0.25f, 1.5f, 0.333333f, 0.0f};

    const std::string text = format_theme_file(theme);
    // The scalars print with six significant digits in short form: 0.00001 becomes 1e-05, and
    // 1234567 becomes 1.23457e+06, which reads back as 1234570.
    EXPECT_NE(text.find("\"opacity_tooltip\": 1e-05,\n"), std::string::npos);
    EXPECT_NE(text.find("\"border_width\": 1.23457e+06,\n"), std::string::npos);
    // Colour channels print in fixed form with six decimals, whatever their sign or size. For
    // example, -0.25 becomes -0.250000 and 1.5 becomes 1.500000.
    EXPECT_NE(text.find("\"accent\": [-0.250000, 1.500000, 0.333333, 0.000000],"),
              std::string::npos);

    const ThemeFileReadResult read = parse_theme_file(text);
    ASSERT_TRUE(read.theme);
    EXPECT_TRUE(read.notes.empty());
    EXPECT_EQ(read.theme->opacity_panel, -1.0f);
    EXPECT_EQ(read.theme->opacity_tooltip, 0.00001f);
    EXPECT_EQ(read.theme->border_width, 1234570.0f);  // six significant digits
    EXPECT_EQ(read.theme->animation_speed, 0.125f);
    EXPECT_FALSE(read.theme->enable_animations);
    EXPECT_TRUE(read.theme->use_blur);
    EXPECT_FALSE(read.theme->linearize_colors);
    EXPECT_EQ(read.theme->colors.accent, (Color{-0.25f, 1.5f, 0.333333f, 0.0f}));
}

// Halfway through a one-second transition the displayed colours are a blend. The exported bytes
// must still equal the text of the current theme itself.
TEST_F(ThemeFileTest, ExportWritesTheThemeNotTheRunningBlend) {
    auto manager = make_builtin_manager();
    manager->transition_to("light", 1.0f);
    manager->update(0.5f);
    ASSERT_TRUE(manager->export_theme(path("t.json").string()));
    EXPECT_EQ(read_file(path("t.json")), format_theme_file(manager->current()));
}

// A manager with no theme must fail and create no file. A missing parent folder and a path that
// names a folder must also fail.
TEST_F(ThemeFileTest, ExportFailsWithoutThemeOrWritableFile) {
    ThemeManager empty;
    EXPECT_FALSE(empty.export_theme(path("none.json").string()));
    EXPECT_FALSE(fs::exists(path("none.json")));

    auto manager = make_builtin_manager();
    EXPECT_FALSE(manager->export_theme(path("no/such/folder/t.json").string()));
    EXPECT_FALSE(manager->export_theme(dir_.string()));

    // A file that opens but takes no bytes: the failed write is reported, not hidden.
    if (fs::exists("/dev/full")) {
        LogCapture log(LogLevel::Warn);
        EXPECT_FALSE(manager->export_theme("/dev/full"));
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_NE(log.entries[0].message.find("/dev/full"), std::string::npos);
    }
}

// The imported theme is only registered: night stays current until set_theme picks "custom".
TEST_F(ThemeFileTest, ImportRegistersWithoutSwitchingAwayFromTheCurrentTheme) {
    Theme custom = builtin_theme("light");
    custom.name = "custom";
    write_file(path("c.json"), format_theme_file(custom));
    auto manager = make_builtin_manager();
    ASSERT_TRUE(manager->import_theme(path("c.json").string()));
    EXPECT_EQ(manager->current_theme_name(), "night");
    manager->set_theme("custom");
    EXPECT_EQ(manager->current_theme_name(), "custom");
    EXPECT_NEAR(manager->colors().accent.b, custom.colors.accent.b, 5.1e-7);
}

// A theme file named "deep" whose arrays and objects nest `depth` levels, the outer object
// included, with a member after the deepest one and brackets inside its strings.
std::string nested_theme_text(std::size_t depth) {
    // For example, with depth 3 this gives {"name": "deep [{\"", "extra": [[]], "border_width":
    // 2}. The outer object counts as level 1 and the two brackets as levels 2 and 3. The brackets
    // and the escaped quote inside the name must not count towards the depth or end the string.
    // depth must be at least 1, or depth - 1 wraps around.
    return "{\"name\": \"deep [{\\\"\", \"extra\": " + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + ", \"border_width\": 2}";
}

// --- Files that cannot be used ---------------------------------------------------------

TEST_F(ThemeFileTest, UnusableFilesLeaveEveryThemeAsItWasAndSayWhy) {
    const std::string night = format_theme_file(builtin_theme("night"));
    // The key text "accent": [ is 11 characters long, so adding 14 cuts the file three characters
    // into the first accent channel.
    const std::size_t mid_colour = night.find("\"accent\": [") + 14;
    struct Case {
        const char* what;
        std::optional<std::string> content;  // nullopt: no file at all
    };
    // Each case must be refused, leave night current with its colours untouched, and log exactly
    // one warning in category "theme" that names the file. "cut before the last brace" drops the
    // final "}\n". "later version" replaces the 12 characters of "version": 1. "far too large"
    // adds 2 MiB of spaces to a valid text. The explicit length 7 keeps the "not JSON" bytes
    // exactly as written.
    const Case cases[] = {
        {"missing", std::nullopt},
        {"empty", std::string()},
        {"cut in a colour", night.substr(0, mid_colour)},
        {"cut before the palette", night.substr(0, night.find("  \"data_palette\""))},
        {"cut before the last brace", night.substr(0, night.size() - 2)},
        {"later version", [&] {
             std::string text = night;
             text.replace(text.find("\"version\": 1"), 12, "\"version\": 2");
             return text;
         }()},
        {"no name", std::string("{\"version\": 1, \"colors\": {}}")},
        {"empty name", std::string("{\"name\": \"\"}")},
        {"name never closed", std::string("{\"name\": \"night}")},
        {"not JSON", std::string("\x7f" "ELF\x02\x01\x01", 7)},
        {"far too large", night + std::string(std::size_t{2} << 20, ' ')},
        {"nested too deep", nested_theme_text(max_json_depth + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = path("bad.json");
        // Removes the previous case's file so that the "missing" case really has no file, and uses
        // a fresh manager so one case cannot affect the next.
        fs::remove(file);
        if (c.content) write_file(file, *c.content);

        auto manager = make_builtin_manager();
        LogCapture log(LogLevel::Warn);
        EXPECT_FALSE(manager->import_theme(file.string()));
        EXPECT_EQ(manager->current_theme_name(), "night");
        EXPECT_EQ(manager->colors().bg_canvas, builtin_theme("night").colors.bg_canvas);
        EXPECT_EQ(manager->colors().accent, builtin_theme("night").colors.accent);
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].category, "theme");
        EXPECT_NE(log.entries[0].message.find(file.string()), std::string::npos);
    }
}

// Importing a folder fails with one warning rather than reading it as an empty file.
TEST_F(ThemeFileTest, AFolderIsNoThemeFile) {
    auto manager = make_builtin_manager();
    LogCapture log(LogLevel::Warn);
    EXPECT_FALSE(manager->import_theme(dir_.string()));
    EXPECT_EQ(log.entries.size(), 1u);
}

// --- The tolerant reader -------------------------------------------------------------------

TEST(ThemeFileReader, ANameAloneGivesAllDefaults) {
    // With only a name, each colour is Color{} and the settings take Theme's defaults. A single
    // note lists the missing colours rather than one note per colour.
    const ThemeFileReadResult read = parse_theme_file("{\"name\": \"bare\"}");
    ASSERT_TRUE(read.theme);
    const Theme& theme = *read.theme;
    EXPECT_EQ(theme.name, "bare");
    for (const ThemeColorField& field : theme_color_fields) {
        EXPECT_EQ(theme.colors.*field.member, Color{}) << field.name;
    }
    const Theme defaults;
    EXPECT_EQ(theme.opacity_panel, defaults.opacity_panel);
    EXPECT_EQ(theme.shadow_intensity, defaults.shadow_intensity);
    EXPECT_TRUE(theme.enable_animations);
    EXPECT_TRUE(theme.use_blur);
    ASSERT_EQ(read.notes.size(), 1u);  // one line naming the missing colours
    EXPECT_NE(read.notes[0].find("bg_canvas"), std::string::npos);
}

// Reading stops at the first channel that is missing or not a finite number, and the channels
// after it stay 0. A note quoting 'bg_canvas' is expected only when the array was short or bad. A
// value that is not an array makes the reader take the next array in the object without a note,
// while a string gives the {0, 0, 0, 1} colour with a note. 1e999 overflows to infinity and is
// refused like inf.
TEST(ThemeFileReader, ColourArrays) {
    struct Case {
        const char* colors_object;
        Color bg_canvas;
        bool noted;
    };
    const Case cases[] = {
        {"{\"bg_canvas\": [0.5, 0.25, 0.125, 0.75]}", {0.5f, 0.25f, 0.125f, 0.75f}, false},
        {"{\"bg_canvas\":[0.5,0.25,\n 1e-1 , +1]}", {0.5f, 0.25f, 0.1f, 1.0f}, false},
        // Missing channels are 0, not the default alpha.
        {"{\"bg_canvas\": [0.5, 0.25]}", {0.5f, 0.25f, 0.0f, 0.0f}, true},
        // A value that is no array takes the next array of the object.
        {"{\"bg_canvas\": 7, \"bg_primary\": [0.1, 0.2, 0.3, 0.4]}", {0.1f, 0.2f, 0.3f, 0.4f},
         false},
        {"{\"bg_canvas\": \"red\"}", {0.0f, 0.0f, 0.0f, 1.0f}, true},
        // Not-a-number and infinity are no colour channels.
        {"{\"bg_canvas\": [nan, 0.5, 0.5, 1]}", {0.0f, 0.0f, 0.0f, 0.0f}, true},
        {"{\"bg_canvas\": [0.5, inf, 0.5, 1]}", {0.5f, 0.0f, 0.0f, 0.0f}, true},
        {"{\"bg_canvas\": [0.5, 1e999, 0.5, 1]}", {0.5f, 0.0f, 0.0f, 0.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colors_object);
        const std::string text =
            std::string("{\"name\": \"t\", \"colors\": ") + c.colors_object + "}";
        const ThemeFileReadResult read = parse_theme_file(text);
        ASSERT_TRUE(read.theme);
        EXPECT_EQ(read.theme->colors.bg_canvas, c.bg_canvas);
        bool noted = false;
        // A note counts only when it names the key in single quotes, so a note that merely lists
        // missing colours does not count.
        for (const std::string& note : read.notes) {
            noted = noted || note.find("'bg_canvas'") != std::string::npos;
        }
        EXPECT_EQ(noted, c.noted);
    }
}

// Every body leaves out all colours, so each read has the one note about missing colours on top of
// the count given per case. A value that is not a number, or nan, keeps the default of 0.95 and
// adds one note.
TEST(ThemeFileReader, NumbersAndFlagsAreFoundByKey) {
    struct Case {
        const char* body;
        float opacity_panel;
        bool enable_animations;
        std::size_t notes;  // besides the missing colours
    };
    const Case cases[] = {
        {"\"opacity_panel\": 0.5, \"enable_animations\": false", 0.5f, false, 0},
        {"\"opacity_panel\": \"half\"", 0.95f, true, 1},
        {"\"opacity_panel\": nan", 0.95f, true, 1},
        // Without its colon a key takes the number after the next colon.
        {"\"opacity_panel\" 0.5, \"border_width\": 0.25", 0.25f, true, 0},
        // A flag is true when "true" follows it before any "false".
        {"\"enable_animations\": 1, \"x\": true", 0.95f, true, 0},
        {"\"enable_animations\": false, \"x\": true", 0.95f, false, 0},
        {"\"enable_animations\": 0", 0.95f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const ThemeFileReadResult read =
            parse_theme_file(std::string("{\"name\": \"t\", ") + c.body + "}");
        ASSERT_TRUE(read.theme);
        EXPECT_EQ(read.theme->opacity_panel, c.opacity_panel);
        EXPECT_EQ(read.theme->enable_animations, c.enable_animations);
        EXPECT_EQ(read.notes.size(), c.notes + 1);
    }
}

// The name comes from the first "name" key anywhere in the text, even inside data_palette. When
// that value is not a string, the next string in the text is taken instead, so name 5 yields
// "version".
TEST(ThemeFileReader, TheFirstNameKeyOfTheTextDecides) {
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"{\"data_palette\": {\"name\": \"ibm\"}, \"name\": \"mine\"}", "ibm"},
        {"{\"name\": 5, \"version\": 1}", "version"},
        {"{ \"name\" :\n\"spaced\" }", "spaced"},
    };
    for (const auto& c : cases) {
        const ThemeFileReadResult read = parse_theme_file(c.text);
        ASSERT_TRUE(read.theme) << c.text;
        EXPECT_EQ(read.theme->name, c.name);
    }
}

// Names are written with escapes; reading them decodes the escapes again, so that every
// name survives a round trip (taking the bytes between the quotes as they stand would
// double each backslash and cut a name at its first double quote).
TEST(ThemeFileReader, EscapedNamesRoundTrip) {
    // Covers a backslash, double quotes, a newline and a lone backslash. Each has to be escaped
    // when written and unescaped when read.
    for (const std::string name : {"back\\slash", "say \"hi\"", "two\nlines", "\\"}) {
        Theme theme;
        theme.name = name;
        const std::string text = format_theme_file(theme);
        const ThemeFileReadResult read = parse_theme_file(text);
        ASSERT_TRUE(read.theme) << text;
        EXPECT_EQ(read.theme->name, name);
    }
    Theme quoted;
    quoted.name = "a\"b";
    // Checks the written form itself: the quote inside the name appears as a backslash followed by
    // a quote.
    EXPECT_NE(format_theme_file(quoted).find("\"name\": \"a\\\"b\","), std::string::npos);
}

// The name is the first value of the file, so a name that spells a key (or holds one in
// quotes) must not be taken for that key: every setting after it still reads back.
TEST(ThemeFileReader, ANameThatSpellsAKeyIsNoKey) {
    Theme theme = builtin_theme("light");
    theme.opacity_panel = 0.5f;
    theme.opacity_tooltip = 0.25f;
    theme.shadow_intensity = 2.0f;
    theme.border_width = 3.0f;
    theme.animation_speed = 4.0f;
    theme.enable_animations = false;
    theme.use_blur = true;
    theme.colors.glow_intensity = 0.75f;
    // Includes names that hold quotes around a key, and the key "name" itself. The notes must be
    // empty, since the light theme writes every colour.
    for (const std::string name :
         {"opacity_panel", "opacity_tooltip", "shadow_intensity", "border_width",
          "animation_speed", "use_blur", "enable_animations", "colors", "version",
          "glow_intensity", "a\"use_blur", "x\"border_width\"", "name"}) {
        SCOPED_TRACE(name);
        theme.name = name;
        const ThemeFileReadResult read = parse_theme_file(format_theme_file(theme));
        ASSERT_TRUE(read.theme);
        EXPECT_TRUE(read.notes.empty());
        expect_same_theme_after_reading(*read.theme, theme);
    }
}

// Versions 1, 1.0 and 0 are accepted. 1.5 is refused, and the error message repeats the value.
TEST(ThemeFileReader, VersionsUpToOneAreRead) {
    for (const char* version : {"1", "1.0", "0"}) {
        EXPECT_TRUE(parse_theme_file(std::string("{\"name\": \"t\", \"version\": ") + version + "}")
                        .theme)
            << version;
    }
    const ThemeFileReadResult later = parse_theme_file("{\"name\": \"t\", \"version\": 1.5}");
    EXPECT_FALSE(later.theme);
    EXPECT_NE(later.error.find("1.5"), std::string::npos);
}

// Text exactly at max_json_depth is still read. Its name decodes to deep [{" and border_width 2 is
// found after the deepest member. One level more, or 100000 levels, is refused with the same fixed
// message.
TEST(ThemeFileReader, TextNestedDeeperThanTheBoundIsRefusedBeforeItIsRead) {
    const ThemeFileReadResult at_bound = parse_theme_file(nested_theme_text(max_json_depth));
    ASSERT_TRUE(at_bound.theme) << at_bound.error;
    EXPECT_EQ(at_bound.theme->name, "deep [{\"");
    EXPECT_EQ(at_bound.theme->border_width, 2.0f);
    for (const std::size_t depth : {max_json_depth + 1, std::size_t{100000}}) {
        const ThemeFileReadResult deeper = parse_theme_file(nested_theme_text(depth));
        EXPECT_FALSE(deeper.theme) << depth;
        EXPECT_EQ(deeper.error, "the file is nested deeper than 64 levels") << depth;
    }
}

// --- The default theme file ----------------------------------------------------------------

class DefaultThemeFileTest : public ThemeFileTest {
protected:
    // These members are constructed before SetUp and destroyed after TearDown, so both variables
    // are restored after every test in this group.
    ScopedEnv home_{"HOME"};
    ScopedEnv userprofile_{"USERPROFILE"};
};

// The default file goes to HOME/.quorvel/default_theme.json and holds the same bytes export_theme
// would write. A fresh manager's load_default must then register "mine" and switch to it.
TEST_F(DefaultThemeFileTest, SaveThenLoadUnderHome) {
    home_.set(dir_.string());
    auto writer = make_builtin_manager();
    Theme mine = builtin_theme("light");
    mine.colors.accent = rgba8(0x336699FF);
    writer->register_theme("mine", mine);
    writer->set_theme("mine");
    ASSERT_TRUE(writer->save_current_as_default());
    const fs::path file = dir_ / ".quorvel" / "default_theme.json";
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(read_file(file), format_theme_file(writer->current()));

    auto reader = make_builtin_manager();
    reader->load_default();
    EXPECT_EQ(reader->current_theme_name(), "mine");
    EXPECT_NEAR(reader->colors().accent.g, rgba8(0x336699FF).g, 5.1e-7);
}

// An empty HOME is treated as unset, so the file goes under USERPROFILE instead.
TEST_F(DefaultThemeFileTest, UserProfileIsTheFallbackAndEmptyHomeCountsAsUnset) {
    home_.set("");
    userprofile_.set(dir_.string());
    auto manager = make_builtin_manager();
    ASSERT_TRUE(manager->save_current_as_default());
    EXPECT_TRUE(fs::is_regular_file(dir_ / ".quorvel" / "default_theme.json"));
}

// With neither variable set, saving returns false and loading leaves night current.
TEST_F(DefaultThemeFileTest, WithoutAHomeNothingIsWrittenOrRead) {
    home_.unset();
    userprofile_.unset();
    auto manager = make_builtin_manager();
    EXPECT_FALSE(manager->save_current_as_default());
    manager->load_default();
    EXPECT_EQ(manager->current_theme_name(), "night");
}

// A missing default file is silent, while a truncated one logs one warning and changes nothing.
TEST_F(DefaultThemeFileTest, NoFileOrABrokenFileKeepsTheCurrentTheme) {
    home_.set(dir_.string());
    auto manager = make_builtin_manager();
    {
        LogCapture log(LogLevel::Warn);
        manager->load_default();  // no file: nothing to say
        EXPECT_TRUE(log.entries.empty());
    }
    fs::create_directories(dir_ / ".quorvel");
    write_file(dir_ / ".quorvel" / "default_theme.json", "{\"name\": \"light\", \"colors\": {");
    LogCapture log(LogLevel::Warn);
    manager->load_default();
    EXPECT_EQ(manager->current_theme_name(), "night");
    EXPECT_EQ(manager->colors().bg_canvas, builtin_theme("night").colors.bg_canvas);
    EXPECT_EQ(log.entries.size(), 1u);
}

// A 5000-character component makes the file lookup fail. load_default must log that failure once
// rather than throw, and keep night.
TEST_F(DefaultThemeFileTest, AHomeThatCannotBeExaminedIsLoggedNotThrown) {
    home_.set(dir_.string() + "/" + std::string(5000, 'a'));  // longer than any path may be
    auto manager = make_builtin_manager();
    LogCapture log(LogLevel::Warn);
    EXPECT_NO_THROW(manager->load_default());
    EXPECT_EQ(manager->current_theme_name(), "night");
    EXPECT_EQ(log.entries.size(), 1u);
}

// The saved file's location comes only from the home folder. A name containing ../ is kept as text
// in the file, and no other file appears anywhere under dir_.
TEST_F(DefaultThemeFileTest, ThemeNamesNeverDecideWhereFilesGo) {
    home_.set(dir_.string());
    auto manager = make_builtin_manager();
    manager->register_theme("../../escaped", builtin_theme("dark"));
    manager->set_theme("../../escaped");
    ASSERT_TRUE(manager->save_current_as_default());
    auto reader = make_builtin_manager();
    reader->load_default();
    EXPECT_EQ(reader->current_theme_name(), "../../escaped");

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    EXPECT_EQ(files, std::vector<fs::path>{dir_ / ".quorvel" / "default_theme.json"});
}

// HOME names a plain file, so the .quorvel folder cannot be created under it.
// save_current_as_default lets the filesystem_error escape instead of returning false.
TEST_F(DefaultThemeFileTest, AFolderThatCannotBeCreatedIsReportedAsAnError) {
    write_file(path("plain_file"), "x");
    home_.set(path("plain_file").string());
    auto manager = make_builtin_manager();
    EXPECT_THROW(manager->save_current_as_default(), fs::filesystem_error);
}

}  // namespace
}  // namespace quorvel::ui
