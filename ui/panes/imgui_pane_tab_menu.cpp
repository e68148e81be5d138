// The context menu of a pane tab and its rename popup, opened from a full-display host
// window that takes no input of its own.
#include <algorithm>
#include <cstring>
#include <string>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "data/series_clipboard.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/imgui_keys.hpp"
#include "ui/window/dock_system.hpp"

namespace quorvel {
namespace {

// Draws a full-width row that never shows a selected state and returns true on the frame it is
// clicked. The row is one text line tall plus 8 pixels of padding.
bool menu_entry(const char* label) {
    return ImGui::Selectable(label, false, 0, ImVec2(0.0f, ImGui::GetTextLineHeight() + 8.0f));
}

// An entry that cannot act is shown greyed, and says why when hovered.
bool menu_entry(const char* label, bool enabled, const char* why_not) {
    // ImGuiSelectableFlags_Disabled greys the row and stops it from reporting a click.
    const bool chosen = ImGui::Selectable(label, false, enabled ? 0 : ImGuiSelectableFlags_Disabled,
                                          ImVec2(0.0f, ImGui::GetTextLineHeight() + 8.0f));
    // Hover queries skip disabled items unless AllowWhenDisabled is passed, so without it the
    // explanation would never show.
    if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", why_not);
    // The enabled check is kept even though a disabled Selectable should not report a click.
    return enabled && chosen;
}

// The separator uses the subtle border colour at 30% alpha, with a 2-pixel gap above and below.
// Push and pop keep the colour from leaking into later items.
void menu_separator(const ui::ThemeColors& colors) {
    ImGui::Dummy(ImVec2(0, 2));
    ImGui::PushStyleColor(ImGuiCol_Separator, ui::to_vec4(colors.border_subtle, 0.3f));
    ImGui::Separator();
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0, 2));
}

}  // namespace

// Each frame this opens a host window and then draws the tab context menu and the rename popup
// inside it. The menu's "Rename..." entry only sets state, and the rename popup further down opens
// from that state in the same call.
void ImGuiIntegration::draw_pane_tab_menus() {
    const ImGuiIO& io = ImGui::GetIO();
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();

    // OpenPopup and BeginPopup resolve popup IDs against the current window, so both popups need a
    // parent window. This transparent full-display window takes no mouse or navigation input and
    // never comes forward, so it does not block what lies under it.
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(io.DisplaySize, ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##pane_tab_popup_host", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavInputs |
                     ImGuiWindowFlags_NoNavFocus);
    // These styles only matter for creating the host window itself. The popups push their own.
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);

    // A request from elsewhere becomes an OpenPopup call here. The flag is cleared so the menu
    // opens once per request, and only while a figure is targeted.
    if (tab_ctx_open_requested && tab_ctx_figure != no_figure_id) {
        ImGui::OpenPopup("##pane_tab_ctx");
        tab_ctx_open_requested = false;
    }

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 8));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 8.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, 4));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ui::to_vec4(colors.bg_elevated, 0.98f));
    ImGui::PushStyleColor(ImGuiCol_Border, ui::to_vec4(colors.border_default, 0.5f));
    // While the menu is closed, the request and its target figure are reset every frame.
    if (!ImGui::BeginPopup("##pane_tab_ctx")) {
        tab_ctx_open_requested = false;
        tab_ctx_figure = no_figure_id;
    } else {
        if (tab_ctx_figure != no_figure_id) {
            const std::uint64_t f = tab_ctx_figure;
            // Rows have a transparent background until hovered or pressed. These three colours are
            // popped together after the last entry.
            ImGui::PushStyleColor(ImGuiCol_Header, ImVec4(0, 0, 0, 0));
            ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ui::to_vec4(colors.accent_subtle, 0.5f));
            ImGui::PushStyleColor(ImGuiCol_HeaderActive, ui::to_vec4(colors.accent_muted, 0.7f));
            // Clicking a Selectable inside a popup closes the popup by default, so choosing any
            // entry ends the menu.
            if (menu_entry("Rename...")) {
                tab_rename_requested = true;
                tab_rename_figure = f;
                const std::string title = pane_tab_title(f);
                // The current title is copied into the fixed buffer, cut to leave room for the
                // terminator. With a buffer of N bytes, a longer title keeps its first N-1
                // characters.
                const std::size_t n = std::min<std::size_t>(title.size(), sizeof tab_rename_buffer - 1);
                std::memcpy(tab_rename_buffer, title.data(), n);
                tab_rename_buffer[n] = '\0';
            }
            // Without a command registry the entry is not drawn at all, because the &&
            // short-circuits before menu_entry.
            if (command_registry != nullptr && menu_entry("New Tab")) {
                // Beside this tab: its pane becomes the active one, which takes the new figure.
                if (SplitPane* root = dock_system != nullptr ? dock_system->split_view.root() : nullptr)
                    if (const SplitPane* pane = root->find_by_figure(f))
                        dock_system->activate_local_tab(pane->id, pane->active_local);
                command_registry->execute("figure.new");
            }
            // The entry is always drawn, and choosing it does nothing when no callback is set.
            if (menu_entry("Duplicate") && tab_duplicate_callback) tab_duplicate_callback(f);
            menu_separator(colors);
            // Both split entries use this one check, and both show the same tooltip when it fails.
            const bool splittable = pane_tab_splittable(f);
            const char* one_tab = "A pane splits off one of its tabs: it needs a second one";
            if (menu_entry("Split Right", splittable, one_tab) && tab_split_right_callback)
                tab_split_right_callback(f);
            if (menu_entry("Split Down", splittable, one_tab) && tab_split_down_callback)
                tab_split_down_callback(f);
            // The mouse position is added to the screen origin of the host, which turns
            // window-local coordinates into screen coordinates for the callback.
            if (menu_entry("Detach to Window") && tab_detach_callback) {
                // The new window opens at the cursor's place on the screen.
                const ScreenPoint origin = pane_tab_screen_origin();
                tab_detach_callback(f, io.MousePos.x + origin.x, io.MousePos.y + origin.y);
            }
            menu_separator(colors);
            // When the tab cannot be closed, the entry is shown greyed with the reason as its
            // tooltip.
            if (menu_entry("Close", pane_tab_closable(f),
                           "This window keeps its last figure open") &&
                tab_close_callback)
                tab_close_callback(f);
            // The paste section, with its separator, appears only while the clipboard holds data.
            if (series_clipboard != nullptr && series_clipboard->has_data()) {
                menu_separator(colors);
                if (menu_entry("Paste Series") && figure_lookup_callback) {
                    if (Figure* figure = figure_lookup_callback(f)) {
                        // The series goes to the first entry of all_axes, falling back to the
                        // first entry of axes. If both are empty, or the lookup returns null,
                        // nothing is pasted.
                        AxesBase* target = nullptr;
                        if (!figure->all_axes.empty())
                            target = figure->all_axes.front().get();
                        else if (!figure->axes.empty())
                            target = figure->axes.front().get();
                        if (target != nullptr) series_clipboard->paste(*target);
                    }
                }
            }
            ImGui::PopStyleColor(3);
        }
        // Keyboard navigation is off, so ImGui itself would not close the menu on Escape.
        if (ui::key_pressed(ImGuiKey_Escape, false)) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    // These pops sit outside the if, so the pushes made before BeginPopup stay balanced whether or
    // not the menu was open.
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(4);

    // Focus moves into the field only on the frame the popup opens. Requesting it every frame
    // would keep pulling focus back from the buttons.
    bool focus_field = false;
    if (tab_rename_requested && tab_rename_figure != no_figure_id) {
        ImGui::OpenPopup("##pane_tab_rename");
        tab_rename_requested = false;
        focus_field = true;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16, 12));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 8.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6.0f);
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ui::to_vec4(colors.bg_elevated, 0.98f));
    if (ImGui::BeginPopup("##pane_tab_rename")) {
        ImGui::TextUnformatted("Rename tab");
        ImGui::Spacing();
        if (focus_field) ImGui::SetKeyboardFocusHere();
        // With EnterReturnsTrue, the call returns true only on the frame Enter is pressed, not on
        // every edit.
        const bool entered = ImGui::InputText("##pane_rename_input", tab_rename_buffer,
                                              sizeof tab_rename_buffer,
                                              ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::Spacing();
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(16, 8));
        // Enter counts as OK. On that frame the OK button is not drawn.
        bool submit = entered;
        if (!entered) {
            submit = ImGui::Button("OK");
            ImGui::SameLine();
        }
        const bool cancel = ImGui::Button("Cancel");
        ImGui::PopStyleVar();
        if (submit) {
            // An empty name is not applied, but the popup still closes and the target is cleared.
            if (tab_rename_buffer[0] != '\0' && tab_rename_figure != no_figure_id &&
                tab_rename_callback)
                tab_rename_callback(tab_rename_figure, tab_rename_buffer);
            tab_rename_figure = no_figure_id;
            ImGui::CloseCurrentPopup();
        } else if (cancel || ui::key_pressed(ImGuiKey_Escape, false)) {
            tab_rename_figure = no_figure_id;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    // This pops the colour and the three vars pushed before BeginPopup. The FramePadding pushed
    // for the buttons was already popped.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);

    // Ends the host window begun at the top, which both popups were opened under.
    ImGui::End();
}

}  // namespace quorvel
