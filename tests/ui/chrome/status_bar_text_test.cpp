// The status bar's texts apart from the drawing.
#include "ui/chrome/status_bar_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quorvel::ui {
namespace {

// One unit a byte, as a font may measure the start of a character that is cut.
float bytes(std::string_view text) { return static_cast<float>(text.size()); }

// A note too long for its place says that it goes on, and is never cut inside a character.
TEST(StatusBarText, ANoteThatDoesNotFitEndsInDots) {
    const struct {
        const char* text;
        float width;
        const char* shown;
    } cases[] = {
        {"its point 30 is gone", 20, "its point 30 is gone"},  // fits exactly
        {"its point 30 is gone", 19, "its point 30 is ..."},
        {"its point 30 is gone", 3, "..."},
        {"its point 30 is gone", 2, ""},
        {"X: \xE2\x80\x94 gone", 9, "X: \xE2\x80\x94..."},  // the dash whole
        {"X: \xE2\x80\x94 gone", 8, "X: ..."},                // or not at all
        {"X: \xE2\x80\x94 gone", 7, "X: ..."},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
        EXPECT_EQ(fit_with_dots(c.text, c.width, bytes), c.shown);
    }
}

}  // namespace
}  // namespace quorvel::ui
