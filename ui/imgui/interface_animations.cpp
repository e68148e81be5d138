/*
 * Lets only one window per frame advance the theme fades and the section animations.
 * begin_interface_frame bumps a shared frame counter, and each Claim remembers which window last
 * advanced its animation and in which frame.
 */
#include "ui/imgui/interface_animations.hpp"

#include <cstdint>

#include "theme/theme_manager.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui {
namespace {

// Which window advanced one shared animation, and in which frame.
struct Claim {
    std::uint64_t frame = 0;
    const void* window = nullptr;

    // Succeeds for the first caller in a new frame or after a release, and after that only for the
    // same window. For example, with windows A then B in frame 5, A gets true and B gets false.
    bool take(const void* who, std::uint64_t current) {
        if (window == nullptr || frame != current) {
            window = who;
            frame = current;
            return true;
        }
        return window == who;
    }
    void release(const void* who) {
        if (window == who) window = nullptr;
    }
};

// Compared only for equality against each claim's frame, so the counter's starting value does not
// matter.
std::uint64_t current_frame = 0;
Claim theme_claim;
Claim section_claim;

}  // namespace

void begin_interface_frame() { ++current_frame; }

void advance_shared_animations(const void* window, float dt, bool sections) {
    if (theme_claim.take(window, current_frame)) ThemeManager::instance().update(dt);
    if (sections && section_claim.take(window, current_frame)) widgets::update_section_animations(dt);
}

void release_shared_animations(const void* window) {
    theme_claim.release(window);
    section_claim.release(window);
}

}  // namespace quorvel::ui
