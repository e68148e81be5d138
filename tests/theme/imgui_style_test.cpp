// The ImGui style of a theme, applied to a CPU-only ImGui context: no window, no GPU.

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "theme/builtin_themes.hpp"
#include "theme/theme_manager.hpp"
#include "theme_test_support.hpp"

namespace quorvel::ui {
namespace {

using testing::make_builtin_manager;

const ImVec4 sentinel{0.123f, 0.456f, 0.789f, 0.321f};

bool same(const ImVec4& a, const ImVec4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

void expect_rgba(const ImVec4& got, const Color& rgb, float alpha) {
    EXPECT_EQ(got.x, rgb.r);
    EXPECT_EQ(got.y, rgb.g);
    EXPECT_EQ(got.z, rgb.b);
    EXPECT_EQ(got.w, alpha);
}

class ImGuiStyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        IMGUI_CHECKVERSION();
        context_ = ImGui::CreateContext();
        manager_ = make_builtin_manager();  // applies "night" to the context
    }
    void TearDown() override { ImGui::DestroyContext(context_); }

    ImGuiStyle& style() { return ImGui::GetStyle(); }
    // What ImGui needs before its first NewFrame: a display, a time step and a font atlas.
    static void prepare_frames() {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(640.0f, 480.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void fill_with_sentinel() {
        for (ImVec4& colour : style().Colors) colour = sentinel;
    }
    int written_slots() const {
        int count = 0;
        for (const ImVec4& colour : ImGui::GetStyle().Colors) count += same(colour, sentinel) ? 0 : 1;
        return count;
    }

    ImGuiContext* context_ = nullptr;
    std::unique_ptr<ThemeManager> manager_;
};

TEST_F(ImGuiStyleTest, NightColoursFollowTheTheme) {
    const ImVec4* c = style().Colors;
    expect_rgba(c[ImGuiCol_Text], rgba8(0xE8ECF4FF), 1.0f);
    expect_rgba(c[ImGuiCol_WindowBg], rgba8(0x141A22FF), 0.95f);
    const Color input = rgba8(0x1E2733FF);
    const Color accent = rgba8(0x7C8FD6FF);
    EXPECT_FLOAT_EQ(c[ImGuiCol_FrameBgHovered].x, 0.9f * input.r + 0.1f * accent.r);
    EXPECT_FLOAT_EQ(c[ImGuiCol_FrameBgHovered].y, 0.9f * input.g + 0.1f * accent.g);
    EXPECT_FLOAT_EQ(c[ImGuiCol_FrameBgHovered].z, 0.9f * input.b + 0.1f * accent.b);
    EXPECT_EQ(c[ImGuiCol_FrameBgHovered].w, 1.0f);
    expect_rgba(c[ImGuiCol_ModalWindowDimBg], Color{0.0f, 0.02f, 0.04f}, 0.5f);
    expect_rgba(c[ImGuiCol_PopupBg], Color{0.11f, 0.14f, 0.2f}, 0.97f);
    expect_rgba(c[ImGuiCol_BorderShadow], Color{}, 0.15f);
    // The slots that later ImGui versions renamed are written under their 1.86 names.
    expect_rgba(c[ImGuiCol_TabActive], lerp(rgba8(0x1D2530FF), accent, 0.22f), 1.0f);
    expect_rgba(c[ImGuiCol_TabUnfocused], rgba8(0x141A22FF), 0.45f);
    expect_rgba(c[ImGuiCol_TabUnfocusedActive], lerp(rgba8(0x1D2530FF), accent, 0.22f), 0.72f);
    expect_rgba(c[ImGuiCol_NavHighlight], rgba8(0x90A3E9FF), 0.8f);
}

TEST_F(ImGuiStyleTest, FixedShapeValues) {
    style() = ImGuiStyle();
    manager_->apply_to_imgui();
    const ImGuiStyle& s = style();
    EXPECT_EQ(s.WindowPadding.x, 20.0f);
    EXPECT_EQ(s.WindowPadding.y, 16.0f);
    EXPECT_EQ(s.WindowRounding, 12.0f);
    EXPECT_EQ(s.WindowBorderSize, 0.0f);
    EXPECT_EQ(s.WindowMinSize.x, 32.0f);
    EXPECT_EQ(s.WindowTitleAlign.x, 0.5f);
    EXPECT_EQ(s.ChildRounding, 8.0f);
    EXPECT_EQ(s.PopupRounding, 12.0f);
    EXPECT_EQ(s.PopupBorderSize, 1.0f);
    EXPECT_EQ(s.FramePadding.x, 12.0f);
    EXPECT_EQ(s.FramePadding.y, 10.0f);
    EXPECT_EQ(s.FrameRounding, 8.0f);
    EXPECT_EQ(s.ItemSpacing.y, 12.0f);
    EXPECT_EQ(s.ItemInnerSpacing.x, 10.0f);
    EXPECT_EQ(s.ItemInnerSpacing.y, 8.0f);
    EXPECT_EQ(s.IndentSpacing, 24.0f);
    EXPECT_EQ(s.ScrollbarSize, 6.0f);
    EXPECT_EQ(s.ScrollbarRounding, 999.0f);
    EXPECT_EQ(s.GrabMinSize, 16.0f);
    EXPECT_EQ(s.GrabRounding, 999.0f);
    EXPECT_EQ(s.TabRounding, 6.0f);
    EXPECT_EQ(s.TabMinWidthForCloseButton, 0.0f);
    EXPECT_EQ(s.ButtonTextAlign.y, 0.5f);
    EXPECT_EQ(s.SelectableTextAlign.x, 0.0f);
    EXPECT_EQ(s.DisplaySafeAreaPadding.x, 0.0f);
    EXPECT_TRUE(s.AntiAliasedLines);
    EXPECT_TRUE(s.AntiAliasedLinesUseTex);
    EXPECT_TRUE(s.AntiAliasedFill);
}

TEST_F(ImGuiStyleTest, WritesFiftySlotsAndLeavesTheRestAsTheCallerSetThem) {
    fill_with_sentinel();
    style().Alpha = 0.7f;
    style().CellPadding = ImVec2(3.0f, 5.0f);
    manager_->set_theme("light");
    EXPECT_EQ(written_slots(), 50);
    EXPECT_TRUE(same(style().Colors[ImGuiCol_SliderGrab], sentinel));
    EXPECT_TRUE(same(style().Colors[ImGuiCol_SliderGrabActive], sentinel));
    EXPECT_TRUE(same(style().Colors[ImGuiCol_TextSelectedBg], sentinel));
    EXPECT_EQ(style().Alpha, 0.7f);
    EXPECT_EQ(style().CellPadding.x, 3.0f);
    EXPECT_EQ(style().CellPadding.y, 5.0f);
}

TEST_F(ImGuiStyleTest, PanelOpacityDecidesTheWindowBackgroundAlpha) {
    Theme theme = builtin_themes()[0];
    theme.colors.bg_secondary.a = 0.6f;
    const struct {
        float opacity_panel;
        float expected_alpha;
    } cases[] = {{-1.0f, 0.6f}, {0.0f, 0.0f}, {0.5f, 0.5f}};
    for (const auto& c : cases) {
        theme.opacity_panel = c.opacity_panel;
        manager_->register_theme("custom", theme);
        manager_->set_theme("custom");
        EXPECT_EQ(style().Colors[ImGuiCol_WindowBg].w, c.expected_alpha) << c.opacity_panel;
    }
}

TEST_F(ImGuiStyleTest, LinearOutputConvertsColoursButNotAlphas) {
    Theme theme;
    for (const ThemeColorField& field : theme_color_fields) {
        theme.colors.*field.member = Color{0.5f, 0.04f, 0.5f, 0.6f};
    }
    manager_->register_theme("plain", theme);
    manager_->set_theme("plain");
    const ImGuiStyle srgb = style();

    theme.linearize_colors = true;
    manager_->register_theme("plain", theme);
    manager_->set_theme("plain");
    const ImVec4& text = style().Colors[ImGuiCol_Text];
    EXPECT_NEAR(text.x, 0.214041f, 1e-6);
    EXPECT_FLOAT_EQ(text.y, 0.04f / 12.92f);
    for (int slot = 0; slot < ImGuiCol_COUNT; ++slot) {
        EXPECT_EQ(style().Colors[slot].w, srgb.Colors[slot].w) << slot;
    }
    EXPECT_EQ(style().Colors[ImGuiCol_ChildBg].x, 0.0f);  // constants stay as they are
}

TEST_F(ImGuiStyleTest, TransitionStepsRestyleWithTheBlend) {
    manager_->transition_to("light", 1.0f);
    manager_->update(0.5f);
    expect_rgba(style().Colors[ImGuiCol_Text], manager_->colors().text_primary, 1.0f);
    manager_->update(0.5f);
    expect_rgba(style().Colors[ImGuiCol_Text], rgba8(0x1A1A1AFF), 1.0f);
}

// Replacing the current theme (registering or importing one of its name) changes what
// colors() presents at once; the ImGui style follows, so interface and plots agree.
TEST_F(ImGuiStyleTest, ReplacingTheCurrentThemeRestylesAtOnce) {
    manager_->register_theme("night", builtin_themes()[2]);  // "light" under the name "night"
    expect_rgba(style().Colors[ImGuiCol_Text], rgba8(0x1A1A1AFF), 1.0f);

    fill_with_sentinel();
    manager_->register_theme("dark", builtin_themes()[0]);  // not current: nothing to do
    EXPECT_EQ(written_slots(), 0);
}

TEST_F(ImGuiStyleTest, NothingChangesWithoutATheme) {
    fill_with_sentinel();
    ThemeManager empty;
    empty.apply_to_imgui();
    EXPECT_EQ(written_slots(), 0);
}

TEST(ImGuiStyleWithoutContext, ApplyingIsHarmless) {
    ASSERT_EQ(ImGui::GetCurrentContext(), nullptr);
    auto manager = make_builtin_manager();
    manager->set_theme("dark");
    manager->apply_to_imgui();
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

// ImGui checks its style when a frame starts; a whole frame drawn with every theme shows
// that the values are ones it accepts.
TEST_F(ImGuiStyleTest, EveryThemeDrawsAFrame) {
    prepare_frames();
    for (const char* name : {"dark", "night", "light", "high_contrast"}) {
        manager_->set_theme(name);
        for (int frame = 0; frame < 2; ++frame) {  // a new window shows from its second frame
            ImGui::NewFrame();
            ImGui::Begin("Panel");
            ImGui::Text("%s", name);
            ImGui::Button("Button");
            ImGui::End();
            ImGui::Render();
        }
        ASSERT_NE(ImGui::GetDrawData(), nullptr);
        EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0) << name;
    }
}

// A theme chosen inside a frame (a menu row, the palette's Enter) while colours are pushed
// over the style: once they are popped, every slot holds the new theme's colour, as when the
// theme is chosen between frames. Without care a pop puts the old theme's colour back, and a
// panel keeps a dark background under the light theme's dark text.
TEST_F(ImGuiStyleTest, ThemeChosenUnderPushedColoursHoldsAfterThePops) {
    manager_->set_theme("light");
    std::array<ImVec4, ImGuiCol_COUNT> light{};
    std::copy(std::begin(style().Colors), std::end(style().Colors), light.begin());
    manager_->set_theme("night");

    prepare_frames();
    const ImVec4 pushed_bg{0.5f, 0.0f, 0.0f, 1.0f};
    const ImVec4 inner_bg{0.0f, 0.5f, 0.0f, 1.0f};
    ImGui::NewFrame();
    ImGui::PushStyleColor(ImGuiCol_WindowBg, pushed_bg);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, inner_bg);  // the same slot twice
    manager_->set_theme("light");
    EXPECT_TRUE(same(style().Colors[ImGuiCol_WindowBg], inner_bg)) << "what is pushed still shows";
    ImGui::PopStyleColor();
    EXPECT_TRUE(same(style().Colors[ImGuiCol_WindowBg], pushed_bg));
    ImGui::PopStyleColor(2);
    ImGui::Render();
    for (int slot = 0; slot < ImGuiCol_COUNT; ++slot) {
        EXPECT_TRUE(same(style().Colors[slot], light[static_cast<std::size_t>(slot)]))
            << ImGui::GetStyleColorName(slot);
    }
}

}  // namespace
}  // namespace quorvel::ui
