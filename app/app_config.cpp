/*
 * Decides, from the configuration or the environment, whether an App runs in multi-process mode.
 */
#include "app/app_config.hpp"

#include <cstdlib>

namespace quorvel {

bool multiproc_requested(const AppConfig& config) {
    if (!config.socket_path.empty()) return true;
    const char* socket = std::getenv("QUORVEL_SOCKET");
    return socket != nullptr && socket[0] != '\0';
}

}  // namespace quorvel
