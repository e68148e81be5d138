#pragma once

// Key codes and modifier bits of key events, equal to GLFW's values, so that this folder
// needs no window-system header.
namespace quorvel {

namespace key {
inline constexpr int none = 0;
inline constexpr int space = 32;
inline constexpr int apostrophe = 39;
inline constexpr int comma = 44;
inline constexpr int minus = 45;
inline constexpr int period = 46;
inline constexpr int slash = 47;
inline constexpr int digit_0 = 48;  // digits 0-9 are 48-57, their ASCII codes
inline constexpr int semicolon = 59;
inline constexpr int equal = 61;
inline constexpr int a = 65;  // letters A-Z are 65-90, their upper-case ASCII codes
inline constexpr int z = 90;
inline constexpr int left_bracket = 91;
inline constexpr int backslash = 92;
inline constexpr int right_bracket = 93;
inline constexpr int grave_accent = 96;
inline constexpr int escape = 256;
inline constexpr int enter = 257;
inline constexpr int tab = 258;
inline constexpr int backspace = 259;
inline constexpr int insert = 260;
inline constexpr int del = 261;
inline constexpr int right = 262;
inline constexpr int left = 263;
inline constexpr int down = 264;
inline constexpr int up = 265;
inline constexpr int page_up = 266;
inline constexpr int page_down = 267;
inline constexpr int home = 268;
inline constexpr int end = 269;
inline constexpr int f1 = 290;  // F1-F12 are 290-301
inline constexpr int f12 = 301;
}  // namespace key

namespace mod {
inline constexpr unsigned shift = 1;
inline constexpr unsigned ctrl = 2;
inline constexpr unsigned alt = 4;
inline constexpr unsigned super = 8;
inline constexpr unsigned all = shift | ctrl | alt | super;
}  // namespace mod

namespace key_action {
inline constexpr int release = 0;
inline constexpr int press = 1;
inline constexpr int repeat = 2;
}  // namespace key_action

}  // namespace quorvel
