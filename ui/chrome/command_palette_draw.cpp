// The palette's frame: fade and width animation, list scrolling with inertia and an overlay
// scrollbar, the backdrop, the window with its search field and the grouped result rows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/logger.hpp"
#include "theme/theme_manager.hpp"
#include "ui/chrome/command_palette.hpp"
#include "ui/imgui/imgui_color.hpp"

namespace quorvel {

namespace {

// Height used for the search field, separator and padding until draw_results has measured the real
// one into chrome_height_ (the value counts only when it is above 1).
constexpr float default_chrome = 80.0f;
constexpr float list_top_offset = 52.0f;  // from the window's top to the list
constexpr float track_inset = 4.0f;
constexpr float min_thumb = 28.0f;
// Each wheel notch moves the scroll target by wheel_step at once and also sets a velocity of
// wheel_impulse that decays over the next frames. One notch down (MouseWheel -1) moves the target
// 50 px and starts 200 px/s of inertia.
constexpr float wheel_step = 50.0f;
constexpr float wheel_impulse = 200.0f;
constexpr float empty_message_gap = 16.0f;

// Moves value a fraction rate*dt of the way to target. The fraction is capped at 1, so a long
// frame lands on the target instead of overshooting. At rate 12 and dt 1/60 the gap closes by a
// fifth each frame.
float approach(float value, float target, float rate, float dt) {
    return value + (target - value) * std::min(rate * dt, 1.0f);
}

const ui::ThemeColors& theme() { return ui::ThemeManager::instance().colors(); }

// ImGui drops a paste that does not fit in a field's fixed buffer whole, and with it the
// selection the paste replaced. While the search field is drawn, a paste reads the clipboard
// through this instead: it gives ImGui what fits in the room the field has left (less what a
// one-line field leaves out anyway: line breaks, tabs), and keeps count of what did not fit.
// A copy or cut in the field goes to the clipboard as before.
class FittedPaste {
public:
    // Saves the clipboard callbacks and user data in place, then routes both through this object.
    // It lives only in a scope around the one InputText call, so only that field's pastes are
    // fitted.
    FittedPaste()
        : io_(ImGui::GetIO()),
          read_(io_.GetClipboardTextFn),
          write_(io_.SetClipboardTextFn),
          user_data_(io_.ClipboardUserData) {
        io_.GetClipboardTextFn = &FittedPaste::read;
        io_.SetClipboardTextFn = &FittedPaste::write;
        io_.ClipboardUserData = this;
    }
    // Puts back the saved callbacks and user data, so clipboard use after the search field goes
    // through them unchanged.
    ~FittedPaste() {
        io_.GetClipboardTextFn = read_;
        io_.SetClipboardTextFn = write_;
        io_.ClipboardUserData = user_data_;
    }
    // ClipboardUserData points at this very instance, so it can be neither copied nor assigned.
    FittedPaste(const FittedPaste&) = delete;
    FittedPaste& operator=(const FittedPaste&) = delete;

    bool cut() const { return cut_; }
    std::size_t pasted() const { return pasted_; }  // characters on the clipboard
    std::size_t taken() const { return taken_; }    // characters of them the field took

private:
    // Reads through the saved getter and its own user data, then fits the text. A null from the
    // getter, or no getter, stays null.
    static const char* read(void* data) {
        auto& self = *static_cast<FittedPaste*>(data);
        const char* text = self.read_ != nullptr ? self.read_(self.user_data_) : nullptr;
        return text != nullptr ? self.fit(text) : nullptr;
    }
    // Copies and cuts are passed through untouched to the saved setter, if there is one.
    static void write(void* data, const char* text) {
        const auto& self = *static_cast<const FittedPaste*>(data);
        if (self.write_ != nullptr) self.write_(self.user_data_, text);
    }

    // Builds in kept_ the longest prefix of the clipboard's allowed characters that fits the
    // field's free bytes. It sets the counters only when something was left out. The returned
    // pointer stays valid until the next fit or until the object is destroyed.
    const char* fit(const char* text) {
        const ImGuiContext& g = *GImGui;
        const ImGuiInputTextState& state = g.InputTextState;
        // ImGui's input state belongs to another field, or to none, when its ID is not the active
        // one. No room can be known then, so the text is given back as it is.
        if (state.ID != g.ActiveId) return text;  // not the field being edited: as it is
        // The paste replaces the selection: the room is the buffer less the text kept.
        const int from = std::min(state.Stb.select_start, state.Stb.select_end);
        const int to = std::max(state.Stb.select_start, state.Stb.select_end);
        // Capacity and CurLenA count UTF-8 bytes while the selection is in wide characters, so the
        // selection is converted to bytes. With capacity 256, length 200 and 20 selected bytes,
        // the room is 255 - 180 = 75 bytes.
        const int selected =
            ImTextCountUtf8BytesFromStr(state.TextW.Data + from, state.TextW.Data + to);
        // Clamped at zero, so a field already holding more than its room still yields room 0 and
        // not a wrapped-around size.
        const std::size_t room = static_cast<std::size_t>(
            std::max(state.BufCapacityA - 1 - (state.CurLenA - selected), 0));
        const char* end = text + std::strlen(text);
        kept_.clear();
        std::size_t characters = 0;
        for (const char* at = text; at < end;) {
            unsigned int c = 0;
            const int length = ImTextCharFromUtf8(&c, at, end);
            // What a one-line field leaves out of a paste takes no room.
            if (c >= 0x20 && c <= IM_UNICODE_CODEPOINT_MAX) {
                // Four bytes hold the longest UTF-8 sequence, and the fifth holds the terminator
                // that strlen needs.
                char encoded[5];
                ImTextCharToUtf8(encoded, c);
                const std::size_t bytes = std::strlen(encoded);
                // Stops at the first character that does not fit, so what the field receives is
                // always a prefix of the allowed characters. A later, smaller character is never
                // slipped in after a cut.
                if (kept_.size() + bytes > room) {
                    cut_ = true;
                    // taken_ counts only the kept characters. pasted_ counts every character on
                    // the clipboard, line breaks and tabs included.
                    taken_ = characters;
                    pasted_ = static_cast<std::size_t>(ImTextCountCharsFromUtf8(text, end));
                    return kept_.c_str();
                }
                kept_.append(encoded, bytes);
                ++characters;
            }
            at += length;
        }
        // Whole, as ImGui takes it: re-encoded, so that it counts what this counted.
        return kept_.c_str();
    }

    ImGuiIO& io_;
    const char* (*read_)(void*);
    void (*write_)(void*, const char*);
    void* user_data_;
    // Backs the pointer handed to ImGui. It must outlive ImGui's use of it, which ends inside the
    // InputText call this object surrounds.
    std::string kept_;
    bool cut_ = false;
    std::size_t pasted_ = 0;
    std::size_t taken_ = 0;
};

}  // namespace

// One frame's layout, computed once by layout and passed to scrollbar input, backdrop, window and
// scrollbar drawing. All of them then agree on the same rectangle and track.
struct CommandPalette::Geometry {
    float dt = 0.0f;
    float display_width = 0.0f;
    float display_height = 0.0f;
    float content = 0.0f;
    float chrome = 0.0f;
    float h = 0.0f;
    float range = 0.0f;       // content minus list height; may be negative
    float max_scroll = 0.0f;  // range, not below 0
    float w = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float right = 0.0f;
    float track_top = 0.0f;
    float track_bottom = 0.0f;
    float track_length = 0.0f;
    bool has_bar = false;
    float thumb_length = 0.0f;
    float bar_width = 0.0f;
    bool bar_hovered = false;

    // Maps a scroll offset to the thumb's top edge, in proportion along the track's free length.
    // With range 200, offset 100, track 300 and thumb 60, the thumb starts at track_top + 0.5 *
    // 240 = track_top + 120. With nothing to scroll it stays at the top.
    float thumb_top(float offset) const {
        const float f = range > 0.0f ? offset / range : 0.0f;
        return track_top + f * (track_length - thumb_length);
    }
};

CommandPalette::Geometry CommandPalette::layout(float display_width, float display_height) {
    const ImGuiIO& io = ImGui::GetIO();
    Geometry g;
    // A zero DeltaTime, as on ImGui's first frame, would freeze every animation, so one 60 Hz
    // frame is assumed instead.
    g.dt = io.DeltaTime > 0.0f ? io.DeltaTime : 1.0f / 60.0f;
    g.display_width = display_width;
    g.display_height = display_height;

    // Last frame's measurement when there is one; else an estimate from the row and
    // heading heights (after opening and after the query changed).
    if (results_.empty()) {
        // The "No matching commands" line, 16 pixels below the separator, must fit.
        if (row_font_ != nullptr) ImGui::PushFont(row_font_);
        // The empty-state height is the 16-pixel gap plus one row-font line. It is measured with
        // the row font because the message is drawn in it.
        content_height_ = empty_message_gap + ImGui::GetTextLineHeightWithSpacing();
        if (row_font_ != nullptr) ImGui::PopFont();
    } else if (measured_content_height_ > 1.0f) {
        // measured_content_height_ is set by draw_results after a full pass. It is cleared when
        // the query is edited, so a new result list falls back to the estimate below for one
        // frame.
        content_height_ = measured_content_height_;
    } else {
        // Estimate that follows draw_results: each new category adds a heading plus two item
        // spacings, and each row adds its height plus one spacing. With 3 rows in 2 categories and
        // spacing 4, that is 2 * 42 + 3 * 40 = 204.
        const float spacing = ImGui::GetStyle().ItemSpacing.y;
        float estimate = 0.0f;
        std::string previous;
        for (const CommandSearchResult& entry : results_) {
            if (entry.command->category != previous) {
                estimate += heading_height + 2.0f * spacing;
                previous = entry.command->category;
            }
            estimate += row_height + spacing;
        }
        content_height_ = estimate;
    }
    g.content = content_height_;
    // A chrome height of 1 or less means draw_results has not measured it yet.
    g.chrome = chrome_height_ > 1.0f ? chrome_height_ : default_chrome;
    // The window grows with its content up to max_height, and the list gets whatever the chrome
    // leaves. With content 600 and chrome 80 that gives h 420, list 340, range 260.
    g.h = std::min(g.content + g.chrome, max_height);
    list_height_ = g.h - g.chrome;
    g.range = g.content - list_height_;
    g.max_scroll = std::max(g.range, 0.0f);
    // width_t_ grows from 0.98 to 1 while opening, so the window widens slightly about the
    // display's centre. Its top sits at a fifth of the display height.
    g.w = width * width_t_;
    g.x = (display_width - g.w) / 2.0f;
    g.y = 0.2f * display_height;
    g.right = g.x + g.w;

    const float list_top = g.y + list_top_offset;
    g.track_top = list_top + track_inset;
    g.track_bottom = list_top + list_height_ - track_inset;
    g.track_length = g.track_bottom - g.track_top;
    // A bar is shown only when more than half a pixel can scroll and the track is longer than the
    // smallest thumb.
    g.has_bar = g.max_scroll > 0.5f && g.track_length > min_thumb;
    // The thumb's length is the visible share of the content, but never below min_thumb. With list
    // 340, content 600 and track 332 it is about 188 px.
    g.thumb_length = g.has_bar ? std::max(list_height_ / g.content * g.track_length, min_thumb) : 0.0f;
    // The bar widens from 4 to 7 pixels as the hover animation reaches 1.
    g.bar_width = 4.0f + 3.0f * scrollbar_hover_;
    const ImVec2 mouse = io.MousePos;
    const float bar_right = g.right - 3.0f;
    // The hover zone reaches 8 px beyond the drawn bar on each side, so the thin bar is easy to
    // hit.
    g.bar_hovered = g.has_bar && mouse.x >= bar_right - g.bar_width - 8.0f && mouse.x <= bar_right + 8.0f &&
                    mouse.y >= g.track_top && mouse.y <= g.track_bottom;
    window_rect_ = {g.x, g.y, g.w, g.h};
    return g;
}

// The pointer moves scroll_target_ only; draw then eases scroll_offset_ toward it. Every jump
// zeroes the velocity, so wheel inertia cannot fight the pointer.
void CommandPalette::handle_scrollbar_input(const Geometry& g, float dt) {
    const ImGuiIO& io = ImGui::GetIO();
    const float mouse_y = io.MousePos.y;
    const float free_length = g.track_length - g.thumb_length;
    if (dragging_scrollbar_) {
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            float frac = 0.0f;
            if (free_length > 0.0f) {
                // The thumb keeps the grip point found at the press and is clamped to the track.
                // Its position along the free length then becomes the same fraction of max_scroll.
                const float top = std::clamp(mouse_y - drag_grab_offset_, g.track_top,
                                             g.track_bottom - g.thumb_length);
                frac = (top - g.track_top) / free_length;
            }
            scroll_target_ = g.max_scroll * frac;
            scroll_velocity_ = 0.0f;
        } else {
            // Releasing the button anywhere ends the drag, even off the bar.
            dragging_scrollbar_ = false;
        }
    } else if (g.bar_hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        const float thumb_top = g.thumb_top(scroll_offset_);
        // A press on the thumb starts a drag. A press elsewhere on the track jumps so that the
        // thumb's centre lands under the pointer.
        if (mouse_y >= thumb_top && mouse_y <= thumb_top + g.thumb_length) {
            dragging_scrollbar_ = true;
            drag_grab_offset_ = mouse_y - thumb_top;
        } else {
            const float frac = free_length > 0.0f
                                   ? std::clamp((mouse_y - g.track_top - g.thumb_length / 2.0f) / free_length,
                                                0.0f, 1.0f)
                                   : 0.0f;
            scroll_target_ = g.max_scroll * frac;
            scroll_velocity_ = 0.0f;
        }
    }
    // Hover eases toward 1 while hovered or dragging, and toward 0 otherwise, at rate 15. This
    // drives the bar's width, the track and the thumb's alpha.
    scrollbar_hover_ = approach(scrollbar_hover_, g.bar_hovered || dragging_scrollbar_ ? 1.0f : 0.0f, 15.0f, dt);
}

// m is the largest scroll offset. The target stays within 0 and m on return.
void CommandPalette::handle_wheel(float m, float dt) {
    ImGuiIO& io = ImGui::GetIO();
    wheel_used_ = io.MouseWheel != 0.0f;
    if (wheel_used_) {
        scroll_target_ += -wheel_step * io.MouseWheel;
        scroll_velocity_ = -wheel_impulse * io.MouseWheel;
        io.MouseWheel = 0.0f;  // nothing under the palette scrolls with it
    }
    // Inertia: velocity moves the target and decays by 1 - 8dt each frame (about 0.87 at 60 Hz).
    // Reaching either end stops it dead, and below 0.5 px/s it is zeroed.
    if (std::fabs(scroll_velocity_) > 0.5f) {
        scroll_target_ += scroll_velocity_ * dt;
        scroll_velocity_ *= std::max(1.0f - 8.0f * dt, 0.0f);
        if (scroll_target_ <= 0.0f) {
            scroll_target_ = 0.0f;
            scroll_velocity_ = 0.0f;
        } else if (scroll_target_ >= m) {
            scroll_target_ = m;
            scroll_velocity_ = 0.0f;
        }
    } else {
        scroll_velocity_ = 0.0f;
    }
    scroll_target_ = std::clamp(scroll_target_, 0.0f, m);
}

bool CommandPalette::draw(float display_width, float display_height) {
    // While closed, the animations and the drag are reset, so each opening starts faded, slightly
    // narrow and with the bar hidden.
    if (!is_open_) {
        open_t_ = 0.0f;
        width_t_ = 0.98f;
        scrollbar_alpha_ = 0.0f;
        scrollbar_hover_ = 0.0f;
        dragging_scrollbar_ = false;
        return false;
    }
    const ImGuiIO& io = ImGui::GetIO();
    const float dt = io.DeltaTime > 0.0f ? io.DeltaTime : 1.0f / 60.0f;
    // The fade-in is linear and completes in about 1/12 s.
    open_t_ = std::min(open_t_ + 12.0f * dt, 1.0f);
    width_t_ = approach(width_t_, 1.0f, 12.0f, dt);

    const Geometry g = layout(display_width, display_height);
    handle_scrollbar_input(g, dt);
    // Read before handle_wheel decays or zeroes the velocity, so the bar stays visible on the
    // frame in which inertia ends.
    const bool inertia = std::fabs(scroll_velocity_) > 0.5f;
    handle_wheel(g.max_scroll, dt);

    // The offset follows the target at rate 14. It snaps once within 0.3 px so the easing ends,
    // and is clamped again because max_scroll may have shrunk with the results.
    scroll_offset_ = approach(scroll_offset_, scroll_target_, 14.0f, dt);
    if (std::fabs(scroll_offset_ - scroll_target_) < 0.3f) scroll_offset_ = scroll_target_;
    scroll_offset_ = std::clamp(scroll_offset_, 0.0f, g.max_scroll);

    // The bar fades in fast (rate 20) while anything is scrolling or hovered, and out slowly (rate
    // 3). An alpha under 0.01 counts as hidden.
    const bool show_bar = wheel_used_ || inertia || dragging_scrollbar_ || scrollbar_hover_ > 0.05f ||
                          std::fabs(scroll_offset_ - scroll_target_) > 1.0f;
    scrollbar_alpha_ = show_bar ? approach(scrollbar_alpha_, 1.0f, 20.0f, dt)
                                : approach(scrollbar_alpha_, 0.0f, 3.0f, dt);
    if (scrollbar_alpha_ < 0.01f) scrollbar_alpha_ = 0.0f;

    draw_backdrop(g);

    // A left click outside this frame's window rectangle closes the palette before its window is
    // begun, so the palette draws nothing more this frame.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        const ImVec2 mouse = io.MousePos;
        if (mouse.x < g.x || mouse.x > g.right || mouse.y < g.y || mouse.y > g.y + g.h) {
            close();
            return false;
        }
    }

    // The scrollbar is drawn after the window, on the foreground list, so it lies over the rows.
    const bool ran = draw_window(g);
    draw_scrollbar(g);
    return ran;
}

// The dimming and the shadow lie above every other window but below the palette: they are
// drawn by a window of their own, without input, brought to the front just before the
// palette window (which takes the front after it). On the foreground list they would dim
// and darken the palette itself.
void CommandPalette::draw_backdrop(const Geometry& g) const {
    const ui::ThemeColors& c = theme();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(g.display_width, g.display_height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##command_palette_backdrop", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::PopStyleVar(2);
    // The backdrop goes to the front here. The palette window is then focused with
    // SetNextWindowFocus, which puts it above the backdrop.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRect(ImVec2(0, 0), ImVec2(g.display_width, g.display_height));
    dl->AddRectFilled(ImVec2(0, 0), ImVec2(g.display_width, g.display_height),
                      ui::pack(c.bg_overlay, c.bg_overlay.a * open_t_ * 0.5f));
    dl->AddRectFilled(ImVec2(g.x - 4, g.y - 2), ImVec2(g.right + 4, g.y + g.h + 12),
                      IM_COL32(0, 0, 0, static_cast<int>(30.0f * open_t_)), 18.0f);
    dl->AddRectFilled(ImVec2(g.x - 1, g.y), ImVec2(g.right + 1, g.y + g.h + 4),
                      IM_COL32(0, 0, 0, static_cast<int>(50.0f * open_t_)), 14.0f);
    dl->PopClipRect();
    ImGui::End();
}

bool CommandPalette::draw_window(const Geometry& g) {
    const ui::ThemeColors& c = theme();
    ImGui::SetNextWindowPos(ImVec2(g.x, g.y));
    ImGui::SetNextWindowSize(ImVec2(g.w, g.h));
    // Focus is requested every frame, so the palette keeps the keyboard and stays above every
    // panel while it is open.
    ImGui::SetNextWindowFocus();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 8.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::to_vec4(c.bg_elevated, open_t_));
    ImGui::PushStyleColor(ImGuiCol_Border, ui::to_vec4(c.border_default, 0.8f * open_t_));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                       ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoSavedSettings;
    bool ran = false;
    if (ImGui::Begin("##command_palette", nullptr, flags)) {
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12.0f, 8.0f));
        ImGui::PushStyleColor(ImGuiCol_FrameBg, ui::to_vec4(c.bg_tertiary, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ui::to_vec4(c.text_primary, 1.0f));
        if (row_font_ != nullptr) ImGui::PushFont(row_font_);
        ImGui::SetNextItemWidth(g.w - 16.0f);
        // A one-shot request: focus moves into the search field on a single frame only, so a click
        // elsewhere in the window is not overridden afterwards.
        if (focus_pending_) {
            ImGui::SetKeyboardFocusHere();
            focus_pending_ = false;
        }
        bool edited = false;
        {
            // The scope ends right after InputText, so the clipboard callbacks are restored before
            // anything else in the frame reads or writes the clipboard.
            const FittedPaste paste;
            edited = ImGui::InputTextWithHint("##palette_search", "Type a command...", query_.data(),
                                              query_.size(), ImGuiInputTextFlags_AutoSelectAll);
            if (paste.cut()) {
                // For example: "Search: pasted 75 of 120 characters, all it has room for". The
                // owner gets the text once through take_note.
                note_ = "Search: pasted " + std::to_string(paste.taken()) + " of " +
                        std::to_string(paste.pasted()) + " characters, all it has room for";
                QUORVEL_LOG_WARN("ui", "{}", note_);
            }
        }
        if (row_font_ != nullptr) ImGui::PopFont();
        ImGui::PopStyleColor(2);
        ImGui::PopStyleVar(2);
        // A new query restarts at the first row and the top. It also drops the old measurement, so
        // layout estimates the new list's height on the next frame.
        if (edited) {
            update_search();
            selected_ = 0;
            reset_scroll();
            measured_content_height_ = 0.0f;
        }

        // Keys are handled after the field has taken its text, so Enter acts on the results of the
        // query just typed.
        ran = handle_keyboard();

        // Escape or Enter closed the palette: its list is not drawn again (unless the
        // command run opened it anew).
        if (is_open_) {
            ImGui::PushStyleColor(ImGuiCol_Separator, ui::to_vec4(c.border_subtle, 0.5f));
            ImGui::Separator();
            ImGui::PopStyleColor();
            if (results_.empty()) {
                if (row_font_ != nullptr) ImGui::PushFont(row_font_);
                const char* empty = "No matching commands";
                const float text_w = ImGui::CalcTextSize(empty).x;
                ImGui::SetCursorPosY(ImGui::GetCursorPosY() + empty_message_gap);
                ImGui::SetCursorPosX((g.w - text_w) / 2.0f);
                ImGui::PushStyleColor(ImGuiCol_Text, ui::to_vec4(c.text_tertiary, 0.6f));
                ImGui::TextUnformatted(empty);
                ImGui::PopStyleColor();
                if (row_font_ != nullptr) ImGui::PopFont();
            } else {
                // A run by keyboard or by click both count for the frame.
                ran = draw_results(g) || ran;
            }
        }
    }
    // End is called whatever Begin returned, as ImGui requires. The pops after it match the
    // window's two colour and three style pushes.
    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
    return ran;
}

bool CommandPalette::draw_results(const Geometry& g) {
    const ui::ThemeColors& c = theme();
    const float available = ImGui::GetContentRegionAvail().y;
    // Everything above the list counts as chrome, and it is kept for the next frame's layout.
    // list_height_ is also corrected to the space really left.
    chrome_height_ = g.h - available;
    list_height_ = available;

    ImGui::BeginChild("##palette_results", ImVec2(0.0f, available), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // The child has neither a scrollbar nor wheel scrolling of its own, so the eased offset is
    // applied to it directly.
    ImGui::SetScrollY(scroll_offset_);
    const float start_y = ImGui::GetCursorPosY();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float line_height = [&] {
        if (row_font_ != nullptr) ImGui::PushFont(row_font_);
        const float lh = ImGui::GetTextLineHeight();
        if (row_font_ != nullptr) ImGui::PopFont();
        return lh;
    }();

    const ImVec2 delta = ImGui::GetIO().MouseDelta;
    // Used below so that hover alone does not move the selection.
    const bool pointer_moved = delta.x != 0.0f || delta.y != 0.0f;
    bool ran = false;
    std::string previous;
    for (std::size_t i = 0; i < results_.size(); ++i) {
        const Command& command = *results_[i].command;
        if (command.category != previous) {
            previous = command.category;
            if (header_font_ != nullptr) ImGui::PushFont(header_font_);
            ImGui::PushStyleColor(ImGuiCol_Text, ui::to_vec4(c.text_tertiary, 0.8f));
            ImGui::Dummy(ImVec2(0.0f, 4.0f));
            ImGui::TextUnformatted(command.category.c_str());
            ImGui::Dummy(ImVec2(0.0f, 2.0f));
            ImGui::PopStyleColor();
            if (header_font_ != nullptr) ImGui::PopFont();
        }

        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float cw = ImGui::GetContentRegionAvail().x;
        if (static_cast<std::int32_t>(i) == selected_) {
            dl->AddRectFilled(ImVec2(p.x + 3, p.y + 1), ImVec2(p.x + cw - 3, p.y + row_height - 1),
                              ui::pack(c.accent_muted, 60), 8.0f);
        }
        ImGui::PushID(static_cast<int>(i));
        // PressedOnClick runs the command on the press, not on release.
        const bool clicked = ImGui::InvisibleButton("##item", ImVec2(cw, row_height), ImGuiButtonFlags_PressedOnClick);
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        // A row without a callback, or one disabled, ignores clicks. The id is copied first, so
        // nothing reads through `command` once the palette has closed.
        if (clicked && command.callback && command.enabled) {
            const std::string id = command.id;
            close();
            registry_->execute(id);
            ran = true;
            break;  // the list is gone (or rebuilt by the command): draw nothing more of it
        }
        // Only a pointer that moves picks a row: one resting where the palette opened, or
        // under a list that changes as the query is typed, leaves the keyboard's row.
        if (hovered && pointer_moved) selected_ = static_cast<std::int32_t>(i);

        if (row_font_ != nullptr) ImGui::PushFont(row_font_);
        const float ty = p.y + (row_height - line_height) / 2.0f;
        dl->AddText(ImVec2(p.x + 12, ty), ui::pack(c.text_primary, command.enabled ? 255 : 128),
                    command.label.c_str());
        if (!command.shortcut.empty()) {
            const ImVec2 size = ImGui::CalcTextSize(command.shortcut.c_str());
            // The shortcut badge is right-aligned 16 px from the row's end, with 8 px side padding
            // and 3 px vertical padding around the text.
            const float tx = p.x + cw - size.x - 16.0f;
            dl->AddRectFilled(ImVec2(tx - 8, ty - 3), ImVec2(tx + size.x + 8, ty + size.y + 3),
                              ui::pack(c.bg_tertiary, 180), 4.0f);
            dl->AddRect(ImVec2(tx - 8, ty - 3), ImVec2(tx + size.x + 8, ty + size.y + 3),
                        ui::pack(c.border_subtle, 100), 4.0f, 0, 1.0f);
            dl->AddText(ImVec2(tx, ty), ui::pack(c.text_secondary, 220), command.shortcut.c_str());
        }
        if (row_font_ != nullptr) ImGui::PopFont();
    }

    // Only a full pass measures the list's height and moves the selection into view. After a click
    // the loop stopped part way, so it would measure short.
    if (!ran) {
        scroll_selection_into_view(g.max_scroll);
        measured_content_height_ = ImGui::GetCursorPosY() - start_y;
    }
    ImGui::EndChild();
    return ran;
}

// Acts once per request flag. It estimates the selected row's top from fixed heading and row
// heights without item spacing. For categories A, A, B and selection 2, top = 34 + 36 + 36 + 34 =
// 140. It scrolls up to show the row's top, or down to show its bottom.
void CommandPalette::scroll_selection_into_view(float m) {
    if (!scroll_to_selected_ || selected_ < 0 || selected_ >= static_cast<std::int32_t>(results_.size())) return;
    scroll_to_selected_ = false;
    float top = 0.0f;
    std::string previous;
    for (std::int32_t i = 0; i <= selected_; ++i) {
        const std::string& category = results_[static_cast<std::size_t>(i)].command->category;
        if (category != previous) {
            top += heading_height;
            previous = category;
        }
        if (i < selected_) top += row_height;
    }
    if (top < scroll_target_) {
        scroll_target_ = top;
        scroll_velocity_ = 0.0f;
    } else if (top + row_height > scroll_target_ + list_height_) {
        scroll_target_ = top + row_height - list_height_;
        scroll_velocity_ = 0.0f;
    }
    scroll_target_ = std::clamp(scroll_target_, 0.0f, m);
}

void CommandPalette::draw_scrollbar(const Geometry& g) const {
    // The track appears only while hovered. The thumb is at 0.8 of the base alpha while dragged,
    // and otherwise from 0.35 to 0.7 with hover. Both also fade with the palette's open animation.
    if (!g.has_bar || scrollbar_alpha_ <= 0.01f) return;
    const ui::ThemeColors& c = theme();
    const float thumb_top = g.thumb_top(scroll_offset_);
    const float base = std::floor(scrollbar_alpha_ * open_t_ * 255.0f);
    const float b = g.bar_width;
    const float right = g.right - 3.0f;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    if (scrollbar_hover_ > 0.05f) {
        dl->AddRectFilled(ImVec2(right - b, g.track_top), ImVec2(right, g.track_bottom),
                          IM_COL32(128, 128, 128, static_cast<int>(scrollbar_hover_ * 0.15f * base)), b / 2.0f);
    }
    const float thumb_alpha = dragging_scrollbar_ ? 0.8f * base : (0.35f + 0.35f * scrollbar_hover_) * base;
    dl->AddRectFilled(ImVec2(right - b, thumb_top), ImVec2(right, thumb_top + g.thumb_length),
                      ui::pack(c.text_secondary, static_cast<int>(thumb_alpha)), b / 2.0f);
}

}  // namespace quorvel
