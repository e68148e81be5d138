#pragma once

namespace quorvel::ui {

// The interface animations that every window shares: the theme's colour fades and the styled
// widgets' section open and close. Each window's interface frame would advance them by its
// own frame time, so with several windows they would run that many times too fast; instead
// one window advances them per frame.
//
// The frame driver opens each frame with begin_interface_frame. The first window whose
// interface asks in a frame advances them; the others leave them alone. A window drawn again
// before a new frame is begun (a window driven on its own, with no driver) advances them each
// time. Main thread only.
void begin_interface_frame();

// Advances the theme transition, and with `sections` the section animations too, by `dt`,
// unless another window already did so in this frame. Each of the two is claimed on its own,
// so a window that advances only the theme does not hold the sections back.
void advance_shared_animations(const void* window, float dt, bool sections);

// The window's interface is going away: another window takes the animations over even within
// the current frame.
void release_shared_animations(const void* window);

}  // namespace quorvel::ui
