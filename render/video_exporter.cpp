#include "render/video_exporter.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/logger.hpp"

extern char** environ;

namespace quorvel {
namespace {

constexpr const char* log_category = "video";

std::string error_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

void ensure_output_directory(const std::string& path) {
    const auto parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) throw std::runtime_error("Failed to create output directory: " + parent.string());
}

// The frame rate as ffmpeg receives it: the float in fixed notation with six decimals,
// independent of the process locale.
std::string fps_text(float fps) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(fps),
                                      std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// ffmpeg reads raw RGBA from its standard input. The output goes through the "file:"
// protocol so that a path such as "-y", "pipe:1" or "a:b.mp4" names a plain file.
std::vector<std::string> ffmpeg_arguments(const VideoExporter::Config& config) {
    // clang-format off
    return {"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-nostats",
            "-f", "rawvideo", "-vcodec", "rawvideo", "-pix_fmt", "rgba",
            "-s", std::to_string(config.width) + "x" + std::to_string(config.height),
            "-r", fps_text(config.fps),
            "-i", "-",
            "-c:v", config.codec,
            "-pix_fmt", config.pix_fmt,
            "file:" + config.path};
    // clang-format on
}

// Starts ffmpeg from the search path with `read_fd` as its standard input and a clear
// signal mask. Returns 0 or the error number.
int spawn_ffmpeg(const std::vector<std::string>& arguments, int read_fd, pid_t& pid) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    sigset_t empty;
    sigemptyset(&empty);
    posix_spawnattr_setsigmask(&attributes, &empty);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    int error = posix_spawn_file_actions_adddup2(&actions, read_fd, STDIN_FILENO);
    if (error == 0)
        error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Writes every byte, or returns the error number that stopped it. A reader that has gone
// away must not raise SIGPIPE, which would end the program: the signal is blocked in this
// thread for the write, and one that the write caused is taken off again.
int write_all(int fd, const std::uint8_t* data, std::size_t size) {
    sigset_t sigpipe_only;
    sigset_t old_mask;
    sigemptyset(&sigpipe_only);
    sigaddset(&sigpipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe_only, &old_mask);
    sigset_t pending;
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

    int error = 0;
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }

    if (error == EPIPE && !was_pending) {
        const timespec no_wait{0, 0};
        while (sigtimedwait(&sigpipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    return error;
}

std::string exit_text(int status) {
    if (WIFEXITED(status))
        return "ffmpeg exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
    return "ffmpeg ended abnormally";
}

bool exited_cleanly(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

VideoExporter::VideoExporter(const Config& config) : config_(config) {
    ensure_output_directory(config_.path);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        QUORVEL_LOG_ERROR(log_category, "Video export to '{}' failed: no pipe for ffmpeg ({})",
                          config_.path, error_text(errno));
        return;
    }
    const int error = spawn_ffmpeg(ffmpeg_arguments(config_), fds[0], pid_);
    ::close(fds[0]);
    if (error != 0) {
        ::close(fds[1]);
        pid_ = -1;
        QUORVEL_LOG_ERROR(log_category, "Video export to '{}' failed: cannot start ffmpeg ({}){}",
                          config_.path, error_text(error),
                          error == ENOENT ? "; is ffmpeg installed and on PATH?" : "");
        return;
    }
    input_fd_ = fds[1];
}

VideoExporter::~VideoExporter() {
    finish();
}

bool VideoExporter::write_frame(const std::uint8_t* frame) {
    if (frame == nullptr || !is_open()) return false;
    const std::size_t size = std::size_t{config_.width} * config_.height * 4;
    const int error = write_all(input_fd_, frame, size);
    if (error == 0) return true;
    const int status = close_and_wait();
    QUORVEL_LOG_ERROR(log_category,
                      "Video export to '{}' failed: ffmpeg stopped taking frames ({}); {}",
                      config_.path, error_text(error), exit_text(status));
    return false;
}

void VideoExporter::finish() {
    if (!is_open()) return;
    const int status = close_and_wait();
    if (!exited_cleanly(status)) {
        QUORVEL_LOG_ERROR(log_category, "Video export to '{}' failed: {}", config_.path,
                          exit_text(status));
    }
}

int VideoExporter::close_and_wait() {
    ::close(input_fd_);
    input_fd_ = -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            status = 0;
            break;
        }
    }
    pid_ = -1;
    return status;
}

}  // namespace quorvel
