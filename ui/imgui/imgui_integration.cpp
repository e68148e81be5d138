// ImGuiIntegration: context, fonts, backends and frames.
#include "ui/imgui/imgui_integration.hpp"

#include <algorithm>
#include <cfloat>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_vulkan.h>

#include "core/axes_base.hpp"
#include "core/figure_registry.hpp"
#include "core/logger.hpp"
#include "render/vk/commands.hpp"
#include "render/vulkan_backend.hpp"
#include "render/x_error_log.hpp"
#include "theme/theme_manager.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/fonts/interface_fonts.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/imgui/canvas_layers.hpp"
#include "ui/imgui/interface_animations.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {
namespace {

constexpr float default_frame_time = 1.0f / 60.0f;

// Makes a context current for the life of the object, then brings back the earlier one.
class ScopedContext {
public:
    explicit ScopedContext(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~ScopedContext() { ImGui::SetCurrentContext(previous_); }
    ScopedContext(const ScopedContext&) = delete;
    ScopedContext& operator=(const ScopedContext&) = delete;

private:
    ImGuiContext* previous_;
};

}  // namespace

ImGuiIntegration::ImGuiIntegration() : canvas_layers_(std::make_unique<ui::CanvasLayers>()) {
    transform_dialog.set_reachable_figures([this] { return reachable_figures(); });
    data_editor.set_reachable_figures([this] { return reachable_figures(); });
}

std::vector<Figure*> ImGuiIntegration::reachable_figures() const {
    std::vector<Figure*> figures;
    if (window_manager != nullptr && window_manager->registry() != nullptr)
        figures = window_manager->registry()->all_figures();
    if (current_figure != nullptr &&
        std::find(figures.begin(), figures.end(), current_figure) == figures.end())
        figures.push_back(current_figure);
    return figures;
}

ImGuiIntegration::~ImGuiIntegration() { shutdown(); }

std::unique_ptr<ImGuiIntegration> make_imgui_integration() {
    return std::make_unique<ImGuiIntegration>();
}

LayoutManager& ImGuiIntegration::layout_manager() {
    if (!layout_) layout_ = std::make_unique<LayoutManager>();
    return *layout_;
}

bool ImGuiIntegration::init(VulkanBackend& backend, GLFWwindow* window, bool install_callbacks) {
    if (initialized_) return true;
    if (window == nullptr) {
        QUORVEL_LOG_WARN("imgui", "ImGui integration not started: no window");
        return false;
    }
    window_ = window;
    layout_ = std::make_unique<LayoutManager>();
    IMGUI_CHECKVERSION();
    font_atlas_ = std::make_unique<ImFontAtlas>();
    imgui_context_ = ImGui::CreateContext(font_atlas_.get());
    ImGui::SetCurrentContext(imgui_context_);
    ImGui::GetIO().IniFilename = nullptr;

    ui::ThemeManager::instance();
    load_fonts();
    ui::IconFont::instance().initialize();
    apply_modern_style();
    give_fonts_to_panels();

    glfw_backend_ = ImGui_ImplGlfw_InitForVulkan(window, install_callbacks);
    if (!glfw_backend_) QUORVEL_LOG_WARN("imgui", "ImGui's GLFW backend did not start");
    init_vulkan_backend(backend, backend.render_pass());

    initialized_ = true;
    headless_ = false;
    backend_ = &backend;
    load_logo_textures(backend);
    return true;
}

bool ImGuiIntegration::init_headless(VulkanBackend& backend, unsigned width, unsigned height) {
    if (initialized_) return true;
    headless_ = true;
    window_ = nullptr;
    layout_ = std::make_unique<LayoutManager>();
    IMGUI_CHECKVERSION();
    font_atlas_ = std::make_unique<ImFontAtlas>();
    imgui_context_ = ImGui::CreateContext(font_atlas_.get());
    ImGui::SetCurrentContext(imgui_context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DeltaTime = default_frame_time;
    io.ConfigFlags |= ImGuiConfigFlags_NavNoCaptureKeyboard;

    ui::ThemeManager::instance();
    load_fonts();
    ui::IconFont::instance().initialize();
    apply_modern_style();
    give_fonts_to_panels();

    init_vulkan_backend(backend, backend.render_pass());

    initialized_ = true;
    backend_ = &backend;
    load_logo_textures(backend);
    return true;
}

bool ImGuiIntegration::init_vulkan_backend(VulkanBackend& backend, VkRenderPass pass) {
    // The prebuilt backend aborts on a missing object (its asserts are compiled in), so
    // every precondition is checked here and a window without them keeps a CPU-only
    // interface: frames run, nothing is recorded.
    const char* missing = nullptr;
    if (backend.device() == VK_NULL_HANDLE || backend.graphics_queue() == VK_NULL_HANDLE)
        missing = "the Vulkan device is not running";
    else if (pass == VK_NULL_HANDLE)
        missing = "the window has no render pass";
    VkDescriptorPool pool = VK_NULL_HANDLE;
    if (missing == nullptr) {
        pool = backend.reserve_imgui_descriptor();
        if (pool == VK_NULL_HANDLE) missing = "no descriptor pool has room";
    }
    if (missing != nullptr) {
        QUORVEL_LOG_WARN("imgui", "ImGui's Vulkan renderer not started: {}", missing);
        return false;
    }

    ImGui_ImplVulkan_InitInfo info{};
    info.Instance = backend.instance();
    info.PhysicalDevice = backend.physical_device();
    info.Device = backend.device();
    info.QueueFamily = backend.queue_families().graphics_family.value_or(0);
    info.Queue = backend.graphics_queue();
    info.DescriptorPool = pool;
    // At least 2 for both counts: the library asserts below that, also when headless.
    info.MinImageCount = 2;
    const WindowContext* active = backend.active_window();
    const auto images = active != nullptr ? static_cast<std::uint32_t>(active->swapchain.images.size()) : 0u;
    info.ImageCount = std::max<std::uint32_t>(images, 2);
    // The pipeline must match the render pass it draws in.
    info.MSAASamples = static_cast<VkSampleCountFlagBits>(std::max<std::uint32_t>(backend.msaa_samples(), 1));
    if (!ImGui_ImplVulkan_Init(&info, pass)) {
        QUORVEL_LOG_WARN("imgui", "ImGui's Vulkan renderer did not start");
        return false;
    }
    vulkan_backend_ = true;
    render_pass_ = pass;
    upload_fonts(backend);
    return true;
}

void ImGuiIntegration::upload_fonts(VulkanBackend& backend) {
    const VkResult result = vk::submit_one_time(
        backend.device(), backend.command_pool(), backend.graphics_queue(),
        [](VkCommandBuffer cmd) { ImGui_ImplVulkan_CreateFontsTexture(cmd); });
    if (result != VK_SUCCESS) {
        // The window still works; its interface text is missing.
        QUORVEL_LOG_ERROR("imgui", "Interface font upload failed with result {}",
                          static_cast<int>(result));
    }
    ImGui_ImplVulkan_DestroyFontUploadObjects();
    // The texture holds the colour copy now (4 MiB a window); the alpha pixels stay, from
    // which ImGui remakes it should the backend upload the fonts again.
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (atlas != nullptr && atlas->TexPixelsAlpha8 != nullptr && atlas->TexPixelsRGBA32 != nullptr) {
        ImGui::MemFree(atlas->TexPixelsRGBA32);
        atlas->TexPixelsRGBA32 = nullptr;
    }
}

void ImGuiIntegration::load_fonts() {
    if (!font_atlas_) return;
    const ui::InterfaceFonts fonts = ui::load_interface_fonts(*font_atlas_);
    if (fonts.body == nullptr) {
        // Text must still show: ImGui's own font stands in for all five.
        QUORVEL_LOG_WARN("imgui", "Interface fonts could not be read; using ImGui's default font");
        font_atlas_->Clear();
        ImFont* fallback = font_atlas_->AddFontDefault();
        font_atlas_->Build();
        font_body = font_label = font_icon = font_title = font_menu = fallback;
    } else {
        font_body = fonts.body;
        font_label = fonts.label;
        font_icon = fonts.icon;
        font_title = fonts.title;
        font_menu = fonts.menu;
    }
    if (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().Fonts == font_atlas_.get())
        ImGui::GetIO().FontDefault = font_body;
}

void ImGuiIntegration::give_fonts_to_panels() {
    inspector.set_fonts(font_body, font_label, font_title);
    data_editor.set_fonts(font_body, font_label, font_title);
}

void ImGuiIntegration::apply_modern_style() { ui::ThemeManager::instance().apply_to_imgui(); }

void ImGuiIntegration::load_logo_textures(VulkanBackend&) {
    if (logos_loaded_) return;
    logos_loaded_ = true;
    // Dear ImGui 1.86's Vulkan backend has no way to register a texture of ours, so no logo
    // image is made: the welcome screen and the command bar draw their fallbacks.
    welcome_logo_ = {};
    corner_logo_ = welcome_logo_;
    QUORVEL_LOG_DEBUG("imgui", "Welcome logo: no user textures in this ImGui build, drawing the fallback");
}

void ImGuiIntegration::destroy_logo_textures() {
    corner_logo_ = {};
    if (backend_ != nullptr && welcome_logo_.handle) backend_->destroy_texture(welcome_logo_.handle);
    welcome_logo_ = {};
}

void ImGuiIntegration::enable_docking() {
    // Dear ImGui 1.86 has no docking; the PX4 shell lays its panels out beside the canvas.
}

void ImGuiIntegration::on_swapchain_recreated(VulkanBackend& backend) {
    if (!initialized_) return;
    const ScopedContext scope(imgui_context_);
    if (vulkan_backend_) ImGui_ImplVulkan_SetMinImageCount(2);
    const VkRenderPass pass = backend.render_pass();
    if (pass == VK_NULL_HANDLE || pass == render_pass_) return;
    QUORVEL_LOG_WARN("imgui",
                     "Render pass changed after swapchain recreation — reinitializing ImGui "
                     "Vulkan backend");
    if (vulkan_backend_) {
        backend.wait_idle();
        ImGui_ImplVulkan_Shutdown();
        vulkan_backend_ = false;
    }
    init_vulkan_backend(backend, pass);
    welcome_logo_.texture_id = nullptr;
    corner_logo_.texture_id = nullptr;
    render_pass_ = pass;
}

void ImGuiIntegration::update_layout(float width, float height, float dt) {
    if (layout_) layout_->update(width, height, dt);
}

void ImGuiIntegration::new_frame() {
    if (!initialized_) return;
    if (vulkan_backend_) ImGui_ImplVulkan_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 display_size = io.DisplaySize;
    const ImVec2 framebuffer_scale = io.DisplayFramebufferScale;
    if (glfw_backend_) ImGui_ImplGlfw_NewFrame();
    // A window that another program destroyed answers GLFW's size and cursor queries with
    // undefined values; the frame keeps the last ones until the window is closed.
    const bool window_gone = glfw_backend_ && x_window_reported_gone(window_);
    if (window_gone) {
        io.DisplaySize = ImVec2(std::max(display_size.x, 0.0f), std::max(display_size.y, 0.0f));
        io.DisplayFramebufferScale = framebuffer_scale;
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    if (io.DeltaTime <= 0.0f) io.DeltaTime = default_frame_time;
    // The buttons as the queued changes have them, one change per frame, rather than as the
    // GLFW backend polled them. A gone window's pointer stays away, also for a queued click.
    MouseButtonQueue::FrameButtons buttons = next_frame_buttons();
    if (window_gone) buttons.at.reset();
    if (glfw_backend_)
        for (int b = 0; b < MouseButtonQueue::button_count; ++b) io.MouseDown[b] = buttons.down[b];
    start_imgui_frame(buttons, glfw_backend_);
}

// ImGui's frame begins with what the window held for it: the modifiers read again, the
// characters and a field's redo waiting for it, the clicks counted, and the key releases
// held for it let go once it has seen the presses.
void ImGuiIntegration::start_imgui_frame(const MouseButtonQueue::FrameButtons& buttons, bool count_clicks) {
    refresh_key_mods();
    feed_held_chars();
    const bool field_redo = begin_field_redo();
    ImGui::NewFrame();
    if (field_redo) end_field_redo();
    start_frame_chords();
    if (count_clicks) set_click_counts(buttons);
    release_held_keys();
    const ImGuiIO& io = ImGui::GetIO();
    update_layout(io.DisplaySize.x, io.DisplaySize.y, io.DeltaTime);
}

// The frame shows the mouse where the change it shows happened: a click on one cell and a move
// to the next before a frame drew lands on the first.
MouseButtonQueue::FrameButtons ImGuiIntegration::next_frame_buttons() {
    // Characters held for a modifier's frame, or handed over in this one, come before the
    // clicks recorded after them.
    if (!held_chars_.empty()) mouse_buttons_.key_input(held_chars_mark_);
    const MouseButtonQueue::FrameButtons buttons = mouse_buttons_.next_frame();
    if (buttons.at) ImGui::GetIO().MousePos = ImVec2((*buttons.at)[0], (*buttons.at)[1]);
    return buttons;
}

// Clicks counted from when the presses came, not from when the frames showed them.
void ImGuiIntegration::set_click_counts(const MouseButtonQueue::FrameButtons& buttons) {
    ImGuiIO& io = ImGui::GetIO();
    for (int b = 0; b < MouseButtonQueue::button_count; ++b) {
        if (!io.MouseClicked[b] || buttons.clicks[b] == 0) continue;
        const auto clicks = static_cast<ImU16>(buttons.clicks[b]);
        io.MouseClickedCount[b] = clicks;
        io.MouseClickedLastCount[b] = clicks;
        io.MouseDoubleClicked[b] = clicks == 2;
    }
}

void ImGuiIntegration::on_mouse_button(int button, int action, float x, float y) {
    if (!initialized_ || action == GLFW_REPEAT) return;
    const ImGuiIO& io = ImGui::GetIO();
    mouse_buttons_.set_double_click(io.MouseDoubleClickTime, io.MouseDoubleClickMaxDist);
    mouse_buttons_.record(button, action == GLFW_PRESS, glfwGetTime(), x, y);
}

bool ImGuiIntegration::defer_key_release(int key) {
    if (!initialized_) return false;
    const ImGuiIO& io = ImGui::GetIO();
    if (key < 0 || key >= IM_ARRAYSIZE(io.KeysDown)) return false;
    if (!io.KeysDown[key]) return false;
    // Held now, but not when the last frame started: no frame has seen this press yet. Or a
    // modifier that a key was pressed with since then: that key's frame must see them
    // together (Ctrl held, A pressed and Ctrl let go before a slow frame is still Ctrl+A).
    const bool unseen = io.KeysDownDuration[key] < 0.0f;
    if (!unseen && !chord_waits_on(key)) return false;
    held_key_releases_.push_back(key);
    return true;
}

void ImGuiIntegration::cancel_held_release(int key) {
    held_key_releases_.erase(std::remove(held_key_releases_.begin(), held_key_releases_.end(), key),
                             held_key_releases_.end());
}

bool ImGuiIntegration::modifier_release_held() const {
    return std::any_of(held_key_releases_.begin(), held_key_releases_.end(), [](int key) {
        return key == GLFW_KEY_LEFT_CONTROL || key == GLFW_KEY_RIGHT_CONTROL ||
               key == GLFW_KEY_LEFT_ALT || key == GLFW_KEY_RIGHT_ALT ||
               key == GLFW_KEY_LEFT_SUPER || key == GLFW_KEY_RIGHT_SUPER;
    });
}

bool ImGuiIntegration::defer_char(unsigned int codepoint, std::uint64_t mark) {
    if (!initialized_) return false;
    // Once one waits, the later ones wait behind it: typed order is kept.
    if (held_chars_.empty() && !modifier_release_held()) return false;
    if (held_chars_.empty()) held_chars_mark_ = mark;
    held_chars_.push_back(codepoint);
    return true;
}

// Before NewFrame, once the modifier is let up: this frame reads it up and takes the text.
void ImGuiIntegration::feed_held_chars() {
    if (held_chars_.empty() || modifier_release_held()) return;
    ImGuiIO& io = ImGui::GetIO();
    for (const unsigned int codepoint : held_chars_) io.AddInputCharacter(codepoint);
    held_chars_.clear();
}

// After NewFrame: the frame sees the press, and the key is up from here on. The modifier
// flags stay as this frame's start read them (ImGui requires that they do not change within
// a frame); the next frame's start reads them again from the keys.
void ImGuiIntegration::release_held_keys() {
    if (held_key_releases_.empty()) return;
    ImGuiIO& io = ImGui::GetIO();
    for (const int key : held_key_releases_) io.KeysDown[key] = false;
    held_key_releases_.clear();
    key_mods_stale_ = glfw_backend_;
}

void ImGuiIntegration::refresh_key_mods() {
    if (!key_mods_stale_) return;
    key_mods_stale_ = false;
    read_key_mods();
}

void ImGuiIntegration::new_frame_headless(const HeadlessFrameInput& input) {
    if (!initialized_) return;
    ImGui::SetCurrentContext(imgui_context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(input.display_width, input.display_height);
    io.DeltaTime = input.delta_time > 0.0f ? input.delta_time : default_frame_time;
    io.MousePos = ImVec2(input.mouse_x, input.mouse_y);
    const MouseButtonQueue::FrameButtons buttons = next_frame_buttons();
    for (int i = 0; i < 5; ++i) io.MouseDown[i] = input.mouse_down[i] || buttons.down[i];
    io.MouseWheel = input.wheel;
    io.MouseWheelH = input.wheel_h;
    io.DisplayFramebufferScale = ImVec2(input.framebuffer_scale, input.framebuffer_scale);
    if (vulkan_backend_) ImGui_ImplVulkan_NewFrame();
    start_imgui_frame(buttons, true);
}

void ImGuiIntegration::render(VulkanBackend& backend) {
    if (!initialized_) return;
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr || !vulkan_backend_) return;
    const WindowContext* active = backend.active_window();
    if (active == nullptr || active->current_cmd == VK_NULL_HANDLE) return;
    ImGui_ImplVulkan_RenderDrawData(data, active->current_cmd);
}

bool ImGuiIntegration::wants_capture_mouse() const {
    if (!initialized_) return false;
    const ScopedContext scope(imgui_context_);
    if (ImGui::IsAnyItemActive()) return true;
    const bool window_hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow);
    const bool item_hovered = ImGui::IsAnyItemHovered();
    const ImGuiIO& io = ImGui::GetIO();
    if (layout_) {
        const Rect canvas = layout_->canvas_rect();
        const ImVec2 m = io.MousePos;
        if (m.x >= canvas.x && m.x <= canvas.x + canvas.w && m.y >= canvas.y &&
            m.y <= canvas.y + canvas.h)
            return item_hovered || window_hovered;
    }
    return io.WantCaptureMouse && (item_hovered || window_hovered);
}

bool ImGuiIntegration::wants_capture_mouse_at(float x, float y) const {
    if (!initialized_) return false;
    const ScopedContext scope(imgui_context_);
    if (ImGui::IsAnyItemActive()) return true;
    if (over_pane_tab_header(x, y)) return true;
    // The windows as the last frame left them, front to back, tested as ImGui will test
    // them at the next frame. Once a frame has begun, ImGui keeps that in WasActive.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImVec2 point(x, y);
    for (int i = g.Windows.Size - 1; i >= 0; --i) {
        const ImGuiWindow* window = g.Windows[i];
        const bool shown = g.WithinFrameScope ? window->WasActive : window->Active;
        if (!shown || window->Hidden) continue;
        if ((window->Flags & ImGuiWindowFlags_NoMouseInputs) != 0) continue;
        ImRect bounds = window->OuterRectClipped;
        bounds.Expand(g.Style.TouchExtraPadding);
        if (bounds.Contains(point)) return true;
    }
    return false;
}

bool ImGuiIntegration::wants_capture_keyboard() const {
    if (!initialized_) return false;
    const ScopedContext scope(imgui_context_);
    // io's flag was worked out when the last frame began; what that frame asked for is read
    // by the next one only, and keys come between the two.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    bool wanted = g.IO.WantCaptureKeyboard;
    // An item held when the last frame began and let go in it no longer holds the keyboard:
    // a press on a panel's empty space holds the panel until the frame of its release, which
    // still began with it held.
    if (wanted && g.ActiveId == 0 && g.ActiveIdPreviousFrame != 0 &&
        ImGui::GetTopMostPopupModal() == nullptr)
        wanted = false;
    return wanted || g.WantCaptureKeyboardNextFrame == 1 || g.WantTextInputNextFrame == 1;
}

bool ImGuiIntegration::text_field_has_keyboard() const {
    if (!initialized_) return false;
    const ScopedContext scope(imgui_context_);
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID) return true;
    return g.WantTextInputNextFrame == 1 || g.WantCaptureKeyboardNextFrame == 1;
}

void ImGuiIntegration::shutdown() {
    ui::release_shared_animations(this);
    if (!initialized_) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui_context_);
    destroy_logo_textures();
    if (vulkan_backend_) {
        // Its pipeline and buffers may still be in use by a frame in flight.
        if (backend_ != nullptr) backend_->wait_idle();
        ImGui_ImplVulkan_Shutdown();
    }
    if (glfw_backend_) ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(imgui_context_);
    ImGui::SetCurrentContext(previous == imgui_context_ ? nullptr : previous);
    imgui_context_ = nullptr;
    vulkan_backend_ = false;
    glfw_backend_ = false;
    render_pass_ = VK_NULL_HANDLE;
    layout_.reset();
    backend_ = nullptr;
    window_ = nullptr;
    initialized_ = false;
}

void ImGuiIntegration::carry_out_series_removals() {
    // Taken out first: each removal tells listeners that may edit the queue.
    std::vector<PendingSeriesRemoval> removals = std::move(pending_series_removals);
    pending_series_removals.clear();
    for (PendingSeriesRemoval& removal : removals) {
        AxesBase* axes = removal.axes;
        const Series* series = removal.series;
        if (axes == nullptr || series == nullptr) continue;  // gone since the request
        const auto& list = axes->series();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].get() != series) continue;
            selection.forget_series(series);
            if (removal.keep) {
                removal.keep(axes->take_series(i));
            } else {
                axes->remove_series(i);
            }
            break;
        }
    }
}

void ImGuiIntegration::set_series_clipboard(SeriesClipboard* clipboard) {
    series_clipboard = clipboard;
    inspector.set_clipboard(clipboard);
    // Removing a series while the interface iterates over it would leave dangling
    // references; the window runtime removes the queued ones between frames.
    inspector.set_delete_series_hook([this](AxesBase* axes, Series* series) {
        if (axes == nullptr || series == nullptr) return;
        delete_series(undo_manager, this, {DeletedSeries::of(current_figure, *axes, *series)});
    });
}

}  // namespace quorvel
