#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <vulkan/vulkan_core.h>

#include "core/lifetime.hpp"
#include "core/types.hpp"
#include "data/csv_reader.hpp"
#include "render/backend.hpp"
#include "ui/commands/shortcut.hpp"
#include "ui/dialogs/custom_transform_dialog.hpp"
#include "ui/imgui/mouse_button_queue.hpp"
#include "ui/inspector/data_editor.hpp"
#include "ui/inspector/inspector.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/interaction/selection_context.hpp"
#include "ui/window/tool_mode.hpp"

struct GLFWwindow;
struct ImDrawList;
struct ImFont;
struct ImFontAtlas;
struct ImGuiContext;

namespace quorvel {

class AnimationCurveEditor;
class Axes;
class AxesBase;
class AxisLinkManager;
class BoxZoomOverlay;
class CommandPalette;
class CommandRegistry;
class DataInteraction;
class DockSystem;
class Figure;
class InputHandler;
class KnobManager;
class LayoutManager;
class Series;
class SeriesClipboard;
class ShortcutManager;
class TabBar;
class TabDragController;
class TimelineEditor;
class UndoManager;
class VulkanBackend;
class WindowManager;
namespace ui {
class CanvasLayers;
}

// The interface layer of one OS window: its own Dear ImGui context and font atlas on ImGui's
// GLFW and Vulkan backends, the five interface fonts, frame start and rendering, the capture
// queries the window layer asks before handing input to the plot, and every piece of
// per-window interface state (panels shown, inspector, CSV import, tab headers, hooks).
//
// Owned by the window's WindowUIContext; never copied or moved (components point into it).
// Main thread only. Frame operations expect the window's context to be current, except the
// ones that make it current themselves (shutdown, enable_docking, new_frame_headless).
// Every component pointer and hook may be empty; every user tests it first.
class ImGuiIntegration {
public:
    static constexpr std::uint64_t no_figure_id = std::numeric_limits<std::uint64_t>::max();

    // Input of one frame of a window-less context, written into ImGui's io.
    // A screen point without ImGui's vector type in this header.
    struct ScreenPoint {
        float x = 0.0f;
        float y = 0.0f;
    };

    struct HeadlessFrameInput {
        float display_width = 1280.0f;
        float display_height = 720.0f;
        float delta_time = 1.0f / 60.0f;  // 0 or less: 1/60 s
        float mouse_x = -1.0f;
        float mouse_y = -1.0f;
        bool mouse_down[5] = {false, false, false, false, false};
        float wheel = 0.0f;
        float wheel_h = 0.0f;
        float framebuffer_scale = 1.0f;
    };

    // A texture shown through ImGui. Dear ImGui 1.86's Vulkan backend cannot show user
    // textures, so these stay empty and the welcome screen and command bar draw their
    // fallbacks; the members are kept so that the drawing code reads one shape.
    struct LogoTexture {
        TextureHandle handle;
        void* texture_id = nullptr;  // ImTextureID
        int width = 0;
        int height = 0;
    };

    // Animation of one pane tab header entry (pane tab headers).
    struct TabAnim {
        float x = 0.0f;  // 0: not placed yet
        float x_target = 0.0f;
        float hover = 0.0f;
        float hover_target = 0.0f;
    };

    // How far one pane's tab row is scrolled (pane tab headers). A row wider than its
    // strip scrolls under the wheel; the active tab is brought into view whenever it
    // changes, or the strip's width does.
    struct PaneStripScroll {
        float offset = 0.0f;  // pixels of the row scrolled past the strip's left end
        std::uint64_t shown_active = no_figure_id;  // the active tab last brought into view
        float width = 0.0f;                         // the strip's width then
    };

    // A press on a pane tab and the drag it may become.
    struct PaneTabDrag {
        bool active = false;
        std::uint32_t source_pane = 0;
        std::uint64_t figure = no_figure_id;  // none tracked
        float press_x = 0.0f;
        float press_y = 0.0f;
        bool left_header = false;   // sticky for the rest of the drag
        bool dock_dragging = false;
        Rect tab_rect;
        bool torn_off = false;      // sticky: the ghost window was shown
    };

    // Hooks through which the interface asks the rest of the program to act.
    using FigureIdCallback = std::function<void(std::uint64_t figure_id)>;
    using TabDetachCallback =
        std::function<void(std::uint64_t figure_id, float screen_x, float screen_y)>;
    using TabRenameCallback =
        std::function<void(std::uint64_t figure_id, const std::string& title)>;
    using TabTitleCallback = std::function<std::string(std::uint64_t figure_id)>;
    using TabClosableCallback = std::function<bool(std::uint64_t figure_id)>;
    using FigureLookupCallback = std::function<Figure*(std::uint64_t figure_id)>;
    using CsvPlotCallback = std::function<void(
        const std::string& name, const std::vector<double>& x, const std::vector<double>& y,
        const std::string& x_label, const std::string& y_label, const std::vector<double>* z,
        const std::string* z_label)>;
    using DrawCallback = std::function<void()>;

    ImGuiIntegration();
    ~ImGuiIntegration();
    ImGuiIntegration(const ImGuiIntegration&) = delete;
    ImGuiIntegration& operator=(const ImGuiIntegration&) = delete;

    // --- Lifecycle (imgui_integration.cpp) ---
    // True at once when initialised; false for a null window (nothing changes). Otherwise
    // creates the context on a fresh atlas, loads the fonts, styles it from the theme and
    // starts ImGui's GLFW (own input callbacks only with `install_callbacks`) and Vulkan
    // backends on the backend's current render pass. The new context stays current.
    bool init(VulkanBackend& backend, GLFWwindow* window, bool install_callbacks = true);
    // As init without a window: display size, frame time 1/60 s, keyboard navigation never
    // captures the keyboard; no GLFW backend.
    bool init_headless(VulkanBackend& backend, unsigned width, unsigned height);
    // Makes the own context current, releases the logos, stops the backends, destroys the
    // context and brings back the context that was current before (unless it was this one).
    // The atlas lives on until destruction; init may be called again.
    void shutdown();

    void load_fonts();
    void apply_modern_style();
    void load_logo_textures(VulkanBackend& backend);
    void destroy_logo_textures();
    // Dear ImGui 1.86 has neither docking nor multi-viewport windows: these do nothing.
    void enable_docking();
    void enable_viewports() {}
    void render_viewports() {}
    void on_swapchain_recreated(VulkanBackend& backend);

    void update_layout(float width, float height, float dt);
    void new_frame();
    // A frame from `input`; a button is also down while the window's own queued changes
    // (see on_mouse_button) have it down, one change a frame as new_frame shows them.
    void new_frame_headless(const HeadlessFrameInput& input);
    // Dear ImGui 1.86 reads a key as held or not when a frame starts, so a key pressed and
    // released between two frames (a quick tap on a slow frame) would never be seen. The
    // release of a key no frame has yet seen pressed is held back until the next frame has
    // started; true when it was held back.
    bool defer_key_release(int key);
    // A key pressed again before its held-back release reached a frame is held: that release
    // is dropped, or the next frame would let the key up under the finger.
    void cancel_held_release(int key);
    // Characters typed after a chord whose modifier's release is held back (Ctrl+A, then a
    // path typed at once) wait for the frame after the chord's: the chord's frame still reads
    // Ctrl as held, and a text field drops characters typed with Ctrl. True when `codepoint`
    // waits; it reaches ImGui, in order, as the next frame without such a release starts.
    // `mark` is the mouse input mark when the character came (see key_input).
    bool defer_char(unsigned int codepoint, std::uint64_t mark);
    // A key event of this window, before ImGui's back end takes it: the modifiers are set
    // from the event's own bits (see take_event_modifiers), and a press is kept, with those
    // bits, for chord_pressed.
    void on_key_event(int key, int action, int mods);
    // The modifiers as an event of this window carries them (GLFW's bits). Where keyboard
    // focus follows the pointer, a modifier let go while the pointer was outside this window
    // never sends its release here, and one pressed there never its press: each key or
    // button event sets ImGui's modifier keys again from its own bits, so the interface reads
    // what the user holds. The event's own key, when it is a modifier, is left to the event
    // (X reports the modifiers as they were before it). A release that a frame has yet to see
    // is held back as the key's own release would be.
    void take_event_modifiers(int mods, int event_key = -1);
    // Dear ImGui 1.86 redoes a text field's typing on Ctrl+Y alone: the next frame shows the
    // field Ctrl+Y (Y down, Shift read as up) for a Ctrl+Shift+Z typed into it, which ImGui
    // is not given.
    void redo_in_text_field() { field_redo_ = true; }
    // Whether, since the previous frame started, `chord.key` went down with exactly
    // `chord.mods` held as its own event said. Read from the events, a chord never takes a
    // plain key for one because the frame still reads a modifier as held (a modifier tapped
    // just before, and held back for its frame).
    bool chord_pressed(Shortcut chord) const;
    // A mouse button change from the window at window point (x, y). Each is shown by a frame
    // of its own (see MouseButtonQueue), so quick clicks on slow frames are all seen.
    void on_mouse_button(int button, int action, float x, float y);
    // Input recorded that no frame has shown yet: another frame should follow.
    bool has_pending_input() const { return mouse_buttons_.pending(); }
    // A mark of the mouse input recorded so far, and whether frames have shown all the input
    // recorded before that mark: keys typed right after a click wait until they have.
    std::uint64_t mouse_input_mark() const { return mouse_buttons_.mark(); }
    bool mouse_input_shown(std::uint64_t mark) const { return mouse_buttons_.shown(mark); }
    // Key input handed to the interface now, that came when mouse_input_mark() read `mark`,
    // and the mark of key input still waiting for a click before it (none: nothing waits).
    // Mouse changes recorded after either wait until a frame has seen it: a click typed
    // after a value lands after the value (see MouseButtonQueue).
    void key_input(std::uint64_t mark) { mouse_buttons_.key_input(mark); }
    void keys_waiting(std::optional<std::uint64_t> mark) { mouse_buttons_.keys_waiting(mark); }
    // Records the frame's draw data into the active window's command buffer, inside the
    // render pass that the window runtime opened.
    void render(VulkanBackend& backend);

    bool wants_capture_mouse() const;
    // Whether a mouse event at (x, y) belongs to the interface, for events that arrive
    // before the frame that would see the mouse there: an item held, an interface window
    // that takes the mouse drawn there in the last frame, or a pane's tab strip. The mouse
    // position and hover state of the last frame play no part.
    bool wants_capture_mouse_at(float x, float y) const;
    // Whether a key pressed now is the interface's: ImGui wanted the keyboard when the last
    // frame began, or something in that frame asked for it (a text field being typed into,
    // or a cell opened for typing that has not yet taken the keyboard).
    bool wants_capture_keyboard() const;
    // Whether a key pressed now is typed into a text field: one was active when the last
    // frame ended, or that frame asked for text input or claimed the keyboard for a field
    // still opening (the program claims it for nothing else).
    bool text_field_has_keyboard() const;

    bool is_initialized() const { return initialized_; }
    bool is_headless() const { return headless_; }
    ImGuiContext* imgui_context() const { return imgui_context_; }
    ImFontAtlas* font_atlas() const { return font_atlas_.get(); }
    VulkanBackend* backend() const { return backend_; }
    GLFWwindow* window() const { return window_; }
    VkRenderPass render_pass() const { return render_pass_; }
    // Creates a default layout first when there is none.
    LayoutManager& layout_manager();
    // The canvas's tint and vignette (imgui_canvas.cpp).
    ui::CanvasLayers& canvas_layers() { return *canvas_layers_; }
    bool has_layout() const { return layout_ != nullptr; }
    const LogoTexture& welcome_logo() const { return welcome_logo_; }
    const LogoTexture& corner_logo() const { return corner_logo_; }
    bool logos_loaded() const { return logos_loaded_; }

    // --- One frame of the whole interface ---
    // Every panel of a figure window in its fixed order, between new_frame and render; later
    // panels lie above earlier ones, the palette above all (imgui_frame.cpp). Before init it
    // logs a warning and draws nothing.
    void build_ui(Figure& figure);
    // A window without figures: command bar, welcome screen, CSV picker (imgui_empty_frame.cpp).
    void build_empty_ui();
    // The welcome screen on the background draw list of a width x height display.
    void draw_welcome_screen(float width, float height);

    // A figure a pane of this window shows, the rectangle it draws in (the pane below its
    // tab strip) and the pane's id (0 without a split).
    struct ShownFigure {
        Figure* figure = nullptr;
        Rect area;
        std::uint32_t pane = 0;
    };
    // In a split view the figure of every leaf pane (looked up through the figure lookup
    // hook), else `figure` in the canvas below the tab strip (imgui_frame.cpp).
    std::vector<ShownFigure> shown_figures(Figure& figure) const;
    // The rectangle `figure` is shown in; empty when no pane shows it.
    Rect shown_area(Figure& figure) const;
    // The rectangle of the pane that shows the figure holding `axes`; empty when none does.
    Rect shown_area_of(const Axes* axes, Figure& figure) const;

    // --- Hosts of the fixed layout zones, one file each ---
    void draw_canvas(Figure& figure);       // imgui_canvas.cpp
    // The shadowed, rounded frame round the canvas zone (imgui_canvas.cpp).
    static void draw_canvas_frame(ImDrawList* list, const Rect& zone);
    void draw_tab_bar();                    // imgui_tab_bar_host.cpp
    void draw_inspector(Figure& figure);    // imgui_inspector_host.cpp
    void draw_panel(Figure& figure) { draw_inspector(figure); }
    void draw_status_bar();                 // imgui_status_bar.cpp
    void draw_knobs_panel();                // imgui_knobs_panel.cpp

    // --- Panels drawn in files of their own ---
    // One row of a command-bar dropdown: an empty label is a separator, an empty callback a
    // greyed row that does nothing.
    struct MenuItem {
        std::string label;
        std::function<void()> callback;
    };
    // The strip along the top: wordmark, Home, the six dropdowns and the read-out
    // (imgui_command_bar.cpp; the rows of the dropdowns in imgui_command_bar_menus.cpp).
    void draw_command_bar();
    void draw_menubar() { draw_command_bar(); }
    // One dropdown button and its menu; moving onto another button while one is open
    // switches to it.
    void draw_menubar_menu(const char* name, const std::vector<MenuItem>& items);
    // One icon button of the bar; a hovered button leaves its tooltip in pending_tooltip.
    void draw_toolbar_button(const char* glyph_text, const std::function<void()>& callback,
                             const char* tooltip, bool active);
    // The tool and panel buttons down the left side (imgui_nav_rail.cpp).
    void draw_nav_rail();
    void draw_icon_bar() { draw_nav_rail(); }
    // The window's tool is its input handler's, the one piece of state that keys, the palette,
    // automation and the rail all change; without a handler it stays Pan.
    void set_tool(ToolMode mode);
    ToolMode tool_mode() const;
    void draw_timeline_panel();      // imgui_timeline_panel.cpp
    void draw_curve_editor_panel();  // imgui_curve_editor_panel.cpp
    void draw_csv_dialog();          // imgui_csv_dialog.cpp
    // The custom transform dialog, when it is open (imgui_transform_dialog.cpp).
    void draw_custom_transform_dialog();

    // --- Pane tab headers and splitters (imgui_pane_tab_headers.cpp,
    //     imgui_pane_tab_menu.cpp, imgui_split_view_splitters.cpp) ---
    // One 26-pixel strip per leaf pane of the split view: a tab per figure with its close
    // cross, the "+" button, tab drags (reorder, move to another pane, dock split, tear-off
    // through the tab drag controller) and the tab context menu with its rename popup.
    // A row of tabs wider than its strip scrolls (the wheel over the strip, and the active
    // tab brought into view), with the "+" kept at the strip's right end.
    // Nothing without a dock system. Called by build_ui, headers before splitters.
    void draw_pane_tab_headers();
    // Splitters between panes, the active pane's outline, the dock-drag drop preview, the
    // splitter drag and the click that makes a pane active. Nothing without a dock system.
    void draw_split_view_splitters();
    // Title of a figure's tab: the title hook's answer, else "Figure <id>".
    std::string pane_tab_title(std::uint64_t figure_id) const;
    // Whether the tab offers a close: the closable hook's answer, else yes.
    bool pane_tab_closable(std::uint64_t figure_id) const;
    // Whether (x, y) lies on the tab strip of a leaf pane.
    bool over_pane_tab_header(float x, float y) const;
    // Whether "Split Right" and "Split Down" can act: the figure's pane holds another.
    bool pane_tab_splittable(std::uint64_t figure_id) const;
    // A tab drag the tab drag controller dropped inside this window (its drop-inside hook):
    // released over another pane's header the figure moves to that pane; over its own
    // header it takes the place the opening showed. A dock drag was already ended.
    void drop_pane_tab_inside(std::uint64_t figure_id, float x, float y);
    // Screen position of the window's top-left corner: the OS window's position, else the
    // main viewport's (0, 0 without multiple viewports).
    ScreenPoint pane_tab_screen_origin() const;

    // --- Plot overlays (imgui_plot_overlays.cpp, imgui_axes_context_menu.cpp) ---
    // Subplot grid separators and the live-follow pill of the first streaming axes.
    void draw_plot_overlays(Figure& figure);
    // The data interaction's overlays of the active figure in its pane, every other pane's
    // legends in theirs, and the region selection in the pane of the plot it lies on
    // (imgui_frame.cpp), after the markers followed their samples (those whose sample went or
    // became a gap are told of in the status bar and the log). Nothing without a data
    // interaction.
    void draw_data_overlays(Figure& figure);
    // A badge per link group on every linked 2D axes.
    void draw_axis_link_indicators(Figure& figure);
    // The right-click menu of an axes: link and unlink, link groups, series clipboard. It
    // opens on whichever plot the press landed on (the input handler aims at the pane under
    // the pointer) and acts on that plot's own figure, not on `figure` (the active one).
    void draw_axes_context_menu(Figure& figure);

    // --- Series selection (imgui_series_selection.cpp) ---
    // A click on a series: selects it, or deselects it when it is the primary selection;
    // with Shift held it toggles it in a multi-selection.
    void select_series(Figure* figure, Axes* axes, int axes_index, Series* series,
                       int series_index);
    void toggle_series_in_selection(Figure* figure, Axes* axes, AxesBase* axes_base,
                                    int axes_index, Series* series, int series_index);
    void add_series_to_selection(Figure* figure, Axes* axes, AxesBase* axes_base,
                                 int axes_index, Series* series, int series_index);
    // As select_series, but never deselects and leaves a multi-selection holding the
    // series alone.
    void select_series_no_toggle(Figure* figure, Axes* axes, int axes_index, Series* series,
                                 int series_index);
    // Clears a series selection; any other selection stays.
    void deselect_series();
    void select_series_in_rect(const std::vector<DataInteraction::RectSelectedEntry>& entries);

    // --- Theme settings window (imgui_theme_settings.cpp) ---
    // Drawn while show_theme_settings is set; clears it when closed.
    void draw_theme_settings();

    // --- Preview window (imgui_preview_window.cpp) ---
    // The whole content of the small borderless window that follows a torn-off tab: frame,
    // title strip and a miniature of the figure's first 2D axes (a wave when there is none).
    void build_preview_ui(const std::string& title, Figure* figure);

    // --- CSV import (imgui_csv_dialog.cpp) ---
    // Asks the file chooser for a CSV, TSV or text file, starting in the home folder; the
    // chosen file is read by load_csv_file. A cancelled dialog changes nothing.
    void request_csv_file();
    // Reads the file into the CSV members, resets the column choices and shows the column
    // picker, also when the read failed, so that its error is seen.
    void load_csv_file(const std::string& path);

    // Work that changes figures or their axes, asked for while the interface is drawn (menu
    // actions, panel callbacks, the shell's hook): the window runtime runs it after this
    // window's interface frame and before the figures are laid out and drawn, never while a
    // panel still holds pointers into the axes. Runs in the order queued.
    void defer_between_frames(DrawCallback action) { between_frames.push_back(std::move(action)); }
    std::vector<DrawCallback> between_frames;

    // Ends the run through the application's quit path (File > Exit); empty: Exit is shown
    // disabled.
    void set_quit_callback(DrawCallback cb) { quit_callback = std::move(cb); }

    // --- Component pointers (not owned), set by the window set-up right after init ---
    void set_data_interaction(DataInteraction* p) { data_interaction = p; }
    void set_box_zoom_overlay(BoxZoomOverlay* p) { box_zoom_overlay = p; }
    void set_command_palette(CommandPalette* p) { command_palette = p; }
    void set_command_registry(CommandRegistry* p) { command_registry = p; }
    void set_shortcut_manager(ShortcutManager* p) { shortcut_manager = p; }
    void set_undo_manager(UndoManager* p) {
        undo_manager = p;
        transform_dialog.set_undo_manager(p);  // a formula applied is one undo step
        data_editor.set_undo_manager(p);       // and so is a value typed in
    }
    void set_dock_system(DockSystem* p) { dock_system = p; }
    void set_axis_link_manager(AxisLinkManager* p) { axis_link_manager = p; }
    void set_input_handler(InputHandler* p) { input_handler = p; }
    void set_timeline_editor(TimelineEditor* p) { timeline_editor = p; }
    void set_curve_editor(AnimationCurveEditor* p) { curve_editor = p; }
    // Keeps the clipboard (shared by every window) and lets the inspector's delete action
    // queue series on pending_series_removals.
    void set_series_clipboard(SeriesClipboard* clipboard);
    void set_knob_manager(KnobManager* p) { knob_manager = p; }
    void set_tab_bar(TabBar* p) { tab_bar = p; }
    void set_tab_drag_controller(TabDragController* p) { tab_drag_controller = p; }
    void set_window_manager(WindowManager* p) { window_manager = p; }
    // Every figure of the process's windows (and the current one): where an edit's undo finds
    // the lines it changed once they were drawn afresh.
    std::vector<Figure*> reachable_figures() const;
    void set_window_id(std::uint32_t id) { window_id = id; }

    // --- Hooks ---
    void set_tab_duplicate_callback(FigureIdCallback cb) { tab_duplicate_callback = std::move(cb); }
    void set_tab_close_callback(FigureIdCallback cb) { tab_close_callback = std::move(cb); }
    void set_tab_split_right_callback(FigureIdCallback cb) { tab_split_right_callback = std::move(cb); }
    void set_tab_split_down_callback(FigureIdCallback cb) { tab_split_down_callback = std::move(cb); }
    void set_tab_detach_callback(TabDetachCallback cb) { tab_detach_callback = std::move(cb); }
    void set_tab_rename_callback(TabRenameCallback cb) { tab_rename_callback = std::move(cb); }
    void set_tab_title_callback(TabTitleCallback cb) { tab_title_callback = std::move(cb); }
    void set_tab_closable_callback(TabClosableCallback cb) { tab_closable_callback = std::move(cb); }
    void set_figure_lookup_callback(FigureLookupCallback cb) { figure_lookup_callback = std::move(cb); }
    void set_csv_plot_callback(CsvPlotCallback cb) { csv_plot_callback = std::move(cb); }
    void set_extra_draw_callback(DrawCallback cb) { extra_draw_callback = std::move(cb); }

    // ===== Interface state =====
    // Fonts in the own atlas, each Inter with the icon font merged in.
    ImFont* font_body = nullptr;   // 16 px, ImGui's default
    ImFont* font_label = nullptr;  // 11.5 px
    ImFont* font_icon = nullptr;   // 20 px
    ImFont* font_title = nullptr;  // 20 px
    ImFont* font_menu = nullptr;   // 14 px

    // Owned parts. The selection is what the inspector shows; it is copied into the
    // inspector before each inspector draw and back out after it.
    ui::Inspector inspector;
    ui::SelectionContext selection;
    ui::DataEditor data_editor;
    ui::CustomTransformDialog transform_dialog;

    // Panels.
    bool show_nav_rail = true;
    bool show_command_bar = true;
    bool show_status_bar = true;
    bool show_canvas = true;
    bool show_plot_content = true;  // the figure is drawn even while show_canvas is off
    bool inspector_open = false;    // the layout's flag, refreshed every frame
    float inspector_fade = 0.0f;    // opacity of the inspector content, 0..1
    int inspector_section = 0;      // 0 figure, 1 series, 2 axes, 3 data editor
    bool show_timeline = false;
    bool show_curve_editor = false;
    // The curve editor window fits its view once, in its first frame open with a channel.
    bool curve_editor_fit_requested = true;
    bool show_theme_settings = false;

    // Written by the window runtime every frame, read by the status bar.
    bool cursor_valid = false;
    double cursor_data_x = 0.0;
    double cursor_data_y = 0.0;
    double cursor_pixel_x = 0.0;  // data span of a pixel at the pointer
    double cursor_pixel_y = 0.0;
    float zoom_level = 1.0f;  // home x span / current x span
    std::optional<float> gpu_time_ms;  // none while the GPU time is not measured

    // A short message in the status bar (where an export goes, a save that failed), shown
    // for status_note_seconds (imgui_status_bar.cpp).
    static constexpr double status_note_seconds = 8.0;
    void show_status_note(std::string text, bool is_error);
    std::string status_note;
    bool status_note_error = false;
    std::chrono::steady_clock::time_point status_note_since{};
    // A note that stays until the user clicks it away (what became of a file whose save was
    // cut short): one seen late, or cut short by the width, is not lost. Several wait in
    // turn; a passing note shows over them for its while.
    struct LastingNote {
        std::string text;
        bool is_error = false;
    };
    void show_lasting_note(std::string text, bool is_error);
    std::deque<LastingNote> lasting_notes;
    // Expires when this integration goes: work answered later (a file dialog) tests it
    // before touching the integration.
    std::weak_ptr<void> lifetime() const { return alive_; }

    // Requests the window runtime carries out and clears.
    bool reset_view_requested = false;
    bool sliding_window_requested = false;
    std::string open_menu_name;              // dropdown of the command bar that is open
    const char* pending_tooltip = nullptr;   // drawn and cleared at the end of the frame
    Figure* current_figure = nullptr;        // the figure of this frame
    // Series the interface asked to delete; removed between frames, never while drawn. A
    // removal with `keep` hands the series over whole (a delete that can be undone keeps it)
    // instead of freeing it.
    struct PendingSeriesRemoval {
        Checked<AxesBase> axes;
        Checked<Series> series;
        std::function<void(std::unique_ptr<Series>)> keep;
    };
    std::vector<PendingSeriesRemoval> pending_series_removals;
    // Carries out the queued removals; the window runtime calls it between frames.
    void carry_out_series_removals();

    // CSV import.
    bool open_csv_requested = false;
    bool show_csv_dialog = false;
    std::string csv_path;
    CsvData csv_data;
    bool csv_ok = false;
    int csv_x_column = 0;
    int csv_y_column = 1;
    int csv_z_column = -1;
    std::string csv_error;

    // Pane tab headers, kept across frames.
    std::map<std::pair<std::uint32_t, std::uint64_t>, TabAnim> tab_anims;
    std::map<std::uint32_t, PaneStripScroll> pane_strip_scroll;  // by pane id
    PaneTabDrag pane_tab_drag;
    bool pane_tab_interacted = false;
    std::uint32_t insert_pane = 0;     // 0: none
    std::int64_t insert_index = -1;    // -1: before the first tab
    float insert_gap = 0.0f;
    float insert_gap_target = 0.0f;
    std::uint64_t tab_ctx_figure = no_figure_id;
    bool tab_ctx_open_requested = false;
    bool tab_rename_requested = false;
    std::uint64_t tab_rename_figure = no_figure_id;
    char tab_rename_buffer[256] = {};

    // Axes context menu. The menu acts on the axes it was opened on and on that axes' own
    // figure, which may be another pane's than the active one.
    Checked<AxesBase> context_axes;
    Checked<Figure> context_figure;
    bool context_pending = false;
    Checked<AxesBase> context_pending_axes;
    Checked<Figure> context_pending_figure;
    float context_press_x = 0.0f;
    float context_press_y = 0.0f;
    // The line under the press with any tool but Select, which the menu's series entries act
    // on (with Select they act on the selection, which the press sets).
    Checked<Series> context_series;
    Checked<AxesBase> context_series_axes;

    // The window's other components (not owned).
    DataInteraction* data_interaction = nullptr;
    BoxZoomOverlay* box_zoom_overlay = nullptr;
    CommandPalette* command_palette = nullptr;
    CommandRegistry* command_registry = nullptr;
    ShortcutManager* shortcut_manager = nullptr;
    UndoManager* undo_manager = nullptr;
    DockSystem* dock_system = nullptr;
    AxisLinkManager* axis_link_manager = nullptr;
    InputHandler* input_handler = nullptr;
    TimelineEditor* timeline_editor = nullptr;
    AnimationCurveEditor* curve_editor = nullptr;
    SeriesClipboard* series_clipboard = nullptr;
    KnobManager* knob_manager = nullptr;
    TabBar* tab_bar = nullptr;
    TabDragController* tab_drag_controller = nullptr;
    WindowManager* window_manager = nullptr;
    std::uint32_t window_id = 0;  // 0: none

    FigureIdCallback tab_duplicate_callback;
    FigureIdCallback tab_close_callback;
    FigureIdCallback tab_split_right_callback;
    FigureIdCallback tab_split_down_callback;
    TabDetachCallback tab_detach_callback;
    TabRenameCallback tab_rename_callback;
    TabTitleCallback tab_title_callback;
    TabClosableCallback tab_closable_callback;
    FigureLookupCallback figure_lookup_callback;
    CsvPlotCallback csv_plot_callback;
    DrawCallback extra_draw_callback;
    DrawCallback quit_callback;

private:
    // Frame-wide overlays of build_ui (imgui_frame_overlays.cpp), each on its own.
    void draw_pending_tooltip();
    // The input handler's drags, each inside the pane of the plot it runs on.
    void draw_box_zoom(Figure& figure, float dt);
    void draw_select_rect(Figure& figure);
    void draw_measurement(Figure& figure);
    // Where a figure dragged from another window would land in this one, with its label
    // (imgui_cross_window_drop_hint.cpp).
    void draw_cross_window_drop_hint();
    // The program's file dialog, in the window that has the focus.
    void draw_file_dialog();
    // The popup host with the tab context menu and the rename popup (imgui_pane_tab_menu.cpp).
    void draw_pane_tab_menus();
    // The axes menu's entries for `context_axes` in its figure `owner`, and the series under
    // the right click: selected with the Select tool, else the menu's `context_series`
    // (imgui_axes_context_menu.cpp).
    void draw_axes_context_entries(Figure& owner);
    void pick_series_under_menu(Figure& figure);
    std::vector<ui::SelectedSeries> context_menu_series(const Figure& figure) const;

    // The Vulkan renderer backend on `pass`, font texture uploaded at once.
    bool init_vulkan_backend(VulkanBackend& backend, VkRenderPass pass);
    void upload_fonts(VulkanBackend& backend);
    void give_fonts_to_panels();

    bool initialized_ = false;
    bool headless_ = false;
    VkRenderPass render_pass_ = VK_NULL_HANDLE;
    std::unique_ptr<ImFontAtlas> font_atlas_;
    ImGuiContext* imgui_context_ = nullptr;
    VulkanBackend* backend_ = nullptr;
    GLFWwindow* window_ = nullptr;
    bool glfw_backend_ = false;  // ImGui's GLFW backend was started on window_
    std::vector<int> held_key_releases_;  // keys whose release waits for a frame to start
    bool field_redo_ = false;  // a text field's redo for the next frame (redo_in_text_field)
    bool begin_field_redo();
    void end_field_redo();
    std::vector<unsigned int> held_chars_;  // typed after a held-back modifier release
    std::uint64_t held_chars_mark_ = 0;       // the mouse input mark when the first came
    void release_held_keys();
    bool modifier_release_held() const;
    // Whether a key was pressed with `modifier` (a modifier key) held, by its event's bits,
    // since the last frame started.
    bool chord_waits_on(int modifier) const;
    void feed_held_chars();
    void refresh_key_mods();
    // ImGui's modifier flags from its modifier keys, as the GLFW back end sets them.
    static void read_key_mods();
    bool release_held(int key) const;
    bool key_mods_stale_ = false;  // a held-back release changed the keys after a frame began
    std::vector<Shortcut> chords_since_frame_;  // key presses with their events' modifiers
    std::vector<Shortcut> frame_chords_;        // those the running frame shows
    void start_frame_chords();
    MouseButtonQueue mouse_buttons_;
    // After NewFrame: a shown press counts as the click its own time made it.
    static void set_click_counts(const MouseButtonQueue::FrameButtons& buttons);
    MouseButtonQueue::FrameButtons next_frame_buttons();
    void start_imgui_frame(const MouseButtonQueue::FrameButtons& buttons, bool count_clicks);
    // draw_canvas leaves its frame to the pane frames window, which lies under the windows
    // opened over the canvas (imgui_split_view_splitters.cpp).
    bool canvas_frame_due_ = false;
    // The same for the canvas vignette, which lies under every dialog.
    bool canvas_vignette_due_ = false;
    // The welcome card of a figure without axes, filling `pane` (imgui_canvas.cpp).
    void draw_welcome_card(Figure& figure, const Rect& pane);
    // The page scroll bar of a figure taller than `area`, at the area's right edge.
    void draw_page_scroll_bar(Figure& figure, const Rect& area, float page, const char* name);
    bool vulkan_backend_ = false;
    std::unique_ptr<LayoutManager> layout_;
    std::unique_ptr<ui::CanvasLayers> canvas_layers_;
    LogoTexture welcome_logo_;
    LogoTexture corner_logo_;  // copies the welcome logo; owns nothing
    bool logos_loaded_ = false;
    // Lives as long as this object: a file dialog answered after the window closed finds it
    // expired and does nothing.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

// A new integration, not initialised.
std::unique_ptr<ImGuiIntegration> make_imgui_integration();

}  // namespace quorvel
