#pragma once

#include <functional>
#include <string>

namespace quorvel {

// Puts text on the system clipboard. Empty when the clipboard holds the text, else why not.
using ClipboardWriter = std::function<std::string(std::string text)>;

}  // namespace quorvel
