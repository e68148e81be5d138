// A PNG asked of a figure that a window shows, under an X server (xvfb-run) on the CPU Vulkan
// device: the file holds what the window shows, each visible plot with its legend in its
// place and none of the plots scrolled out of view, with and without a split.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/display_available.hpp"
#include "app/session_runtime.hpp"
#include "app/validated_app.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "render/image_exporter.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

// Last: Xlib's macros (None, Status, ...) clash with the names above.
#include "app/x_input.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t window_width = 1600;
constexpr std::uint32_t window_height = 1000;
constexpr int plot_rows = 10;

// Ten plots, each a line with a label of its own, so that every plot has a legend.
void fill_plots(Figure& figure, const std::string& name) {
    for (int r = 1; r <= plot_rows; ++r) {
        Axes& axes = figure.subplot(plot_rows, 1, r);
        const std::vector<float> xs{0, 1, 2, 3, 4, 5};
        const std::vector<float> ys{1, 4, 2, 5, 3, static_cast<float>(r)};
        axes.line(xs, ys).label_text = name + " " + std::to_string(r);
        axes.title(name + " plot " + std::to_string(r));
    }
}

// Ctrl+S pressed and released on the window, as the keyboard sends it.
bool press_ctrl_s(GLFWwindow* window) {
    testing::XInput input(window);
    if (!input.connected()) return false;
    input.tap(XK_s, ControlMask);
    return true;
}

struct Pixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

class PngExportRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
        dir_ = fs::temp_directory_path() /
               ("quorvel-png-export-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        validation_before_ = vk::validation_message_count();
        app_ = std::make_unique<App>(AppConfig{}, testing::validated_gpu_hooks());
        ASSERT_TRUE(app_->can_start_runtime());
        // "file.export_png" writes in the working folder.
        cwd_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        if (app_) {
            app_->shutdown_runtime();
            app_.reset();
        }
        if (!cwd_.empty()) fs::current_path(cwd_);
        if (!dir_.empty()) fs::remove_all(dir_);
        EXPECT_EQ(vk::validation_message_count(), validation_before_);
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) ASSERT_FALSE(app_->step().done) << "step " << i;
    }
    void idle() {
        for (int i = 0; i < 60 && app_->session()->redraw_tracker.wants_frame(); ++i) steps(1);
        ASSERT_FALSE(app_->session()->redraw_tracker.wants_frame());
    }
    // The main window with two figures of ten plots each, the first shown.
    void start() {
        Figure& first = app_->figure(FigureConfig{window_width, window_height});
        fill_plots(first, "left");
        fill_plots(app_->figure(first), "right");
        app_->init_runtime();
        ASSERT_NE(app_->window_manager(), nullptr);
        main_ = app_->window_manager()->active_windows().front();
        idle();
    }
    WindowUIContext& ui() { return *main_->ui_ctx; }
    Figure& figure(FigureId id) { return *app_->registry().get(id); }
    void scroll(FigureId id, float to) {
        figure(id).scroll_y = to;
        app_->session()->redraw_tracker.request_redraw("test");
        idle();
    }

    // What the window shows: its next presented frame, read as an export reads it but
    // without asking the figure for a file.
    Pixels screen() {
        Pixels shown{window_width, window_height, {}};
        shown.rgba.assign(std::size_t{window_width} * window_height * 4, 0);
        auto* vulkan = dynamic_cast<VulkanBackend*>(app_->backend());
        vulkan->request_framebuffer_capture(shown.rgba.data(), window_width, window_height, main_);
        app_->session()->redraw_tracker.request_redraw("test");
        steps(1);
        EXPECT_TRUE(vulkan->capture_filled());
        idle();
        return shown;
    }
    // The PNG that Ctrl+S writes in the working folder, kept under `name`.
    std::optional<testing::PngImage> exported(const std::string& name) {
        const fs::path written = fs::current_path() / "quorvel_export.png";
        const std::size_t saved_before = log_.count("export: Saved PNG: " + written.string());
        EXPECT_TRUE(press_ctrl_s(main_->glfw_window));
        for (int i = 0; i < 20 && log_.count("export: Saved PNG: " + written.string()) == saved_before; ++i)
            steps(1);
        idle();
        EXPECT_EQ(log_.count("export: Saved PNG: " + written.string()), saved_before + 1);
        if (!fs::exists(written)) return std::nullopt;
        fs::rename(written, dir_ / name);
        return testing::decode_png(dir_ / name);
    }
    // Pixels of the canvas (plots, legends, tab strips) that differ between the two.
    std::size_t canvas_differences(const Pixels& shown, const testing::PngImage& image) {
        const Rect canvas = ui().imgui->layout_manager().canvas_rect();
        std::size_t differ = 0;
        for (int y = static_cast<int>(canvas.y); y < static_cast<int>(canvas.y + canvas.h); ++y)
            for (int x = static_cast<int>(canvas.x); x < static_cast<int>(canvas.x + canvas.w); ++x) {
                const std::size_t at = (std::size_t(y) * window_width + std::size_t(x)) * 4;
                for (int c = 0; c < 3; ++c)
                    if (shown.rgba[at + c] != image.rgba[at + c]) {
                        ++differ;
                        break;
                    }
            }
        return differ;
    }
    // Writes both pictures beside the test program, where a failure can be looked at.
    void keep(const std::string& name, const Pixels& shown, const fs::path& png) {
        const fs::path kept = cwd_ / "ui-png";
        fs::create_directories(kept);
        ImageExporter::write_png((kept / (name + "-screen.png")).string(), shown.rgba.data(),
                                 shown.width, shown.height);
        if (fs::exists(png))
            fs::copy_file(png, kept / (name + "-export.png"), fs::copy_options::overwrite_existing);
    }

    test::LogCapture log_;
    fs::path dir_;
    fs::path cwd_;
    std::uint64_t validation_before_ = 0;
    std::unique_ptr<App> app_;
    WindowContext* main_ = nullptr;
};

// Ten plots in one pane, scrolled to the top, to the middle and to the bottom: the PNG's
// canvas is the screen's, pixel for pixel (legends included), also right after a split.
TEST_F(PngExportRun, ExportHoldsWhatTheWindowShows) {
    start();
    const FigureId left = ui().fig_manager->active_id;
    struct Case {
        const char* name;
        bool split;
        float scroll;
    };
    for (const Case c : {Case{"top", false, 0.0f}, Case{"middle", false, 700.0f},
                         Case{"bottom", false, 1e6f}, Case{"split-top", true, 0.0f},
                         Case{"split-bottom", true, 1e6f}}) {
        SCOPED_TRACE(c.name);
        if (c.split && !ui().dock_system.split_view.is_split()) {
            ASSERT_TRUE(ui().cmd_registry.execute("view.split_right"));
            idle();
            ASSERT_TRUE(ui().dock_system.split_view.is_split());
            ASSERT_EQ(ui().fig_manager->active_id, left);
        }
        scroll(left, c.scroll);
        if (c.scroll > 0.0f) {
            ASSERT_GT(figure(left).scroll_y, 0.0f) << "the rows scroll";
        }
        const Pixels shown = screen();
        const std::string name = std::string("png-export-") + c.name + ".png";
        const auto image = exported(name);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width, static_cast<int>(window_width));
        ASSERT_EQ(image->height, static_cast<int>(window_height));
        const std::size_t differ = canvas_differences(shown, *image);
        if (differ != 0) keep(std::string("png-export-") + c.name, shown, dir_ / name);
        EXPECT_EQ(differ, 0u);
        // The export left the figure where the window shows it.
        EXPECT_EQ(canvas_differences(screen(), *image), 0u);
    }
}

}  // namespace
}  // namespace quorvel
