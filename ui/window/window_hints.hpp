#pragma once

namespace quorvel {

// The creation hints of every ordinary program window: no client API (Vulkan draws),
// resizable, and the X11 class and instance name "quorvel" by which desktops group the
// windows and find the program's icon and launcher. Hints stay set for later windows.
void apply_window_hints();

}  // namespace quorvel
