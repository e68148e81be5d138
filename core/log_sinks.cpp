#include "core/log_sinks.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

namespace quorvel {

namespace {

const char* level_colour(LogLevel level) {
    switch (level) {
        case LogLevel::Trace: return "\033[37m";
        case LogLevel::Debug: return "\033[36m";
        case LogLevel::Info: return "\033[32m";
        case LogLevel::Warn: return "\033[33m";
        case LogLevel::Error: return "\033[31m";
        case LogLevel::Critical: return "\033[35m";
    }
    return "";
}

// An append-only log file. The log lives in the shared temporary directory, so it is
// opened without following links, created private, and refused when someone else owns it
// or when it is not a regular file. It is opened non-blocking: a FIFO planted under its
// name would otherwise hold the open, and the program's start, until a reader comes.
class LogFile {
public:
    explicit LogFile(const std::string& path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            problem_ = std::strerror(errno);
            return;
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            problem_ = "not a regular file";
        } else if (st.st_uid != ::geteuid()) {
            problem_ = "owned by another user";
        } else {
            ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
            return;
        }
        ::close(fd_);
        fd_ = -1;
    }
    ~LogFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // Why the file is not open; empty when it is.
    const std::string& problem() const { return problem_; }

    // One write per line, so that lines of other processes appending to the same file
    // never interleave within a line.
    void write_line(const std::string& line) {
        if (fd_ < 0) return;
        const char* data = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, data, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // write errors are not reported
            data += n;
            left -= static_cast<std::size_t>(n);
        }
    }

private:
    int fd_ = -1;
    std::string problem_;
};

struct FileSinkFn {
    std::shared_ptr<LogFile> file;
    void operator()(const Logger::LogEntry& entry) const {
        file->write_line(sinks::format_line(entry) + '\n');
    }
};

std::string default_log_path() {
    try {
        return (std::filesystem::temp_directory_path() / "quorvel_app.log").string();
    } catch (...) {
        return "/tmp/quorvel_app.log";
    }
}

}  // namespace

namespace sinks {

std::string format_line(const Logger::LogEntry& entry) {
    std::string line = Logger::timestamp_to_string(entry.timestamp);
    line += ' ';
    line += Logger::level_to_string(entry.level);
    line += " [";
    line += entry.category;
    line += "] ";
    line += entry.message;
    if (!entry.file.empty()) {
        line += " (";
        line += entry.file;
        line += ':';
        line += std::to_string(entry.line);
        if (!entry.function.empty()) {
            line += " in ";
            line += entry.function;
        }
        line += ')';
    }
    return line;
}

Logger::Sink console_sink() {
    return [](const Logger::LogEntry& entry) {
        std::cout << level_colour(entry.level) << format_line(entry) << "\033[0m\n";
        std::cout.flush();
    };
}

Logger::Sink file_sink(const std::string& path) {
    return FileSinkFn{std::make_shared<LogFile>(path)};
}

Logger::Sink null_sink() {
    return [](const Logger::LogEntry&) {};
}

Logger::Sink filtered_sink(LogLevel min_level, Logger::Sink sink) {
    return [min_level, sink = std::move(sink)](const Logger::LogEntry& entry) {
        if (static_cast<std::int32_t>(entry.level) < static_cast<std::int32_t>(min_level)) return;
        sink(entry);
    };
}

bool file_sink_is_open(const Logger::Sink& sink) {
    const auto* fn = sink.target<FileSinkFn>();
    return fn && fn->file && fn->file->is_open();
}

}  // namespace sinks

void setup_dual_logging(LogLevel console_level, LogLevel file_level, const std::string& path) {
    auto& logger = Logger::instance();
    const auto verbose = static_cast<std::int32_t>(console_level) < static_cast<std::int32_t>(file_level)
                             ? console_level
                             : file_level;
    logger.set_level(verbose);
    logger.clear_sinks();
    logger.add_sink(sinks::filtered_sink(console_level, sinks::console_sink()));

    const std::string chosen = path.empty() ? default_log_path() : path;
    try {
        auto file = sinks::file_sink(chosen);
        const auto* opened = file.target<FileSinkFn>();
        // A file that cannot be opened leaves logging on the console only, and says so.
        if (!opened->file->is_open()) {
            QUORVEL_LOG_WARN("app", "Logging to the console only: cannot write the log file {}: {}", chosen,
                             opened->file->problem());
            return;
        }
        logger.add_sink(sinks::filtered_sink(file_level, std::move(file)));
        QUORVEL_LOG_INFO("app", "Dual logging active — console: {} file: {} path: {}",
                         Logger::level_to_string(console_level),
                         Logger::level_to_string(file_level), chosen);
    } catch (const std::exception& e) {
        QUORVEL_LOG_WARN("app", "Failed to open log file: {}", e.what());
    }
}

}  // namespace quorvel
