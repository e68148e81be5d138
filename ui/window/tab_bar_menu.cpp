// TabBar: the right-click context menu and the rename popup.
#include <algorithm>
#include <cstring>

#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/window/tab_bar.hpp"

namespace quorvel {
namespace {

// Copies at most `capacity - 1` bytes, never cutting a UTF-8 character in two.
void copy_bounded(const std::string& text, char* out, std::size_t capacity) {
    // One byte is kept for the terminator, so capacity must be at least 1. The loop runs only when
    // the text is cut. If the cut falls on a UTF-8 continuation byte (bits 10xxxxxx), it steps
    // back to that character's lead byte, so the broken character is dropped whole. For a 300-byte
    // title and a 256-byte buffer, n starts at 255 and backs up until text[n] is no continuation
    // byte.
    std::size_t n = std::min(text.size(), capacity - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The selection is never set, so the header colour only shows on hover and press. The extra 8 px
// gives each row padding. The function returns true on the frame the item is clicked.
bool menu_item(const char* label) {
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    ImGui::PushStyleColor(ImGuiCol_Header, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ui::to_vec4(c.accent_subtle, 0.5f));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, ui::to_vec4(c.accent_muted, 0.7f));
    const bool chosen = ImGui::Selectable(label, false, 0, ImVec2(0, ImGui::GetTextLineHeight() + 8));
    ImGui::PopStyleColor(3);
    return chosen;
}

// The 2 px spacers above and below the faint separator space the menu groups apart.
void menu_separator() {
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    ImGui::Dummy(ImVec2(0, 2));
    ImGui::PushStyleColor(ImGuiCol_Separator, ui::to_vec4(c.border_subtle, 0.3f));
    ImGui::Separator();
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0, 2));
}

}  // namespace

// All styles are pushed before BeginPopup and popped after it whether the menu is open or not, so
// the push and pop counts stay balanced (2 colours, 4 vars). The rename popup is drawn after the
// menu on every frame, because it stays open after the menu has closed.
void TabBar::draw_context_menu() {
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 12.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 0.5f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ui::to_vec4(c.bg_elevated, 0.97f));
    ImGui::PushStyleColor(ImGuiCol_Border, ui::to_vec4(c.border_subtle, 0.4f));
    // The popup is not open (never opened, or closed on an earlier frame), so the menu state is
    // cleared and context_tab() reports none.
    if (!ImGui::BeginPopup("##tab_context_menu")) {
        context_menu_open_ = false;
        context_tab_ = none;
    } else {
        const ImVec2 pos = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        const ImVec2 m = ImGui::GetMousePos();
        const float margin = 20.0f;
        // The menu closes once the pointer moves more than 20 px outside it, unless an item is
        // being held.
        if ((m.x < pos.x - margin || m.y < pos.y - margin || m.x > pos.x + size.x + margin ||
             m.y > pos.y + size.y + margin) &&
            !ImGui::IsAnyItemActive()) {
            ImGui::CloseCurrentPopup();
        }
        // A soft shadow offset 2 px right and 3 px down, drawn on the background list so it lies
        // under every window.
        ImGui::GetBackgroundDrawList()->AddRectFilled(
            ImVec2(pos.x + 2, pos.y + 3), ImVec2(pos.x + size.x + 2, pos.y + size.y + 5),
            IM_COL32(0, 0, 0, 30), 14.0f);
        // One copy of the index serves every entry this frame.
        const std::size_t tab = context_tab_;
        if (valid(tab)) {
            if (menu_item("Rename...")) {
                rename_requested_ = true;
                rename_tab_ = tab;
                copy_bounded(tabs_[tab].title, rename_buffer_.data(), rename_buffer_.size());
            }
            // menu_item is evaluated first, so the entry is drawn even when no callback is set; it
            // then simply does nothing.
            if (menu_item("New Tab") && on_tab_add) on_tab_add();
            if (menu_item("Duplicate") && on_tab_duplicate) on_tab_duplicate(tab);
            menu_separator();
            if (menu_item("Split Right") && on_tab_split_right) on_tab_split_right(tab);
            if (menu_item("Split Down") && on_tab_split_down) on_tab_split_down(tab);
            // The size test comes first, so the only tab never offers to detach.
            if (tabs_.size() >= 2 && menu_item("Detach to Window") && on_tab_detach) {
                // The new window opens at the cursor's place on the screen.
                const ImVec2 mouse = ImGui::GetMousePos();
                on_tab_detach(tab, mouse.x + screen_origin_x_, mouse.y + screen_origin_y_);
            }
            menu_separator();
            // Each entry reads the tab count afresh: a callback may have changed it.
            if (valid(tab) && tabs_[tab].closable && menu_item("Close")) request_close(tab);
            if (valid(tab) && tabs_.size() >= 2 && menu_item("Close Others") && on_tab_close_others) {
                on_tab_close_others(tab);
            }
            // Shown only when tabs lie to the right. With 3 tabs, tab 1 shows it (2 < 3) and tab 2
            // does not.
            if (tab + 1 < tabs_.size() && menu_item("Close to the Right") && on_tab_close_to_right) {
                on_tab_close_to_right(tab);
            }
        }
        // EndPopup is called only when BeginPopup returned true, as ImGui requires.
        ImGui::EndPopup();
    }
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(4);
    draw_rename_popup();
}

void TabBar::draw_rename_popup() {
    // The open is done here, outside the context menu's popup, from the flag set by "Rename...". A
    // request whose tab has gone is not opened but is still consumed.
    if (rename_requested_ && valid(rename_tab_)) {
        ImGui::OpenPopup("##tab_rename_popup");
        rename_requested_ = false;
    }
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16, 12));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 12.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8.0f);
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ui::to_vec4(c.bg_elevated, 0.98f));
    if (ImGui::BeginPopup("##tab_rename_popup")) {
        ImGui::TextUnformatted("Rename tab");
        ImGui::Spacing();
        // Focuses the text field on the popup's first frame, so the user can type at once.
        if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        bool confirm = ImGui::InputText("##rename_input", rename_buffer_.data(), rename_buffer_.size(),
                                        ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::Spacing();
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(16, 8));
        // The button is evaluated first so it is drawn on every frame. With the operands the other
        // way round, pressing Enter would skip drawing OK.
        confirm = ImGui::Button("OK") || confirm;
        ImGui::SameLine();
        const bool cancel = ImGui::Button("Cancel");
        ImGui::PopStyleVar();
        if (confirm) {
            // An empty field confirms without renaming. Validity is checked again because the tab
            // may have been removed while the popup was open.
            if (rename_buffer_[0] != '\0' && valid(rename_tab_)) {
                const std::string title(rename_buffer_.data());
                tabs_[rename_tab_].title = title;
                if (on_tab_rename) on_tab_rename(rename_tab_, title);
            }
            // rename_tab() reports none once OK or Cancel closes the popup.
            rename_tab_ = none;
            ImGui::CloseCurrentPopup();
        } else if (cancel) {
            rename_tab_ = none;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    // Matches the pushes above: 1 colour and 3 vars. The inner FramePadding was already popped.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

}  // namespace quorvel
