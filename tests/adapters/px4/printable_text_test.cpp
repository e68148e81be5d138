// Log text as the panels show it: terminal codes left out, nothing else lost.
#include <gtest/gtest.h>

#include <string>

#include "adapters/px4/printable_text.hpp"

namespace quorvel::adapters::px4 {
namespace {

TEST(PrintableText, LeavesOutTerminalCodesAndControlCharacters) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        std::string one_line;
    } cases[] = {
        {"\x1b[32mReady for takeoff!\x1b[0m", "Ready for takeoff!"},
        {"\x1b[1;31;40mFAIL\x1b[m: \x1b[38;5;208mbattery\x1b[0m low", "FAIL: battery low"},
        {"nsh> \x1b[KINFO  [ecl/EKF] reset", "nsh> INFO  [ecl/EKF] reset"},
        {"\x1b[?25lhidden cursor\x1b[?25h", "hidden cursor"},
        {"\x1b]0;window title\x07text", "text"},                // OSC ended by BEL
        {"\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\", "link"},  // OSC ended by ESC "\"
        {"\x1b]0;no end", "0;no end"},                          // unterminated: only ESC "]" goes
        {"\x1b" "7saved\x1b" "8", "saved"},                     // two-byte escapes
        {"\x1b(Bascii", "ascii"},                               // intermediate, then final
        {"\xc2\x9b" "31mred\xc2\x9b" "0m", "red"},              // 8-bit CSI
        {"a\xc2\x85" "b", "ab"},                                // another C1 control
        {"bell\x07, back\x08space, nul\x00, del\x7f!"s, "bell, backspace, nul, del!"},
        {"cut at \x1b", "cut at "},
        {"\x1b[31", ""},                                        // a sequence cut short
        {"\x1b[31\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},          // ... by a letter of text
        {"line one\nline two\r\nthree\rfour", "line one line two three four"},
        {"tab\tstays", "tab\tstays"},
        {"45\xc2\xb0 N, \xe2\x88\x86t = 5 \xc2\xb5s",  // UTF-8 is kept
         "45\xc2\xb0 N, \xe2\x88\x86t = 5 \xc2\xb5s"},
        {"%s %n ## [brackets]", "%s %n ## [brackets]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printable_text(c.text, LineBreaks::AsSpace), c.one_line) << c.text;
    }
}

TEST(PrintableText, KeepsLineBreaksWhenAsked) {
    EXPECT_EQ(printable_text("\x1b[32mone\x1b[0m\r\ntwo\rthree\n", LineBreaks::Keep), "one\ntwo\nthree\n");
    EXPECT_EQ(printable_text("one\r\ntwo\n", LineBreaks::AsSpace), "one two ");
}

}  // namespace
}  // namespace quorvel::adapters::px4
