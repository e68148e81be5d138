#pragma once

#include <string>

namespace quorvel {

// How an App runs; copied into it at construction.
struct AppConfig {
    bool headless = false;    // render off screen, open no OS window
    std::string socket_path;  // when set, App::run hands the windows to quorvel-backend
};

// True when the run should take the multi-process road: the configuration names a
// socket, or else the environment variable QUORVEL_SOCKET is set and not empty.
bool multiproc_requested(const AppConfig& config);

}  // namespace quorvel
