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

// Text is decoded as UTF-8 before anything is left out: bytes on either side of a removed
// one never join into a control character, and malformed bytes show as U+FFFD.
TEST(PrintableText, DecodesUtf8SoNoControlCharacterIsPiecedTogether) {
    const std::string fffd = "\xef\xbf\xbd";
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        // A lone lead byte, a control byte that goes, then a C1 byte: never U+009B "2J".
        {"\xc2\x01\x9b" "2J", fffd + fffd + "2J"},
        {"\xc2\x1b\x9b" "2J", fffd + fffd + "2J"},
        {"\xc2\x7f\x85" "x", fffd + fffd + "x"},
        {"a\x9b" "31m", "a" + fffd + "31m"},               // a C1 byte alone is not UTF-8
        {"cut \xe2\x88", "cut " + fffd},                   // a sequence cut short
        {"\xc0\xaf", fffd + fffd},                          // an overlong '/'
        {"\xed\xa0\x80", fffd + fffd + fffd},               // a surrogate
        {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},    // beyond U+10FFFF
        {"\xc2\x9f" "end\xc2\x80", "end"},                  // C1 controls in UTF-8 go
        {"\xc2\xa0nbsp \xf0\x9f\x9a\x81", "\xc2\xa0nbsp \xf0\x9f\x9a\x81"},  // kept whole
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printable_text(c.text, LineBreaks::AsSpace), c.shown) << c.text;
        EXPECT_EQ(printable_text(c.text, LineBreaks::Keep), c.shown) << c.text;
    }
}

TEST(PrintableText, KeepsLineBreaksWhenAsked) {
    EXPECT_EQ(printable_text("\x1b[32mone\x1b[0m\r\ntwo\rthree\n", LineBreaks::Keep), "one\ntwo\nthree\n");
    EXPECT_EQ(printable_text("one\r\ntwo\n", LineBreaks::AsSpace), "one two ");
}

}  // namespace
}  // namespace quorvel::adapters::px4
