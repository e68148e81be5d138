// The per-window bundle as constructed: owned slots empty, nothing wired.
#include "ui/window/window_ui_context.hpp"

#include <gtest/gtest.h>

#include <type_traits>

#include "ui/imgui/imgui_integration.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/tab_bar.hpp"

namespace quorvel {
namespace {

static_assert(!std::is_copy_constructible_v<WindowUIContext>);
static_assert(!std::is_copy_assignable_v<WindowUIContext>);
static_assert(!std::is_move_constructible_v<WindowUIContext>);
static_assert(!std::is_move_assignable_v<WindowUIContext>);

TEST(WindowUIContext, FreshBundleHasDefaultsOnly) {
    WindowUIContext ctx;
    EXPECT_EQ(ctx.imgui, nullptr);
    EXPECT_EQ(ctx.data_interaction, nullptr);
    EXPECT_EQ(ctx.tab_bar, nullptr);
    EXPECT_EQ(ctx.fig_manager, nullptr);
    EXPECT_EQ(ctx.fig_manager_owned, nullptr);
    EXPECT_EQ(ctx.active_figure, nullptr);
    EXPECT_EQ(ctx.active_figure_id, ~std::uint64_t{0});
    EXPECT_FALSE(ctx.tab_sync_guard);
    EXPECT_FALSE(ctx.is_3d_mode);
    EXPECT_FALSE(ctx.needs_resize);
    EXPECT_FALSE(ctx.data_extent_valid);
    EXPECT_EQ(ctx.glfw_window, nullptr);
    EXPECT_FLOAT_EQ(ctx.home_limits.max_load_factor(), 1.0f);
    EXPECT_EQ(ctx.tab_drag_controller.state(), TabDragController::State::Idle);
    EXPECT_EQ(ctx.input_handler.tool_mode(), ToolMode::Pan);
    EXPECT_EQ(ctx.input_handler.figure(), nullptr);
    EXPECT_FALSE(ctx.cmd_palette.is_open());
    EXPECT_EQ(ctx.shortcut_mgr.count(), 0u);
    EXPECT_FLOAT_EQ(ctx.mode_transition.duration(), 0.6f);
}

// Members are torn down in reverse order: the ImGui layer, which points into the others,
// goes last. Its address lies before theirs in the record, which is the order they are
// built and destroyed in.
TEST(WindowUIContext, ImGuiLayerIsFirstMemberAndInputHandlerLast) {
    WindowUIContext ctx;
    const auto at = [&](const void* member) {
        return static_cast<const char*>(member) - reinterpret_cast<const char*>(&ctx);
    };
    EXPECT_EQ(at(&ctx.imgui), 0);
    EXPECT_LT(at(&ctx.imgui), at(&ctx.data_interaction));
    EXPECT_LT(at(&ctx.tab_bar), at(&ctx.fig_manager_owned));
    EXPECT_LT(at(&ctx.cmd_registry), at(&ctx.shortcut_mgr));
    EXPECT_LT(at(&ctx.tab_drag_controller), at(&ctx.anim_controller));
    EXPECT_LT(at(&ctx.anim_controller), at(&ctx.input_handler));
    EXPECT_LT(at(&ctx.input_handler), at(&ctx.needs_resize));
}

}  // namespace
}  // namespace quorvel
